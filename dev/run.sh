#!/bin/sh
# Builds the launcher, lays out the sample port in out/port with a demo ROM
# in its rom folder, and runs it: the window where a display exists;
# otherwise the headless report and a screenshot in out/screenshot.png.
# Usage: dev/run.sh   (from anywhere; installs what it needs)
set -eu
cd "$(dirname "$0")/.."
sh dev/deps.sh

cmake -S . -B build-run -G Ninja -DCMAKE_BUILD_TYPE=Release -DLMRK_TESTS=OFF -DLMRK_BENCH=OFF >/dev/null
cmake --build build-run -j "$(nproc)"
cmake --install build-run --prefix out/port >/dev/null
if ! ls out/port/rom/*.nds out/port/rom/*.NDS out/port/rom/*.zip >/dev/null 2>&1; then
  build-run/tools/make_demo_rom "out/port/rom/Lumarka (demo).nds"
fi

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec out/port/game/lmrk-launcher
fi
echo "No display: the headless report, then a screenshot of the window."
set +e
LMRK_LAUNCHER_HEADLESS=1 out/port/game/lmrk-launcher
echo "(exit code $?)"
SDL_VIDEODRIVER=offscreen LMRK_LAUNCHER_SHOT="$PWD/out/screenshot.png" out/port/game/lmrk-launcher \
  && echo "Screenshot: out/screenshot.png"
