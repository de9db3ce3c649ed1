#!/usr/bin/env bash
# The Windows programs under Wine. Installs what is missing (Wine, Xvfb,
# faketime, the cross compiler), builds the Windows and the POSIX programs,
# prepares a Wine prefix, inspects the DLLs of the Windows builds, runs the
# Windows layer's own checks, and then runs the table of station runs
# (tests/e2e/program_table_test.cpp) with its Windows half switched on:
# every row runs both builds on the sample station and compares the files
# they write byte for byte.
#
# A Wine that can't be installed or started fails the suite, like any row.
#
# 32-bit Wine runs the stations' 32-bit build. A machine whose kernel cannot
# execute 32-bit code (our CI machines) cannot start 32-bit Wine; there the
# same sources are cross-built for 64-bit Windows and run under 64-bit Wine.
set -uo pipefail
cd "$(dirname "$0")/.."
top=$PWD
run_timeout=60

SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO=sudo
apt_install() {
  $SUDO apt-get update -qq &&
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "$@"
}

# ---- Wine, 32-bit where the machine runs it, else 64-bit --------------------
have() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }
want=()
for p in wine wine64 xvfb xauth faketime; do have "$p" || want+=("$p"); done
if ! have wine32:i386; then
  dpkg --print-foreign-architectures | grep -qx i386 || $SUDO dpkg --add-architecture i386
  want+=(wine32:i386)
fi
if ((${#want[@]})); then
  echo "Installing: ${want[*]}"
  if ! apt_install "${want[@]}" >/tmp/kestrum-wine-install.log 2>&1; then
    # Without 32-bit packages 64-bit Wine may still come.
    want=("${want[@]/wine32:i386/}")
    apt_install ${want[*]} >>/tmp/kestrum-wine-install.log 2>&1 || true
  fi
fi
if /usr/lib/wine/wine --version >/dev/null 2>&1; then
  wine=/usr/lib/wine/wine; arch=i686; winearch=win32; bin=build-win32/bin
elif /usr/lib/wine/wine64 --version >/dev/null 2>&1; then
  wine=/usr/lib/wine/wine64; arch=x86_64; winearch=win64; bin=build-win64/bin
  echo "NOTE: this machine cannot run 32-bit Wine; testing the 64-bit build of the same sources"
else
  echo "FAIL: Wine could not be installed or started (see /tmp/kestrum-wine-install.log)" >&2
  exit 1
fi
for tool in xvfb-run faketime; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing" >&2; exit 1; }
done

# ---- the programs ----------------------------------------------------------
scripts/build-windows.sh "$arch" >/dev/null || { echo "the Windows build failed" >&2; exit 1; }
if [ ! -f build/CMakeCache.txt ]; then
  scripts/install-deps.sh
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null || exit 1
fi
cmake --build build --target server_tests -j2 >/dev/null || { echo "the POSIX build failed" >&2; exit 1; }

# ---- one Wine prefix for the whole run ---------------------------------------
work=$(mktemp -d /tmp/kestrum-wine.XXXXXX)
export WINEPREFIX=$work/prefix WINEARCH=$winearch WINEDEBUG=-all
# No Mono or Gecko install prompts, no menu entries.
export WINEDLLOVERRIDES='mscoree,mshtml=;winemenubuilder.exe=d'
wineserver=/usr/lib/wine/wineserver
cleanup() {
  "$wineserver" -k >/dev/null 2>&1
  rm -rf "$work"
}
trap cleanup EXIT

started=$SECONDS
xvfb-run -a "$wine" wineboot -i >/dev/null 2>&1
"$wineserver" -w
[ -d "$WINEPREFIX/drive_c/windows" ] || { echo "FAIL: wineboot made no prefix" >&2; exit 1; }
echo "Wine prefix ready in $((SECONDS - started)) s ($wine)"

passed=0 failed=0

# The programs need no DLL but the system's and the engine's, and the engine
# exports Do_7plus under its plain (cdecl) name. The stations' 32-bit build
# is inspected on every run, also where only the 64-bit one can be run.
inspect_dlls() {
  local bin=$1 arch=$2 objdump=$2-w64-mingw32-objdump imports unexpected exports
  imports=$(for f in "$bin"/*.exe "$bin"/*.dll; do [ -f "$f" ] && "$objdump" -p "$f"; done |
            sed -n 's/^\s*DLL Name: //p' | sort -u | paste -sd' ')
  unexpected=$(tr ' ' '\n' <<<"$imports" |
               grep -viE '^(kernel32|user32|gdi32|msvcrt|advapi32|shell32|7plusdll)\.dll$' | grep . )
  exports=$("$objdump" -p "$bin/7plusdll.dll" 2>/dev/null |
            sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' | sed -n 's/^\s*\[ *[0-9]*\] //p' |
            paste -sd' ')
  if [ -n "$imports" ] && [ -z "$unexpected" ] && [ "$exports" == Do_7plus ]; then
    passed=$((passed + 1))
    echo "ok   $arch DLLs: imports $imports; 7plusdll.dll exports: $exports"
  else
    failed=$((failed + 1))
    echo "FAIL $arch DLLs: imports ${imports:-none}; unexpected: ${unexpected:-none}; 7plusdll.dll exports: ${exports:-none}"
  fi
}
inspect_dlls "$bin" "$arch"
if [ "$arch" != i686 ]; then
  if scripts/build-windows.sh i686 >/dev/null; then
    inspect_dlls build-win32/bin i686
  else
    failed=$((failed + 1))
    echo "FAIL the stations' 32-bit build (scripts/build-windows.sh i686)"
  fi
fi

# The Windows layer on its own: files, folders, listing, profile, program
# start (see platform/win32/tests/win32_platform_check.cpp).
(cd "$work" && timeout "$run_timeout" xvfb-run -a "$wine" "$top/$bin/win32_platform_check.exe" \
   >"$work/check.out" 2>/dev/null)
if [ $? -eq 0 ]; then
  passed=$((passed + 1))
  echo "ok   Win32 platform checks ($(tr -d '\r' <"$work/check.out" | tail -1))"
else
  failed=$((failed + 1))
  echo "FAIL Win32 platform checks"
  tr -d '\r' <"$work/check.out" | sed 's/^/     /'
fi

# The table of station runs, both halves: the Windows program under Wine on
# drive C of the prefix, the POSIX one on a copy of the station.
table_started=$SECONDS
if KESTRUM_WINDOWS_BIN=$top/$bin KESTRUM_WINE_RUNNER="xvfb-run -a $wine" \
     ctest --test-dir build --output-on-failure --no-tests=error -R '^Rows/ProgramTable\.'; then
  passed=$((passed + 1))
  echo "ok   the table of station runs, both builds ($((SECONDS - table_started)) s)"
else
  failed=$((failed + 1))
  echo "FAIL the table of station runs (see above)"
fi

echo "Wine suite took $((SECONDS - started)) s"
echo "$passed passed, $failed failed"
((failed == 0))
