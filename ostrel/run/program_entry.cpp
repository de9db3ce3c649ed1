/*
 * Both entries end in DoIt: the short one lends an engine that lives only for the call to the long
 * one, which builds a fresh run from the split command line.
 */
#include "ostrel/run/program_entry.h"

#include "common/command_line.h"
#include "ostrel/run/do_it.h"
#include "ostrel/state/footers.h"

void ShowOstrelVersion(Platform& platform) {
  platform.ShowMessageBox(kOstrelShownVersion, "Ostrel Version", BoxIcon::None);
}

RunProblem RunOstrelDriver(Platform& platform, const std::string& commandLine) {
  LinkedSevenPlusEngine engine;
  return RunOstrelDriver(platform, engine, commandLine);
}

RunProblem RunOstrelDriver(Platform& platform, SevenPlusEngine& engine,
                           const std::string& commandLine) {
  RunContext run(platform, engine);
  run.commandWords = SplitCommandWords(commandLine, kOstrelCommandWords);
  DoIt(run);
  return run.problem;
}
