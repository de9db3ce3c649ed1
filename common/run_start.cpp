#include "common/run_start.h"

#include "common/failure.h"
#include "common/held_boxes.h"
#include "common/message_id.h"
#include "common/operator_folder.h"
#include "common/text_util.h"

namespace {

// A cleared record's engine call in an operator's folder: what it made goes.
void Undo(Platform& platform, const RecordEntry& entry) {
  if (entry.kind == kMadeIn) RemoveWhatTheEngineMade(platform, entry.Field(0), entry.Field(1), SplitNames(entry.Field(2)));
}

}  // namespace

std::string WorkFolderOf(const std::string& hostRoot) { return hostRoot + "\\servers\\work"; }

bool WorkFolderIsLink(Platform& platform, const std::string& hostRoot) {
  return platform.IsLink(WorkFolderOf(hostRoot));
}

RunStart BeginRun(ServerRun& run, FileLock& lock, const std::string& hostRoot, const std::string& program,
                  const std::string& messagePath, std::vector<std::string>& cleared, std::string& why) {
  Platform& os = *run.platform;
  const std::string work = WorkFolderOf(hostRoot);
  const std::string servers = hostRoot + "\\servers";
  // What runs clear in the work folder would be cleared wherever a link
  // leads: a link is refused before the run reads or changes anything there.
  // As when the lock file can't be used, the earlier run's report goes.
  if (WorkFolderIsLink(os, hostRoot)) {
    why = work + " is a link to another folder, and the work folder must be a real folder of the station "
                 "(remove the link; the next run makes the folder)";
    const std::string stays = RemoveEarlierReport(os, run.reportPath);
    if (!stays.empty()) cleared.push_back(stays);
    return RunStart::Unsafe;
  }
  // What the host read of the earlier run's report. When that run was a
  // killed run of this message, its record keeps what the host has counted
  // of the message so far, and this run counts on from there; the record
  // says so before the report goes.
  int reportedNotes = 0, reportedIds = 0;
  if (!ReadRunReport(os, run.reportPath, reportedNotes, reportedIds)) reportedNotes = reportedIds = 0;  // none: 0 and 0
  const bool finished = run.record.FinishedBefore(os, work, program, messagePath);
  const bool resumed = !finished && run.record.Resume(os, work, program, messagePath);
  if (resumed) {
    // A run that kept its record when it ended counted its own report in
    // it; the report there now may be another message's.
    if (run.record.ReportedAtEnd()) reportedNotes = reportedIds = 0;
    const std::pair<int, int> counted = run.record.Reported();
    run.notesReportedBefore = counted.first + reportedNotes;
    run.idsReportedBefore = counted.second + reportedIds;
    run.record.NoteReported(run.notesReportedBefore, run.idsReportedBefore);
  }
  // The first change: the host never reads the earlier report again as
  // this run's, even when this run is killed now or ends early. No report
  // reads as 0 and 0 until this run has placed something.
  const std::string stays = RemoveEarlierReport(os, run.reportPath);
  if (!stays.empty()) cleared.push_back(stays);
  run.notesInReport = run.idsInReport = 0;
  run.reportOnDisk = false;
  const LocalTime now = os.Now();
  if (!lock.Describe(Format("%s since %02d:%02d:%02d for %s\n", program.c_str(), now.hour, now.minute, now.second,
                            messagePath.c_str())))
    cleared.push_back("Couldn't say in the lock file who holds the station\n" + ReasonLine());
  if (!os.Exists(work)) {
    if ((!os.Exists(servers) && !os.CreateFolder(servers)) || (!os.CreateFolder(work) && !os.Exists(work))) {
      why = "the work folder " + work + " can't be made";
      return RunStart::Unsafe;
    }
  }
  if (!os.CanWriteIn(work)) {  // a file in its place, or no right to write there
    why = "the work folder " + work + " can't be made or written in";
    return RunStart::Unsafe;
  }
  if (!resumed) run.record.UseFolder(os, work);
  for (const std::string& name :
       RunRecord::ClearLeftovers(os, work, [&os](const RecordEntry& entry) { Undo(os, entry); }))
    cleared.push_back("Cleared " + work + "\\" + name + ", left by a run that was cut short\n");

  if (finished) return RunStart::Finished;
  if (resumed) {
    // Its ids go on from the killed run's first.
    if (!run.record.Start().empty()) run.bid = run.record.Start()[0];
    cleared.push_back("A run of this message was cut short: finishing its work\n");
    return RunStart::Ready;
  }
  if (!os.Open(messagePath, FileMode::Read)) return RunStart::MessageMissing;
  if (!run.record.Begin(os, work, program, messagePath, {run.bid})) {
    why = "the record of the run can't be written in " + work;
    return RunStart::Unsafe;
  }
  return RunStart::Ready;
}

void EndRun(ServerRun& run, const std::string& kind, const std::function<void(const std::string&)>& log) {
  if (run.record.Unfinished()) {
    // What the host reads of this run, for the run that takes the record up.
    const bool reported = run.reportOnDisk && run.notesInReport >= 0;
    (void)run.record.NoteReported(run.notesReportedBefore + (reported ? run.notesInReport : 0),
                                  run.idsReportedBefore + (reported ? run.idsInReport : 0), true);
    if (run.record.Keep())
      log("Not everything made from the " + kind + " was written: its record " + run.record.RecordPath() +
          " stays, and the next run of the " + kind + " finishes the job\n");
    else
      log("Couldn't put the record of the run " + run.record.RecordPath() + " on the disk\n" + ReasonLine());
    return;
  }
  if (!run.record.Finish())
    log("Couldn't end the record of the run " + run.record.RecordPath() +
        ": it stays, and the next run of the message only goes over it again\n" + ReasonLine());
}

RunProblem HoldStation(ServerRun& run, const std::string& hostRoot, const std::string& messagePath,
                       const std::string& reportPath, const std::string& kind,
                       const std::function<void(const std::string&)>& log, const std::function<void()>& prepare,
                       const std::function<void(const StationLock&)>& work) {
  Platform& system = *run.platform;
  HeldBoxes boxes(system);
  run.platform = &boxes;
  if (prepare) prepare();
  StationLock lock = LockStation(boxes, hostRoot, log);
  RunProblem problem;
  if (lock.held) {
    work(lock);
  } else if (!boxes.Exists(messagePath)) {
    // A message that isn't there explains more than a lock file that can't
    // be made where it isn't either.
    problem = {"can't open the " + kind + " " + messagePath, messagePath};
  } else {
    // Never unlocked: the message stays for a run that can lock the station.
    log(lock.Report());
    problem.text = "the station's lock file can't be used (" + lock.unusable + "): nothing done, the " + kind +
                   " stays where it is";
    // Nothing done: no report, and not the earlier run's either.
    const std::string stays = RemoveEarlierReport(boxes, reportPath);
    if (!stays.empty()) log(stays);
  }
  lock.held.reset();
  run.platform = &system;
  boxes.ShowHeld();
  return problem;
}
