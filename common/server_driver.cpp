/*
 * Drives one server run. RunServer handles "/info", makes the message path absolute, derives the
 * host root, reads the station and hands RunLocked to HoldStation. Inside the lock, RunLocked sets
 * the report paths before BeginRun so that BeginRun can remove the earlier report. It then acts on
 * the start's result, and only a Ready start does the work and ends the record.
 */
#include "common/server_driver.h"

#include "common/complete_file.h"
#include "common/failure.h"
#include "common/run_start.h"
#include "common/text_util.h"

namespace {

// Everything the run does while it holds the station.
void RunLocked(ServerRun& run, const ServerWay& way, const StationLock& lock) {
  const std::string report = way.names.serverFolder + "\\" + way.names.reportName;
  // The absolute path below the host root, which BeginRun removes and later report writes use; the
  // failure text names the path relative to the current folder instead.
  run.reportPath = run.env.serverFolder + "\\" + way.names.reportName;
  run.reportFailure = "Cant open file " + report;
  std::vector<std::string> startLines;
  std::string why;
  const RunStart start = BeginRun(run, *lock.held, run.env.hostRoot, way.names.program, run.MessagePath(), startLines, why);
  // Taken right after BeginRun and before `begun` runs, so the Unsafe log line gives BeginRun's
  // reason.
  const std::string reason = ReasonLine();  // of what made the run unsafe, if it is
  if (way.begun) way.begun(lock, startLines);
  switch (start) {
    case RunStart::Ready:
      way.work(lock);
      EndRun(run, way.names.kind, way.log);
      return;
    case RunStart::Finished:
      way.log("An earlier run of this " + way.names.kind + " finished its job (and was cut short before it ended): nothing to do\n");
      return;
    case RunStart::MessageMissing:
      run.problem = {"can't open the " + way.names.kind + " " + run.MessagePath(), run.MessagePath()};
      return;
    case RunStart::Unsafe:
      way.log("The run can't be made safe (" + why + "): nothing done, the " + way.names.kind + " stays where it is\n" +
              reason);
      run.problem.text = why + ": nothing done, the " + way.names.kind + " stays where it is";
      return;
  }
}

}  // namespace

void RunServer(ServerRun& run, const ServerWay& way) {
  // With no command words there is no message path and nothing to do.
  if (run.commandWords.empty()) return;
  if (EqualsIgnoringCase(run.MessagePath(), "/info")) {
    WriteInfoFile(run.Os(), way.names.serverFolder + "\\" + way.names.infoName, way.names.infoText);
    return;
  }
  // Absolute from the start: the run changes folders on its way, and the
  // message must still be found for filing it at the end.
  run.commandWords[0] = run.Os().AbsolutePath(run.MessagePath());
  if (!DeriveHostRoot(run.MessagePath(), run.env.hostRoot)) {
    run.problem.text = "the " + way.names.kind + " path " + run.MessagePath() +
                       " lies in no Kestrum folder, so there is nowhere to put answers";
    return;
  }
  run.env.serverFolder = run.env.hostRoot + "\\" + way.names.serverFolder;
  // Without a second word the id stays empty.
  run.bid = run.commandWords.size() > 1 ? run.commandWords[1] : std::string();
  way.readStation();
  const RunProblem problem =
      HoldStation(run, run.env.hostRoot, run.MessagePath(), run.env.serverFolder + "\\" + way.names.reportName, way.names.kind,
                  way.log, way.prepare, [&](const StationLock& lock) { RunLocked(run, way, lock); });
  // An empty problem from HoldStation leaves in place one that RunLocked set.
  if (!problem.text.empty()) run.problem = problem;
}

void WriteInfoFile(Platform& platform, const std::string& path, const std::string& text) {
  CompleteFile info;
  if (info.Open(platform, path)) {
    info.Write(text);
    if (info.Commit()) return;
  }
  // Reached when the file can't be opened or its commit fails.
  platform.ShowMessageBox(path, "Bad File", BoxIcon::None);
}
