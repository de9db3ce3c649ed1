#!/usr/bin/env bash
# Cross-builds the 32-bit Windows programs (ostrel.exe, 7plusdll.dll) with
# MinGW-w64 into build-win32/bin/, installing the cross compiler when missing.
set -euo pipefail
cd "$(dirname "$0")/.."
packages=(cmake make g++-mingw-w64-i686)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
fi
jobs=$(nproc); ((jobs > 2)) && jobs=2
cmake -S . -B build-win32 -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/toolchain-mingw32.cmake" \
      -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DKESTRUM_BENCH=OFF >/dev/null
cmake --build build-win32 -j"$jobs"
