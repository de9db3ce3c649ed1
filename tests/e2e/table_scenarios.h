// The runs the tables of failing runs try, each on a station laid into a
// temporary folder as it stands after earlier runs (the lock file there,
// an earlier run's report the host must never take for a later run's).
#pragma once

#include <string>

#include "platform/fake/temp_tree.h"
#include "tests/e2e/table_parts.h"

namespace table_scenarios {

// The programs under test: the ones built here, or another build's (to
// measure it) named in KESTRUM_CRASH_OSTREL / KESTRUM_CRASH_TAMSEL.
std::string Ostrel();
std::string Tamsel();

// Each lays its station into `station` and returns the scenario; `problem`
// says why it could not.
using Lay = CrashScenario (*)(const TempTree& station, std::string& problem);

// The fifth and last part of a 7PLUS file whose first four wait in 7extract.
CrashScenario ReceptionFinishingAFile(const TempTree& station, std::string& problem);
// "/REQFIL" of a binary of three parts, two of them dated into the next day.
CrashScenario BinaryFileRequest(const TempTree& station, std::string& problem);
// A bulletin carrying a whole 7PLUS file.
CrashScenario TamselBulletin(const TempTree& station, std::string& problem);
// A remote station's error report about a file sent from here.
CrashScenario ErrorReportAnswered(const TempTree& station, std::string& problem);
// "/ack" and "/REQDIR" in one message.
CrashScenario AckAndDirectory(const TempTree& station, std::string& problem);

}  // namespace table_scenarios
