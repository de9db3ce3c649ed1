#!/usr/bin/env bash
# Installs Debian packages when missing: the ones named as arguments, or
# without arguments those the build and the tests need.
#   scripts/install-deps.sh [--no-recommends] [package...]
# --no-recommends leaves out what the packages only recommend (Wine's
# recommendations fill a disk).
set -euo pipefail
options=()
if [ "${1:-}" == --no-recommends ]; then options+=(--no-install-recommends); shift; fi
packages=("$@")
if ((${#packages[@]} == 0)); then
  packages=(cmake g++ make googletest libgtest-dev libgmock-dev libzip-dev zip pkg-config strace)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${options[@]}" "${missing[@]}"
fi
