#include "ostrel/state/run_context.h"

void DebugLog(RunContext& run, const std::string& text) {
  if (run.debugLog.IsOpen()) run.debugLog.Write(text);
}

void RunContext::Log(const std::string& text) { DebugLog(*this, text); }

void ReopenDebugLog(RunContext& run) {
  if (!run.debugLog.IsOpen()) return;
  run.debugLog.Close();
  run.debugLog.Open(*run.platform, run.env.serverFolder + "\\Ostrel.log", FileMode::Append);
}
