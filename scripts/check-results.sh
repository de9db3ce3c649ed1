#!/usr/bin/env bash
# Every result that must not be ignored is [[nodiscard]] (docs/architecture.md,
# "The written way to fail"). This builds every target with clang, an ignored
# one being an error, and says how many it found: the answer must be 0.
#   scripts/check-results.sh        the build folder build-results
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/install-deps.sh clang
build=build-results
cmake -S . -B "$build" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTRUM_BENCH=OFF \
      -DCMAKE_CXX_FLAGS="-Werror=unused-result" >/dev/null
log=$build/build.log
status=0
# -k: every target is tried, so that every ignored result is counted.
cmake --build "$build" -j"$(nproc)" -- -k >"$log" 2>&1 || status=$?
ignored=$(grep -c -- '-Werror,-Wunused-result' "$log" || true)
echo "ignored results: $ignored"
if ((ignored > 0)); then
  grep -- '-Werror,-Wunused-result' "$log" | sort -u
  exit 1
fi
if ((status != 0)); then
  grep -E 'error|Error' "$log" | head -40
  echo "the clang build failed (see $log)" >&2
  exit "$status"
fi
