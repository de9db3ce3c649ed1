// The crash table: a built server program is killed right before each of
// its file-changing system calls in turn (strace's fault injection delivers
// SIGKILL as the call is entered), the host then runs the same message
// again, and the station is compared with one after an uninterrupted run.
//
// The host is played as it works: after every run, killed or not, it reads
// the run report, takes the notes it counts and moves its message id on by
// the ids it counts; the run after a kill gets the id that follows.
#pragma once

#include <string>
#include <vector>

#include "tests/e2e/table_parts.h"

// What the kills left once the same message was run again, one count per
// kind of damage; a kill point may show several kinds, or none (clean).
struct CrashRow {
  int kills = 0;
  int clean = 0;
  int truncated = 0;   // a file visible under its final name holds less than it should
  int duplicated = 0;  // something is there more often than after one run (a message, a log line, ids, parts)
  int missing = 0;     // something one run makes is not there (or the message is not handled)
  int blocked = 0;     // a leftover that stays: engine work files, a stray file in an operator's folder, work files
  int other = 0;       // any other difference (names, contents)
  std::vector<std::string> details;  // what was found, per kill point
};

// The clock every run of the table sees, standing still.
inline constexpr const char* kCrashClock = fault_table::kClock;

using fault_table::RunUntraced;

// Every kill point of the scenario, killed and run again, in parallel on
// `workers` copies at a time. At every fourth point the run after the kill
// is killed too (as it moves its first message into place, and as it
// removes its third file) and the host runs the message a third time: each
// of those is a row as well.
CrashRow RunCrashTable(const CrashScenario& scenario, int workers);

// The table's line for a scenario.
std::string FormatRow(const std::string& name, const CrashRow& row);
