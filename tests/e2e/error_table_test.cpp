// The error table over the crash table's runs and a plain "/ack" with
// "/REQDIR": every file-changing call fails in turn with the errors a
// station meets, and a normal run of the message (when it stays) must then
// finish the job exactly once. Each row must be clean.
#include <gtest/gtest.h>

#include <iostream>

#include "platform/fake/temp_tree.h"
#include "tests/e2e/error_table.h"
#include "tests/e2e/table_scenarios.h"

namespace {

// Counts of a call kind tried, spread over the run.
constexpr std::size_t kMostPerCall = 12;

using table_scenarios::Lay;

void Check(Lay lay) {
  TempTree station;
  std::string problem;
  const CrashScenario scenario = lay(station, problem);
  ASSERT_EQ(problem, "");
  const ErrorTable table = RunErrorTable(scenario, fault_table::Workers(), kMostPerCall);
  const std::string text = FormatErrorTable(scenario.name, table);
  std::cout << text;
  ASSERT_EQ(table.problem, "");
  int struck = 0, clean = 0;
  for (const ErrorRow& row : table.rows) {
    struck += row.struck;
    clean += row.struck && row.damage.Clean();
  }
  EXPECT_GT(struck, static_cast<int>(table.rows.size()) / 2) << "most faults must strike";
  EXPECT_EQ(clean, struck) << "failing rows are listed above";
}

TEST(ErrorTable, ReceptionFinishingAFile) { Check(table_scenarios::ReceptionFinishingAFile); }
TEST(ErrorTable, BinaryFileRequest) { Check(table_scenarios::BinaryFileRequest); }
TEST(ErrorTable, TamselBulletin) { Check(table_scenarios::TamselBulletin); }
TEST(ErrorTable, ErrorReportAnswered) { Check(table_scenarios::ErrorReportAnswered); }
TEST(ErrorTable, AckAndDirectory) { Check(table_scenarios::AckAndDirectory); }

}  // namespace
