#include "tests/e2e/crash_table.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <mutex>
#include <thread>

#include "platform/fake/temp_tree.h"
#include "tests/e2e/program_runner.h"
#include "tests/support/sample_station.h"

namespace fs = std::filesystem;

using sample_station::ReadNative;
using namespace fault_table;

CrashRow RunCrashTable(const CrashScenario& scenario, int workers) {
  CrashRow row;
  // The uninterrupted run everything is compared with.
  TempTree reference;
  CopyStation(scenario, reference);
  if (std::string problem = RunUntraced(scenario, reference.Root(), scenario.firstId); !problem.empty()) {
    row.details.push_back("uninterrupted run: " + problem);
    row.other = 1;
    return row;
  }
  const Counts refCounts = ReadReport(reference.Path(scenario.report));
  Snapshot refFiles = TakeSnapshot(reference.Root());
  refFiles.erase(scenario.report);

  // The same run traced, for its file-changing calls.
  TempTree traced;
  CopyStation(scenario, traced);
  std::string traceSet = "trace=";
  for (const std::string& call : kChanging) traceSet += call + ",";
  traceSet.pop_back();
  const std::string traceFile = traced.Path(".trace");
  std::vector<std::string> words = StraceWords(traced.Root(), traceFile, {"-y", "-e", traceSet});
  words.insert(words.end(), {scenario.program, scenario.message, scenario.firstId});
  const ProgramRun tracedRun = RunCommand(words, traced.Root(), 120);
  if (tracedRun.exitCode == 127 || tracedRun.exitCode < 0) {
    row.details.push_back("strace could not run the program (scripts/install-deps.sh installs strace): " +
                          tracedRun.standardError);
    row.other = 1;
    return row;
  }
  std::string problem;
  const std::vector<KillPoint> points = FindKillPoints(ReadNative(traceFile), traced.Root(), problem);
  if (!problem.empty()) {
    row.details.push_back(problem);
    row.other = 1;
    return row;
  }

  // Every kill point, and at every fourth one also a second kill in the run
  // that follows it (as it moves its first message into place, and as it
  // removes its third file), after which the host runs the message a third
  // time.
  struct Plan {
    std::size_t point;
    std::string secondCall;  // empty: no second kill
    int secondNth = 0;
  };
  std::vector<Plan> plans;
  for (std::size_t i = 0; i < points.size(); ++i) {
    plans.push_back({i, "", 0});
    if (i % 4 == 0) {
      plans.push_back({i, "renameat2", 1});
      plans.push_back({i, "unlink", 3});
    }
  }
  // Runs the scenario's message on the station under a kill at the nth
  // call of `call`; true when the kill struck.
  const auto killed = [&](const TempTree& station, const std::string& call, int nth, const std::string& id) {
    const std::string output = station.Path(".kill");
    std::vector<std::string> kill = StraceWords(
        station.Root(), output, {"-e", "trace=" + call, "-e", "inject=" + call + ":signal=KILL:when=" + std::to_string(nth)});
    kill.insert(kill.end(), {scenario.program, scenario.message, id});
    RunCommand(kill, station.Root(), 120);
    const bool struck = ReadNative(output).find("killed by SIGKILL") != std::string::npos;
    fs::remove(output);
    return struck;
  };

  std::mutex lock;
  std::atomic<std::size_t> next{0};
  std::vector<std::pair<std::size_t, std::string>> found;
  const auto work = [&] {
    for (std::size_t i = next++; i < plans.size(); i = next++) {
      const Plan& plan = plans[i];
      const KillPoint& point = points[plan.point];
      TempTree station;
      CopyStation(scenario, station);
      const bool struck = killed(station, point.call, point.nth, scenario.firstId);

      // The host reads the report, moves its id on, and runs the message
      // again (and a third time when that run was killed too).
      Counts counted = ReadReport(station.Path(scenario.report));
      std::string id = AdvanceId(scenario.firstId, counted.ids);
      std::string rerun;
      bool again = true;  // the host runs the message again
      if (!plan.secondCall.empty()) {
        again = killed(station, plan.secondCall, plan.secondNth, id);  // else that run ended by itself
        if (again) {
          const Counts second = ReadReport(station.Path(scenario.report));
          counted = {counted.notes + second.notes, counted.ids + second.ids};
          id = AdvanceId(id, second.ids);
        }
      }
      if (again) rerun = RunUntraced(scenario, station.Root(), id);
      const Counts last = ReadReport(station.Path(scenario.report));
      Snapshot files = TakeSnapshot(station.Root());
      files.erase(scenario.report);
      Damage damage = Compare(refFiles, files, MessageRelative(scenario), refCounts,
                              {counted.notes + last.notes, counted.ids + last.ids});
      if (!struck) damage.other.push_back("the kill did not strike");
      if (!rerun.empty()) damage.other.push_back("the run after the kill: " + rerun);

      std::lock_guard<std::mutex> hold(lock);
      ++row.kills;
      const bool clean = damage.truncated.empty() && damage.duplicated.empty() && damage.missing.empty() &&
                         damage.blocked.empty() && damage.other.empty();
      if (clean) {
        ++row.clean;
        continue;
      }
      row.truncated += !damage.truncated.empty();
      row.duplicated += !damage.duplicated.empty();
      row.missing += !damage.missing.empty();
      row.blocked += !damage.blocked.empty();
      row.other += !damage.other.empty();
      std::string text = "kill before " + point.call + " #" + std::to_string(point.nth) + " (" + point.what + ")";
      if (!plan.secondCall.empty()) text += ", then before " + plan.secondCall + " #" + std::to_string(plan.secondNth);
      text += ":";
      for (const auto* kind : {&damage.truncated, &damage.duplicated, &damage.missing, &damage.blocked, &damage.other})
        for (const std::string& item : *kind) text += "\n    " + item;
      found.push_back({i, text});
    }
  };
  std::vector<std::thread> threads;
  for (int i = 0; i < std::max(1, workers); ++i) threads.emplace_back(work);
  for (std::thread& thread : threads) thread.join();
  std::sort(found.begin(), found.end());
  for (auto& [index, text] : found) row.details.push_back(std::move(text));
  return row;
}

std::string FormatRow(const std::string& name, const CrashRow& row) {
  char line[256];
  std::snprintf(line, sizeof line, "| %-28s | %5d | %5d | %9d | %10d | %7d | %7d | %5d |", name.c_str(), row.kills,
                row.clean, row.truncated, row.duplicated, row.missing, row.blocked, row.other);
  return line;
}
