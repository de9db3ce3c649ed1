// What the station is in the middle of, as its folders show it: the files
// being received in 7extract (each waiting decode with its name, size,
// sender, the parts there and missing, and since when), error reports
// waiting there, files left there for the operator, and leftovers that no
// run will ever use or that block a file (these count as problems).
#pragma once

#include <string>
#include <vector>

#include "common/station_check/check_report.h"
#include "platform/platform.h"

// A decode nothing has come for in this many days is taken as abandoned.
constexpr int kStaleDays = 30;

void ReportReceivingNow(Platform& platform, CheckReport& report, const std::string& hostRoot,
                        const LocalTime& now);

// Half-written files (work names "~$...") that a run stopped in the middle
// left in the folders the programs write.
void ReportWorkLeftovers(Platform& platform, CheckReport& report, const std::vector<std::string>& folders);

// " 5 Mar 1998 14:07" without its leading blank.
std::string ShownTime(const LocalTime& time);
