#!/usr/bin/env bash
# Times one Ostrel run on a message with many "/REQFIL" lines (10 000 by
# default) on a fresh copy of the sample station, with the clock pinned:
#   bench/many_requests.sh build/bin/ostrel [lines]
# Prints the wall time and peak memory (/usr/bin/time), the replies written
# and the run report. A message may bring at most ten too-many replies.
set -euo pipefail
ostrel=$(realpath "$1")
"$(dirname "$0")/../scripts/install-deps.sh" faketime
lines=${2:-10000}
top=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d /tmp/kestrum-requests.XXXXXX)
trap 'rm -rf "$work"' EXIT
cp -r "$top/examples/station/." "$work/"
{
  printf 'P\r\nN0CALL\r\nN1ABC\r\nN9XYZ\r\nmany requests\r\n'
  for ((i = 0; i < lines; ++i)); do printf '/REQFIL FILE%d.ZIP\r\n' "$i"; done
} >"$work/KESTRUM/mail/receive/N0CALL/msg.txt"
cd "$work"
KESTRUM_DRIVES="C=$work" /usr/bin/time -o "$work/time" -f '%e s wall, %U s user, %S s sys, %M KB peak' \
  faketime '1998-03-05 14:07:00' "$ostrel" 'C:\KESTRUM\mail\receive\N0CALL\msg.txt' KR0041
echo "$lines request lines: $(cat "$work/time")"
echo "replies: $(find KESTRUM/mail/send -name '*.txt' | wc -l), run report: $(tr -d '\r' <KESTRUM/servers/receive/Ostrel.rep | paste -sd' ')"
