#!/usr/bin/env bash
# End-to-end test of the Windows programs under Wine. Each case runs the
# Windows build on the sample station inside a Wine prefix (drive C holds
# examples/station, so the host root is C:\KESTRUM) and the POSIX build on
# another copy of the same station (KESTRUM_DRIVES maps drive C to it), then
# compares every file of the two stations byte for byte.
#
# Installs Wine, Xvfb and the cross compiler when missing. Skips (exit 0)
# only when Wine cannot be installed at all; a case that differs fails.
#
# 32-bit Wine runs the stations' 32-bit build. A machine whose kernel cannot
# execute 32-bit code (our CI machines) cannot start 32-bit Wine; there the
# same sources are cross-built for 64-bit Windows and run under 64-bit Wine.
set -uo pipefail
cd "$(dirname "$0")/.."
top=$PWD

# One case a line:
#   label | folder to run in, below drive C | sample message copied into
#   mail\receive\N0CALL\ (- for none) | command words | run report expected
#   ("<notes> <ids>", - for none) | a file the run must write, below drive C
# Cases whose run shows a message box don't belong here: under Wine the
# box waits for an answer.
cases=(
  'version info  | KESTRUM | -         | /info                                           | -   | KESTRUM\servers\receive\Ostrel.txt'
  'plain message | KESTRUM | plain.txt | C:\KESTRUM\mail\receive\N0CALL\plain.txt KR0041 | 0 0 | KESTRUM\servers\receive\Ostrel.rep'
  'ack request   | KESTRUM | ack-request.txt | C:\KESTRUM\mail\receive\N0CALL\ack-request.txt KR0041 | 0 1 | KESTRUM\servers\receive\Ostrel.rep'
  '7PLUS file    | KESTRUM | seven-plus-file.txt | C:\KESTRUM\mail\receive\N0CALL\seven-plus-file.txt KR0041 | 1 1 | KESTRUM\servers\receive\Ostrel.rep'
)

# The POSIX program's clock; Wine keeps the machine's own (see Normalise).
pinned_time='2024-03-05 10:20:30'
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
  echo "SKIP: Wine cannot be installed on this machine (see /tmp/kestrum-wine-install.log)"
  exit 0
fi
command -v xvfb-run >/dev/null || { echo "xvfb-run is missing" >&2; exit 1; }

# ---- the programs ----------------------------------------------------------
scripts/build-windows.sh "$arch" >/dev/null || { echo "the Windows build failed" >&2; exit 1; }
if [ ! -f build/CMakeCache.txt ]; then
  scripts/install-deps.sh
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null || exit 1
fi
cmake --build build --target ostrel -j2 >/dev/null || { echo "the POSIX build failed" >&2; exit 1; }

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
drive_c=$WINEPREFIX/drive_c
[ -d "$drive_c/windows" ] || { echo "wineboot made no prefix" >&2; exit 1; }
# What the prefix itself holds on drive C; everything else is the station's.
mapfile -t prefix_entries < <(ls -A "$drive_c")
echo "Wine prefix ready in $((SECONDS - started)) s ($wine)"

is_prefix_entry() {
  local e
  for e in "${prefix_entries[@]}"; do [ "$e" = "$1" ] && return 0; done
  return 1
}

# A fresh station on drive C (Wine) and in a folder (POSIX).
fresh_stations() {
  local e
  for e in "$drive_c"/* "$drive_c"/.[!.]*; do
    [ -e "$e" ] && ! is_prefix_entry "$(basename "$e")" && rm -rf "$e"
  done
  cp -r examples/station/. "$drive_c/"
  rm -rf "$work/posix"
  mkdir -p "$work/posix"
  cp -r examples/station/. "$work/posix/"
}

# Normalise: copies the station's files from $1 to $2 with what depends on
# the clock taken out, so that the two runs compare although only the POSIX
# one has a pinned clock:
# - a file named after the clock (hex seconds since 1980, "65f01a2b.txt")
#   becomes "@clock-<rank>.<ext>", ranked by value within its folder: the
#   n-th name a run took in a folder pairs with the other run's n-th;
# - a date and time in the forms the servers write ("%2d Mon YYYY HH:MM" in
#   logs, "HH:MM on D Mon YYYY" and "HH:MM - %2d Mon YYYY" in
#   acknowledgements) becomes "<clock>".
# Nothing else is touched.
normalise() {
  local from=$1 to=$2 e folder
  rm -rf "$to"
  mkdir -p "$to"
  for e in "$from"/* "$from"/.[!.]*; do
    [ -e "$e" ] && ! is_prefix_entry "$(basename "$e")" && cp -r "$e" "$to/"
  done
  while IFS= read -r folder; do
    local rank=0 name
    while IFS= read -r name; do
      rank=$((rank + 1))
      mv "$folder/$name" "$folder/@clock-$rank.${name##*.}"
    done < <(for name in $(ls "$folder" | grep -E '^[0-9a-f]{1,8}\.[A-Za-z0-9]+$'); do
               printf '%d %s\n' "0x${name%%.*}" "$name"
             done | sort -n | cut -d' ' -f2-)
  done < <(find "$to" -type d)
  find "$to" -type f -exec perl -pi -e \
    's/[ 0-9][0-9] ($m) \d{4} \d\d:\d\d/<clock>/g; s/\d\d:\d\d (?:on|-) [ \d]?\d ($m) \d{4}/<clock>/g;
     BEGIN { $m = "Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec" }' {} +
}

trim() { local s=$1; s=${s#"${s%%[![:space:]]*}"}; echo "${s%"${s##*[![:space:]]}"}"; }
native() { echo "${1//\\//}"; }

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

for entry in "${cases[@]}"; do
  IFS='|' read -r label folder sample words report written <<<"$entry"
  label=$(trim "$label"); folder=$(trim "$folder"); sample=$(trim "$sample")
  words=$(trim "$words"); report=$(trim "$report"); written=$(trim "$written")
  read -ra argv <<<"$words"
  problems=()

  fresh_stations
  if [ "$sample" != - ]; then
    cp "examples/messages/$sample" "$drive_c/KESTRUM/mail/receive/N0CALL/$sample"
    cp "examples/messages/$sample" "$work/posix/KESTRUM/mail/receive/N0CALL/$sample"
  fi

  (cd "$drive_c/$(native "$folder")" &&
     timeout "$run_timeout" xvfb-run -a "$wine" "$top/$bin/ostrel.exe" "${argv[@]}" \
       >"$work/wine.out" 2>&1)
  rc=$?
  if ((rc == 124)); then
    problems+=("ostrel.exe did not end within $run_timeout s (a message box waiting?)")
    "$wineserver" -k >/dev/null 2>&1
  elif ((rc != 0)); then
    problems+=("ostrel.exe exited with $rc: $(head -c 400 "$work/wine.out")")
  fi

  (cd "$work/posix/$(native "$folder")" &&
     KESTRUM_DRIVES="C=$work/posix" faketime "$pinned_time" "$top/build/bin/ostrel" "${argv[@]}" \
       >"$work/posix.out" 2>&1) || problems+=("the POSIX ostrel failed: $(head -c 400 "$work/posix.out")")

  if [ -n "$written" ] && [ ! -f "$drive_c/$(native "$written")" ]; then
    problems+=("ostrel.exe wrote no $written")
  fi
  if [ "$report" != - ]; then
    got=$(tr -d '\r' <"$drive_c/KESTRUM/servers/receive/Ostrel.rep" 2>/dev/null | paste -sd' ')
    [ "$got" = "$report" ] || problems+=("run report \"$got\", expected \"$report\"")
  fi

  normalise "$drive_c" "$work/norm-wine"
  normalise "$work/posix" "$work/norm-posix"
  if ! diff -r "$work/norm-posix" "$work/norm-wine" >"$work/diff" 2>&1; then
    problems+=("the stations differ (< POSIX, > Wine):"$'\n'"$(head -40 "$work/diff")")
  fi

  if ((${#problems[@]})); then
    failed=$((failed + 1))
    echo "FAIL $label"
    printf '     %s\n' "${problems[@]}"
  else
    passed=$((passed + 1))
    echo "ok   $label"
  fi
done

echo "Wine suite took $((SECONDS - started)) s"
echo "$passed passed, $failed failed"
((failed == 0))
