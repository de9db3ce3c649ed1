#include "tamsel/state/tamsel_run.h"

#include "common/file_copy.h"

namespace {

// Tamsel.log opened for appending; closed when it goes. A log that can't be
// opened costs the run its lines, nothing else.
bool OpenLog(TamselRun& run, TextFile& log) {
  return log.Open(run.Os(), run.env.serverFolder + "\\Tamsel.log", FileMode::Append);
}

}  // namespace

void TamselLog(TamselRun& run, const std::string& text) {
  if (!run.flags.debug || text.empty()) return;
  TextFile log;
  if (OpenLog(run, log)) log.Write(text);
}

void TamselLogFile(TamselRun& run, const std::string& heading, const std::string& path) {
  if (!run.flags.debug) return;
  TextFile log;
  if (!OpenLog(run, log)) return;
  log.Write(heading);
  // A copy that fails costs the debug log those lines, nothing else.
  (void)AppendFileBytes(run.Os(), path, log, kTamselCopyBlock);
}

void TamselRun::Log(const std::string& text) { TamselLog(*this, text); }

std::string TamselLongFooter() {
  return std::string("This file was generated automatically by TAMSEL Ver ") + kTamselShownVersion + "\n" +
         "Tamsel is a free 7PLUS and correction server for Kestrum bulletins, by the Ostrel authors.\n";
}

std::string TamselFooterBlock() { return "\n\n" + TamselLongFooter() + "\n"; }
