#!/usr/bin/env bash
# Builds the two servers and the archive checker, copies the sample station
# into a temporary folder and hands it the sample messages of
# examples/messages one by one, as the host would: Tamsel gets the bulletins
# (bulletin-*.txt), Ostrel every other message (personal mail). After each
# run it shows the run report, the messages and notes written (a 7PLUS part
# by its head and a line count, not its code) and the files decoded.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
configure_log=$(mktemp)
trap 'rm -f "$configure_log"' EXIT
echo "=== Configuring the build in build/"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTRUM_BENCH=OFF >"$configure_log" 2>&1 ||
  { cat "$configure_log"; echo "the configuration failed" >&2; exit 1; }
echo "=== Building ostrel, tamsel and arvet (a first build takes a few minutes)"
cmake --build build -j"$(nproc)" --target ostrel tamsel arvet

demo=$(mktemp -d /tmp/ostrel-demo.XXXXXX)
cp -r examples/station/. "$demo/"
export KESTRUM_DRIVES="C=$demo"
station="$demo/KESTRUM"
cp build/bin/arvet "$station/arvet.exe"
marker="$demo/.last-run"  # what a run writes is newer than this

# A text file as it reads, at most 40 lines; the code of a 7PLUS part is
# only counted. awk reads the whole file: nothing is cut off mid-pipe.
show() {
  awk '{ sub(/\r$/, "") }
       part && /^ stop_7\+\./ { print "    [" part " lines of 7PLUS code]"; part = 0 }
       part { part++; next }
       /^ go_7\+\. / { print substr($0, 1, index($0, ")")); part = 1; next }
       { if (++shown <= 40) print; else more++ }
       END { if (more) print "    [" more " more lines]" }' "$1"
}
# A decoded file keeps the time it had where it was sent from, so what a
# run filed is told by the time of its change (-cnewer), which a rename sets.
filed() {
  find "$station/7decode" "$station/7extract" "$station/archive" -type f -cnewer "$marker" ! -name .keep | sort
}
is_text() { ! LC_ALL=C grep -q '[^[:print:][:space:]]' "$1"; }

echo "=== The sample station is in $demo (drive C)."
echo "    Tamsel gets the bulletins, Ostrel the personal messages, as the host hands them over."
bid=KR0041
for sample in examples/messages/*.txt; do
  name=$(basename "$sample")
  if [[ $name == bulletin-* ]]; then
    server=tamsel kind=bulletin folder='mail\bulls' report_file=servers/bulls/Tamsel.rep
  else
    server=ostrel kind='personal message' folder='mail\receive\N0CALL' report_file=servers/receive/Ostrel.rep
  fi
  cp "$sample" "$station/${folder//\\//}/$name"
  touch -d '2000-01-01' "$station/${folder//\\//}/$name"
  touch "$marker"
  sleep 0.01
  echo
  echo "=== ${server^} handles $name, a $kind (next id $bid)"
  build/bin/$server "C:\\KESTRUM\\$folder\\$name" "$bid"
  report=$(tr -d '\r' <"$station/$report_file" 2>/dev/null || true)
  notes=$(sed -n 1p <<<"$report") used=$(sed -n 2p <<<"$report")
  echo "--- run report: ${notes:-?} notes placed, ${used:-?} message ids used"
  bid=$(printf 'KR%04d' $(((10#${bid#KR} + ${used:-0} - 1) % 9999 + 1)))
  while IFS= read -r f; do
    echo "--- ${f#$demo/}"
    show "$f"
  done < <(find "$station/mail" -type f -newer "$marker" ! -name .keep | sort)
  while IFS= read -r f; do
    if [[ $f == "$station/archive/"* ]] || ! is_text "$f"; then
      echo "--- ${f#$demo/} ($(stat -c %s "$f") bytes)"
    else
      echo "--- ${f#$demo/} ($(stat -c %s "$f") bytes), decoded:"
      show "$f"
    fi
  done < <(filed)
done
for log in request.log 7pluslog.txt servers/receive/Ostrel.log servers/bulls/Tamsel.log; do
  if [ -f "$station/$log" ]; then
    echo "--- $log"
    show "$station/$log"
  fi
done
echo
echo "=== The station tree is left in $demo"
