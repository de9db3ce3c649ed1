#!/usr/bin/env bash
# Installs the Windows release as the operator's guide says, into drive C of
# a fresh, running Wine prefix beside the sample station laid out as the
# host keeps it, and has the unpacked ostrel.exe handle a received 7PLUS
# file: it must be decoded, filed into 7decode, noted for the operator,
# logged and acknowledged to its sender.
#   scripts/check-release.sh dist/ostrel-tamsel-<version>-win32.zip <prefix>
# Run by scripts/test-windows.sh (which starts the prefix's session).
set -euo pipefail
cd "$(dirname "$0")/.."
zip=$1
export WINEPREFIX=$2
wine=/usr/lib/wine/wine
drive=$WINEPREFIX/drive_c
unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT

unzip -q "$zip" -d "$unpacked"
release=$(ls -d "$unpacked"/ostrel-tamsel-*-win32)
(cd "$release" && tr -d '\r' <SHA256SUMS | sha256sum --quiet -c -) || { echo "SHA256SUMS does not match" >&2; exit 1; }

# The host's side: its folders, PERSONAL.TXT, user, packet.ini and the
# operator's files. Then the release, where the guide puts it.
cp -r examples/station/FILES examples/station/KESTRUM "$drive/"
station=$drive/KESTRUM
rm -f "$station"/servers/receive/* "$station"/servers/bulls/*
cp "$release"/{ostrel.exe,tamsel.exe,7plusdll.dll} "$station/"
cp "$release"/{Ostrel.ini,english.txt,german.txt,dirc.txt,BBS.TXT,ack.txt} "$station/servers/receive/"
cp "$release"/Tamsel.ini "$station/servers/bulls/"

cp examples/messages/seven-plus-file.txt "$station/mail/receive/N0CALL/22300b84.txt"
(cd "$station" && timeout 120 "$wine" 'C:\KESTRUM\ostrel.exe' 'C:\KESTRUM\mail\receive\N0CALL\22300b84.txt' KR0041)

failed=0
expect() { if eval "$2"; then echo "ok   $1"; else echo "FAIL $1"; failed=1; fi; }
inbox=$station/mail/receive/N0CALL
expect "run report: 1 note, 1 id" '[ "$(tr -d "\r" <"$station/servers/receive/Ostrel.rep" | paste -sd" ")" == "1 1" ]'
expect "decoded and filed into 7decode" \
  'cmp -s "$station/7decode/NOTES.TXT" sevenplus/tests/vectors/decode-text-single/output/notes.txt'
expect "noted for the operator" 'grep -lq "NOTES.TXT has been successfully decoded" "$inbox"/*.txt 2>/dev/null'
expect "acknowledged to its sender" 'grep -lq "7+ACK: NOTES.TXT" "$station"/mail/send/*.txt 2>/dev/null'
expect "logged in 7pluslog.txt" 'grep -q "\[SUCCESS\] 7DECODE\\\\NOTES.TXT" "$station/7pluslog.txt"'
expect "the message archived" '[ -f "$station/archive/7plus/NOTES.7PL" ] && [ ! -f "$inbox/22300b84.txt" ]'
exit $failed
