// What the station's work folder (servers\work) holds: the records of runs
// that were cut short, which the next run of their message takes up and
// finishes, or the next run of either program clears when their message is
// gone, and files runs left there, which the next run clears. None of it is
// a problem: the runs see to it. (A work folder runs can't use is one of
// the set-up.)
#pragma once

#include <string>

#include "common/station_check/check_report.h"
#include "platform/platform.h"

// `stationHeld`: a run holds the station now, so a record may be its own.
void ReportWorkFolderNow(Platform& platform, CheckReport& report, const std::string& hostRoot, bool stationHeld);
