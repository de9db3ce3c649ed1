// The error table: every file-changing system call of a built server's run
// fails in turn with an error a station meets (strace's fault injection:
// a full disk from the n-th write on, a failing sync, a refused move, no
// descriptors left, a read-only disk, a failing removal). The host then
// reads the run report as it does and, when the message is still there,
// runs it again normally; the station must then be as after one
// uninterrupted run: nothing missing, nothing twice, nothing cut short,
// nothing left that blocks. When the failing run removed the message,
// everything made from it must be there already.
#pragma once

#include <string>
#include <vector>

#include "tests/e2e/table_parts.h"

struct ErrorRow {
  std::string call;   // the system call that fails
  std::string error;  // as strace names it: ENOSPC, EIO ...
  std::string when;   // its count among the run's calls of that name: "7" once, "7+" from then on
  std::string what;   // the traced line of that call in an uninterrupted run, shortened
  bool struck = false;       // the call failed (a run may make fewer calls than the traced one:
                             // the folder listings it reads again depend on the clock)
  bool messageKept = false;  // the failing run left the message for the host to run again
  fault_table::Damage damage;
};

struct ErrorTable {
  std::vector<ErrorRow> rows;
  std::string problem;  // why there is no table (the uninterrupted run failed, no strace)
};

// The rows of the scenario: each kind of call and error at up to `most`
// counts spread over the run (every one when there are fewer), in parallel
// on `workers` copies of the station.
ErrorTable RunErrorTable(const CrashScenario& scenario, int workers, std::size_t most);

// The table as text: one line a row, then what each failing row left.
std::string FormatErrorTable(const std::string& name, const ErrorTable& table);
