#!/usr/bin/env bash
# Times the 7PLUS engine's command-line front end against base64 on the
# same 5 MB file of random bytes: encoding in parts of 36000 bytes against
# `base64`, decoding (with -k, as the servers call it) against `base64 -d`.
# Every command runs RUNS times; the medians and their ratios are printed.
# The ratios compare with base64 writing its output to a file, as the
# engine does; base64 into /dev/null is shown too, as the floor of pure
# computing without the cost of writing a file.
#
#   bench/engine_vs_base64.sh [path/to/7plus] [RUNS]
#
# The program defaults to build/bin/7plus beside this script's folder.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
prog=$(realpath "${1:-$here/build/bin/7plus}")
runs=${2:-21}
[[ -x $prog ]] || { echo "no program at $prog (build sevenplus_cli first)" >&2; exit 1; }
command -v base64 >/dev/null || { echo "base64 is missing" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/engine-vs-base64.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
export TZ=UTC
head -c $((5 * 1024 * 1024)) /dev/urandom >file.bin
mkdir parts
"$prog" -y -Q -sb 36000 file.bin parts/ || { echo "encoding failed" >&2; exit 1; }
cp -r parts parts.keep
base64 file.bin >file.b64

# Median of the numbers on standard input.
median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# time_runs SETUP COMMAND: runs SETUP untimed, then COMMAND timed, RUNS
# times; prints the median wall time and the median CPU time (user +
# system) in seconds.
time_runs() {
  local setup=$1 cmd=$2 i log
  log=$(mktemp "$work/times.XXXXXX")
  local TIMEFORMAT='%3R %3U %3S'
  for ((i = 0; i < runs; ++i)); do
    eval "$setup"
    { time eval "$cmd" 2>/dev/null; } 2>>"$log"
  done
  echo "$(awk '{ print $1 }' "$log" | median) $(awk '{ print $2 + $3 }' "$log" | median)"
}

read -r enc enc_cpu < <(time_runs 'rm -rf parts; mkdir parts' '"$prog" -y -Q -sb 36000 file.bin parts/ >/dev/null')
read -r b64 b64_cpu < <(time_runs ':' 'base64 file.bin >out.b64')
read -r dec dec_cpu < <(time_runs 'rm -rf parts; cp -r parts.keep parts' 'cd parts; "$prog" -k -Q file >/dev/null; cd ..')
read -r b64d b64d_cpu < <(time_runs ':' 'base64 -d file.b64 >out.bin')
read -r b64n b64n_cpu < <(time_runs ':' 'base64 file.bin >/dev/null')
read -r b64dn b64dn_cpu < <(time_runs ':' 'base64 -d file.b64 >/dev/null')

cmp -s parts/file.bin file.bin || { echo "the decoded file differs from the original" >&2; exit 1; }
cmp -s out.bin file.bin || { echo "base64 -d gave another file" >&2; exit 1; }

awk -v runs="$runs" -v enc="$enc" -v b64="$b64" -v dec="$dec" -v b64d="$b64d" \
    -v encc="$enc_cpu" -v b64c="$b64_cpu" -v decc="$dec_cpu" -v b64dc="$b64d_cpu" \
    -v b64n="$b64n" -v b64nc="$b64n_cpu" -v b64dn="$b64dn" -v b64dnc="$b64dn_cpu" 'BEGIN {
  mb = 5 * 1024 * 1024 / 1e6
  printf "5 MB of random bytes, medians of %d runs; outputs are written to files\n", runs
  printf "%-32s %9s %9s %9s\n", "", "wall ms", "MB/s", "CPU ms"
  printf "%-32s %9.1f %9.1f %9.1f\n", "7plus -y -Q -sb 36000 (encode)", enc * 1000, mb / enc, encc * 1000
  printf "%-32s %9.1f %9.1f %9.1f\n", "base64", b64 * 1000, mb / b64, b64c * 1000
  printf "%-32s %9.1f %9.1f %9.1f\n", "7plus -k -Q (decode)", dec * 1000, mb / dec, decc * 1000
  printf "%-32s %9.1f %9.1f %9.1f\n", "base64 -d", b64d * 1000, mb / b64d, b64dc * 1000
  printf "%-32s %9.1f %9.1f %9.1f\n", "base64 >/dev/null", b64n * 1000, mb / b64n, b64nc * 1000
  printf "%-32s %9.1f %9.1f %9.1f\n", "base64 -d >/dev/null", b64dn * 1000, mb / b64dn, b64dnc * 1000
  printf "encode / base64:    %.2f wall, %.2f CPU (against >/dev/null: %.2f wall, %.2f CPU)\n", \
         enc / b64, encc / b64c, enc / b64n, encc / b64nc
  printf "decode / base64 -d: %.2f wall, %.2f CPU (against >/dev/null: %.2f wall, %.2f CPU)\n", \
         dec / b64d, decc / b64dc, dec / b64dn, decc / b64dnc
}'
