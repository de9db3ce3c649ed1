#!/usr/bin/env bash
# The stations' 32-bit Windows programs under 32-bit Wine. Sets the route up
# when needed (scripts/setup-wine32.sh), builds the i686 programs and the
# POSIX ones, and in one Wine session on one virtual display:
#   - inspects the DLLs the programs import and the engine DLL's exports;
#   - runs the Windows layer's own checks (win32_platform_check.exe);
#   - runs the table of station runs (tests/e2e/program_table_test.cpp)
#     with its Windows half switched on: every row runs both builds on the
#     sample station and compares the files they write byte for byte;
#   - builds the release (scripts/release.sh), installs the unpacked zip in
#     a fresh Wine prefix as the operator's guide says, where ostrel.exe
#     /check and tamsel.exe /check must find 0 problems and ostrel.exe must
#     handle a received 7PLUS file; and sets the unpacked Linux tarball up
#     with the guide's Linux steps, where both checks must find 0 problems
#     (scripts/check-release.sh).
# Ends with "i686: N passed, M failed"; a Wine or emulator that can't be set
# up or started fails the suite.
set -uo pipefail
cd "$(dirname "$0")/.."
top=$PWD
run_timeout=120
bin=$top/build-win32/bin
logs=$top/build/windows-logs
mkdir -p "$logs"

echo "=== 32-bit Wine (scripts/setup-wine32.sh)"
scripts/setup-wine32.sh || { echo "FAIL: 32-bit Wine could not be set up" >&2; exit 1; }
ulimit -c 0  # an emulated program that crashes would leave a core file each time

# ---- the programs ----------------------------------------------------------
echo "=== Building the i686 programs (log: $logs/build-win32.log) and the POSIX ones (log: $logs/build-posix.log)"
scripts/build-windows.sh i686 >"$logs/build-win32.log" 2>&1 ||
  { tail -30 "$logs/build-win32.log"; echo "FAIL: the i686 build (scripts/build-windows.sh)" >&2; exit 1; }
if [ ! -f build/CMakeCache.txt ]; then
  scripts/install-deps.sh
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTRUM_BENCH=OFF >/dev/null || exit 1
fi
cmake --build build --target server_e2e_tests -j2 >"$logs/build-posix.log" 2>&1 ||
  { tail -30 "$logs/build-posix.log"; echo "FAIL: the POSIX build" >&2; exit 1; }

# ---- one display and one Wine session for everything -----------------------
work=$(mktemp -d /tmp/kestrum-wine.XXXXXX)
export WINEARCH=win32 WINEDEBUG=-all
# No Mono or Gecko install prompts, no menu entries.
export WINEDLLOVERRIDES='mscoree,mshtml=;winemenubuilder.exe=d'
wine=/usr/lib/wine/wine wineserver=/usr/lib/wine/wineserver
display=90
while [ -e "/tmp/.X$display-lock" ] || [ -e "/tmp/.X11-unix/X$display" ]; do display=$((display + 1)); done
export DISPLAY=:$display
Xvfb "$DISPLAY" -screen 0 1024x768x24 -nolisten tcp >"$logs/xvfb.log" 2>&1 &
xvfb=$!
cleanup() {
  for prefix in "$work"/prefix "$work"/release-prefix; do
    [ -d "$prefix" ] && WINEPREFIX=$prefix "$wineserver" -k >/dev/null 2>&1
  done
  kill "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
for _ in $(seq 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done
xdotool getdisplaygeometry >/dev/null 2>&1 || { echo "FAIL: Xvfb did not start on $DISPLAY" >&2; exit 1; }

# A prefix of its own, made ready and kept running (persistent wineserver,
# Wine's own services started once) for every run of the suite.
start_session() {
  export WINEPREFIX=$1
  local started=$SECONDS
  timeout 300 "$wine" wineboot -i >"$logs/wineboot.log" 2>&1
  "$wineserver" -w
  [ -d "$WINEPREFIX/drive_c/windows" ] || { echo "FAIL: wineboot made no prefix in $WINEPREFIX" >&2; return 1; }
  "$wineserver" -p </dev/null >/dev/null 2>&1
  timeout 300 "$wine" wineboot </dev/null >>"$logs/wineboot.log" 2>&1
  echo "Wine prefix ready in $((SECONDS - started)) s"
}
suite_started=$SECONDS
start_session "$work/prefix" || exit 1

passed=0 failed=0
ok() { passed=$((passed + 1)); echo "ok   $*"; }
fail() { failed=$((failed + 1)); echo "FAIL $*"; }

# ---- the DLLs ----------------------------------------------------------------
# The programs need no DLL but the system's and the engine's, and the engine
# exports Do_7plus under its plain (cdecl) name.
imports=$(for f in "$bin"/ostrel.exe "$bin"/tamsel.exe "$bin"/7plusdll.dll; do i686-w64-mingw32-objdump -p "$f"; done |
          sed -n 's/^\s*DLL Name: //p' | sort -u | paste -sd' ')
unexpected=$(tr ' ' '\n' <<<"$imports" |
             grep -viE '^(kernel32|user32|gdi32|msvcrt|advapi32|shell32|7plusdll)\.dll$' | grep .)
exports=$(i686-w64-mingw32-objdump -p "$bin/7plusdll.dll" 2>/dev/null |
          sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' | sed -n 's/^\s*\[ *[0-9]*\] //p' | paste -sd' ')
if [ -n "$imports" ] && [ -z "$unexpected" ] && [ "$exports" == Do_7plus ]; then
  ok "i686 DLLs: imports $imports; 7plusdll.dll exports: $exports"
else
  fail "i686 DLLs: imports ${imports:-none}; unexpected: ${unexpected:-none}; 7plusdll.dll exports: ${exports:-none}"
fi

# ---- the Windows layer on its own ------------------------------------------------
# Files, folders and drives, listing, profile, the lock, program start (see
# platform/win32/tests/win32_platform_check.cpp).
started=$SECONDS
(cd "$work" && timeout "$run_timeout" "$wine" "$bin/win32_platform_check.exe" >"$logs/platform-check.out" 2>&1)
status=$?
summary=$(tr -d '\r' <"$logs/platform-check.out" | grep -E '^[0-9]+ passed' | tail -1)
if [ $status -eq 0 ] && [ -n "$summary" ]; then
  ok "Windows layer's checks: $summary ($((SECONDS - started)) s)"
else
  fail "Windows layer's checks (exit $status)"
  tr -d '\r' <"$logs/platform-check.out" | sed 's/^/     /'
fi

# ---- the table of station runs, a check per row ------------------------------------
export KESTRUM_SCREENSHOTS=$logs/screenshots
rm -rf "$KESTRUM_SCREENSHOTS"
table_started=$SECONDS
echo "=== The table of station runs under Wine, a row at a time (log: $logs/table.log; minutes)"
# ctest's "3/40 Test #..." lines, shortened to "3/40 RowName", as the rows end.
KESTRUM_WINDOWS_BIN=$bin KESTRUM_WINE_RUNNER=$wine \
  ctest --test-dir build --output-on-failure --no-tests=error -R '^Rows/ProgramTable\.SameFilesOnWindows/' 2>&1 |
  tee "$logs/table.log" |
  while read -r count test number name _; do  # a shell loop: mawk would show it all at the end
    if [[ $count =~ ^[0-9]+/[0-9]+$ && $test == Test ]]; then echo "     $count ${name##*/}"; fi
  done
rows=$(grep -E 'Test +#[0-9]+: Rows/ProgramTable\.SameFilesOnWindows/' "$logs/table.log")
[ -n "$rows" ] || { fail "the table of station runs ran no row"; tail -20 "$logs/table.log"; }
while read -r line; do
  name=$(sed -E 's/.*SameFilesOnWindows\/([A-Za-z0-9_]+).*/\1/' <<<"$line")
  time=$(grep -oE '[0-9.]+ sec' <<<"$line")
  if grep -qE ' Passed ' <<<"$line"; then ok "row $name ($time)"; else fail "row $name ($time)"; fi
done <<<"$rows"
if grep -qE '\*\*\*(Failed|Exception|Timeout)|Not Run' "$logs/table.log"; then
  sed -n '/Failure\|differ\|reads\|Expected\|Which is/p' "$logs/table.log" | sed -n '1,60s/^/     /p'
fi
echo "the table took $((SECONDS - table_started)) s"

# ---- the release, unpacked as an operator would ------------------------------------
started=$SECONDS
echo "=== The release (log: $logs/release.log)"
if scripts/release.sh >"$logs/release.log" 2>&1; then
  version=$(sed -n 's/^project(kestrum_mail_servers VERSION \([0-9][0-9.]*\) .*/\1/p' CMakeLists.txt)
  zip=dist/ostrel-tamsel-$version-win32.zip tarball=dist/ostrel-tamsel-$version-linux-$(uname -m).tar.gz
  "$wineserver" -k >/dev/null 2>&1  # this session's prefix is done
  if start_session "$work/release-prefix" &&
     scripts/check-release.sh "$zip" "$WINEPREFIX" >"$logs/release-check.log" 2>&1; then
    ok "release $(basename "$zip") installed in a fresh prefix as the guide says: both checks 0 problems;" \
       "a received 7PLUS file decoded, filed, noted and acknowledged ($((SECONDS - started)) s)"
  else
    fail "the unpacked release ($zip)"
    sed 's/^/     /' "$logs/release-check.log"
  fi
  if scripts/check-release.sh "$tarball" >"$logs/release-check-linux.log" 2>&1; then
    ok "release $(basename "$tarball") set up with the guide's Linux steps: both checks 0 problems"
  else
    fail "the unpacked Linux release ($tarball)"
    sed 's/^/     /' "$logs/release-check-linux.log"
  fi
else
  fail "scripts/release.sh"
  tail -20 "$logs/release.log" | sed 's/^/     /'
fi

echo "Wine suite took $((SECONDS - suite_started)) s (logs and screenshots in $logs)"
echo "i686: $passed passed, $failed failed"
((failed == 0))
