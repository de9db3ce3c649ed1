/*
 * Builds the repeated-kill table. An uninterrupted run is made first as the reference. Then each
 * kill point of a traced first run is struck on a fresh copy of the station. The run the host
 * starts next is traced on a copy to find its own points, and some of those are struck; after the
 * second run's middle point, a third run is struck as well. Each chain of kills ends with an
 * untraced rerun and is judged against the reference, using the report counts the host read after
 * every killed run, summed along the chain.
 */
#include "tests/e2e/repeated_kills.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

using namespace fault_table;

namespace {

// Builds strace's filter from kChanging, e.g. "trace=openat,open,...,utimes"; pop_back drops the
// comma left after the last name.
std::string TraceSet() {
  std::string set = "trace=";
  for (const std::string& call : kChanging) set += call + ",";
  set.pop_back();
  return set;
}

// The kill points of the run the host starts next on `root` (traced on a
// copy, so that `root` stays as it is).
std::vector<KillPoint> NextRunPoints(const CrashScenario& scenario, const std::string& root, const std::string& id,
                                     std::string& problem) {
  // The tracing run goes to its end, so it runs on a copy; root must stay in the state the last
  // kill left.
  TempTree copy;
  CopyFolder(root, copy);
  bool ended = false;
  // -y makes strace show the path behind each descriptor, which ChangesStation needs for write,
  // pwrite64, writev and ftruncate.
  const std::string trace = RunStraced(scenario, copy.Root(), id, {"-y", "-e", TraceSet()}, &ended);
  if (!ended) problem = "a traced run did not end";
  std::vector<KillPoint> points = FindKillPoints(trace, copy.Root(), problem);
  // Killed before it removes the report of the run before, a run leaves
  // that report, and the host reads it a second time whatever the program
  // does (a run resumed writes down what the report said first): those kill
  // points are no rows.
  for (std::size_t i = 0; i < points.size(); ++i) {
    const KillPoint& point = points[i];
    if ((point.call == "unlink" || point.call == "unlinkat") && point.what.find(scenario.report) != std::string::npos) {
      // Everything up to and including the first unlink of the report is dropped: points [openat
      // A, unlink report, write B] become [write B]. When no such unlink is traced, the points
      // stay as found.
      points.erase(points.begin(), points.begin() + static_cast<std::ptrdiff_t>(i) + 1);
      break;
    }
  }
  return points;
}

// The host's part: the run is killed at the point, the host reads the run
// report and moves its id on. False when the kill did not strike.
bool KillAt(const CrashScenario& scenario, const std::string& root, const KillPoint& point, std::string& id,
            Counts& counted) {
  // Only point.call is traced, and strace kills the run on its nth call of that name. nth was
  // counted on a traced copy started from the same state, so the same call is struck.
  const std::string trace = RunStraced(
      scenario, root, id,
      {"-e", "trace=" + point.call, "-e", "inject=" + point.call + ":signal=KILL:when=" + std::to_string(point.nth)});
  // Read even after a kill: whatever report the killed run left is what the host sees, and its
  // counts are added to the chain's totals.
  const Counts report = ReadReport(root + "/" + scenario.report);
  counted = {counted.notes + report.notes, counted.ids + report.ids};
  // The next run gets the id after the ones this run used, e.g. KR0041 with 2 ids used gives
  // KR0043.
  id = AdvanceId(id, report.ids);
  // False when the run never reached that nth call, for instance because it ended before it.
  return trace.find("killed by SIGKILL") != std::string::npos;
}

// E.g. "write #3 (...)" with the call text cut to 90 characters; the sort below orders rows by
// these strings.
std::string Named(const KillPoint& point) { return point.call + " #" + std::to_string(point.nth) + " (" + point.what.substr(0, 90) + ")"; }

}  // namespace

RepeatedKillTable RunRepeatedKills(const CrashScenario& scenario, const RepeatedKillOptions& options) {
  RepeatedKillTable table;
  // With no clean uninterrupted run there is nothing to compare against, so the table carries only
  // the problem.
  const Reference reference = MakeReference(scenario);
  if (!reference.problem.empty()) {
    table.problem = "uninterrupted run: " + reference.problem;
    return table;
  }
  TempTree traced;
  CopyStation(scenario, traced);
  std::string problem;
  const std::vector<KillPoint> first = NextRunPoints(scenario, traced.Root(), scenario.firstId, problem);
  if (!problem.empty() || first.empty()) {
    table.problem = problem.empty() ? "the run changes nothing" : problem;
    return table;
  }
  std::mutex lock;
  // Each index i owns one first kill point. Rows are gathered locally and appended to table.rows
  // only under the lock.
  InParallel(first.size(), options.workers, [&](std::size_t i) {
    std::vector<RepeatedKillRow> rows;
    // A finished row: the host runs the message once more, the station is judged.
    const auto finish = [&](const TempTree& station, std::vector<std::string> kills, const std::string& id,
                            Counts counted, bool struck) {
      RepeatedKillRow row;
      row.kills = std::move(kills);
      // The host runs the message once more without a kill; that run's report counts are added
      // before the station is judged.
      const std::string rerun = RunUntraced(scenario, station.Root(), id);
      const Counts last = ReadReport(station.Path(scenario.report));
      row.damage = Judge(scenario, reference, station.Root(), {counted.notes + last.notes, counted.ids + last.ids});
      if (!struck) row.damage.other.push_back("a kill did not strike");
      if (!rerun.empty()) row.damage.other.push_back("the last run: " + rerun);
      rows.push_back(std::move(row));
    };
    TempTree once;
    CopyStation(scenario, once);
    std::string id1 = scenario.firstId;
    Counts counted1;
    const bool struck1 = KillAt(scenario, once.Root(), first[i], id1, counted1);
    std::string why;
    // why collects a tracing problem from this and the third runs' traces; it is reported once, in
    // a row holding only the first kill.
    const std::vector<KillPoint> second = NextRunPoints(scenario, once.Root(), id1, why);
    const std::vector<KillPoint> seconds = Spread(second, options.secondKills);
    for (std::size_t s = 0; s < seconds.size(); ++s) {
      TempTree twice;
      // Every second kill starts from its own copy of the once-killed station, with file times
      // kept.
      CopyFolder(once.Root(), twice);
      std::string id2 = id1;
      Counts counted2 = counted1;
      const bool struck2 = KillAt(scenario, twice.Root(), seconds[s], id2, counted2);
      // The third kills follow the second run's middle point.
      if (s == seconds.size() / 2) {
        const std::vector<KillPoint> third = NextRunPoints(scenario, twice.Root(), id2, why);
        for (const KillPoint& point : Spread(third, options.thirdKills)) {
          TempTree thrice;
          CopyFolder(twice.Root(), thrice);
          std::string id3 = id2;
          Counts counted3 = counted2;
          const bool struck3 = KillAt(scenario, thrice.Root(), point, id3, counted3);
          // The row counts as struck only when all three kills struck.
          finish(thrice, {Named(first[i]), Named(seconds[s]), Named(point)}, id3, counted3, struck1 && struck2 && struck3);
        }
      }
      finish(twice, {Named(first[i]), Named(seconds[s])}, id2, counted2, struck1 && struck2);
    }
    if (!why.empty()) {
      RepeatedKillRow row;
      row.kills = {Named(first[i])};
      row.damage.other.push_back(why);
      rows.push_back(std::move(row));
    }
    std::lock_guard<std::mutex> hold(lock);
    for (RepeatedKillRow& row : rows) table.rows.push_back(std::move(row));
  });
  // Rows from parallel workers arrive in any order; sorting by their kill lists gives the same
  // table every time.
  std::sort(table.rows.begin(), table.rows.end(),
            [](const RepeatedKillRow& a, const RepeatedKillRow& b) { return a.kills < b.kills; });
  return table;
}

std::string FormatRepeatedKills(const std::string& name, const RepeatedKillTable& table) {
  if (!table.problem.empty()) return name + ": no table: " + table.problem + "\n";
  // Index 0 counts rows with fewer than three kills, including a row that holds only the first
  // kill; index 1 counts rows with three. Each damage total counts rows that have that kind of
  // damage, not items.
  int rows[2] = {0, 0}, clean[2] = {0, 0}, truncated = 0, duplicated = 0, missing = 0, blocked = 0, other = 0;
  for (const RepeatedKillRow& row : table.rows) {
    const int three = row.kills.size() >= 3 ? 1 : 0;
    ++rows[three];
    clean[three] += row.damage.Clean();
    truncated += !row.damage.truncated.empty();
    duplicated += !row.damage.duplicated.empty();
    missing += !row.damage.missing.empty();
    blocked += !row.damage.blocked.empty();
    other += !row.damage.other.empty();
  }
  // snprintf cuts the summary line at 511 characters if the name is very long.
  char line[512];
  std::snprintf(line, sizeof line,
                "| %-28s | two kills %4d, clean %4d | three kills %4d, clean %4d | truncated %d, duplicated %d, "
                "missing %d, blocked %d, other %d |\n",
                name.c_str(), rows[0], clean[0], rows[1], clean[1], truncated, duplicated, missing, blocked, other);
  std::string text = line;
  for (const RepeatedKillRow& row : table.rows) {
    if (row.damage.Clean()) continue;
    text += "kill before";
    // E.g. "kill before openat #2 (...), then before write #5 (...)" followed by the damage lines.
    for (std::size_t k = 0; k < row.kills.size(); ++k) text += (k ? ", then before " : " ") + row.kills[k];
    text += ":" + row.damage.Text() + "\n";
  }
  return text;
}
