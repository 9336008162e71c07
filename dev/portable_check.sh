#!/bin/sh
# Tries a built port on players' systems: minimal Debian roots that have
# only what a desktop's SDL package brings, where the programs must start.
#
#   dev/portable_check.sh [--rom <file.nds>] <port folder or release zip> <suite>...
#
# <suite> is a Debian suite the mirror serves (bullseye, bookworm, trixie).
# For each, in a root made once with debootstrap --variant=minbase and
# libsdl2-2.0-0, curl and unzip (kept in the release cache beside the build
# root, see dev/roots.sh), the port is copied with the ROM in its rom/ folder
# (by default the demo ROM, made with the host build's tools/make_demo_rom in
# build/), then:
#   - every ELF program passes dev/elf_check.sh;
#   - LMRK_LAUNCHER_HEADLESS=1 game/lmrk-launcher builds the game from the ROM
#     and reports can_play=1 (the release list is an empty local one: the
#     check asks nothing of the network);
#   - LMRK_LAUNCHER_SHOT writes a PNG of the window (SDL's offscreen driver),
#     kept as <suite>.png in the folder LMRK_CHECK_SHOTS when it is set;
#   - where the host has Xvfb, the same on an X server through SDL's X11
#     back-end, which the program opens with dlopen from the root's libX11;
#   - game/lmrk-hdpack with no argument prints its usage line.
# Prints one line per check ("portable_check: <suite>: <check>: ok" or
# "... FAILED" with what was seen). Exits 0 when every check of every suite
# passes, 1 when one fails (or a root cannot be made), 2 on a wrong call (no
# such port or ROM). Needs root.
set -eu

RUN_PACKAGES="libsdl2-2.0-0 curl unzip"

wrong() { echo "portable_check: $*" >&2; exit 2; }

usage() {
  echo "usage: dev/portable_check.sh [--rom <file.nds>] <port folder or release zip> <suite>..." >&2
  exit 2
}

here=$(cd "$(dirname "$0")/.." && pwd)
rom=""
if [ "${1:-}" = "--rom" ]; then
  [ $# -ge 2 ] || usage
  rom=$2
  shift 2
fi
[ $# -ge 2 ] || usage
port=$1
shift
[ "$(id -u)" -eq 0 ] || wrong "needs root (debootstrap, chroot, mount)"

. "$here/dev/roots.sh"
work=$(mktemp -d)
xvfb=""
trap 'roots_unmount; rm -f "$roots_mounts"; [ -z "$xvfb" ] || kill "$xvfb"; rm -rf "$work"' EXIT

if [ -z "$rom" ]; then
  [ -x "$here/build/tools/make_demo_rom" ] ||
    wrong "no --rom given and no host build's build/tools/make_demo_rom to make the demo ROM"
  rom="$work/Lumarka (demo).nds"
  "$here/build/tools/make_demo_rom" "$rom"
fi
[ -f "$rom" ] || wrong "$rom: no such ROM"

# The port tree: the folder given, or the one in the zip that holds game/.
if [ -d "$port" ]; then
  tree=$(cd "$port" && pwd)
elif [ -f "$port" ]; then
  unzip -q "$port" -d "$work/zip" || wrong "$port: not a zip"
  tree=$(find "$work/zip" -maxdepth 3 -path '*/game/lmrk-launcher' | head -n 1)
  [ -n "$tree" ] || wrong "$port: no game/lmrk-launcher in the zip"
  tree=${tree%/game/lmrk-launcher}
else
  wrong "$port: no such folder or zip"
fi
[ -x "$tree/game/lmrk-launcher" ] || wrong "$tree: no game/lmrk-launcher"

# An X server of our own, on a display number it picks free.
display=""
if command -v Xvfb >/dev/null 2>&1; then
  Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x800x24 3>"$work/display" >"$work/xvfb.log" 2>&1 &
  xvfb=$!
  for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
  done
  display=:$(cat "$work/display")
  [ "$display" != : ] || roots_die "Xvfb did not start: $(cat "$work/xvfb.log")"
fi

is_png() { [ -f "$1" ] && [ "$(head -c 8 "$1" | od -An -tx1 | tr -d ' ')" = 89504e470d0a1a0a ]; }

failed=0
# verdict <suite> <check> <passed: 1 or 0> <what was seen>
verdict() {
  if [ "$3" = 1 ]; then
    echo "portable_check: $1: $2: ok"
  else
    echo "portable_check: $1: $2: FAILED: $4"
    failed=1
  fi
}

"$here/dev/elf_check.sh" "$tree" >"$work/elf.txt" 2>&1 && ok=1 || ok=0
verdict all "programs ask only for glibc 2.31" "$ok" "$(cat "$work/elf.txt")"

for suite in "$@"; do
  root=$roots_cache/run-$suite
  roots_make "$root" "$suite" "$RUN_PACKAGES"
  rm -rf "$root/port" "$root/shot.png" "$root/updates"
  cp -a "$tree" "$root/port"
  mkdir -p "$root/port/rom" "$root/updates"
  cp "$rom" "$root/port/rom/"
  echo '[]' >"$root/updates/releases.json"

  roots_run "$root" env LMRK_LAUNCHER_HEADLESS=1 LMRK_UPDATE_SOURCE=/updates \
    /port/game/lmrk-launcher >"$work/report.txt" 2>&1 && rc=0 || rc=$?
  grep -q 'can_play=1' "$work/report.txt" && [ "$rc" = 0 ] && ok=1 || ok=0
  verdict "$suite" "headless report can_play=1" "$ok" "exit $rc: $(cat "$work/report.txt")"
  [ "$ok" = 1 ] && sed -n "s/^/portable_check: $suite:   /p" "$work/report.txt"

  roots_run "$root" env SDL_VIDEODRIVER=offscreen LMRK_LAUNCHER_SHOT=/shot.png LMRK_UPDATE_SOURCE=/updates \
    /port/game/lmrk-launcher >"$work/shot.txt" 2>&1 && rc=0 || rc=$?
  is_png "$root/shot.png" && ok=1 || ok=0
  verdict "$suite" "screenshot is a PNG" "$ok" "exit $rc: $(cat "$work/shot.txt")"
  if [ "$ok" = 1 ] && [ -n "${LMRK_CHECK_SHOTS:-}" ]; then
    mkdir -p "$LMRK_CHECK_SHOTS" && cp "$root/shot.png" "$LMRK_CHECK_SHOTS/$suite.png"
  fi

  if [ -n "$display" ]; then
    grep -qx "$root/tmp/.X11-unix" "$roots_mounts" || roots_bind /tmp/.X11-unix "$root/tmp/.X11-unix"
    rm -f "$root/shot.png"
    roots_run "$root" env SDL_VIDEODRIVER=x11 DISPLAY="$display" LMRK_LAUNCHER_SHOT=/shot.png \
      LMRK_UPDATE_SOURCE=/updates /port/game/lmrk-launcher >"$work/shot.txt" 2>&1 && rc=0 || rc=$?
    is_png "$root/shot.png" && ok=1 || ok=0
    verdict "$suite" "screenshot on X11 is a PNG" "$ok" "exit $rc: $(cat "$work/shot.txt")"
  fi

  roots_run "$root" /port/game/lmrk-hdpack >"$work/hdpack.txt" 2>&1 || true
  grep -q 'usage: lmrk-hdpack' "$work/hdpack.txt" && ok=1 || ok=0
  verdict "$suite" "lmrk-hdpack prints its usage" "$ok" "$(cat "$work/hdpack.txt")"
done
exit "$failed"
