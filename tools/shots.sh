#!/bin/sh
# Renders the README's pictures from the demo scenes: the main page, the
# options page, the keyboard bindings, the log of a failed build, the focus
# on the main page, the ROM browser, the bars while the HD pack installs and
# while an update is built, and the main page and the keyboard bindings at
# 800 x 480, drawn by the real launcher of the installed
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
# The main page and the keyboard bindings on a handheld's 800 x 480 screen,
# in the large-text layout such a screen gets: a second launch, its
# launcher.ini asking for that size.
mkdir "$tmp/small"
printf 'size = 800x480\n' >"$tmp/game/launcher.ini"
(cd "$tmp/game" &&
  SDL_VIDEODRIVER=offscreen LMRK_LAUNCHER_DEMO=",keys" \
    LMRK_LAUNCHER_SHOT="$tmp/small" XDG_DATA_HOME="$tmp/data" ./lmrk-launcher)
mv "$tmp/small/main.png" "$tmp/shots/main-800x480.png"
mv "$tmp/small/keys.png" "$tmp/shots/keys-800x480.png"
for name in main options keys log focus roms pack build main-800x480 keys-800x480; do
  if command -v convert >/dev/null 2>&1; then
    case $name in
      *-800x480) convert "$tmp/shots/$name.png" -colors 256 "PNG8:$out/$name.png" ;;
      *) convert "$tmp/shots/$name.png" -resize 880x -colors 256 "PNG8:$out/$name.png" ;;
    esac
  else
    cp "$tmp/shots/$name.png" "$out/$name.png"
  fi
  echo "$out/$name.png"
done
