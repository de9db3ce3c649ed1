#include "tamsel/state/tamsel_run.h"

void TamselLog(TamselRun& run, const std::string& text) {
  if (!run.flags.debug || text.empty()) return;
  TextFile log;
  // A log that can't be opened costs the run its lines, nothing else.
  if (log.Open(run.Os(), run.env.serverFolder + "\\Tamsel.log", FileMode::Append)) log.Write(text);
}

void TamselRun::Log(const std::string& text) { TamselLog(*this, text); }

std::string TamselLongFooter() {
  return "This file was generated automatically by TAMSEL Ver 20.R (32Bit)\n"
         "Tamsel is a free 7PLUS and correction server for Kestrum bulletins, by the Ostrel authors.\n";
}

std::string TamselFooterBlock() { return "\n\n" + TamselLongFooter() + "\n"; }
