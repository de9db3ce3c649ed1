#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the same answer on
# every run. Every fuzz target's seeds are replayed as ordinary tests (the
# FuzzReplay.* tests); the fuzzers' own exploration, whose findings vary from
# run to run, is scripts/fuzz.sh, which CI runs after this. Labels pick a
# part: ctest --test-dir build -L unit|program|e2e. The tables of failing
# runs (label slow: the error table, the power-cut table, kills in a row)
# take minutes and are left out here; .ci/run runs them after this.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTRUM_BENCH=OFF
cmake --build build -j"$(nproc)"
ctest --test-dir build --output-on-failure -j"$(nproc)" -LE slow
