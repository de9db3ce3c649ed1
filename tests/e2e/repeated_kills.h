// Kills in a row: the built program is killed at a kill point, the run the
// host starts next is killed too, at points spread over what that run does
// (its own trace tells them), and for some a third run is killed as well;
// then the host runs the message once more and the station is compared with
// one after an uninterrupted run, as the crash table compares.
#pragma once

#include <string>
#include <vector>

#include "tests/e2e/table_parts.h"

struct RepeatedKillRow {
  std::vector<std::string> kills;  // where each run was killed, in order
  fault_table::Damage damage;
};

struct RepeatedKillTable {
  std::vector<RepeatedKillRow> rows;
  std::string problem;
};

struct RepeatedKillOptions {
  std::size_t secondKills = 4;  // points of the second run tried after each first kill
  std::size_t thirdKills = 2;   // points of the third run, after the second run's middle point
  int workers = 2;
};

// Every kill point of the scenario's run is a first kill.
RepeatedKillTable RunRepeatedKills(const CrashScenario& scenario, const RepeatedKillOptions& options);

std::string FormatRepeatedKills(const std::string& name, const RepeatedKillTable& table);
