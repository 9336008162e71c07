#!/bin/sh
# Builds the game folder from your own ROM.
#
#   sh ./BUILD.sh --prepare <your ROM: a .nds file, or a .zip holding one>
#
# Run it from the port's top folder (the launcher does that for you). It
# checks its tools and your ROM, then puts the game together in game/: the
# game program game/lmrk and its copy of the ROM game/data/lmrk.nds. A newer
# launcher in runtime/ replaces game/lmrk-launcher.
#
# It talks to the launcher in lines on standard output:
#   progress <fraction 0..1> <text>   how far it is
#   BUILD FAILED: <reason>            why it stopped (exit status not 0)
# Everything it says also goes to build/build.log.
#
# LMRK_NOPAUSE set: never wait for a key at the end (the launcher sets it).
# LMRK_BUILD_DELAY=<seconds>: pause between the steps, to watch them.

here=$(dirname -- "$0")
if [ "$here" != . ]; then
  # A ROM named from where the script was called, not from its folder.
  case "${2:-}" in '' | /*) ;; *) set -- "$1" "$PWD/$2" ;; esac
fi
cd "$here" || exit 1
LOG=build/build.log
mkdir -p build 2>/dev/null
: >"$LOG" 2>/dev/null || LOG=/dev/null

# ------------------------------------------------------------------ helpers --

say() {
  printf '%s\n' "$1"
  printf '%s\n' "$1" >>"$LOG"
}

step() {
  say "progress $1 $2"
  case "${LMRK_BUILD_DELAY:-}" in
    '' | *[!0-9.]* | .) ;;
    *) sleep "$LMRK_BUILD_DELAY" ;;
  esac
}

# A key at the end only for someone reading a terminal.
finish() {
  if [ -t 0 ] && [ -t 1 ] && [ -z "${LMRK_NOPAUSE:-}" ]; then
    printf 'Press Enter to close this window. '
    read -r _ || true
  fi
  exit "$1"
}

fail() {
  say "BUILD FAILED: $1"
  finish 1
}

# Writes $1 to $2 through a temporary file, so a failed copy never leaves
# half a file under the final name.
put() {
  cp -- "$1" "$2.new" 2>>"$LOG" && mv -f -- "$2.new" "$2" 2>>"$LOG" && return 0
  rm -f -- "$2.new"
  return 1
}

# The 16-bit header check of a DS ROM: CRC-16 (polynomial 0xA001, start
# 0xFFFF) over bytes 0x000-0x15D, against the value stored at 0x15E.
header_ok() {
  set -f
  bytes=$(od -An -v -tu1 -N 352 -- "$1" 2>>"$LOG") || return 1
  # shellcheck disable=SC2086 # the numbers are meant to be split
  set -- $bytes
  [ $# -eq 352 ] || return 1
  crc=65535
  i=0
  while [ $i -lt 350 ]; do
    crc=$((crc ^ $1))
    for _ in 1 2 3 4 5 6 7 8; do
      if [ $((crc & 1)) -eq 1 ]; then crc=$(((crc >> 1) ^ 40961)); else crc=$((crc >> 1)); fi
    done
    shift
    i=$((i + 1))
  done
  [ "$crc" -eq $(($1 + $2 * 256)) ]
}

# The name of the first .nds inside the zip $1, on standard output.
first_nds_in_zip() {
  unzip -Z1 "$1" 2>>"$LOG" | while IFS= read -r name; do
    case "$name" in
      */) ;;
      *.[nN][dD][sS]) printf '%s\n' "$name"; break ;;
    esac
  done
}

# ---------------------------------------------------------------- the build --

if [ "${1:-}" != "--prepare" ] || [ -z "${2:-}" ]; then
  fail "no ROM was given (run: sh ./BUILD.sh --prepare <your ROM file>)"
fi
rom=$2
case "$rom" in -*) rom="./$rom" ;; esac

step 0.02 "Checking the build tools"
for tool in od cp mv rm mkdir cmp chmod; do
  command -v "$tool" >/dev/null 2>&1 || fail "the build needs the program $tool; please install it"
done
case "$rom" in
  *.[zZ][iI][pP])
    command -v unzip >/dev/null 2>&1 ||
      fail "your ROM is in a .zip file and the build needs the program unzip to open it; please install unzip"
    ;;
esac

step 0.10 "Checking your ROM"
[ -f "$rom" ] || fail "your ROM file was not found: $rom"
[ -r "$rom" ] || fail "your ROM file can't be read (check its permissions): $rom"
nds=$rom
case "$rom" in
  *.[zZ][iI][pP])
    unzip -qq -l "$rom" >/dev/null 2>>"$LOG" || fail "your .zip file can't be opened (is it damaged?)"
    inner=$(first_nds_in_zip "$rom")
    [ -n "$inner" ] || fail "the .zip file holds no .nds ROM"
    # unzip reads member names as patterns: keep [ ] * ? \ literal.
    pattern=$(printf '%s\n' "$inner" | sed 's/[][*?\\]/\\&/g')
    nds=build/rom.nds
    unzip -p "$rom" "$pattern" >"$nds" 2>>"$LOG" || fail "the ROM inside the .zip file could not be unpacked"
    ;;
esac
step 0.25 "Checking the ROM"
header_ok "$nds" || fail "this file is not a DS ROM (its header check does not match)"

step 0.35 "Extracting the game's code"
step 0.55 "Recompiling it to C (about a minute)"
step 0.75 "Compiling (the first time takes a while; later builds only redo what changed)"

step 0.90 "Putting the game folder together"
[ -f runtime/lmrk ] || fail "the game program runtime/lmrk is missing from the port folder; download the port again"
mkdir -p game/data || fail "the folder game/data can't be created"
if ! cmp -s -- "$nds" game/data/lmrk.nds; then
  put "$nds" game/data/lmrk.nds || fail "your ROM could not be copied into game/data (is the disk full?)"
fi
if ! { put runtime/lmrk game/lmrk && chmod 755 game/lmrk; }; then
  fail "the game could not be copied into the game folder (is the disk full?)"
fi
if [ -f runtime/lmrk-launcher ] && ! cmp -s runtime/lmrk-launcher game/lmrk-launcher; then
  if ! { put runtime/lmrk-launcher game/lmrk-launcher && chmod 755 game/lmrk-launcher; }; then
    fail "the new launcher could not be copied into the game folder"
  fi
fi
rm -f build/rom.nds

step 1 "Done"
finish 0
