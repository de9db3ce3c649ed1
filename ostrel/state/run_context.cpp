/*
 * Debug log helpers: a line is dropped while the log is closed, and the log is closed and reopened
 * for appending before each engine call.
 */
#include "ostrel/state/run_context.h"

#include "common/file_copy.h"

void DebugLog(RunContext& run, const std::string& text) {
  if (run.debugLog.IsOpen()) run.debugLog.Write(text);
}

void RunContext::Log(const std::string& text) { DebugLog(*this, text); }

void ReopenDebugLog(RunContext& run) {
  if (!run.debugLog.IsOpen()) return;
  run.debugLog.Close();
  // One that can't be opened again costs the run its later lines.
  if (!run.debugLog.Open(*run.platform, run.env.serverFolder + "\\Ostrel.log", FileMode::Append)) return;
}

int CallEngine(RunContext& run, const std::string& commandLine) {
  ReopenDebugLog(run);
  const int result = run.engine->Do7plus(commandLine);
  DebugLog(run, "7plus returned " + SevenPlusResultText(result));
  return result;
}

void LogEngineReport(RunContext& run, const std::string& heading, const std::string& reportPath,
                     const std::string& whenMissing) {
  if (!run.debugLog.IsOpen()) return;
  DebugLog(run, heading);
  // The report's bytes go straight into the log; only a missing report gets the whenMissing line,
  // and other copy outcomes add nothing.
  if (AppendFileBytes(run.Os(), reportPath, run.debugLog) == CopyOutcome::Missing) DebugLog(run, whenMissing);
}
