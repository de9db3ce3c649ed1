// What the tables of failing runs share (the crash table, the error table,
// the power-cut table, the repeated kills): a station copied for each row,
// the programs run as the host starts them or under strace, the system
// calls a traced run made, the host reading the run report after every
// run, and the station compared with one after an uninterrupted run.
#pragma once

#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/fake/temp_tree.h"

struct CrashScenario {
  std::string name;
  std::string program;        // the built program
  std::string station;        // a prepared station (the folder that drive C maps to)
  std::string message;        // the host path handed over, e.g. C:\KESTRUM\mail\bulls\b.txt
  std::string report;         // the run report below the station folder, e.g. KESTRUM/servers/bulls/Tamsel.rep
  std::string firstId = "KR0041";
};

namespace fault_table {

// The clock every run of the tables sees, standing still.
extern const char kClock[];

// The system calls that can change a file, as strace names them on Linux.
extern const std::vector<std::string> kChanging;

// The environment a run gets, as env's words: drive C on the station, the
// clock standing still (support/pinned_clock.c).
std::vector<std::string> RunEnvironment(const std::string& root);
// strace's words up to the program: -f, output to `output`, the options,
// and the run's environment.
std::vector<std::string> StraceWords(const std::string& root, const std::string& output,
                                     const std::vector<std::string>& options);

// The text of the first string argument of a traced call ("" when none).
std::string FirstString(const std::string& line);
// The path strace -y shows for the first argument, a descriptor ("" when none).
std::string FirstDescriptorPath(const std::string& line);
// True when the traced call may change a file of the station.
bool ChangesStation(const std::string& call, const std::string& line, const std::string& root);

// One line of a trace: the call, its count among the process's calls of
// that name (what strace's when= counts), and the line from the call on.
struct TracedCall {
  std::string call;
  int nth = 0;
  std::string line;
  std::vector<std::string> dump;  // the lines of a write's data (strace -e write=all)
};
// The calls of the first process of a trace; `problem` says when the run
// started another one.
std::vector<TracedCall> ParseTrace(const std::string& trace, std::string& problem);

struct KillPoint {
  std::string call;  // the system call's name
  int nth = 0;       // its count among the process's calls of that name
  std::string what;  // the traced line, shortened
};
// Every file-changing call of a traced run but the first (killed before
// its first change, a run has done nothing at all).
std::vector<KillPoint> FindKillPoints(const std::string& trace, const std::string& root, std::string& problem);

// Every file below the station, by its path relative to the station.
using Snapshot = std::map<std::string, std::string>;
Snapshot TakeSnapshot(const std::string& root);

// What the host reads from the run report: two numbers, or none.
struct Counts {
  int notes = 0;
  int ids = 0;
};
Counts ReadReport(const std::string& path);
// The id the host hands over after `used` ids: KR and four digits.
std::string AdvanceId(const std::string& id, int used);

// A short piece of a text for a report line, line ends shown as "|".
std::string Shown(const std::string& text);
// A traced line for a report: paths below the station from its folder on.
std::string Readable(const std::string& line, const std::string& root, std::size_t most = 120);

// The damage a row left, by kind.
struct Damage {
  std::vector<std::string> truncated;   // a file visible under its final name holds less than it should
  std::vector<std::string> duplicated;  // something is there more often than after one run
  std::vector<std::string> missing;     // something one run makes is not there (or the message is not handled)
  std::vector<std::string> blocked;     // a leftover that stays: engine work files, work files, stray parts
  std::vector<std::string> other;       // any other difference (names, contents, a run that did not end)
  bool Clean() const;
  // One indented line per finding.
  std::string Text() const;
};
// The station after the row's runs against the one after an uninterrupted
// run, with what the host counted from the reports.
Damage Compare(const Snapshot& ref, const Snapshot& got, const std::string& messageRelative, Counts refCounts,
               Counts gotCounts);

// The message's path below the station folder.
std::string MessageRelative(const CrashScenario& scenario);
// A copy of the scenario's station (or of another folder) in a temporary
// folder, with the files' times (the engine writes an original's time into
// a correction file).
void CopyStation(const CrashScenario& scenario, const TempTree& tree);
void CopyFolder(const std::string& from, const TempTree& tree);

// Runs the scenario's program on the station as the host would start it;
// returns what went wrong (empty when fine).
std::string RunUntraced(const CrashScenario& scenario, const std::string& root, const std::string& id);

// The scenario's run on `station` under strace with the options (-f, -q,
// output to a file), its trace returned; `ended` false when the run had to
// be stopped.
std::string RunStraced(const CrashScenario& scenario, const std::string& root, const std::string& id,
                       const std::vector<std::string>& options, bool* ended = nullptr, int timeoutSeconds = 120);

// The uninterrupted run every row is compared with.
struct Reference {
  Snapshot files;  // without the run report
  Counts counts;
  std::string problem;  // why there is none
};
Reference MakeReference(const CrashScenario& scenario);

// After the row's last run: the station compared with the reference, with
// what the host counted over all runs.
Damage Judge(const CrashScenario& scenario, const Reference& reference, const std::string& root, Counts counted);

// Calls work(i) for every i below `count`, on `workers` threads.
void InParallel(std::size_t count, int workers, const std::function<void(std::size_t)>& work);

// As many workers as the machine has cores, at least two.
int Workers();

// Up to `most` of the items, spread evenly, the first and the last among them.
template <typename T>
std::vector<T> Spread(const std::vector<T>& items, std::size_t most) {
  if (items.size() <= most || most < 2) return items;
  std::vector<T> picked;
  for (std::size_t i = 0; i < most; ++i) picked.push_back(items[i * (items.size() - 1) / (most - 1)]);
  return picked;
}

}  // namespace fault_table
