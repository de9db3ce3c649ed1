// The crash table over a few representative runs: a reception that
// finishes a file, a binary "/REQFIL", a Tamsel bulletin and an answered
// error report. Each kill point is a row of the table; every row must be
// clean: nothing cut short, nothing twice, nothing missing, nothing left
// that blocks later work.
//
// The stations have run before: they hold the lock file and an earlier
// run's report, which the host must never take for the killed run's.
#include <gtest/gtest.h>

#include <iostream>

#include "platform/fake/temp_tree.h"
#include "tests/e2e/crash_table.h"
#include "tests/e2e/table_scenarios.h"

namespace {

using table_scenarios::Lay;

void Check(Lay lay) {
  TempTree station;
  std::string problem;
  const CrashScenario scenario = lay(station, problem);
  ASSERT_EQ(problem, "");
  const CrashRow row = RunCrashTable(scenario, fault_table::Workers());
  std::cout << "| scenario                     | kills | clean | truncated | duplicated | missing | blocked | other |\n"
            << FormatRow(scenario.name, row) << "\n";
  std::string details;
  for (const std::string& detail : row.details) details += detail + "\n";
  EXPECT_GT(row.kills, 0) << details;
  EXPECT_EQ(row.clean, row.kills) << details;
}

TEST(CrashTable, ReceptionFinishingAFile) { Check(table_scenarios::ReceptionFinishingAFile); }
TEST(CrashTable, BinaryFileRequest) { Check(table_scenarios::BinaryFileRequest); }
TEST(CrashTable, TamselBulletin) { Check(table_scenarios::TamselBulletin); }
TEST(CrashTable, ErrorReportAnswered) { Check(table_scenarios::ErrorReportAnswered); }

}  // namespace
