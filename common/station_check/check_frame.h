// What every program's station check does around its own steps: the
// heading with the time it ran, the host's folder found from the current
// one, the part "NOW" begun with a word about a run that holds the station
// and what runs cut short left in the work folder, and the report written
// into the program's server folder at the end.
#pragma once

#include <string>

#include "common/host_environment.h"
#include "common/station_check/check_outcome.h"
#include "common/station_check/check_report.h"
#include "common/station_check/read_only_platform.h"
#include "common/station_check/station_checks.h"

class CheckFrame {
 public:
  // `program` for the heading (the program's name) with `shownVersion`, the
  // version its box and replies show, beside the release's; `serverFolder`
  // the program's folder below the host's ("servers\receive").
  CheckFrame(Platform& platform, const std::string& program, const std::string& shownVersion,
             const std::string& serverFolder);

  // Sets env.hostRoot and env.serverFolder; false, with the problem in the
  // report, when the current folder leads to no host's folder.
  bool FindHostRoot();
  void BeginNow(LockState lock);
  // Writes the report: check.txt in the server folder (relative to the
  // current folder when no host's folder was found).
  CheckOutcome Finish();

  ReadOnlyPlatform station;  // every reader of the check reads through it
  const LocalTime now;
  CheckReport report;
  HostEnvironment env;

 private:
  Platform& platform_;
  std::string serverFolder_;
};
