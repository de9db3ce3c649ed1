#!/usr/bin/env bash
# Times a whole "/REQFIL" request for a binary file through the built Ostrel
# (the engine cutting it into parts, every part written as a dated message)
# against `cp` of the same file, on fresh copies of the sample station.
# Prints the median wall and cpu seconds of each, their ratio, and Ostrel's
# peak memory (/usr/bin/time), for each file size given in bytes.
#
#   bench/file_request.sh [path/to/ostrel] [RUNS] [SIZE ...]
#
# The defaults are build/bin/ostrel, 9 runs, and files of 1 MB and 8 MB
# (7 900 000 bytes: about the most 7PLUS carries in its 255 parts of at
# most 31 310 bytes).
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
ostrel=$(realpath "${1:-$here/build/bin/ostrel}")
runs=${2:-9}
shift $(($# > 2 ? 2 : $#)) || true
sizes=("$@")
((${#sizes[@]})) || sizes=(1048576 7900000)
[[ -x $ostrel ]] || { echo "no program at $ostrel" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/file-request.XXXXXX")
trap 'rm -rf "$work"' EXIT

median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# A station that offers BIG.BIN in parts of about 31 KB (the largest part
# size) to a station away from its home BBS, with no limit on the size.
prepare() {
  rm -rf "$work/st"
  cp -r "$here/examples/station/." "$work/st/"
  cp "$work/big.bin" "$work/st/FILES/UTILS/BIG.BIN"
  printf 'BIG.BIN  a large file\r\n' >>"$work/st/KESTRUM/servers/receive/dirc.txt"
  sed -i -e 's/^7plus part size = .*/7plus part size = 36000\r/' \
         -e 's/^max binary size = .*/max binary size = 100000000\r/' \
         "$work/st/KESTRUM/servers/receive/Ostrel.ini"
  printf 'P\r\nN0CALL\r\nN1ABC\r\nN9XYZ\r\nA file\r\n/REQFIL BIG.BIN\r\n' \
    >"$work/st/KESTRUM/mail/receive/N0CALL/m.txt"
}

# time_one FILE COMMAND...: appends "wall cpu" in seconds (milliseconds kept).
time_one() {
  local out=$1 TIMEFORMAT='%3R %3U %3S'
  shift
  { time "$@" >/dev/null 2>&1; } 2>>"$out.raw"
  tail -1 "$out.raw" | awk '{ print $1, $2 + $3 }' >>"$out"
}

for size in "${sizes[@]}"; do
  head -c "$size" /dev/urandom >"$work/big.bin"
  rm -f "$work"/*.times "$work"/*.raw
  for ((i = 0; i < runs; ++i)); do
    prepare
    (cd "$work/st" && KESTRUM_DRIVES="C=$work/st" \
       time_one "$work/ostrel.times" "$ostrel" 'C:\KESTRUM\mail\receive\N0CALL\m.txt' KR0041)
    time_one "$work/cp.times" cp "$work/big.bin" "$work/copy.bin"
    rm -f "$work/copy.bin"
  done
  parts=$(find "$work/st/KESTRUM/mail/send" -name '*.txt' | wc -l)
  prepare
  peak=$(cd "$work/st" && KESTRUM_DRIVES="C=$work/st" /usr/bin/time -f '%M' \
           "$ostrel" 'C:\KESTRUM\mail\receive\N0CALL\m.txt' KR0041 2>&1 >/dev/null | tail -1)
  ow=$(awk '{print $1}' "$work/ostrel.times" | median)
  oc=$(awk '{print $2}' "$work/ostrel.times" | median)
  cw=$(awk '{print $1}' "$work/cp.times" | median)
  cc=$(awk '{print $2}' "$work/cp.times" | median)
  echo "$size bytes, $parts messages: ostrel ${ow} s wall, ${oc} s cpu, ${peak} KB peak;" \
       "cp ${cw} s wall, ${cc} s cpu; ratio wall $(awk -v a="$ow" -v b="$cw" 'BEGIN { printf "%.1f", a / b }')," \
       "cpu $(awk -v a="$oc" -v b="$cc" 'BEGIN { if (b > 0) printf "%.1f", a / b; else print "n/a" }')"
done
