#!/usr/bin/env bash
# Installs Debian packages when missing: the ones named as arguments, or
# without arguments those the build and the tests need.
#   scripts/install-deps.sh [--no-recommends] [package...]
# --no-recommends leaves out what the packages only recommend (Wine's
# recommendations fill a disk). Says what it installs and how far it is;
# apt-get's whole output goes to $KESTRUM_APT_LOG (/tmp/kestrum-apt.log).
set -euo pipefail
options=()
if [ "${1:-}" == --no-recommends ]; then options+=(--no-install-recommends); shift; fi
packages=("$@")
if ((${#packages[@]} == 0)); then
  packages=(cmake g++ make googletest libgtest-dev libgmock-dev libzip-dev zip pkg-config strace)
fi
missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [ "$status" == 'install ok installed' ] || missing+=("$p")
done
((${#missing[@]})) || exit 0

log=${KESTRUM_APT_LOG:-/tmp/kestrum-apt.log}
SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO=sudo
echo "Installing with apt-get: ${missing[*]}, and what they need (apt-get's output: $log)"
echo "  reading the package lists"
if ! $SUDO apt-get update -q >>"$log" 2>&1; then
  tail -20 "$log"
  echo "apt-get update failed (see $log)" >&2
  exit 1
fi
# apt-get's lines, counted: the packages to fetch, then each tenth one
# downloaded and set up. (A shell loop, not awk: mawk reads a pipe in
# blocks and would show it all at the end.)
progress() {
  local line total=0 step=1 got=0 configured=0
  while IFS= read -r line; do
    case "$line" in
      *" newly installed"*)
        total=$(sed -n 's/.* \([0-9][0-9]*\) newly installed.*/\1/p' <<<"$line")
        total=${total:-0}
        step=$((total >= 20 ? total / 10 : 1))
        echo "  $total packages to install" ;;
      "Need to get "*) echo "  ${line%.}" ;;
      Get:[0-9]*)
        got=$((got + 1))
        if ((total && (got % step == 0 || got == total))); then echo "  downloaded $got of $total"; fi ;;
      "Setting up "*)
        configured=$((configured + 1))
        if ((total && (configured % step == 0 || configured == total))); then echo "  set up $configured of $total"; fi ;;
      "E: "*) echo "$line" ;;
    esac
  done
}
if ! DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q "${options[@]}" "${missing[@]}" 2>&1 |
     tee -a "$log" | progress; then
  tail -20 "$log"
  echo "apt-get install failed (see $log)" >&2
  exit 1
fi
echo "  installed: ${missing[*]}"
