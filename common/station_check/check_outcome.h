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

// What a check knows of the program it runs in, beyond the station.
struct CheckedProgram {
  // The host path of the engine's library beside the program (7plusdll.dll
  // on Windows), or empty where the engine is linked into the program.
  std::string engineLibrary;
  // Whether an archive checker comes with the programs (the stand-in arvet
  // on POSIX): then one missing from the host's folder is a problem. On
  // Windows the checker is the station's own business; without one, notes
  // about ZIP archives simply carry no listing.
  bool checkerComesWithPrograms = false;
};

using StationCheck = std::function<CheckOutcome(Platform& platform, const CheckedProgram& program)>;

// Writes the report into `path` through the platform of the program (the
// one file a check writes) and hands it back.
CheckOutcome FinishCheck(Platform& platform, const CheckReport& report, const std::string& path);
