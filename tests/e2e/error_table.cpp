/*
 * Runs a scenario once uninterrupted and once under strace, then for each fault kind picks the
 * traced calls that touch the station and spreads up to `most` of them over the run. Each picked
 * call becomes a row: a fresh station copy is run with strace injecting that error at that count.
 * When the message stays, the host's rerun follows with the next id, and the result is judged
 * against the reference. Rows keep the plan order, so the parallel jobs each fill only their own
 * slot, and the formatter prints them in that order.
 */
#include "tests/e2e/error_table.h"

#include <cstdio>
#include <filesystem>
#include <mutex>
#include <set>

#include "tests/support/sample_station.h"

namespace fs = std::filesystem;

using namespace fault_table;
using sample_station::ReadNative;

namespace {

// Which calls of a traced run a kind of fault strikes.
enum class Pick {
  kStationWrites,   // writes to a file of the station
  kStationSyncs,    // syncs of a file or folder of the station
  kStationChanges,  // moves, links, removals, new folders, truncations in the station
  kStationOpens,    // every open of a path in the station, reading or writing
  kWritingOpens,    // opens for writing in the station
};

// Each name in `calls` gets its own plans. `onward` makes the injection hold from the picked count
// on rather than once, which is how a disk that stays full is played.
struct FaultKind {
  std::vector<std::string> calls;
  std::string error;
  bool onward;  // from the n-th call on, not once
  Pick pick;
};

// The errors a station meets, by the calls that meet them.
const FaultKind kKinds[] = {
    {{"write", "pwrite64", "writev"}, "ENOSPC", true, Pick::kStationWrites},
    {{"fsync", "fdatasync"}, "EIO", false, Pick::kStationSyncs},
    {{"rename", "renameat", "renameat2", "link", "linkat"}, "EACCES", false, Pick::kStationChanges},
    {{"rename", "renameat", "renameat2", "link", "linkat"}, "EXDEV", false, Pick::kStationChanges},
    {{"open", "openat", "creat"}, "EMFILE", true, Pick::kStationOpens},
    {{"open", "openat", "creat"}, "EROFS", false, Pick::kWritingOpens},
    {{"unlink", "unlinkat"}, "EIO", false, Pick::kStationChanges},
    {{"mkdir", "mkdirat"}, "ENOSPC", false, Pick::kStationChanges},
    {{"ftruncate", "truncate"}, "EIO", false, Pick::kStationChanges},
};

// A path without a leading '/' counts as inside; an absolute one must start with the root plus
// '/'. With root "/t/s": "/t/s/a" is in, "/t/sx/a" is not, and "" is never in.
bool InStation(const std::string& path, const std::string& root) {
  if (path.empty()) return false;
  return path[0] != '/' || path.rfind(root + "/", 0) == 0;
}

// Writes, changes and writing opens all go by ChangesStation on the traced line. Syncs go by the
// path shown for their first descriptor (strace's -y prints it), and opens by the first quoted
// string, so reads in the station count too.
bool Picked(Pick pick, const TracedCall& call, const std::string& root) {
  switch (pick) {
    case Pick::kStationWrites:
    case Pick::kStationChanges:
    case Pick::kWritingOpens:
      return ChangesStation(call.call, call.line, root);
    case Pick::kStationSyncs:
      return InStation(FirstDescriptorPath(call.line), root);
    case Pick::kStationOpens:
      return InStation(FirstString(call.line), root);
  }
  return false;
}

struct Plan {
  std::string call, error, when, what;
};

// The row order follows kKinds, then each kind's call names, then the spread counts. The `when`
// text is the call's count, with '+' for onward kinds: a write ENOSPC picked at the 7th write
// gives "7+".
std::vector<Plan> Plans(const std::vector<TracedCall>& calls, const std::string& root, std::size_t most) {
  std::vector<Plan> plans;
  for (const FaultKind& kind : kKinds)
    for (const std::string& name : kind.calls) {
      std::vector<const TracedCall*> candidates;
      for (const TracedCall& call : calls)
        if (call.call == name && Picked(kind.pick, call, root)) candidates.push_back(&call);
      for (const TracedCall* call : Spread(candidates, most))
        plans.push_back({name, kind.error, std::to_string(call->nth) + (kind.onward ? "+" : ""),
                         Readable(call->line, root)});
    }
  return plans;
}

// An unstruck row is reported as such whatever its damage. Otherwise the result is "clean", or the
// damaged kinds joined in a fixed order, such as "missing, other".
std::string Kinds(const ErrorRow& row) {
  if (!row.struck) return "not struck: the run made fewer of those calls";
  const Damage& damage = row.damage;
  if (damage.Clean()) return "clean";
  std::string kinds;
  const std::pair<const char*, const std::vector<std::string>*> all[] = {{"truncated", &damage.truncated},
                                                                         {"duplicated", &damage.duplicated},
                                                                         {"missing", &damage.missing},
                                                                         {"blocked", &damage.blocked},
                                                                         {"other", &damage.other}};
  for (const auto& [kind, items] : all)
    if (!items->empty()) kinds += std::string(kinds.empty() ? "" : ", ") + kind;
  return kinds;
}

}  // namespace

ErrorTable RunErrorTable(const CrashScenario& scenario, int workers, std::size_t most) {
  ErrorTable table;
  const Reference reference = MakeReference(scenario);
  if (!reference.problem.empty()) {
    table.problem = "uninterrupted run: " + reference.problem;
    return table;
  }
  // The same run traced, for the calls that may fail.
  TempTree traced;
  CopyStation(scenario, traced);
  // The sync calls are added to kChanging so that the EIO-on-sync kind has candidates to pick
  // from.
  std::string traceSet = "trace=fsync,fdatasync";
  for (const std::string& call : kChanging) traceSet += "," + call;
  bool ended = false;
  const std::string trace = RunStraced(scenario, traced.Root(), scenario.firstId, {"-y", "-e", traceSet}, &ended);
  // A run that never ended, or an empty trace, means strace could not run the program, so there is
  // no table.
  if (!ended || trace.empty()) {
    table.problem = "strace could not run the program (scripts/install-deps.sh installs strace)";
    return table;
  }
  std::string problem;
  const std::vector<TracedCall> calls = ParseTrace(trace, problem);
  if (!problem.empty()) {
    table.problem = problem;
    return table;
  }
  const std::vector<Plan> plans = Plans(calls, traced.Root(), most);
  const std::string messageRelative = MessageRelative(scenario);
  // The copied station already holds an earlier run's report; it is kept to recognise a failing
  // run that wrote none.
  const std::string earlierReport = ReadNative(scenario.station + "/" + scenario.report);

  // Sizing the rows up front lets every parallel job write only `rows[i]`, so no lock is taken.
  table.rows.resize(plans.size());
  InParallel(plans.size(), workers, [&](std::size_t i) {
    const Plan& plan = plans[i];
    ErrorRow& row = table.rows[i];
    row.call = plan.call;
    row.error = plan.error;
    row.when = plan.when;
    row.what = plan.what;
    TempTree station;
    CopyStation(scenario, station);
    bool failingEnded = false;
    const std::string failing =
        RunStraced(scenario, station.Root(), scenario.firstId,
                   {"-e", "trace=" + plan.call, "-e", "inject=" + plan.call + ":error=" + plan.error + ":when=" + plan.when},
                   &failingEnded, 60);
    // strace marks each call it failed with "(INJECTED)". A run that made fewer calls of that name
    // is never struck.
    row.struck = failing.find("(INJECTED)") != std::string::npos;
    // The host reads the report and, when the message is still there, runs
    // it again with the id that follows.
    const std::string reportAfter = ReadNative(station.Path(scenario.report));
    Counts counted = ReadReport(station.Path(scenario.report));
    row.messageKept = fs::exists(station.Path(messageRelative));
    std::string rerun;
    if (row.messageKept) {
      // The rerun's id moves on by the ids the failing run reported. Both runs' counts are summed
      // so that Judge compares totals with one uninterrupted run.
      rerun = RunUntraced(scenario, station.Root(), AdvanceId(scenario.firstId, counted.ids));
      const Counts last = ReadReport(station.Path(scenario.report));
      counted = {counted.notes + last.notes, counted.ids + last.ids};
    }
    row.damage = Judge(scenario, reference, station.Root(), counted);
    if (!failingEnded) row.damage.other.push_back("the failing run did not end");
    if (!rerun.empty()) row.damage.other.push_back("the run after the failing one: " + rerun);
    // A report equal byte for byte to the earlier one means the failing run wrote none, and the
    // host would miscount.
    if (!earlierReport.empty() && reportAfter == earlierReport)
      row.damage.other.push_back("the failing run left the earlier run's report, which the host took for its own");
  });
  return table;
}

std::string FormatErrorTable(const std::string& name, const ErrorTable& table) {
  if (!table.problem.empty()) return name + ": no table: " + table.problem + "\n";
  // Names shorter than 27 characters are padded so that the columns line up; longer ones are left
  // as they are.
  std::string text = "| " + name + std::string(name.size() < 27 ? 27 - name.size() : 0, ' ') +
                     " | call       | error  | n     | message | result\n";
  int clean = 0, struck = 0;
  for (const ErrorRow& row : table.rows) {
    char line[256];
    std::snprintf(line, sizeof line, "| %-27s | %-10s | %-6s | %-5s | %-7s | %s\n", "", row.call.c_str(),
                  row.error.c_str(), row.when.c_str(), row.messageKept ? "kept" : "gone", Kinds(row).c_str());
    text += line;
    // Only struck rows count towards "clean"; the unstruck ones are shown as the difference
    // between the rows and the struck rows.
    clean += row.struck && row.damage.Clean();
    struck += row.struck;
  }
  text += name + ": " + std::to_string(clean) + " of " + std::to_string(struck) + " rows clean (" +
          std::to_string(table.rows.size() - static_cast<std::size_t>(struck)) + " not struck)\n";
  // Details are listed only for struck rows that left damage, each with its call, count, error and
  // what the damage was.
  for (const ErrorRow& row : table.rows)
    if (row.struck && !row.damage.Clean())
      text += row.call + " #" + row.when + " " + row.error + " (" + row.what + "), message " +
              (row.messageKept ? "kept, run again" : "gone") + ":" + row.damage.Text() + "\n";
  return text;
}
