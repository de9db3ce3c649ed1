#!/usr/bin/env bash
# Makes this machine run the stations' 32-bit Windows programs under Wine,
# installing what is missing; safe to run again. Prints the route taken.
#
# Debian's 32-bit Wine (wine32:i386) runs directly where the kernel executes
# 32-bit programs. Where it does not (kernels without 32-bit support), every
# 32-bit ELF program is handed to a static user-mode qemu-i386 of version
# 10 through binfmt_misc: Debian bookworm's own qemu-user-static (7.2) never
# gets Wine going, so the qemu-i386 of bookworm-backports' qemu-user is
# taken out of its package. The wineserver stays wine64's native one.
#
#   scripts/setup-wine32.sh            the route this machine needs
#   KESTRUM_WINE_QEMU=1 scripts/...    the emulated route, also where it is
#                                      not needed (to try it out)
set -euo pipefail
cd "$(dirname "$0")/.."
SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO=sudo
log=/tmp/kestrum-wine-install.log

# ---- packages ----------------------------------------------------------------
# (A word test, not "| grep -q": under pipefail an early grep exit would
# fail the pipeline.)
[[ " $(dpkg --print-foreign-architectures | paste -sd' ') " == *" i386 "* ]] ||
  $SUDO dpkg --add-architecture i386
echo "Wine and its helpers (Xvfb, xdotool, ImageMagick, Tesseract; about 1 GB to install when missing)"
KESTRUM_APT_LOG=$log scripts/install-deps.sh --no-recommends wine wine64 wine32:i386 xvfb xauth xdotool \
  imagemagick tesseract-ocr tesseract-ocr-eng ||
  { echo "FAIL: could not install Wine and its helpers (see $log)" >&2; exit 1; }

wine=/usr/lib/wine/wine
qemu=/usr/local/lib/kestrum/qemu-i386
binfmt=/proc/sys/fs/binfmt_misc
if grep -qx enabled "$binfmt/kestrum-i386" 2>/dev/null && "$wine" --version >/dev/null 2>&1; then
  echo "32-bit Wine runs under $("$qemu" --version | sed -n 1p) (set up before)"
  exit 0
fi
if [ "${KESTRUM_WINE_QEMU:-0}" != 1 ] && "$wine" --version >/dev/null 2>&1; then
  echo "32-bit Wine runs directly on this kernel"
  exit 0
fi

# ---- the emulated route --------------------------------------------------------
if [[ $("$qemu" --version 2>/dev/null || true) != *"version 10."* ]]; then
  echo "Fetching qemu-i386 10 from bookworm-backports (about 20 MB)"
  sources=/etc/apt/sources.list.d/kestrum-bookworm-backports.sources
  if [ ! -f "$sources" ]; then
    printf '%s\n' 'Types: deb' 'URIs: http://deb.debian.org/debian' 'Suites: bookworm-backports' \
      'Components: main' 'Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg' | $SUDO tee "$sources" >/dev/null
  fi
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  { $SUDO apt-get update -qq &&
    (cd "$work" && apt-get download -qq qemu-user/bookworm-backports) &&
    dpkg-deb --fsys-tarfile "$work"/qemu-user_*.deb | tar -x -C "$work" ./usr/bin/qemu-i386; } >>"$log" 2>&1 ||
    { echo "FAIL: could not fetch qemu-user from bookworm-backports (see $log)" >&2; exit 1; }
  $SUDO install -D -m 0755 "$work/usr/bin/qemu-i386" "$qemu"
fi

[ -e "$binfmt/register" ] || $SUDO mount -t binfmt_misc binfmt_misc "$binfmt" ||
  { echo "FAIL: binfmt_misc is not available" >&2; exit 1; }
if [ ! -e "$binfmt/kestrum-i386" ]; then
  # 32-bit little-endian x86 ELF executables and shared objects (e_machine 3);
  # F: the interpreter is opened now, so it works inside any root.
  magic='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
  mask='\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
  echo ":kestrum-i386:M::$magic:$mask:$qemu:F" | $SUDO tee "$binfmt/register" >/dev/null
fi
"$wine" --version >/dev/null 2>&1 || { echo "FAIL: 32-bit Wine does not start under $qemu" >&2; exit 1; }
echo "32-bit Wine runs under $("$qemu" --version | sed -n 1p)"
