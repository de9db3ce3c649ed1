// Two and three kills in a row at every kill point of a reception that
// finishes a file and of a plain "/ack" with "/REQDIR"; the host then runs
// the message once more and every row must be clean.
#include <gtest/gtest.h>

#include <iostream>

#include "platform/fake/temp_tree.h"
#include "tests/e2e/repeated_kills.h"
#include "tests/e2e/table_scenarios.h"

namespace {

using table_scenarios::Lay;

void Check(Lay lay) {
  TempTree station;
  std::string problem;
  const CrashScenario scenario = lay(station, problem);
  ASSERT_EQ(problem, "");
  RepeatedKillOptions options;
  options.workers = fault_table::Workers();
  const RepeatedKillTable table = RunRepeatedKills(scenario, options);
  std::cout << FormatRepeatedKills(scenario.name, table);
  ASSERT_EQ(table.problem, "");
  EXPECT_GT(table.rows.size(), 0u);
  int clean = 0;
  for (const RepeatedKillRow& row : table.rows) clean += row.damage.Clean();
  EXPECT_EQ(clean, static_cast<int>(table.rows.size())) << "failing rows are listed above";
}

TEST(RepeatedKills, ReceptionFinishingAFile) { Check(table_scenarios::ReceptionFinishingAFile); }
TEST(RepeatedKills, AckAndDirectory) { Check(table_scenarios::AckAndDirectory); }

}  // namespace
