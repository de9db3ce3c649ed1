/*
 * Decides whether a 7PLUS part a message carries belongs to the same original file as a part
 * already waiting in the extract folder, and whether a carried text may replace a file. A part's
 * identity is its 8.3 name and size from the header line after " go_7+." plus the timestamp in its
 * stop line. Stored parts are read only in their first and last 2048 bytes. KeptFromWaitingParts
 * writes a note and returns true when the newcomer must stay in its message; CarriedTextMayReplace
 * tests the last line of an existing file for a trailer.
 */
#include "common/extract_folder.h"

#include <algorithm>
#include <vector>

#include "common/embedded_file.h"
#include "common/failure.h"
#include "common/new_message.h"
#include "common/text_util.h"
#include "platform/text_file.h"
#include "sevenplus/file_name_rule.h"

namespace {

// Runs of blanks are skipped: " 1 of 3  X.ZIP" gives "1", "of", "3", "X.ZIP". The min turns a
// missing blank after the last word into the text's end.
std::vector<std::string_view> Words(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t at = 0;
  while ((at = text.find_first_not_of(' ', at)) != std::string_view::npos) {
    const std::size_t end = std::min(text.find(' ', at), text.size());
    words.push_back(text.substr(at, end - at));
    at = end;
  }
  return words;
}

// The timestamp of " stop_7+. (NAME) [HEX]": 0 when there is none.
std::uint32_t StopLineTimestamp(std::string_view stopLine) {
  // The '[' is looked for only after the ')', so brackets inside the name are passed over. At most
  // 8 hex digits are read and a ']' must follow: "[1A2B]" gives 0x1A2B, while "[1A2B", "[]" and a
  // nine-digit stamp give 0.
  const std::size_t close = stopLine.find(')');
  const std::size_t open = stopLine.find('[', close == std::string_view::npos ? 0 : close);
  if (close == std::string_view::npos || open == std::string_view::npos) return 0;
  std::uint32_t value = 0;
  std::size_t at = open + 1, digits = 0;
  for (; at < stopLine.size() && digits < 8; ++at, ++digits) {
    const char c = static_cast<char>(UpperAscii(stopLine[at]));
    const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    if (digit < 0) break;
    value = value * 16 + static_cast<std::uint32_t>(digit);
  }
  return digits > 0 && at < stopLine.size() && stopLine[at] == ']' ? value : 0;
}

struct StoredPart {
  std::optional<PartIdentity> identity;
  std::string sender;
};

// A part a server stored: its header (its first line, where the copy
// begins) and the stop line and trailer near its end; only the two ends are
// read.
StoredPart ReadStoredPart(Platform& platform, const std::string& path) {
  // The header is looked for only within the first 2048 bytes, and the stop line and trailer only
  // within the last 2048.
  constexpr std::int64_t kTail = 2048;
  StoredPart part;
  TextFile file;
  if (!file.Open(platform, path, FileMode::Read)) return part;
  std::string header, line, stop;
  // The first line holding " go_7+." in any letter case is the header; none means the part has no
  // identity and no sender.
  while (header.empty() && file.Tell() < kTail && file.ReadLine(line))
    if (LowerAscii(line).find(" go_7+.") != std::string::npos) header = line;
  if (header.empty()) return part;
  const std::int64_t size = file.Size();
  // A seek is made only when the tail starts beyond the current position, so a short file reads on
  // from after its header without reading lines twice. A failed seek leaves the part without
  // identity.
  if (size - kTail > file.Tell() && !file.Seek(size - kTail)) return part;
  while (file.ReadLine(line)) {
    // The first stop line found in the tail is kept, but for the sender the last trailer line
    // wins.
    if (stop.empty() && line.find(" stop_7+.") != std::string::npos) stop = line;
    if (auto sender = TrailerSender(line)) part.sender = *sender;
  }
  // An empty stop line gives timestamp 0, and a malformed header still gives no identity.
  part.identity = PartIdentityOf(header, stop);
  return part;
}

// The waiting part a newcomer named `name` is to be compared with: its own
// name, else BASE.P01, BASE.7PL, else any other part of the base.
std::optional<std::string> WaitingPartFor(Platform& platform, const std::string& extractFolder,
                                          const std::string& name) {
  // Candidates are tried in order: for "FOO.P03" that is FOO.P03, FOO.P01, FOO.7PL, then any FOO.*
  // entry that is a part name whose base equals "FOO" ignoring case.
  const std::string base = BaseName(name);
  for (const std::string& candidate : {name, base + ".P01", base + ".7PL"})
    if (platform.Exists(extractFolder + "\\" + candidate)) return candidate;
  for (const FolderEntry& entry : platform.ListFolder(extractFolder, base + ".*"))
    if (!entry.isFolder && kestrum::IsSevenPlusPartName(entry.name) && EqualsIgnoringCase(BaseName(entry.name), base))
      return entry.name;
  return std::nullopt;
}

}  // namespace

std::optional<PartIdentity> PartIdentityOf(std::string_view headerLine, std::string_view stopLine) {
  // " go_7+." is 7 characters, so the words start right after it.
  const std::size_t marker = LowerAscii(headerLine).find(" go_7+.");
  if (marker == std::string_view::npos) return std::nullopt;
  // part, "of", parts, name, size, ...
  const std::vector<std::string_view> words = Words(headerLine.substr(marker + 7));
  // The fifth word is the size, 1 to 7 decimal digits, leading zeros allowed: in "1 of 3 PROG.ZIP
  // 0123456" the name is PROG.ZIP and the size 123456.
  if (words.size() < 5 || words[4].empty() || words[4].size() > 7) return std::nullopt;
  PartIdentity identity;
  for (char c : words[4]) {
    if (c < '0' || c > '9') return std::nullopt;
    identity.size = identity.size * 10 + (c - '0');
  }
  identity.name83 = std::string(words[3]);
  identity.timestamp = StopLineTimestamp(stopLine);
  return identity;
}

bool SameOriginalFile(const PartIdentity& a, const PartIdentity& b) {
  // A timestamp of 0, when one stop line is missing or unreadable, matches any stamp; names are
  // compared ignoring case.
  return EqualsIgnoringCase(a.name83, b.name83) && a.size == b.size &&
         (a.timestamp == 0 || b.timestamp == 0 || a.timestamp == b.timestamp);
}

bool KeptFromWaitingParts(ServerRun& run, const std::string& name, const std::string& markerLine,
                          const std::string& stopLine, const ForeignPartNotice& notice) {
  Platform& platform = *run.platform;
  const HostEnvironment& env = run.env;
  // With no waiting part there is nothing to compare, and the newcomer may be extracted.
  const std::optional<std::string> waiting = WaitingPartFor(platform, env.extractFolder, name);
  if (!waiting) return false;
  const StoredPart stored = ReadStoredPart(platform, env.extractFolder + "\\" + *waiting);
  const std::optional<PartIdentity> newcomer = PartIdentityOf(markerLine, stopLine);
  // An unreadable stored part never keeps the newcomer out, but a newcomer whose own identity
  // can't be read is kept out when the stored one is readable.
  if (!stored.identity || (newcomer && SameOriginalFile(*newcomer, *stored.identity))) return false;

  run.Log(name + " belongs to another file than the waiting " + *waiting +
             ": nothing extracted, the message stays where it is\n");
  const std::string waitingSender = stored.sender.empty() ? "an unknown sender" : stored.sender;
  NewMessage note;
  if (note.Create(run, env.receiveFolder, notice.noteName)) {
    note.Write(notice.noteHead +
               Format("%s from %s belongs to another file than %s from %s, which waits in %s.\n"
                      "The waiting part was kept; the message with the new one was left where it is:\n%s\n\n",
                      UpperAscii(name).c_str(), notice.sender.c_str(), UpperAscii(*waiting).c_str(),
                      waitingSender.c_str(), env.extractFolder.c_str(), run.MessagePath().c_str()) +
               notice.noteFooter);
    if (note.Finish()) {
      CountNote(run);
      return true;
    }
  }
  // Reached when the note can't be created or finished; true is still returned, so the message
  // stays in place even without a note, and no note is counted.
  run.Log("Couldn't write the note about " + name + " in " + env.receiveFolder + "\n" + ReasonLine());
  return true;
}

bool CarriedTextMayReplace(Platform& platform, const std::string& path) {
  // A target that doesn't exist may be written; one that exists but can't be opened is not
  // replaced.
  if (!platform.Exists(path)) return true;
  TextFile file;
  if (!file.Open(platform, path, FileMode::Read)) return false;
  // Only the end is read: a decoded file may be large.
  const std::int64_t size = file.Size();
  // Only the last 512 bytes are read, and bare "\n" lines are skipped: a file ending "Sender -
  // X\n\n" has "Sender - X\n" as its last line and may be replaced.
  if (size > 512 && !file.Seek(size - 512)) return false;
  std::string line, last;
  while (file.ReadLine(line))
    if (line != "\n") last = line;
  // A read error also refuses the replacement.
  return !file.Failed() && TrailerSender(last).has_value();
}
