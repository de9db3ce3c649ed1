#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer with leak checks,
# UndefinedBehaviorSanitizer) in build-fuzz and runs each of them, as many
# at a time as there are cores:
#
#   scripts/fuzz.sh short [target...]            25 s each, from the seeds in the tree
#   scripts/fuzz.sh long <seconds> [target...]   <seconds> each, for the runs before a release
#
# A short run starts from the seeds alone (CI runs it after scripts/test.sh); a long
# run also keeps what it finds in build-fuzz/corpus/<target> and starts from
# there the next time. Any crash, leak, sanitizer report, timeout (10 s for
# one input) or out-of-memory fails the script: the fuzzer's log is shown,
# and the input that did it is kept in build-fuzz/runs/<target>/ (replay it
# with `build-fuzz/bin/<target> <file>`). The targets and their seeds are
# listed in build-fuzz/fuzz-targets.txt (see cmake/fuzz.cmake); a
# dictionary of the input's words, <seed folder>.dict, is used when there.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD

usage() {
  echo "usage: scripts/fuzz.sh short [target...] | scripts/fuzz.sh long <seconds> [target...]" >&2
  exit 2
}
mode=${1:-}
case "$mode" in
  short) seconds=25; shift ;;
  long)
    [[ "${2:-}" =~ ^[1-9][0-9]*$ ]] || usage
    seconds=$2; shift 2 ;;
  *) usage ;;
esac

scripts/install-deps.sh
scripts/install-deps.sh clang libclang-rt-dev
build=$top/build-fuzz
cmake -S . -B "$build" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTRUM_FUZZ=ON -DBUILD_TESTING=OFF \
      -DKESTRUM_BENCH=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target fuzz >/dev/null

export ASAN_OPTIONS=detect_leaks=1
# Every input lays out and removes a station: on a memory file system the
# targets run a few times faster than on a disk.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# One target: its log, the inputs it kept and any crashing input go to
# build-fuzz/runs/<target>; its exit code to build-fuzz/runs/<target>/rc.
run_target() {
  local name=$1 program=$2 seeds=$3 max_len=$4
  local work=$build/runs/$name corpus
  rm -rf "$work"
  mkdir -p "$work"
  if [ "$mode" = long ]; then
    corpus=$build/corpus/$name
  else
    corpus=$work/corpus
  fi
  mkdir -p "$corpus"
  local options=(-max_total_time="$seconds" -max_len="$max_len" -timeout=10 -rss_limit_mb=2048
                 -print_final_stats=1 -artifact_prefix="$work/")
  [ -f "$seeds.dict" ] && options+=(-dict="$seeds.dict")
  local rc=0
  "$program" "${options[@]}" "$corpus" "$seeds" </dev/null >"$work/log" 2>&1 || rc=$?
  echo "$rc" >"$work/rc"
}

targets=()
while IFS=$'\t' read -r name program seeds max_len; do
  if (($# > 0)); then
    wanted=0
    for t in "$@"; do [ "$t" = "$name" ] && wanted=1; done
    ((wanted)) || continue
  fi
  targets+=("$name")
  while (($(jobs -rp | wc -l) >= $(nproc))); do wait -n || true; done
  echo "fuzzing $name for $seconds s"
  run_target "$name" "$program" "$seeds" "$max_len" &
done <"$build/fuzz-targets.txt"
wait
((${#targets[@]})) || { echo "no such fuzz target: $*" >&2; exit 2; }

failed=0
for name in "${targets[@]}"; do
  work=$build/runs/$name
  rc=$(cat "$work/rc")
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log")
  if [ "$rc" = 0 ]; then
    echo "ok      $name: ${runs:-?} inputs in $seconds s"
  else
    failed=1
    echo "FAILED  $name (exit $rc); its log ends:"
    tail -n 60 "$work/log" | sed 's/^/    /'
    for input in "$work"/crash-* "$work"/leak-* "$work"/timeout-* "$work"/oom-*; do
      [ -e "$input" ] && echo "    input kept as $input"
    done
  fi
done
exit "$failed"
