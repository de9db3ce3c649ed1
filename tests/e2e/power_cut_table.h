// The power-cut table: the states a power cut can leave on the disk,
// built from a traced run of a built server program, then the host reading
// the run report and running the message again; each row is compared with
// an uninterrupted run as the crash table compares.
//
// The power goes after every call that changes a folder (a new file, a
// move, a link, a removal, a new folder) or syncs, and once after the run's
// end. One traced run (every write's data, every descriptor's path) tells
// what the disk saw up to each cut, and what it keeps of that:
//   ext4-like  folder changes stay, in their order, up to the cut; a file's
//              data goes back to what it held at its last sync (a file
//              made since and never synced is empty);
//   weaker     besides, a move, link or removal that no sync of its target
//              folder followed is undone.
// The model of the disk is checked first: all the run did, laid onto the
// station as it was, must give the station as the run left it.
#pragma once

#include <string>
#include <vector>

#include "tests/e2e/table_parts.h"

enum class PowerCutRule { kExt4Like, kWeaker };

struct PowerCutRow {
  std::string after;  // the traced call the power went after, or "the run's end"
  PowerCutRule rule = PowerCutRule::kExt4Like;
  fault_table::Damage damage;
};

struct PowerCutTable {
  std::vector<PowerCutRow> rows;
  std::string problem;  // why there is no table
};

struct PowerCutOptions {
  std::vector<PowerCutRule> rules = {PowerCutRule::kExt4Like, PowerCutRule::kWeaker};
  // Every sync of the program returns at once without syncing (strace turns
  // fsync and fdatasync into no-ops): the table must then find damage.
  bool syncsDisabled = false;
  int workers = 2;
};

PowerCutTable RunPowerCutTable(const CrashScenario& scenario, const PowerCutOptions& options);

// The table as text: the counts by rule and kind, then what each failing
// row left.
std::string FormatPowerCutTable(const std::string& name, const PowerCutTable& table);
