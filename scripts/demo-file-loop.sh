#!/usr/bin/env bash
# The whole loop of the file service between two stations:
#   1. N1ABC asks the sample station N0CALL for a binary file ("/REQFIL");
#   2. N0CALL's Ostrel cuts it into 7PLUS parts, one message each, dated
#      over the coming days under its daily part limit (set to 2 here, so
#      that the dating shows), and acknowledges the request;
#   3. the part messages are handed to N1ABC's station as received mail,
#      where its Ostrel decodes the file once the last part is in, files it
#      into 7decode and acknowledges it to N0CALL.
# Builds the programs first; leaves both station trees for a look.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD
scripts/install-deps.sh
configure_log=$(mktemp)
echo "=== Configuring the build in build/"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTRUM_BENCH=OFF >"$configure_log" 2>&1 ||
  { cat "$configure_log"; echo "the configuration failed" >&2; exit 1; }
rm -f "$configure_log"
echo "=== Building ostrel (a first build takes a few minutes)"
cmake --build build -j"$(nproc)" --target ostrel

work=$(mktemp -d /tmp/ostrel-file-loop.XXXXXX)
server=$work/n0call
client=$work/n1abc
cp -r examples/station/. "$server/"
cp -r examples/station/. "$client/"
# The server offers two parts a day to stations away from its home BBSs.
sed -i -e 's/^7plus part size = .*/7plus part size = 1000\r/' \
       -e 's/^daily part limit = .*/daily part limit = 2\r/' "$server/KESTRUM/servers/receive/Ostrel.ini"
# The second station is N1ABC at N9XYZ.
sed -i 's/N0CALL-1/N1ABC/; s/N0BBS/N9XYZ/' "$client/KESTRUM/PERSONAL.TXT"
printf '\\N1ABC\r\n' >"$client/KESTRUM/user"
printf 'N9XYZ\r\n' >"$client/KESTRUM/servers/receive/BBS.TXT"
sed -i 's/N0CALL/N1ABC/' "$client/KESTRUM/servers/receive/ack.txt"
mkdir -p "$client/KESTRUM/mail/receive/N1ABC"

# The local date and time a message name stands for: its HexTime counts
# seconds of local wall-clock time since 1 January 1980.
when() { date -u -d "@$((315532800 + 16#${1%%.*}))" '+%a %d %b %Y %H:%M'; }

echo "=== N1ABC asks N0CALL for TOOL.ZIP"
printf 'P\r\nN0CALL\r\nN1ABC\r\nN9XYZ.#NE\r\nA file please\r\n/REQFIL TOOL.ZIP\r\n73\r\n' \
  >"$server/KESTRUM/mail/receive/N0CALL/request.txt"
(cd "$server" && KESTRUM_DRIVES="C=$server" "$top/build/bin/ostrel" \
   'C:\KESTRUM\mail\receive\N0CALL\request.txt' KR0041)
echo "--- N0CALL's outgoing mail (name: when the host is to send it, subject)"
outgoing() { find "$1" -maxdepth 1 -type f -name '*.txt' -printf '%f\n' | sort; }
for f in $(outgoing "$server/KESTRUM/mail/send"); do
  printf '%s  %s  %s\n' "$f" "$(when "$f")" "$(sed -n 4p "$server/KESTRUM/mail/send/$f" | tr -d '\r')"
done
echo "--- N0CALL's request.log"
tr -d '\r' <"$server/KESTRUM/request.log"

echo "=== N1ABC's station receives the parts, in the order they are sent"
n=0
for f in $(outgoing "$server/KESTRUM/mail/send"); do
  message=$server/KESTRUM/mail/send/$f
  subject=$(sed -n 4p "$message" | tr -d '\r')
  [[ $subject == "7+ :"* ]] || continue
  n=$((n + 1))
  # What the host at N1ABC stores: P, to, from, the sender's BBS, the subject, the text.
  { printf 'P\r\nN1ABC\r\nN0CALL\r\nN0BBS.#NE\r\n%s\r\n' "$subject"; tail -n +6 "$message"; } \
    >"$client/KESTRUM/mail/receive/N1ABC/part$n.txt"
  (cd "$client" && KESTRUM_DRIVES="C=$client" "$top/build/bin/ostrel" \
     "C:\\KESTRUM\\mail\\receive\\N1ABC\\part$n.txt" "KR10$(printf %02d $n)")
  echo "part $n ($subject): run report $(tr -d '\r' <"$client/KESTRUM/servers/receive/Ostrel.rep" | paste -sd' ')"
done
echo "--- N1ABC's 7decode"
ls -l "$client/KESTRUM/7decode" | grep -v ' \.keep$' | tail -n +2
if cmp -s "$client/KESTRUM/7decode/TOOL.ZIP" "$server/FILES/UTILS/TOOL.ZIP"; then
  echo "TOOL.ZIP arrived whole"
else
  echo "TOOL.ZIP did not arrive whole" >&2
  exit 1
fi
echo "--- N1ABC's acknowledgement to N0CALL"
for f in $(outgoing "$client/KESTRUM/mail/send"); do tr -d '\r' <"$client/KESTRUM/mail/send/$f"; done
echo "=== Both stations are left in $work"
