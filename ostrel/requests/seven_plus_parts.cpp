#include "ostrel/requests/seven_plus_parts.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <set>

#include "common/complete_file.h"
#include "common/engine_folder.h"
#include "common/failure.h"
#include "common/file_copy.h"
#include "common/free_name.h"
#include "common/message_id.h"
#include "common/new_message.h"
#include "common/placed_file.h"
#include "common/text_util.h"
#include "ostrel/state/footers.h"

namespace {

constexpr char kPartsFolder[] = "kesp_7ps.###";
constexpr char kPartHeader[] = " go_7+. ";
// Where a part's header line carries the file's total part count.
constexpr std::size_t kPartCountOffset = 15;

// Deletes the files in the parts folder and the folder itself, for good:
// after a power cut neither comes back as a leftover.
void RemovePartsFolder(RunContext& run, const std::string& folder) {
  for (const FolderEntry& entry : run.Os().ListFolder(folder, "*"))
    if (!entry.isFolder) DeleteBestEffort(run.Os(), folder + "\\" + entry.name);
  (void)run.Os().SyncFolder(folder);  // what stays is a leftover the next request clears
  if (!run.Os().RemoveFolder(folder)) {
    DebugLog(run, "Couldn't remove " + folder + "\n" + ReasonLine());
  } else if (!run.Os().SyncFolder(folder.substr(0, folder.find_last_of('\\')))) {
    DebugLog(run, "Couldn't put the removal of " + folder + " on the disk\n" + ReasonLine());
  }
}

// Runs the engine with the parts folder as the current folder, so that its
// report lands there, and comes back to the folder the run was in. False
// when the engine could not be run there.
bool RunEngineIn(RunContext& run, const std::string& folder, const std::string& commandLine) {
  EngineFolder inParts(run.Os(), folder);
  if (!inParts.Entered()) {
    DebugLog(run, "Couldn't change into " + folder + ": no parts made\n" + ReasonLine());
    DebugLog(run, inParts.Leave());
    return false;
  }
  CallEngine(run, commandLine);
  LogEngineReport(run, Format("\n7+ Command line : %s\n\n7+ Returned \n", commandLine.c_str()), folder + "\\7plus.out",
                  "Can't open the 7plus.out file\n");
  DeleteBestEffort(run.Os(), folder + "\\7plus.out");
  DebugLog(run, inParts.Leave());
  return true;
}

// The total part count from a part file's header line; 0 when the file
// does not start with one.
int PartCountOf(RunContext& run, const std::string& path) {
  TextFile part;
  std::string line;
  if (!part.Open(run.Os(), path, FileMode::Read) || !part.ReadLine(line)) return 0;
  if (line.rfind(kPartHeader, 0) != 0 || line.size() <= kPartCountOffset) return 0;
  return ParseLeadingInt(std::string_view(line).substr(kPartCountOffset));
}

// Everything of a part message after its record header: the footer, then
// the part file's text byte for byte. False when any of it was not written.
bool WritePartBody(RunContext& run, TextFile& message, const std::string& partPath) {
  if (!message.Write(OstrelFooter(run.settings.longFooter))) return false;
  return AppendFileBytes(run.Os(), partPath, message) == CopyOutcome::Copied;
}

// The schedule of the parts of one whole file: every part is dated by the
// quota's day offset, moved into the next hour by the alternator, and one
// minute on while its name is taken.
class PartSchedule {
 public:
  explicit PartSchedule(RunContext& run) : run_(run), time_(run.lastUsedHexTime) {}

  // The time of the next part.
  HexTime Next() {
    HexTime x = time_;
    days_ = 0;
    if (!run_.homeBbs) {
      // The counts are within send.bin's range; the sum is taken wide all
      // the same, so that no part is ever dated before the run.
      const std::int64_t counted =
          std::int64_t{run_.sentToday} + run_.waitingParts + run_.partsAddedThisRun;
      days_ = static_cast<int>(std::max<std::int64_t>(counted, 0) / run_.settings.dailyPartLimit);
      if (days_ > 0) x = AddDays(run_, days_);
    }
    if (run_.settings.spreadHours) alternator_ = (alternator_ + 1) % 2;
    return Search(x);
  }

  // The same part's next time, when the one found was taken meanwhile.
  HexTime Again() { return Search(time_); }

  // The next part was placed at `time` by an earlier run of this message:
  // the schedule goes on from there as it did then.
  void Placed(HexTime time, int lastDays) {
    if (run_.settings.spreadHours) alternator_ = (alternator_ + 1) % 2;
    time_ = time;
    lastDays_ = lastDays;
  }
  int LastDays() const { return lastDays_; }
  // A part will be placed at `time`, before the next one is: its name is
  // taken for the search of the next.
  void Take(HexTime time) { taken_.insert(time); }

 private:
  HexTime Search(HexTime x) {
    for (;;) {
      if (x == time_) {
        if (days_ > 0 && days_ != lastDays_) {
          x = AddDays(run_, days_);
          lastDays_ = days_;
        } else {
          x += 60;
        }
      }
      if (run_.settings.spreadHours) x += AddHours(run_, x, alternator_);
      time_ = x;
      if (!taken_.count(x) && !run_.Os().Exists(run_.env.sendFolder + HexName(x) + ".txt")) return x;
    }
  }

  RunContext& run_;
  HexTime time_;         // the last time tried; lastUsedHexTime is left alone
  int days_ = 0;         // the day offset of the part being placed
  int lastDays_ = 0;     // the day offset last applied
  int alternator_ = -1;  // 0 and 1 in turn when hour spreading is on
  std::set<HexTime> taken_;  // the times of parts about to be placed
};

// A part of a whole file on its way to the send folder.
struct WholeFilePart {
  std::string path;  // the engine's part file
  std::string name;
  std::unique_ptr<PlacedFile> message;  // none when it could not be written
  bool sealed = false;                  // written whole, with the id it takes
  bool idUnused = false;                // written with its id, but not on the disk: the id goes unused
  HexTime time = 0;                     // where the schedule puts it
  int lastDays = 0;
};

// Writes the part's message whole in the work folder, carrying `bid`.
void WriteWholeFilePart(RunContext& run, WholeFilePart& part, int count, const std::string& bid) {
  part.message = std::make_unique<PlacedFile>();
  if (!part.message->Begin(run)) {
    part.message.reset();
    DebugLog(run, "Couldn't create a message for " + run.env.sendFolder + ": part " + part.name + " not sent\n" + ReasonLine());
    return;
  }
  if (part.message->Replayed()) return;
  part.message->Write(Format("P\n%s\n%s\n7+ : %s/%02X\n%s\n", run.header.from.c_str(),
                             run.header.fromBbs.c_str(), part.name.c_str(), static_cast<unsigned>(count),
                             bid.c_str()));
  part.sealed = WritePartBody(run, part.message->Text(), part.path) && part.message->Seal(false);
  if (part.sealed) return;
  part.message->Abandon();
  part.message.reset();
  DebugLog(run, "Couldn't write part " + part.name + " completely: not sent\n" + ReasonLine());
}

// The parts of a whole file, all together, so that the disk is asked to
// keep what was written a few times per file rather than a few times per
// part: each part's message is written whole in the work folder with the id
// it takes; all are put on the disk; the schedule gives each its time and
// the record says where each goes (on the disk once for all); then each is
// moved into place, and the run report follows once for all. A part that
// can't be written takes no id; one written whole that can't be moved
// keeps its id unused, since the parts after it carry the ids that follow.
// Returns how many parts were placed.
int QueueWholeFile(RunContext& run, std::vector<WholeFilePart>& parts) {
  for (WholeFilePart& part : parts)
    if (part.sealed && !part.message->SyncSealed()) {
      DebugLog(run, "Couldn't put part " + part.name + " on the disk: not sent\n" + ReasonLine());
      part.message->Abandon();
      part.sealed = false;
      part.idUnused = true;
      part.message.reset();
    }

  PartSchedule schedule(run);
  const int addedBefore = run.partsAddedThisRun;
  for (WholeFilePart& part : parts) {
    if (part.message && part.message->Replayed()) {
      const std::vector<std::string>& recorded = part.message->Recorded();
      schedule.Placed(static_cast<HexTime>(std::strtoul(recorded.size() > 1 ? recorded[1].c_str() : "0", nullptr, 16)),
                      recorded.size() > 2 ? std::atoi(recorded[2].c_str()) : 0);
      ++run.partsAddedThisRun;
      continue;
    }
    part.time = schedule.Next();
    part.lastDays = schedule.LastDays();
    if (part.sealed) {
      schedule.Take(part.time);
      // A part whose move the record did not take is not moved (Move fails)
      // and is logged as not put in place.
      (void)part.message->Intend(run.env.sendFolder + HexName(part.time) + ".txt",
                                 {HexName(part.time), std::to_string(part.lastDays)});
      ++run.partsAddedThisRun;  // counted before the next part's time, as it will be
    }
  }
  run.partsAddedThisRun = addedBefore;
  if (!run.record.Sync())
    DebugLog(run, "Couldn't put the record of the parts' moves on the disk\n" + ReasonLine());

  run.holdReport = true;
  int placed = 0;
  for (WholeFilePart& part : parts) {
    const bool replayed = part.message && part.message->Replayed();
    if (!replayed && !part.sealed) {
      if (part.idUnused) IncBid(run);
      continue;
    }
    PlaceOutcome outcome = replayed ? PlaceOutcome::Placed : part.message->Move();
    // Another program took the name since the schedule looked: a later one.
    for (int tries = 0; outcome == PlaceOutcome::Taken && tries < 100; ++tries) {
      part.time = schedule.Again();
      outcome = part.message->PlaceAt(run.env.sendFolder + HexName(part.time) + ".txt",
                                      {HexName(part.time), std::to_string(schedule.LastDays())});
    }
    IncBid(run);
    if (outcome != PlaceOutcome::Placed) {
      part.message->Abandon();
      DebugLog(run, "Couldn't put part " + part.name + " in place: not sent\n" + ReasonLine());
      continue;
    }
    if (!replayed)
      DebugLog(run, Format("Writing %s%s.txt\nFrom file %s\n", run.env.sendFolder.c_str(), HexName(part.time).c_str(),
                           part.path.c_str()));
    ++run.partsAddedThisRun;
    ++placed;
  }
  run.holdReport = false;
  UpdateRunReport(run);
  return placed;
}

// Writes the one part asked for again, at once and outside the quota.
bool QueueSinglePart(RunContext& run, const std::string& partPath, const std::string& name,
                     const std::string& part) {
  NewMessage message;
  if (!message.Create(run, run.env.sendFolder, NameForm::SixtyAfterLast)) {
    DebugLog(run, "Couldn't create a message in " + run.env.sendFolder + ": part " + part + " not sent\n" + ReasonLine());
    return false;
  }
  message.Write(Format("P\n%s\n%s\n7+ : %s P%s\n%s\n", run.header.from.c_str(), run.header.fromBbs.c_str(),
                       name.c_str(), part.c_str(), run.bid.c_str()));
  if (!WritePartBody(run, message.Text(), partPath)) message.Abandon();
  if (!message.Finish()) {
    DebugLog(run, "Couldn't write part " + part + " completely: not sent\n" + ReasonLine());
    return false;
  }
  DebugLog(run, Format("Writing %s\nFrom file %s\n", message.Name().path.c_str(), partPath.c_str()));
  IncBid(run);
  return true;
}

}  // namespace

int QueueSevenPlusParts(RunContext& run, const std::string& path, const std::string& name,
                        const std::string& part) {
  const bool wholeFile = part == "All";
  const std::string folder = run.env.serverFolder + "\\" + kPartsFolder;
  if (!run.Os().CreateFolder(folder) && !run.Os().Exists(folder)) {
    DebugLog(run, "Couldn't create " + folder + ": no parts made\n" + ReasonLine());
    return 0;
  }
  // A folder left by a run that was cut short: its files are no part of
  // this request.
  for (const FolderEntry& entry : run.Os().ListFolder(folder, "*"))
    if (!entry.isFolder) DeleteBestEffort(run.Os(), folder + "\\" + entry.name);

  const std::string nativeFile = run.Os().NativePath(path);
  const std::string nativeFolder = run.Os().NativePath(folder);
  if (nativeFile.empty() || nativeFolder.empty()) {
    DebugLog(run, "Couldn't find " + (nativeFile.empty() ? path : folder) + ": no parts made\n");
    RemovePartsFolder(run, folder);
    return 0;
  }
  const int size = run.settings.sevenPlusPartSize;
  const std::string commandLine =
      wholeFile ? Format("-y -Q -sb %d %s %s", size, EngineArgument(nativeFile).c_str(),
                         EngineArgument(WithSeparator(nativeFolder)).c_str())
                : Format("-y -Q -sb %d -r %s %s %s", size, part.c_str(), EngineArgument(nativeFile).c_str(),
                         EngineArgument(WithSeparator(nativeFolder)).c_str());
  if (!RunEngineIn(run, folder, commandLine)) {
    RemovePartsFolder(run, folder);
    return 0;
  }

  DebugLog(run, "Looking for Parts\n");
  int written = 0;
  std::vector<WholeFilePart> parts;
  std::string bid = run.bid;
  for (const FolderEntry& entry : run.Os().ListFolder(folder, "*.*")) {
    if (entry.isFolder || entry.name.rfind("~$", 0) == 0) continue;  // no part: a work file of the engine
    const std::string partPath = folder + "\\" + entry.name;
    const int count = PartCountOf(run, partPath);
    if (count <= 0) {
      DebugLog(run, partPath + " holds no 7PLUS part: not sent\n");
    } else if (!wholeFile) {
      written += QueueSinglePart(run, partPath, name, part) ? 1 : 0;
    } else {
      parts.emplace_back();
      parts.back().path = partPath;
      parts.back().name = entry.name;
      WriteWholeFilePart(run, parts.back(), count, bid);
      if (parts.back().message) bid = NextBid(bid);
    }
  }
  if (wholeFile) written = QueueWholeFile(run, parts);
  RemovePartsFolder(run, folder);
  DebugLog(run, "Deleting Tmp Directory\n");
  return written;
}

HexTime AddDays(RunContext& run, int days) {
  SetStatusLabel(run, "Add 1 Hour");
  DebugLog(run, Format("\n*Adding %d extra day(s)*\n", days));
  // One reading of the clock, so that hour, minute and time agree.
  const LocalTime now = run.Os().Now();
  return HexTimeOf(now) + static_cast<HexTime>(days - 1) * 86400 + static_cast<HexTime>(60 - now.minute) * 60 +
         static_cast<HexTime>(23 - now.hour) * 3600;
}

HexTime AddHours(RunContext& run, HexTime time, int alternator) {
  SetStatusLabel(run, "Add 1 Hour");
  // Every day of the clock is 86400 seconds from a midnight at a multiple
  // of 86400, so the minute is the clock value's own.
  const HexTime minute = time % 3600 / 60;
  return static_cast<HexTime>(alternator) * (61 - minute) * 60;
}
