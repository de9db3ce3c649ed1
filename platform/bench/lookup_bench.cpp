// Probing names that are not there, as a search for a free message file name
// does: in a folder of 10 000 files it should cost what it costs in an empty
// one, because the folder's index is built once and only checked afterwards.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "platform/fake/temp_tree.h"
#include "platform/posix/posix_platform.h"

namespace {

std::string Probe(unsigned n) {
  char name[40];
  std::snprintf(name, sizeof name, "C:\\BOX\\%08X.TXT", 0x40000000u + (n & 0xFFFFFu));
  return name;
}

void ProbeAbsentNames(benchmark::State& state) {
  const int files = static_cast<int>(state.range(0));
  TempTree tree;
  tree.MakeFolder("box");
  for (int i = 0; i < files; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "box/%08x.txt", 0x22300000 + i);
    tree.WriteFile(name, "");
  }
  PosixPlatform platform({{'C', tree.Root()}});
  unsigned n = 0;
  platform.Exists(Probe(n++));  // the index is built here, once
  const auto scans = platform.Paths().FolderScans();
  for (auto _ : state) {
    benchmark::DoNotOptimize(platform.Exists(Probe(n++)));
  }
  state.counters["rescans"] = static_cast<double>(platform.Paths().FolderScans() - scans);
}
BENCHMARK(ProbeAbsentNames)->Arg(0)->Arg(10000);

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
