#!/usr/bin/env bash
# Builds the servers, copies the sample station into a temporary folder,
# hands Ostrel the sample personal messages and Tamsel the sample bulletins
# (bulletin-*.txt) there one by one, and shows what they wrote.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD
scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" >/dev/null

demo=$(mktemp -d /tmp/ostrel-demo.XXXXXX)
cp -r examples/station/. "$demo/"
export KESTRUM_DRIVES="C=$demo"
station="$demo/KESTRUM"
[ -x build/bin/arvet ] && cp build/bin/arvet "$station/arvet.exe"

bid=KR0041
for sample in examples/messages/*.txt; do
  name=$(basename "$sample")
  if [[ $name == bulletin-* ]]; then
    server=tamsel folder='mail\bulls' report_file=servers/bulls/Tamsel.rep
  else
    server=ostrel folder='mail\receive\N0CALL' report_file=servers/receive/Ostrel.rep
  fi
  cp "$sample" "$station/${folder//\\//}/$name"
  touch -d '2000-01-01' "$station/${folder//\\//}/$name"
  echo "=== ${server^} handles $name (next id $bid)"
  build/bin/$server "C:\\KESTRUM\\$folder\\$name" "$bid"
  report=$(tr -d '\r' < "$station/$report_file")
  echo "--- run report (notes placed, ids used): $(echo $report)"
  used=$(echo "$report" | sed -n 2p)
  bid=$(printf 'KR%04d' $(( (10#${bid#KR} + used - 1) % 9999 + 1 )))
  for f in $(find "$station/mail" -type f -newer "$station/servers/receive/Ostrel.ini" \
               ! -name .keep | sort); do
    echo "--- ${f#$demo/}"
    tr -d '\r' < "$f" | head -40
  done
  for f in $(find "$station/7decode" "$station/7extract" "$station/archive" -type f \
               -newer "$station/servers/receive/Ostrel.ini" ! -name .keep | sort); do
    echo "--- ${f#$demo/} ($(stat -c %s "$f") bytes)"
  done
  find "$station/mail" "$station/archive" "$station/7decode" "$station/7extract" -type f \
       ! -name .keep -exec touch -d '2000-01-01' {} +
done
for log in request.log 7pluslog.txt servers/receive/Ostrel.log; do
  [ -f "$station/$log" ] && { echo "--- $log"; tr -d '\r' < "$station/$log"; }
done
echo "=== The station tree is left in $demo"
echo
