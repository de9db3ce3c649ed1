#!/usr/bin/env bash
# Builds the release an operator unpacks, into dist/:
#   ostrel-tamsel-<version>-win32.zip          the stations' 32-bit Windows
#       programs (ostrel.exe, tamsel.exe, 7plusdll.dll), the sample settings
#       (Ostrel.ini, Tamsel.ini, english.txt, german.txt, dirc.txt, BBS.TXT,
#       ack.txt), the operator's guide, the licence and SHA256SUMS; every
#       text file with CR LF line ends, as Windows and the host read them
#   ostrel-tamsel-<version>-linux-x86_64.tar.gz the Linux programs (ostrel,
#       tamsel, 7plus, arvet; each answers --help), the sample station, the
#       guide, the licence and SHA256SUMS
# The version is the project's, in CMakeLists.txt. Installs what the builds
# need when missing.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD
version=$(sed -n 's/^project(kestrum_mail_servers VERSION \([0-9][0-9.]*\) .*/\1/p' CMakeLists.txt)
[ -n "$version" ] || { echo "no version in CMakeLists.txt's project()" >&2; exit 1; }

echo "=== Release $version: the programs for Windows (i686) and for Linux ($(uname -m))"
scripts/install-deps.sh cmake g++ make zip libzip-dev pkg-config
scripts/build-windows.sh i686 ostrel tamsel sevenplus_dll
echo "=== Configuring the Linux build in build-release/"
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DKESTRUM_BENCH=OFF >/dev/null
echo "=== Building ostrel, tamsel, 7plus and arvet for Linux"
cmake --build build-release -j2 --target ostrel tamsel sevenplus_cli arvet
echo "=== Packing into dist/"

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
mkdir -p dist
sample=examples/station/KESTRUM/servers
# A fixed time for every entry, so that the same sources give the same archives.
stamp=$(git log -1 --format=%cd --date=format:%Y%m%d%H%M.%S 2>/dev/null || date +%Y%m%d%H%M.%S)

sums() {  # SHA256SUMS of every file below the folder, in CR LF on Windows
  (cd "$1" && find . -type f ! -name SHA256SUMS | sed 's|^\./||' | LC_ALL=C sort |
     xargs -d '\n' sha256sum | sed "s/\$/$2/" >SHA256SUMS)
}

# ---- Windows -------------------------------------------------------------------
win=ostrel-tamsel-$version-win32
mkdir -p "$stage/$win"
for f in ostrel.exe tamsel.exe 7plusdll.dll; do
  i686-w64-mingw32-strip -o "$stage/$win/$f" build-win32/bin/$f
done
cp "$sample"/receive/{Ostrel.ini,english.txt,german.txt,dirc.txt,BBS.TXT,ack.txt} "$sample"/bulls/Tamsel.ini \
   docs/operators-guide.txt LICENSE.txt "$stage/$win/"
for f in "$stage/$win"/*.txt "$stage/$win"/*.ini "$stage/$win"/BBS.TXT; do
  perl -ne 'exit 1 if /(?<!\r)\n/' "$f" || { echo "$f has a line without CR LF" >&2; exit 1; }
done
sums "$stage/$win" $'\r'
find "$stage/$win" -exec touch -t "$stamp" {} +
rm -f "dist/$win.zip"
(cd "$stage" && LC_ALL=C find "$win" -print | LC_ALL=C sort | zip -q -X -D "$top/dist/$win.zip" -@)

# ---- Linux -----------------------------------------------------------------------
lin=ostrel-tamsel-$version-linux-$(uname -m)
mkdir -p "$stage/$lin/bin"
for f in ostrel tamsel 7plus arvet; do strip -o "$stage/$lin/bin/$f" "build-release/bin/$f"; done
cp -r examples/station "$stage/$lin/sample-station"
find "$stage/$lin/sample-station" -name .keep -delete
cp docs/operators-guide.txt LICENSE.txt "$stage/$lin/"
cat >"$stage/$lin/README" <<TEXT
Ostrel and Tamsel $version for Linux

bin/ostrel    the personal-mail server       (bin/ostrel --help)
bin/tamsel    the bulletin server            (bin/tamsel --help)
bin/7plus     the 7PLUS engine as a command  (bin/7plus --help)
bin/arvet     the archive checker stand-in   (bin/arvet --help); it needs
              libzip (Debian: libzip4)
sample-station/   a complete station for the made-up callsign N0CALL
operators-guide.txt   installing, every setting, and what to do when
                      something goes wrong (section 3: Linux)

Quick try:
  export KESTRUM_DRIVES="C=\$PWD/sample-station"
  cp bin/arvet sample-station/KESTRUM/arvet.exe
  (cd sample-station/KESTRUM && ../../bin/ostrel /check)
TEXT
sums "$stage/$lin" ""
find "$stage/$lin" -exec touch -t "$stamp" {} +
tar --sort=name --owner=0 --group=0 --numeric-owner -C "$stage" -czf "dist/$lin.tar.gz" "$lin"

for f in "dist/$win.zip" "dist/$lin.tar.gz"; do
  echo "$f  $(stat -c %s "$f") bytes  sha256 $(sha256sum "$f" | cut -d' ' -f1)"
done
