// The power-cut table over the crash table's runs and a plain "/ack" with
// "/REQDIR": after every folder change or sync the power goes, the disk
// keeps what an ext4-like file system keeps (and, by the weaker rule, loses
// moves no folder sync followed); the host then runs the message again and
// the station must be as after one uninterrupted run.
#include <gtest/gtest.h>

#include <iostream>

#include "platform/fake/temp_tree.h"
#include "tests/e2e/power_cut_table.h"
#include "tests/e2e/table_scenarios.h"

namespace {

using table_scenarios::Lay;

PowerCutTable RunTable(Lay lay, const PowerCutOptions& options, std::string& text) {
  TempTree station;
  std::string problem;
  const CrashScenario scenario = lay(station, problem);
  if (!problem.empty()) return {{}, problem};
  const PowerCutTable table = RunPowerCutTable(scenario, options);
  text = FormatPowerCutTable(scenario.name, table);
  std::cout << text;
  return table;
}

// Findings of the table's own machinery: the model of the disk lost track
// of the run, or a kill did not strike. No row may show one.
bool MachineryFailed(const PowerCutRow& row) {
  for (const std::string& item : row.damage.other)
    if (item.rfind("table machinery", 0) == 0 || item.find("did not strike") != std::string::npos) return true;
  return false;
}

void Check(Lay lay) {
  PowerCutOptions options;
  options.workers = fault_table::Workers();
  std::string text;
  const PowerCutTable table = RunTable(lay, options, text);
  ASSERT_EQ(table.problem, "");
  EXPECT_GT(table.rows.size(), 2u);
  int clean = 0;
  for (const PowerCutRow& row : table.rows) clean += row.damage.Clean();
  EXPECT_EQ(clean, static_cast<int>(table.rows.size())) << "failing rows are listed above";
}

TEST(PowerCutTable, ReceptionFinishingAFile) { Check(table_scenarios::ReceptionFinishingAFile); }
TEST(PowerCutTable, BinaryFileRequest) { Check(table_scenarios::BinaryFileRequest); }
TEST(PowerCutTable, TamselBulletin) { Check(table_scenarios::TamselBulletin); }
TEST(PowerCutTable, ErrorReportAnswered) { Check(table_scenarios::ErrorReportAnswered); }
TEST(PowerCutTable, AckAndDirectory) { Check(table_scenarios::AckAndDirectory); }

// The table has teeth: with every sync made a no-op, an ext4-like power cut
// loses what the runs wrote, and the table must find it. Its machinery must
// still follow every row.
TEST(PowerCutTable, FindsDamageWithSyncsDisabled) {
  for (Lay lay : {table_scenarios::TamselBulletin, table_scenarios::AckAndDirectory}) {
    PowerCutOptions options;
    options.workers = fault_table::Workers();
    options.rules = {PowerCutRule::kExt4Like};
    options.syncsDisabled = true;
    std::string text;
    const PowerCutTable table = RunTable(lay, options, text);
    ASSERT_EQ(table.problem, "");
    int damaged = 0;
    for (const PowerCutRow& row : table.rows) {
      damaged += !row.damage.Clean();
      EXPECT_FALSE(MachineryFailed(row)) << row.after << row.damage.Text();
    }
    EXPECT_GT(damaged, 0) << "with syncs disabled no power cut did any damage";
  }
}

}  // namespace
