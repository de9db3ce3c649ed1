// The free-name search in an outgoing folder that holds 10 000 message
// files against an empty one: the two should cost about the same, since a
// search probes names that are mostly absent.
#include <benchmark/benchmark.h>

#include "common/free_name.h"
#include "platform/fake/fake_platform.h"
#include "platform/fake/temp_tree.h"

namespace {

void FreeNameSearch(benchmark::State& state) {
  TempTree tree;
  tree.MakeFolder("send");
  const HexTime now = 573574020;
  // Messages of earlier days: names below today's clock, as a busy station has.
  for (int i = 0; i < state.range(0); ++i) tree.WriteFile("send/" + HexName(now - 100000 + static_cast<HexTime>(i) * 7) + ".txt", "P\r\n");
  FakePlatform platform{{{'C', tree.Root()}}};
  platform.SetNow({1998, 3, 5, 14, 7, 0});
  LinkedSevenPlusEngine engine;
  ServerRun run(platform, engine);
  for (auto _ : state) {
    run.lastUsedHexTime = 0;
    FreeName name = FindFreeName(run, "C:\\send\\", NameForm::SingleStep, NameExtensions::SrvThenTxt);
    benchmark::DoNotOptimize(name);
  }
}
BENCHMARK(FreeNameSearch)->Arg(0)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
