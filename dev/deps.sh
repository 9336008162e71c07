#!/bin/sh
# Installs, from Debian's packages, what building, running and testing the
# launcher needs. Does nothing when everything is there already.
set -eu

PACKAGES="build-essential cmake ninja-build pkg-config git
libsdl2-dev libstb-dev zlib1g-dev libsodium-dev libssl-dev libcjson-dev minisign libgtest-dev googletest libx11-dev
clang libclang-rt-dev lld curl python3 unzip zip util-linux debootstrap dpkg-dev binutils
xvfb xauth xdotool x11-utils openbox zenity imagemagick desktop-file-utils"

missing=""
for p in $PACKAGES; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing="$missing $p"
done
# The fonts are fetched with npm; any npm will do (Node.js may bring its own).
command -v npm >/dev/null 2>&1 || missing="$missing npm"
[ -z "$missing" ] && exit 0

echo "Installing:$missing"
if [ "$(id -u)" -eq 0 ]; then SUDO=""; else SUDO="sudo"; fi
$SUDO apt-get update -qq
# shellcheck disable=SC2086
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends $missing
