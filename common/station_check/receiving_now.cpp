/*
 * Reports what receiving has left in the host's 7extract folder. Sort files every entry into a
 * group by upper-case base name, or into leftovers or kept files. Run then reports each group as a
 * decode waiting for a correction, one waiting for parts, or leftovers, and afterwards lists error
 * reports and kept files. Part headers, part trailers and 7pluslog.txt supply names and senders.
 * Each NowReport serves one call of ReportReceivingNow, and Sort must run before the groups are
 * walked.
 */
#include "common/station_check/receiving_now.h"

#include <algorithm>
#include <map>
#include <optional>
#include <sstream>

#include "common/embedded_file.h"
#include "common/hex_time.h"
#include "common/station_check/seven_plus_index.h"
#include "common/text_util.h"
#include "common/time_text.h"
#include "platform/text_file.h"
#include "sevenplus/file_name_rule.h"

namespace {

// Only a part's last 512 bytes are searched for its server's trailer.
constexpr std::int64_t kTrailerBytes = 512;

struct PartHeader {
  int part = 0;
  int parts = 0;
  std::string name;
  long long size = 0;
  std::string longName;  // from part 1, when it is here
};

// The files of one base name in 7extract.
struct Group {
  std::vector<FolderEntry> parts;
  std::vector<FolderEntry> corrections;
  std::optional<FolderEntry> metafile;
  std::optional<FolderEntry> index;
  std::optional<FolderEntry> errorReport;
};

bool EndsWithIgnoringCase(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && EqualsIgnoringCase(text.substr(text.size() - end.size()), end);
}

// Everything from the first dot, upper-cased: "data.7mf" gives ".7MF", and a name with no dot
// gives an empty string.
std::string Extension(const std::string& name) {
  const std::size_t dot = name.find('.');
  return dot == std::string::npos ? std::string() : UpperAscii(name.substr(dot));
}

int DaysBetween(const LocalTime& earlier, const LocalTime& later) {
  const HexTime from = HexTimeOf(earlier);
  const HexTime to = HexTimeOf(later);
  // Whole days, rounded down, at 86400 per day: 89999 apart gives 1. An "earlier" that is not
  // before "later" gives 0.
  return to > from ? static_cast<int>((to - from) / 86400) : 0;
}

// The header of a part a server extracted: the marker line it starts with.
std::optional<PartHeader> ReadPartHeader(Platform& platform, const std::string& path) {
  TextFile file;
  std::string line;
  if (!file.Open(platform, path, FileMode::Read) || !file.ReadLine(line)) return std::nullopt;
  // The marker is found case-blind in a lower-cased copy, and the words after it are read as part,
  // "of", parts, name and size, for example "2 of 5 name 12345".
  const std::size_t marker = LowerAscii(line).find(" go_7+. ");
  if (marker == std::string::npos) return std::nullopt;
  std::istringstream words(line.substr(marker + 8));
  PartHeader header;
  std::string of;
  // Refuses a header whose second word is not "of", whose part number is below 1 or above the
  // count, or whose size is below 1.
  if (!(words >> header.part >> of >> header.parts >> header.name >> header.size) || of != "of" ||
      header.part < 1 || header.parts < header.part || header.size < 1)
    return std::nullopt;
  // Part 1 may carry the file's full name on the line after its header.
  if (header.part == 1 && file.ReadLine(line) && line[0] == '/') {
    // The long name lies between the leading '/' and the next one. "//" or a line with no second
    // '/' gives no long name.
    const std::size_t end = line.find('/', 1);
    if (end != std::string::npos && end > 1) header.longName = line.substr(1, end - 1);
  }
  return header;
}

// Who sent a part, from the trailer its server added; empty when none.
std::string PartSender(Platform& platform, const std::string& path) {
  TextFile file;
  if (!file.Open(platform, path, FileMode::Read)) return std::string();
  // Seeks 512 bytes before the end, or to the start of a shorter file. The last trailer line there
  // that names a sender wins.
  file.Seek(std::max<std::int64_t>(0, file.Size() - kTrailerBytes));
  std::string sender;
  std::string line;
  while (file.ReadLine(line)) {
    if (std::optional<std::string> named = TrailerSender(line)) sender = *named;
  }
  return sender;
}

// The sender of each file whose decode asked for a correction, from the
// last "[ ERROR ]" line of 7pluslog.txt naming it (by base name, upper case).
std::map<std::string, std::string> CorrectionRequestSenders(Platform& platform, const std::string& hostRoot) {
  std::map<std::string, std::string> senders;
  TextFile log;
  if (!log.Open(platform, hostRoot + "\\7pluslog.txt", FileMode::Read)) return senders;
  std::string line;
  while (log.ReadLine(line)) {
    const std::size_t error = line.find("[ ERROR ]");
    // Without "[ ERROR ]" the backslash search starts at the line's end and fails, so such lines
    // are skipped.
    const std::size_t slash = line.find('\\', error == std::string::npos ? line.size() : error);
    const std::size_t from = line.rfind(" from ");
    // The sender's " from " must come after the backslash that starts the file name. Otherwise the
    // line is skipped.
    if (slash == std::string::npos || from == std::string::npos || from < slash) continue;
    // The sender is everything after the last " from ", with the line end and one closing dot
    // removed.
    std::string sender = line.substr(from + 6);
    StripLineEnd(sender);
    if (!sender.empty() && sender.back() == '.') sender.pop_back();
    // The name runs from the backslash to the next comma, or to the line's end when there is none.
    // A later line for the same base overwrites an earlier one.
    const std::string name = line.substr(slash + 1, line.find(',', slash) - slash - 1);
    senders[UpperAscii(BaseName(name))] = sender;
  }
  return senders;
}

std::string Bytes(long long size) { return std::to_string(size) + " bytes"; }

std::string PartList(const std::vector<int>& parts) {
  std::string text;
  // Joined with commas: {1, 3, 4} gives "1, 3, 4".
  for (int part : parts) text += (text.empty() ? "" : ", ") + std::to_string(part);
  return text;
}

class NowReport {
 public:
  NowReport(Platform& platform, CheckReport& report, const std::string& hostRoot, const LocalTime& now)
      : platform_(platform), report_(report), hostRoot_(hostRoot), extract_(hostRoot + "\\7extract"), now_(now) {}

  void Run();

 private:
  std::string InExtract(const std::string& name) const { return extract_ + "\\" + name; }
  void Sort(const std::vector<FolderEntry>& entries);
  void WaitingForCorrection(const std::string& base, const Group& group);
  void WaitingForParts(const std::string& base, const Group& group);
  void StaleCheck(const std::string& what, const std::vector<const FolderEntry*>& files,
                  const std::string& sender, const std::string& base);
  void ErrorReports();
  void Leftover(const std::string& name, const std::string& why, const std::string& effect);

  Platform& platform_;
  CheckReport& report_;
  std::string hostRoot_;
  std::string extract_;
  LocalTime now_;
  std::map<std::string, Group> groups_;  // by base name, upper case
  // Entries Sort could place in no group; they are listed at the end as kept for the operator.
  std::vector<FolderEntry> kept_;
  std::vector<FolderEntry> reports_;     // error reports with no decode of theirs waiting
  // Empty until the first decode waiting for a correction; the log is then read once for all
  // groups.
  std::optional<std::map<std::string, std::string>> logSenders_;
  // Counts the decodes noted as waiting; 0 makes Run write "none.".
  int waiting_ = 0;
};

void NowReport::Sort(const std::vector<FolderEntry>& entries) {
  for (const FolderEntry& entry : entries) {
    const std::string& name = entry.name;
    // Folders, dot files and the engine's 7plus.out are passed over.
    if (entry.isFolder || name.empty() || name[0] == '.' || EqualsIgnoringCase(name, "7plus.out")) continue;
    // A "~$" prefix or ".new" ending marks a half-written file. It is reported and never joins a
    // group.
    if (name.rfind("~$", 0) == 0 || EndsWithIgnoringCase(name, ".new")) {
      Leftover(name, "is a file that a run or the engine was writing when it was stopped.",
               "Nothing uses it; it only takes room.");
      continue;
    }
    // Every other entry makes or joins the group of its upper-case base name, so "a.7mf" and
    // "A.7IX" share one. The part-name test comes before the extension tests. A kept file also
    // creates a group, which stays empty and which Run passes over.
    Group& group = groups_[UpperAscii(BaseName(name))];
    const std::string extension = Extension(name);
    if (kestrum::IsSevenPlusPartName(name))
      group.parts.push_back(entry);
    else if (extension == ".7MF")
      group.metafile = entry;
    else if (extension == ".7IX")
      group.index = entry;
    else if (kestrum::IsErrorReportName(name))
      group.errorReport = entry;
    else if (kestrum::IsCorrectionFileName(name))
      group.corrections.push_back(entry);
    else
      kept_.push_back(entry);
  }
}

// Each leftover is a problem whose mend is deleting the file by its full path in 7extract.
void NowReport::Leftover(const std::string& name, const std::string& why, const std::string& effect) {
  report_.Problem(InExtract(name) + " " + why, effect, "Delete " + InExtract(name) + ".");
}

void NowReport::StaleCheck(const std::string& what, const std::vector<const FolderEntry*>& files,
                           const std::string& sender, const std::string& base) {
  // files is never empty here: callers pass at least the metafile, or the parts of a non-empty
  // group.
  LocalTime newest = files.front()->modified;
  for (const FolderEntry* file : files)
    if (HexTimeOf(file->modified) > HexTimeOf(newest)) newest = file->modified;
  const int days = DaysBetween(newest, now_);
  // Age counts from the newest file, matching the message's "nothing has come ... since". A group
  // younger than kStaleDays is not reported.
  if (days < kStaleDays) return;
  report_.Problem(Format("Nothing has come for %s for %d days (since %s).", what.c_str(), days,
                         ShownTime(newest).c_str()),
                  "It will most likely never be completed; its files wait in 7extract for good.",
                  "Ask " + (sender.empty() ? std::string("its sender") : sender) +
                      " for the missing parts (or a correction file), or give it up: delete " +
                      InExtract(base + ".*") + ".");
}

void NowReport::WaitingForCorrection(const std::string& base, const Group& group) {
  const std::string metafile = group.metafile->name;
  // With a .7IX beside the metafile, the index is read from it; without one it is read from the
  // metafile itself, with the flag set.
  std::optional<SevenPlusIndex> index =
      group.index ? ReadSevenPlusIndex(platform_, InExtract(group.index->name), false)
                  : ReadSevenPlusIndex(platform_, InExtract(metafile), true);
  // The group fits when an index was read and, if a .7IX exists, the metafile's size equals the
  // size it records. A 4096-byte metafile with a recorded 4000 does not fit.
  const bool fits = index && (!group.index || group.metafile->size == static_cast<std::int64_t>(index->size));
  if (!fits) {
    // The reason picks among three cases: an unreadable .7IX, no .7IX and no index in the
    // metafile, or a size mismatch.
    const std::string why = !index ? (group.index ? " has an index " + group.index->name + " that can't be read."
                                                  : " has no index " + base + ".7IX beside it.")
                                   : " is not as long as its index " + group.index->name + " says.";
    // A metafile alone is what a call cut short while writing it leaves:
    // the engine removes it at its next call for that file.
    const std::string effect =
        !index && !group.index
            ? "A run was cut short while the engine wrote it; the engine removes it when the next part or "
              "correction file of " + base + " comes, and decodes from the parts that are there."
            : "The engine refuses every later part and every correction file of " + base +
                  ", so that file can never be completed, and nobody is told.";
    report_.Problem(InExtract(metafile) + why, effect,
                    "Delete " + InExtract(base + ".7MF") + " and " + InExtract(base + ".7IX") +
                        " and ask the sender to send the file again.");
    return;
  }
  // Only decodes that fit are counted as waiting.
  ++waiting_;
  if (!logSenders_) logSenders_ = CorrectionRequestSenders(platform_, hostRoot_);
  // base is already upper case, like the keys CorrectionRequestSenders builds.
  const auto found = logSenders_->find(base);
  const std::string sender = found == logSenders_->end() ? std::string() : found->second;
  const std::vector<int> missing = index->PartsMissingLines();
  std::vector<const FolderEntry*> files{&*group.metafile};
  if (group.index) files.push_back(&*group.index);
  // "Since" is the older of metafile and index.
  LocalTime oldest = group.metafile->modified;
  for (const FolderEntry* file : files)
    if (HexTimeOf(file->modified) < HexTimeOf(oldest)) oldest = file->modified;
  // For example, 3 missing lines in parts 2 and 5 of a 6-part file read "3 lines are missing, in
  // parts 2, 5 of 6".
  report_.Note(Format("%s (%s), %s, from %s: waits for a correction file. %d line%s missing, in "
                      "part%s %s of %d; the rest is here. Since %s.",
                      index->longName.c_str(), base.c_str(), Bytes(index->size).c_str(),
                      sender.empty() ? "an unknown sender" : sender.c_str(), static_cast<int>(index->missingLines),
                      index->missingLines == 1 ? " is" : "s are",
                      missing.size() == 1 ? "" : "s", PartList(missing).c_str(), index->Parts(),
                      ShownTime(oldest).c_str()));
  if (group.errorReport)
    report_.Detail("Its error report " + group.errorReport->name +
                   " lies in 7extract too: no correction was asked for (the file came in mail to "
                   "another callsign). Send it to the sender yourself if you want the file.");
  // Parts that came again are only counted here; their headers are not read.
  if (!group.parts.empty())
    report_.Detail(Format("%d part%s of it came again and will fill missing lines at the next run "
                          "for this file.",
                          static_cast<int>(group.parts.size()), group.parts.size() == 1 ? "" : "s"));
  StaleCheck(index->longName, files, sender, base);
}

void NowReport::WaitingForParts(const std::string& base, const Group& group) {
  std::optional<PartHeader> first;
  std::string longName;
  std::vector<int> here;
  const FolderEntry* newest = nullptr;
  std::vector<const FolderEntry*> files;
  // group.parts is non-empty, since Run calls this only then.
  LocalTime oldest = group.parts.front().modified;
  for (const FolderEntry& part : group.parts) {
    files.push_back(&part);
    if (HexTimeOf(part.modified) < HexTimeOf(oldest)) oldest = part.modified;
    // With >=, the last of equally new parts counts as newest, and its trailer names the sender.
    if (!newest || HexTimeOf(part.modified) >= HexTimeOf(newest->modified)) newest = &part;
    std::optional<PartHeader> header = ReadPartHeader(platform_, InExtract(part.name));
    // One unreadable part ends the group's report: only that part is named, as a leftover.
    if (!header) {
      Leftover(part.name, "is no 7PLUS part the engine can read: its header line is missing or damaged.",
               "The file it belongs to can't be put together while it lies there.");
      return;
    }
    // Each part must match the first part's count, size and name (the name case-blind). The first
    // mismatch ends the group's report.
    if (first && (header->parts != first->parts || header->size != first->size ||
                  !EqualsIgnoringCase(header->name, first->name))) {
      report_.Problem("Parts of two different files wait in 7extract under the name " + base + ": " +
                          first->name + " (" + Bytes(first->size) + ") and " + header->name + " (" +
                          Bytes(header->size) + ").",
                      "The engine refuses to put them together: neither file can be completed.",
                      "Keep the parts of the file you want and delete the others (" +
                          InExtract(base + ".*") + "); ask for the other file again later.");
      return;
    }
    if (!first) first = header;
    if (!header->longName.empty()) longName = header->longName;
    here.push_back(header->part);
  }
  std::sort(here.begin(), here.end());
  std::vector<int> missing;
  // Missing parts are the numbers from 1 to the count not found among the headers. Parts 1 and 3
  // of 4 give 2 and 4.
  for (int part = 1; part <= first->parts; ++part)
    if (!std::binary_search(here.begin(), here.end(), part)) missing.push_back(part);
  const std::string sender = PartSender(platform_, InExtract(newest->name));
  const std::string who = sender.empty() ? "an unknown sender" : sender;
  // With nothing missing, the engine refused the parts: this is a problem, not a waiting decode,
  // and no stale check follows.
  if (missing.empty()) {
    report_.Problem(Format("All %d parts of %s (%s) are in 7extract, but the file was not put "
                           "together.",
                           first->parts, first->name.c_str(), base.c_str()),
                    "The engine refused the parts (7plus.out in 7extract, or the debug log, says "
                    "why); more parts won't change that.",
                    "Run the 7PLUS program on " + InExtract(group.parts.front().name) +
                        " to see what is wrong, or delete the parts and ask " + who +
                        " for the file again.");
    return;
  }
  ++waiting_;
  report_.Note(Format("%s (%s), %s, from %s: part%s %s of %d here, part%s %s missing. Since %s.",
                      (longName.empty() ? first->name : longName).c_str(), base.c_str(), Bytes(first->size).c_str(), who.c_str(),
                      here.size() == 1 ? "" : "s", PartList(here).c_str(), first->parts,
                      missing.size() == 1 ? "" : "s", PartList(missing).c_str(), ShownTime(oldest).c_str()));
  // The long name from part 1 is preferred when part 1 is here.
  StaleCheck(longName.empty() ? first->name : longName, files, sender, base);
}

void NowReport::ErrorReports() {
  if (reports_.empty()) {
    report_.Note("Error reports waiting in 7extract: none.");
    return;
  }
  report_.Note("Error reports waiting in 7extract (no decode of theirs waits here):");
  for (const FolderEntry& entry : reports_) {
    std::string about;
    TextFile file;
    std::string line;
    if (file.Open(platform_, InExtract(entry.name), FileMode::Read)) {
      // Reads until the first line holding the marker. The name is the word after it, up to the
      // next blank or the line's end.
      while (about.empty() && file.ReadLine(line)) {
        const std::size_t at = line.find("7PLUS error report: ");
        if (at != std::string::npos) about = line.substr(at + 20, line.find(' ', at + 20) - at - 20);
      }
    }
    report_.Detail(entry.name + (about.empty() ? std::string(" (about no file it names)") : " about " + about) +
                   ", since " + ShownTime(entry.modified) +
                   ". A station's report about a file sent from here that could not be answered "
                   "(the catalogue was missing), or one left from a decode here.");
  }
}

void NowReport::Run() {
  if (!platform_.Exists(extract_)) return;  // the set-up part says so
  // "*" lists every entry; Sort drops what it does not report.
  Sort(platform_.ListFolder(extract_, "*"));
  report_.Note("Files being received in " + extract_ + ":");
  // groups_ is a map, so groups are reported in the order of their upper-case base names.
  for (const auto& [base, group] : groups_) {
    // A metafile makes the group a decode waiting for a correction, whatever else is there. Parts
    // without one mean a decode waiting for parts, and a lone index is a leftover.
    if (group.metafile) {
      WaitingForCorrection(base, group);
    } else if (!group.parts.empty()) {
      WaitingForParts(base, group);
    } else if (group.index) {
      Leftover(group.index->name, "is the index of a decode whose metafile " + base + ".7MF is gone.",
               "Nothing uses it; it only takes room.");
    }
    // Only groups without a metafile put their error report on the later list.
    if (!group.metafile && group.errorReport) reports_.push_back(*group.errorReport);
    // Correction files of a group with neither metafile nor parts have nothing to act on, so each
    // is a leftover.
    if (!group.metafile && group.parts.empty())
      for (const FolderEntry& correction : group.corrections)
        Leftover(correction.name, "is a correction file for which no decode waits.",
                 "Nothing uses it; it only takes room.");
  }
  // waiting_ counts only the notes of waiting decodes; without any, "none." stands under the
  // heading.
  if (waiting_ == 0) report_.Detail("none.");
  ErrorReports();
  if (kept_.empty()) {
    report_.Note("Files kept in 7extract for you: none.");
    return;
  }
  report_.Note("Files kept in 7extract for you (decoded while 7decode held a file of the name, or "
               "sent as text):");
  for (const FolderEntry& entry : kept_)
    report_.Detail(entry.name + ", " + Bytes(entry.size) + ", since " + ShownTime(entry.modified) + ".");
}

}  // namespace

std::string ShownTime(const LocalTime& time) {
  std::string text = DayMonthYearTime(time);
  // Drops one leading blank from DayMonthYearTime's text.
  return text[0] == ' ' ? text.substr(1) : text;
}

void ReportReceivingNow(Platform& platform, CheckReport& report, const std::string& hostRoot,
                        const LocalTime& now) {
  // A fresh NowReport per call, so no groups or senders carry over between checks.
  NowReport(platform, report, hostRoot, now).Run();
}

void ReportWorkLeftovers(Platform& platform, CheckReport& report, const std::vector<std::string>& folders) {
  for (std::string folder : folders) {
    // One closing backslash is dropped so each path is joined with a single one.
    if (!folder.empty() && folder.back() == '\\') folder.pop_back();
    // Only names starting with "~$" are listed; folders among them are skipped.
    for (const FolderEntry& entry : platform.ListFolder(folder, "~$*")) {
      if (entry.isFolder) continue;
      const std::string path = folder + "\\" + entry.name;
      report.Problem(path + " is half written: a run was stopped while it wrote it (" +
                         ShownTime(entry.modified) + ").",
                     "Nothing uses it; it only takes room. What the run was writing was not "
                     "finished: look at the debug log of that time.",
                     "Delete " + path + ".");
    }
  }
}
