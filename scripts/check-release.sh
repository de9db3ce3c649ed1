#!/usr/bin/env bash
# Installs a release as the operator's guide says and checks it as an
# operator would.
#
#   scripts/check-release.sh dist/ostrel-tamsel-<version>-win32.zip <prefix>
# The Windows release, into drive C of a fresh, running Wine prefix beside
# the sample station laid out as the host keeps it (guide, section 2; no
# archive checker: that is the station's own): ostrel.exe /check and
# tamsel.exe /check must find 0 problems, their windows close with Escape
# and Enter, and the unpacked ostrel.exe must handle a received 7PLUS file:
# decoded, filed into 7decode, noted for the operator, logged and
# acknowledged to its sender. Run by scripts/test-windows.sh (which starts
# the prefix's session and the display).
#
#   scripts/check-release.sh dist/ostrel-tamsel-<version>-linux-<arch>.tar.gz
# The Linux release, set up with the guide's Linux steps (section 3) on its
# sample station: ostrel /check and tamsel /check must find 0 problems.
set -euo pipefail
cd "$(dirname "$0")/.."
release_file=$1
unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT

failed=0
expect() { if eval "$2"; then echo "ok   $1"; else echo "FAIL $1"; failed=1; fi; }
last_line() { tr -d '\r' <"$1" | sed -n '$p'; }

case "$release_file" in
  *.tar.gz) tar -xzf "$release_file" -C "$unpacked" ;;
  *.zip) unzip -q "$release_file" -d "$unpacked" ;;
  *) echo "usage: $0 <release .zip> <prefix> | <release .tar.gz>" >&2; exit 2 ;;
esac
release=$(ls -d "$unpacked"/ostrel-tamsel-*)
(cd "$release" && tr -d '\r' <SHA256SUMS | sha256sum --quiet -c -) || { echo "SHA256SUMS does not match" >&2; exit 1; }

# ---- Linux -----------------------------------------------------------------------
if [[ $release_file == *.tar.gz ]]; then
  # Section 3: the station below the mapped folder, the drive map set, the
  # stand-in archive checker under the Windows name, the check in the
  # host's folder.
  srv=$unpacked/srv/station
  mkdir -p "$srv"
  cp -r "$release/sample-station/." "$srv/"
  export KESTRUM_DRIVES="C=$srv"
  cp "$release/bin/arvet" "$srv/KESTRUM/arvet.exe"
  for program in ostrel tamsel; do
    status=0
    (cd "$srv/KESTRUM" && "$release/bin/$program" /check >"$unpacked/$program-check.txt" 2>&1) || status=$?
    expect "Linux $program /check: 0 problems, exit code 0" \
      '[ $status -eq 0 ] && [ "$(last_line "$unpacked/$program-check.txt")" == "0 problems" ]'
    ((status == 0)) || sed 's/^/     /' "$unpacked/$program-check.txt"
  done
  exit $failed
fi

# ---- Windows ---------------------------------------------------------------------
export WINEPREFIX=${2:?the Wine prefix}
wine=/usr/lib/wine/wine
drive=$WINEPREFIX/drive_c

# The host's side: its folders, PERSONAL.TXT, user, packet.ini and the
# operator's files. Then the release, where the guide puts it.
cp -r examples/station/FILES examples/station/KESTRUM "$drive/"
station=$drive/KESTRUM
rm -f "$station"/servers/receive/* "$station"/servers/bulls/*
find "$station" -name .keep -delete
cp "$release"/{ostrel.exe,tamsel.exe,7plusdll.dll} "$station/"
cp "$release"/{Ostrel.ini,english.txt,german.txt,dirc.txt,BBS.TXT,ack.txt} "$station/servers/receive/"
cp "$release"/Tamsel.ini "$station/servers/bulls/"

# Step 6: the check of each program in the host's folder. Its report stays
# in a window until the operator closes it: here with Escape or Enter.
check_on_windows() {  # program, the key that closes its window, its report
  local program=$1 key=$2 report=$3 window="" title="" status=0
  rm -f "$report"
  (cd "$station" && timeout 180 "$wine" "C:\\KESTRUM\\$program" /check) &
  local started=$!
  window=$(timeout 150 xdotool search --sync --onlyvisible --name ' station check: ' 2>/dev/null | sed -n 1p) || true
  if [ -n "$window" ]; then
    title=$(xdotool getwindowname "$window" 2>/dev/null || true)
    xdotool windowfocus --sync "$window" 2>/dev/null || true
    xdotool key "$key"
  fi
  wait "$started" || status=$?
  echo "     $program /check: window \"${title:-none}\", closed with $key, exit $status"
  expect "Windows $program /check: 0 problems" \
    '[ -f "$report" ] && [ "$(last_line "$report")" == "0 problems" ] && [[ $title == *": 0 problems" ]]'
  if [ -f "$report" ] && [ "$(last_line "$report")" != "0 problems" ]; then
    tr -d '\r' <"$report" | sed 's/^/     /'
  fi
  expect "Windows $program /check: the window closed with $key" '[ $status -eq 0 ]'
}
check_on_windows ostrel.exe Escape "$station/servers/receive/check.txt"
check_on_windows tamsel.exe Return "$station/servers/bulls/check.txt"

cp examples/messages/seven-plus-file.txt "$station/mail/receive/N0CALL/22300b84.txt"
(cd "$station" && timeout 120 "$wine" 'C:\KESTRUM\ostrel.exe' 'C:\KESTRUM\mail\receive\N0CALL\22300b84.txt' KR0041)

inbox=$station/mail/receive/N0CALL
expect "run report: 1 note, 1 id" '[ "$(tr -d "\r" <"$station/servers/receive/Ostrel.rep" | paste -sd" ")" == "1 1" ]'
expect "decoded and filed into 7decode" \
  'cmp -s "$station/7decode/NOTES.TXT" sevenplus/tests/vectors/decode-text-single/output/notes.txt'
expect "noted for the operator" 'grep -lq "NOTES.TXT has been successfully decoded" "$inbox"/*.txt 2>/dev/null'
expect "acknowledged to its sender" 'grep -lq "7+ACK: NOTES.TXT" "$station"/mail/send/*.txt 2>/dev/null'
expect "logged in 7pluslog.txt" 'grep -q "\[SUCCESS\] 7DECODE\\\\NOTES.TXT" "$station/7pluslog.txt"'
expect "the message archived" '[ -f "$station/archive/7plus/NOTES.7PL" ] && [ ! -f "$inbox/22300b84.txt" ]'
exit $failed
