#include "tamsel/tamsel_run.h"

void TamselLog(TamselRun& run, const std::string& text) {
  if (!run.flags.debug || text.empty()) return;
  TextFile log;
  // A log that can't be opened costs the run its lines, nothing else.
  if (log.Open(run.Os(), run.env.serverFolder + "\\Tamsel.log", FileMode::Append)) log.Write(text);
}

std::string TamselFooterBlock() { return "\n\n" + LongFooter(ServerProgram::Tamsel) + "\n"; }
