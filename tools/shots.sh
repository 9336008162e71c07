#!/bin/sh
# Renders the README's pictures from the demo scenes: the main page, the
# options page, the keyboard bindings, the log of a failed build, the focus
# on the main page, the ROM browser, the bars while the HD pack installs and
# while an update is built, drawn by the real launcher of the installed
# sample port into PNG files, without a display.
#
#   sh tools/shots.sh [build folder] [output folder]
#
# Defaults: build and docs. The sample port is installed into <build>/stage
# first and copied to a temporary folder, so the renders leave nothing
# behind; an empty data folder of its own makes the options page offer to
# add the launcher to the applications menu, whatever this desktop holds.
# With ImageMagick's convert the pictures are made smaller (a 256-colour
# palette at 880 pixels wide); without it they stay as drawn.
set -eu
build=${1:-build}
out=${2:-docs}
cmake --install "$build" --prefix "$build/stage" >/dev/null
mkdir -p "$out"
out=$(cd "$out" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT INT TERM
cp -a "$build/stage/." "$tmp/"

# One launch draws every scene into $tmp/shots/<scene>.png (main.png for
# the main page).
mkdir "$tmp/shots"
(cd "$tmp/game" &&
  SDL_VIDEODRIVER=offscreen LMRK_LAUNCHER_DEMO=",options,keys,log,focus,roms,pack,build" \
    LMRK_LAUNCHER_SHOT="$tmp/shots" XDG_DATA_HOME="$tmp/data" ./lmrk-launcher)
for name in main options keys log focus roms pack build; do
  if command -v convert >/dev/null 2>&1; then
    convert "$tmp/shots/$name.png" -resize 880x -colors 256 "PNG8:$out/$name.png"
  else
    cp "$tmp/shots/$name.png" "$out/$name.png"
  fi
  echo "$out/$name.png"
done
