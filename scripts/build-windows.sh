#!/usr/bin/env bash
# Cross-builds the Windows programs (ostrel.exe, tamsel.exe, 7plusdll.dll
# and the test programs) with MinGW-w64, installing the cross compiler when
# missing. Targets after the architecture build only those.
#   scripts/build-windows.sh [target...]          32-bit, the stations' build: build-win32/bin/
#   scripts/build-windows.sh x86_64 [target...]   64-bit, for 64-bit-only Wine: build-win64/bin/
set -euo pipefail
cd "$(dirname "$0")/.."
arch=i686
if [[ ${1:-} == i686 || ${1:-} == x86_64 ]]; then arch=$1; shift; fi
case "$arch" in
  i686)   package=g++-mingw-w64-i686-posix   toolchain=cmake/toolchain-mingw32.cmake dir=build-win32 ;;
  x86_64) package=g++-mingw-w64-x86-64-posix toolchain=cmake/toolchain-mingw64.cmake dir=build-win64 ;;
esac
targets=()
for target in "$@"; do
  [[ $target != -* ]] || { echo "usage: $0 [i686|x86_64] [target...]" >&2; exit 2; }
  targets+=(--target "$target")
done
scripts/install-deps.sh cmake make "$package"
jobs=$(nproc); ((jobs > 2)) && jobs=2
log=$(mktemp)
trap 'rm -f "$log"' EXIT
echo "=== Configuring the $arch Windows build in $dir/"
cmake -S . -B "$dir" -DCMAKE_TOOLCHAIN_FILE="$PWD/$toolchain" \
      -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DKESTRUM_BENCH=OFF >"$log" 2>&1 ||
  { cat "$log"; echo "the configuration failed" >&2; exit 1; }
echo "=== Building ${*:-every target} for Windows ($arch)"
cmake --build "$dir" -j"$jobs" "${targets[@]}"
echo "Windows programs in $dir/bin/"
