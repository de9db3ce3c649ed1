/*
 * Holds the entry points both program entries share: the version box, the driver that runs
 * DoBulletin for one command line, and the fallback that does the work at once when no timer is
 * given.
 */
#include "tamsel/program_entry.h"

#include "common/command_line.h"
#include "common/free_name.h"
#include "tamsel/do_bulletin.h"
#include "tamsel/state/tamsel_run.h"

void ShowTamselVersion(Platform& platform) {
  platform.ShowMessageBox(kTamselShownVersion, "Tamsel Version", BoxIcon::None);
}

RunProblem RunTamselDriver(Platform& platform, const std::string& commandLine) {
  // The linked engine lives on the stack for the length of the run.
  LinkedSevenPlusEngine engine;
  return RunTamselDriver(platform, engine, commandLine);
}

RunProblem RunTamselDriver(Platform& platform, SevenPlusEngine& engine, const std::string& commandLine) {
  TamselRun run(platform, engine);
  run.commandWords = SplitCommandWords(commandLine, kTamselCommandWords);
  // Tamsel names its files from the clock as it was when it started.
  run.lastUsedHexTime = GetHexTime(run);
  DoBulletin(run);
  return run.problem;
}

// Returns false after doing the work itself, so the caller does not also wait for a tick.
bool StartTickOrWorkNow(const std::function<bool()>& startTimer, const std::function<void()>& tick) {
  if (startTimer()) return true;
  tick();
  return false;
}
