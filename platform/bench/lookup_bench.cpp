// Probing names that are not there, as a search for a free message file name
// does: in a folder of 10 000 files it should cost what it costs in an empty
// one, because the folder's index is built once and only checked afterwards.
// (A process that probes only a few names in a large folder never builds the
// index: see FewProbesInALargeFolder.)
#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "platform/fake/temp_tree.h"
#include "platform/posix/posix_platform.h"

namespace {

// The folder is "box" on disk; spelled "BOX" it too is found through an index.
std::string Probe(unsigned n, bool folderAsOnDisk) {
  char name[40];
  std::snprintf(name, sizeof name, "C:\\%s\\%08X.TXT", folderAsOnDisk ? "box" : "BOX",
                0x40000000u + (n & 0xFFFFFu));
  return name;
}

// A folder "box" holding `files` message files of earlier days.
void FillBox(TempTree& tree, int files) {
  tree.MakeFolder("box");
  for (int i = 0; i < files; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "box/%08x.txt", 0x22300000 + i);
    tree.WriteFile(name, "");
  }
}

void ProbeAbsentNames(benchmark::State& state) {
  const int files = static_cast<int>(state.range(0));
  const bool folderAsOnDisk = state.range(1) != 0;
  TempTree tree;
  FillBox(tree, files);
  // A folder changed within the last clock tick is rescanned on every
  // look-up until its time is old enough to be trusted; wait that out.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  PosixPlatform platform({{'C', tree.Root()}});
  unsigned n = 0;
  // A large folder is first probed spelling by spelling; once that has cost
  // about a listing, its index is built, once. Measure from then on.
  const auto before = platform.Paths().FolderScans();
  platform.Exists(Probe(n++, folderAsOnDisk));
  while (files > 0 && platform.Paths().FolderScans() <= before + 1 && n < 1000000)
    platform.Exists(Probe(n++, folderAsOnDisk));
  const auto scans = platform.Paths().FolderScans();
  for (auto _ : state) {
    benchmark::DoNotOptimize(platform.Exists(Probe(n++, folderAsOnDisk)));
  }
  state.counters["rescans"] = static_cast<double>(platform.Paths().FolderScans() - scans);
}
BENCHMARK(ProbeAbsentNames)
    ->ArgNames({"files", "folderAsOnDisk"})
    ->Args({0, 1})
    ->Args({10000, 1})
    ->Args({0, 0})
    ->Args({10000, 0});

// A run of a server probes a few names in each mail folder: in a large
// folder they are tried spelling by spelling, without listing the folder.
void FewProbesInALargeFolder(benchmark::State& state) {
  const int files = static_cast<int>(state.range(0));
  TempTree tree;
  FillBox(tree, files);
  unsigned n = 0;
  for (auto _ : state) {
    PosixPlatform platform({{'C', tree.Root()}});  // a new process's look-ups
    for (int i = 0; i < 8; ++i) benchmark::DoNotOptimize(platform.Exists(Probe(n++, true)));
  }
}
BENCHMARK(FewProbesInALargeFolder)->ArgName("files")->Arg(0)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The floor under the above: one stat() of an absent name, straight to the
// kernel. In a large folder the kernel's own search makes this dearer.
void StatAbsentNames(benchmark::State& state) {
  const int files = static_cast<int>(state.range(0));
  TempTree tree;
  FillBox(tree, files);
  unsigned n = 0;
  struct stat info {};
  for (auto _ : state) {
    char name[40];
    std::snprintf(name, sizeof name, "/box/%08X.TXT", 0x40000000u + (n++ & 0xFFFFFu));
    benchmark::DoNotOptimize(stat((tree.Root() + name).c_str(), &info));
  }
}
BENCHMARK(StatAbsentNames)->ArgName("files")->Arg(0)->Arg(10000);

// For comparison: a name that exists as spelled costs one stat().
void ProbeExactName(benchmark::State& state) {
  TempTree tree;
  tree.WriteFile("BOX/22300B84.TXT", "");
  PosixPlatform platform({{'C', tree.Root()}});
  for (auto _ : state) {
    benchmark::DoNotOptimize(platform.Exists("C:\\BOX\\22300B84.TXT"));
  }
}
BENCHMARK(ProbeExactName);

}  // namespace

BENCHMARK_MAIN();
