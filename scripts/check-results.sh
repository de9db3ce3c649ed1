#!/usr/bin/env bash
# Every result that must not be ignored is [[nodiscard]] (docs/architecture.md,
# "The written way to fail"), and clang finds nothing to warn about. This
# builds every target with clang, every warning (an ignored result among
# them) being an error, shows the build as it goes, and counts both: each
# answer must be 0. A file that warns is never built, so a later run still
# sees its warning.
#   scripts/check-results.sh        the build folder build-results
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/install-deps.sh clang
build=build-results
echo "=== Configuring the clang build in $build/"
cmake -S . -B "$build" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTRUM_BENCH=OFF \
      -DCMAKE_C_FLAGS="-Werror" -DCMAKE_CXX_FLAGS="-Werror" >/dev/null
log=$build/build.log
echo "=== Building every target with clang (the whole output: $log)"
status=0
# -k: every target is tried, so that every ignored result and warning is counted.
cmake --build "$build" -j"$(nproc)" -- -k 2>&1 | tee "$log" || status=$?
ignored=$(grep -- '-Werror,-Wunused-result' "$log" | sort -u || true)
warnings=$(grep -E 'error: .*\[-Werror,-W' "$log" | grep -v -- '-Wunused-result' | sort -u || true)
count() { if [ -n "$1" ]; then grep -c . <<<"$1"; else echo 0; fi; }
echo "ignored results: $(count "$ignored")"
echo "clang warnings: $(count "$warnings")"
if [ -n "$ignored$warnings" ]; then
  printf '%s\n' "$ignored" "$warnings" | grep .
  exit 1
fi
if ((status != 0)); then
  grep -E 'error|Error' "$log" | sed -n 1,40p
  echo "the clang build failed (see $log)" >&2
  exit "$status"
fi
