// The end of a station check: its report written whole where the operator
// looks for it (check.txt in the program's server folder), and what the
// program entry shows or prints.
#pragma once

#include <functional>
#include <string>

#include "common/station_check/check_report.h"
#include "platform/platform.h"

struct CheckOutcome {
  std::string text;        // the whole report
  int problems = 0;
  std::string reportPath;  // where it was to be written
  bool written = false;    // and was
};

// True when the command line (or its first word) asks for the check:
// "/check", any case.
bool IsCheckCommand(const std::string& commandLine);

// A program's check. `engineLibrary`: the host path of the engine's library
// beside the program (7plusdll.dll on Windows), or empty where the engine
// is linked into the program.
using StationCheck = std::function<CheckOutcome(Platform& platform, const std::string& engineLibrary)>;

// Writes the report into `path` through the platform of the program (the
// one file a check writes) and hands it back.
CheckOutcome FinishCheck(Platform& platform, const CheckReport& report, const std::string& path);
