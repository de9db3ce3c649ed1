#!/usr/bin/env bash
# Cross-builds the Windows programs (ostrel.exe, 7plusdll.dll) with
# MinGW-w64, installing the cross compiler when missing.
#   scripts/build-windows.sh          32-bit, the stations' build: build-win32/bin/
#   scripts/build-windows.sh x86_64   64-bit, for 64-bit-only Wine: build-win64/bin/
set -euo pipefail
cd "$(dirname "$0")/.."
case "${1:-i686}" in
  i686)   package=g++-mingw-w64-i686-posix   toolchain=cmake/toolchain-mingw32.cmake dir=build-win32 ;;
  x86_64) package=g++-mingw-w64-x86-64-posix toolchain=cmake/toolchain-mingw64.cmake dir=build-win64 ;;
  *) echo "usage: $0 [i686|x86_64]" >&2; exit 2 ;;
esac
scripts/install-deps.sh cmake make "$package"
jobs=$(nproc); ((jobs > 2)) && jobs=2
cmake -S . -B "$dir" -DCMAKE_TOOLCHAIN_FILE="$PWD/$toolchain" \
      -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DKESTRUM_BENCH=OFF >/dev/null
cmake --build "$dir" -j"$jobs"
echo "Windows programs in $dir/bin/"
