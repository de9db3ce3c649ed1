// Throughput of encoding and decoding a 5 MB file in parts of 36000 bytes.
// Peak memory is measured separately by running the 7plus program under
// /usr/bin/time -v.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "do_7plus.h"

namespace {

namespace fs = std::filesystem;
// The original's size, 5242880 bytes; the byte counts below are measured against it, not against
// the part files.
constexpr std::size_t kSize = 5 * 1024 * 1024;

struct Workspace {
  fs::path root;
  Workspace() {
    // The engine runs with UTC as its time zone, so its time handling does not depend on the
    // machine it runs on.
    setenv("TZ", "UTC", 1);
    std::string templ = (fs::temp_directory_path() / "sevenplus-bench-XXXXXX").string();
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back('\0');
    // mkdtemp replaces the XXXXXX in place and creates the folder, which is why the name is copied
    // into a writable, NUL-terminated buffer.
    root = mkdtemp(buf.data());
    fs::create_directories(root / "parts");
    // A fixed seed gives the same file bytes on every run, so timings of different runs stay
    // comparable.
    std::mt19937 gen(42);
    std::string data(kSize, '\0');
    for (char& c : data) c = static_cast<char>(gen());
    std::FILE* f = std::fopen((root / "big.bin").c_str(), "wb");
    std::fwrite(data.data(), 1, data.size(), f);
    std::fclose(f);
  }
  ~Workspace() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
};

// Both benchmarks share this one workspace: it is built on first use, and its destructor removes
// the folder when the program exits.
Workspace& Space() {
  static Workspace w;
  return w;
}

int Call(const fs::path& dir, std::string cmdline) {
  fs::path back = fs::current_path();
  // Do_7plus works in the process's current folder, so the call moves there and then restores the
  // previous folder.
  fs::current_path(dir);
  int rc = Do_7plus(cmdline.data());
  fs::current_path(back);
  return rc;
}

void BM_Encode(benchmark::State& state) {
  Workspace& w = Space();
  for (auto _ : state)
    if (Call(w.root, "-y -Q -sb 36000 big.bin parts/") != 0) state.SkipWithError("encoding failed");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
}

void BM_Decode(benchmark::State& state) {
  Workspace& w = Space();
  // The decoding benchmark needs the parts, so it encodes once before the timed loop.
  if (Call(w.root, "-y -Q -sb 36000 big.bin parts/") != 0) state.SkipWithError("encoding failed");
  for (auto _ : state)
    if (Call(w.root / "parts", "-Q big") != 0) state.SkipWithError("decoding failed");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
}

BENCHMARK(BM_Encode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Decode)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
