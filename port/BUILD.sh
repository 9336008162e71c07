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
#   failed <word> [<argument>]        why it stopped, as a word the launcher
#                                     says in the player's language (the
#                                     argument a path, a tool, a tag...)
#   BUILD FAILED: <reason>            the same in English, last (exit status
#                                     not 0); a launcher that does not know
#                                     the word shows this line
# Everything it says also goes to build/build.log.
#
# LMRK_NOPAUSE set: never wait for a key at the end (the launcher sets it).
# LMRK_TEST_BUILD_DELAY=<seconds>: pause between the steps, to watch them.
# LMRK_TEST_BUILD_GATE=<file>: wait half-way, before recompiling, until that
# file exists (at most two minutes): the build held where it can be looked at.
#
# Files are written under temporary names of their own and renamed into
# place when whole, so a build stopped half-way, or another one running
# beside it, never leaves half a file under a name the game or the launcher
# reads. Its temporary files go however it ends.

here=$(dirname -- "$0")
if [ "$here" != . ]; then
  # A ROM named from where the script was called, not from its folder.
  case "${2:-}" in '' | /*) ;; *) set -- "$1" "$PWD/$2" ;; esac
fi
cd "$here" || exit 1
LOG=build/build.log
mkdir -p build 2>/dev/null
# A fresh log file: never written through a link or into a pipe left there.
rm -f "$LOG" 2>/dev/null
: >"$LOG" 2>/dev/null || LOG=/dev/null

# The largest DS cartridge holds 512 MiB: no ROM is larger.
ROM_MAX=536870912
# runtime/roms.txt is a few lines: one beyond these caps is not the port's.
LIST_MAX_BYTES=1048576
LIST_MAX_CODES=1024
# The longest member name unzip can be given back.
ZIP_NAME_MAX=255
# The longest name, in bytes, of a member of an update, as of an HD pack's
# part: the port's own names are far shorter.
MEMBER_NAME_MAX=1000

saved_ifs=$IFS

# Temporary files of this build (names made by mktemp, without blanks).
temps=
# Every signal a shell can catch ends it through the EXIT trap, which
# removes them: a closed launcher (TERM), a closed terminal (HUP), Ctrl+C
# (INT), a reader of our output that went away (PIPE).
trap 'rm -f -- $temps' EXIT
trap 'exit 1' HUP INT TERM PIPE

# ------------------------------------------------------------------ helpers --

say() {
  printf '%s\n' "$1"
  printf '%s\n' "$1" >>"$LOG"
}

step() {
  say "progress $1 $2"
  case "${LMRK_TEST_BUILD_DELAY:-}" in
    '' | *[!0-9.]* | .) ;;
    *) sleep "$LMRK_TEST_BUILD_DELAY" ;;
  esac
}

# Waits for LMRK_TEST_BUILD_GATE to be opened, when one is set.
gate() {
  [ -n "${LMRK_TEST_BUILD_GATE:-}" ] || return 0
  waited=0
  while [ ! -e "$LMRK_TEST_BUILD_GATE" ] && [ "$waited" -lt 1200 ]; do
    sleep 0.1
    waited=$((waited + 1))
  done
}

# A key at the end only for someone reading a terminal.
finish() {
  if [ -t 0 ] && [ -t 1 ] && [ -z "${LMRK_NOPAUSE:-}" ]; then
    printf 'Press Enter to close this window. '
    read -r _ || true
  fi
  exit "$1"
}

# The reason word $1 with its argument $2 (may be empty) for the launcher.
reason() {
  if [ -n "$2" ]; then say "failed $1 $2"; else say "failed $1"; fi
}

# Stops the build: the reason word $1 and its argument $2, then the English
# line $3. Given the English line alone (as an older script's lines were
# written), it names no reason word: the launcher shows that line.
fail() {
  [ $# -ge 3 ] || set -- "" "" "$1"
  [ -z "$1" ] || reason "$1" "$2"
  say "BUILD FAILED: $3"
  if [ -n "$update_tag" ]; then
    [ "$1" = tool ] || set -- "$1" "" "$3"
    update_failed "$update_tag" "$rom" "$3" "$2"
  fi
  finish 1
}

# A new empty temporary file named after $1, beside it, into $t.
temp() {
  t=$(mktemp "$1.XXXXXX" 2>>"$LOG") || return 1
  temps="$temps $t"
}

# Writes $1 to $2 with mode $3 through a temporary file of its own, renamed
# over $2 only when whole.
put() {
  temp "$2" || return 1
  cp -- "$1" "$t" 2>>"$LOG" && chmod "$3" "$t" && mv -f -- "$t" "$2" 2>>"$LOG" && return 0
  rm -f -- "$t"
  return 1
}

# 1 when the regular file $1 holds more than a ROM can.
too_large() {
  [ "$(wc -c <"$1" 2>>"$LOG")" -gt "$ROM_MAX" ]
}

# The 16-bit header check of a DS ROM: CRC-16 (polynomial 0xA001, start
# 0xFFFF) over bytes 0x000-0x15D, against the value stored at 0x15E. Like
# the two readers below, it runs in a subshell of its own: the "set -f" that
# keeps the words it splits from being read as file patterns ends with it.
header_ok() (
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
)

# Whether the DS ROM $1 is whole: at least as long as the size its header
# gives at 0x80 (the part of the cartridge the game uses; a dump may hold
# more, up to the cartridge's size).
whole() (
  set -f
  # shellcheck disable=SC2046 # four numbers, meant to be split
  set -- $(od -An -v -tu1 -j 128 -N 4 -- "$1" 2>>"$LOG") "$1"
  [ $# -eq 5 ] || return 1
  [ "$(wc -c <"$5" 2>>"$LOG")" -ge $(($1 + $2 * 256 + $3 * 65536 + $4 * 16777216)) ]
)

# Whether the folder $2 has room for $1 more bytes; yes when df can't tell.
room_for() {
  free=$(df -Pk -- "$2" 2>>"$LOG" | sed -n '2s/^[^ ]*  *[^ ]*  *[^ ]*  *\([0-9][0-9]*\) .*/\1/p')
  [ -z "$free" ] || [ "$free" -ge $((($1 + 1023) / 1024)) ]
}

# The bytes of the file $1 from offset $2, $3 of them, as printable ASCII
# (any other byte as "?"), up to the first NUL, on standard output.
header_text() {
  # Each byte becomes a three-digit octal escape of printf's format, worked
  # out in the shell's arithmetic: no process a byte.
  format=
  for n in $(od -An -v -tu1 -j "$2" -N "$3" -- "$1" 2>>"$LOG"); do
    [ "$n" -ne 0 ] || break
    if [ "$n" -ge 32 ] && [ "$n" -le 126 ]; then
      format="$format\\$((n / 64))$((n / 8 % 8))$((n % 8))"
    else
      format="$format?"
    fi
  done
  # shellcheck disable=SC2059 # the format holds only escapes and "?"
  printf "$format\n"
}

# Whether runtime/roms.txt lets the game code $1 through: 0 it lists the
# code, or there is no list (no file, or no code in it): any DS ROM then;
# 1 it lists other games only; 2 it lists this game for another region (the
# first three characters match, the region letter does not); 3 it is larger
# than a list can be (LIST_MAX_BYTES, LIST_MAX_CODES), whatever it lists.
# The list holds one code a line, its first word; other lines are comments.
code_listed() (
  want=$1
  [ -f runtime/roms.txt ] || return 0
  bytes=$(wc -c <runtime/roms.txt 2>/dev/null) || return 0
  [ "$bytes" -le "$LIST_MAX_BYTES" ] || return 3
  codes=0
  found=1
  letter='[ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789]'
  blanks=$(printf ' \t\r')
  listed=0
  same=0
  set -f
  while IFS= read -r line || [ -n "$line" ]; do
    # shellcheck disable=SC2086 # split into words on blanks
    IFS=$blanks && set -- $line && IFS=$saved_ifs
    [ $# -gt 0 ] || continue
    # shellcheck disable=SC2254 # the pattern is meant to match
    case "$1" in $letter$letter$letter$letter) ;; *) continue ;; esac
    listed=1
    codes=$((codes + 1))
    [ "$codes" -le "$LIST_MAX_CODES" ] || return 3
    [ "$1" != "$want" ] || found=0
    [ "${1%?}" != "${want%?}" ] || same=1
  done <runtime/roms.txt 2>>"$LOG"
  [ "$listed" -eq 1 ] || return 0
  [ "$found" -eq 1 ] || return 0
  return $((1 + same))
)

# The name of the ROM inside the zip $1, as unzip shows it, on standard
# output: the first member that is no folder, no junk a Mac leaves in a zip
# (__MACOSX/, ._*) and ends in .nds. The launcher takes the same one.
first_nds_in_zip() {
  unzip -Z1 "$1" 2>>"$LOG" | while IFS= read -r name; do
    case "$name" in */ | __MACOSX/*) continue ;; esac
    case "${name##*/}" in ._*) continue ;; esac
    case "$name" in *.[nN][dD][sS]) printf '%s\n' "$name" && break ;; esac
  done
}

# Whether unzip can be given back the member name $2 of the zip $1 as the
# pattern $3: the name it showed has as many bytes as the zip stores (a
# NUL cuts it, a control byte comes out as ^X) and is not too long.
name_usable() {
  stored=$(zip_field 'length of filename' "$1" "$3" | sed -n 's/^\([0-9][0-9]*\) characters.*/\1/p')
  shown=$(printf '%s' "$2" | wc -c)
  [ -n "$stored" ] && [ "$stored" -eq "$shown" ] && [ "$shown" -le "$ZIP_NAME_MAX" ]
}

# The value of the zipinfo field $1 for the member pattern $3 of the zip $2.
zip_field() {
  unzip -Zv "$2" "$3" 2>>"$LOG" </dev/null | sed -n "s/^ *$1: *//p" | sed -n 1p
}

# Unpacks the member pattern $2 of the zip $1 into the file $3, at most $4
# bytes of it. Prints unzip's exit status (not 0 when the cap cut it short);
# the status of the function is that of the write to $3. Never asks for a
# password: an empty one is given, and a protected member fails instead.
unpack() {
  { { unzip -P '' -p "$1" "$2" 2>>"$LOG" </dev/null; echo "$?" >&3; } | head -c "$4" >"$3"; } 3>&1
}

# --------------------------------------------------------------- the update --
#
# A downloaded update (update/download.zip, and its tag in
# update/download.tag, put there by the launcher once their signature checked
# out) is applied before the build: the new version's files go into the port,
# then the new version's BUILD.sh builds it. Whatever stops the script, at
# whatever moment, a new run leaves the port at the old version or the new
# one, whole, and never applies an update on top of itself:
#   update/staging/     the zip unpacked and checked; nothing in the port
#                       changes before all of it is there and sound
#   update/rollback/    the files the update replaces, moved aside, and
#   update/rollback.sh  the script that puts them back and removes the files
#                       the update added: the way back, until the next update
#   update/applying     files are being moved in: a new run undoes them
#   update/applied      all of them are in (its tag): a new run builds, and a
#                       build that fails undoes the update
#   update/set-aside    the tag of an update refused or undone (its zip kept as
#                       update/set-aside.zip): the launcher does not fetch that
#                       tag again
# The player's own files never change: settings, bindings, saves, the ROMs.
# Nor does anything before the zip has shown itself to be the port of the
# release it was signed for, laid out as a release is.
#
# The new version's BUILD.sh builds in a child of the script that applied
# the update, which waits for it: when that build fails, however it fails,
# the script of the version before undoes the update with the way back it
# wrote itself and builds the version before again, so that the undo never
# hangs on the update's own code. A run stopped during that build leaves the
# update applied, and the next run is the update's script: when it fails
# without undoing the update, the launcher runs update/rollback.sh, notes the
# update as set aside and runs this script again, which finishes the undo.
#
# LMRK_UPDATE_APPLIED=<tag>: set for the build of an update just applied.
# LMRK_UPDATE_CALLER_UNDOES=1: set beside it by a script that undoes the
# update itself when that build fails. Without it (an older script handed
# its process over to this one), this build undoes the update.
# LMRK_TEST_UPDATE_KILL_AT=<point>: the script kills itself (SIGKILL) at that
# point of the apply ("unpacked", "planned", "move-<n>" after n files,
# "moved", "applied", "undo", "undone"), which is how the tests stop it there.

# The tag of the update this build must undo when it fails: only an older
# script's hand-over leaves that to it.
update_tag=

update_hook() {
  [ "${LMRK_TEST_UPDATE_KILL_AT:-}" != "$1" ] || kill -9 $$
}

# The first line of the file $1, "" when there is none.
update_line() {
  sed -n 1p "$1" 2>/dev/null
}

# The update's own files are only ever regular files: what is at $1 and is
# not one (a link, removed itself and never followed; a folder; a pipe) is
# removed, so that nothing is written or moved through it, or into it.
update_own() {
  if [ -L "$1" ] || { [ -e "$1" ] && [ ! -f "$1" ]; }; then rm -rf -- "$1"; fi
}

# Writes the line $2 into the file $1 through a temporary file.
update_note() {
  temp "$1" || return 1
  update_own "$1"
  printf '%s\n' "$2" >"$t" && mv -f -- "$t" "$1" 2>>"$LOG"
}

# 0 when the path $1 (from the top folder) is the player's, or made from
# their ROM, not the port's: an update never puts a file there, whatever its
# zip holds. The release command refuses to sign a zip that holds one
# (PLAYERS in dev/release_zip.py), and a test keeps the two lists' verdicts
# the same.
update_players() {
  case "$1" in
    # Settings, bindings, the launcher's size; the game's copy of the ROM,
    # the game built from it and the stand-in game's record of its starts;
    # the HD pack the pack tool installed; the ROMs, the journal, the build.
    game/settings.ini | game/controls.ini | game/launcher.ini | game/data/* | game/lmrk | \
      game/played.log | game/saves/* | game/hd-pack.plan | game/hd-pack.log | \
      game/textures/hd-pack | game/textures/hd-pack/* | game/textures/hd-pack.* | \
      rom/?* | update/* | build/* | .lmrk.lock) return 0 ;;
    # Saves lie in the game folder itself: a .sav file further down is the port's.
    game/*/*) return 1 ;;
    game/*.sav) return 0 ;;
  esac
  return 1
}

# Sets the update $1 aside: its tag noted first, then its zip kept under
# another name and the journal cleared, so a stop half-way is finished by
# the next run. $2, when given, is why, on the note's second line: "tool
# <program>" for a program this machine lacks, which tells the launcher
# that RETRY may apply the kept zip again once the player installed it.
update_set_aside() {
  update_note update/set-aside "$1${2:+
$2}"
  update_own update/set-aside.zip
  mv -f update/download.zip update/set-aside.zip 2>>"$LOG"
  rm -f update/download.tag update/applied update/applying update/plan update/staged update/members
  rm -rf update/staging
}

# Undoes the files of the update $1 (all, some or none of them in) and sets
# it aside, why it was as $2 (update_set_aside). 1 when the way back failed.
update_undo() {
  update_note update/set-aside "$1${2:+
$2}"
  update_hook undo
  sh update/rollback.sh >>"$LOG" 2>&1 || return 1
  update_hook undone
  update_set_aside "$1" "$2"
}

# Why the update set aside was, the second line of its note (update_set_aside).
update_aside_why() {
  sed -n 2p update/set-aside 2>/dev/null
}

# Says that the way back of the update $1 failed.
update_say_stuck() {
  reason update_stuck "$1"
  say "BUILD FAILED: the update $1 could not be undone: run update/rollback.sh"
}

# Refuses the update $1 before anything of it has moved, and sets it aside:
# the reason word $2 with its argument $3 for the launcher, the English
# reason $4, why it was set aside $5 (update_set_aside).
update_refuse() {
  reason "$2" "$3"
  say "BUILD FAILED: the update $1 was set aside and your version kept: $4"
  update_set_aside "$1" "${5:-}"
}

# Runs "sh ./BUILD.sh --prepare <the ROM $1>" here, with the variables
# (NAME=value) that follow for it alone, its lines passed on as they come:
# its exit status in $built, the reason of its last BUILD FAILED line in
# $said ("" when it gave none; a script of another version may keep no log),
# and the program its last reason line said is missing in $said_tool ("" when
# that line named no missing program).
update_run_build() {
  from=$1
  shift
  temp build/said || t=/dev/null
  # Its status comes back on a descriptor of its own beside the lines.
  {
    built=$({ { env "$@" LMRK_NOPAUSE=1 sh ./BUILD.sh --prepare "$from" 3>&- 4>&-; echo "$?" >&3; } |
      tee -- "$t" >&4; } 3>&1)
  } 4>&1
  said=$(sed -n 's/^BUILD FAILED: //p' "$t" 2>/dev/null | sed -n '$p')
  said_tool=$(sed -n 's/^failed //p' "$t" 2>/dev/null | sed -n '$s/^tool //p')
}

# The build of the update $1 failed with the reason $3 (already said), for
# want of the program $4 when that is not empty: the version before comes
# back and is built again from the ROM $2, so that it stays playable, and
# the last line says how far that went; the log keeps the failed build's
# lines ahead of those of the build again. Never returns.
update_failed() {
  if ! update_undo "$1" "${4:+tool $4}"; then
    reason update_stuck "$1"
    say "BUILD FAILED: the update $1 did not build and could not be undone (run update/rollback.sh): $3"
    finish 1
  fi
  saved=
  if [ "$LOG" != /dev/null ] && temp "$LOG"; then
    saved=$t
    cp -f -- "$LOG" "$saved" 2>/dev/null
  fi
  # The version before's own script, back in place, told of no update.
  unset LMRK_UPDATE_APPLIED LMRK_UPDATE_CALLER_UNDOES
  update_run_build "$2"
  if [ -n "$saved" ]; then
    cat -- "$LOG" >>"$saved" 2>/dev/null && mv -f -- "$saved" "$LOG"
  fi
  if [ "$built" = 0 ] && [ -n "${4:-}" ]; then
    reason update_tool "$1 $4"
    say "BUILD FAILED: the update $1 needs the program $4 to build, so your version before it is back: $3"
  elif [ "$built" = 0 ]; then
    reason update_undone "$1"
    say "BUILD FAILED: the update $1 did not build, so your version before it is back: $3"
  else
    reason update_undone_unbuilt "$1"
    say "BUILD FAILED: the update $1 did not build ($3) and was undone, but your version before it did not build again: ${said:-its build script ended with status $built}"
  fi
  finish 1
}

# Builds the update $1, in place, from the ROM $2 with the update's own
# BUILD.sh, in a child this script waits for; undoes the update when that
# build fails (update_failed). Never returns.
update_build() {
  update_run_build "$2" LMRK_UPDATE_APPLIED="$1" LMRK_UPDATE_CALLER_UNDOES=1
  [ "$built" != 0 ] || finish 0
  update_failed "$1" "$2" "${said:-its build script ended with status $built}" "$said_tool"
}

# The names in the zip, one a line, on standard output; a refusal's reason
# in $why and status 1 when a name is unsafe or its member a link.
update_members() {
  why=
  unzip -Z1 update/download.zip >update/members 2>>"$LOG" </dev/null ||
    { why="it can't be opened (is it damaged?)"; return 1; }
  while IFS= read -r name; do
    case "$name" in
      /*) why="it holds a file with an absolute path: $name" ;;
      .. | ../* | */.. | */../*) why="it holds a file outside the port folder: $name" ;;
      *\\*) why="it holds a file name with a backslash: $name" ;;
    esac
    [ -z "$why" ] || return 1
  done <update/members
  long=$(LC_ALL=C awk -v max="$MEMBER_NAME_MAX" 'length($0) > max { print; exit }' update/members)
  [ -z "$long" ] || { why="it holds a file name over $MEMBER_NAME_MAX bytes long"; return 1; }
  # Links are refused by the type zipinfo reads in each member's mode.
  name=$(unzip -Z -s update/download.zip 2>>"$LOG" </dev/null |
    sed -n 's/^l[^ ]*  *[^ ]*  *[^ ]*  *[^ ]*  *[^ ]*  *[^ ]*  *[^ ]*  *[^ ]*  *//p' | sed -n 1p)
  [ -z "$name" ] || { why="it holds a link: $name"; return 1; }
}

# 0 when the unpacked file $1 (its path from the top folder) is a program:
# one the port's layout names, an ELF file or a #! script.
update_program() {
  case "$1" in BUILD.sh | game/lmrk-launcher | game/lmrk-hdpack | runtime/lmrk) return 0 ;; esac
  # shellcheck disable=SC2046 # four numbers, meant to be split
  set -- $(od -An -tx1 -N 4 -- "update/staging/$1" 2>>"$LOG")
  [ "$1$2$3$4" = 7f454c46 ] || [ "$1$2" = 2321 ]
}

# Unpacks the zip into update/staging and checks what came out against the
# names it lists: the files there, one a line, in update/staged. 1 and $why
# when unzip failed, made something else than files and folders, or left a
# name other than the zip's (a name unzip mangles).
update_unpack() {
  rm -rf update/staging
  unzip -qq -P '' -o update/download.zip -d update/staging >>"$LOG" 2>&1 </dev/null ||
    { why="it can't be unpacked (is it damaged, or the disk full?)"; return 1; }
  name=$(find update/staging ! -type f ! -type d 2>>"$LOG" | sed -n 1p)
  [ -z "$name" ] || { why="it holds a link: ${name#update/staging/}"; return 1; }
  modes="its files' modes can't be set (is the disk full?)"
  # The port's modes, whatever the zip says (0777, 0666 would install files
  # anyone may change): programs and scripts, which the zip marks executable
  # for their owner, 0755, the other files 0644, folders 0755.
  { find update/staging -type d -exec chmod 755 {} + &&
    find update/staging -type f -perm -u=x -exec chmod 755 {} + &&
    find update/staging -type f ! -perm -u=x -exec chmod 644 {} +; } 2>>"$LOG" ||
    { why=$modes; return 1; }
  (cd update/staging && find . -type f) | sed 's|^\./||' | LC_ALL=C sort >update/staged
  sed '/\/$/d' update/members | LC_ALL=C sort | cmp -s - update/staged ||
    { why="some of its file names can't be unpacked as they are"; return 1; }
  # A program must run even when the zip forgot its exec bit (a zip made on
  # a system that keeps none, say).
  while IFS= read -r p; do
    if [ ! -x "update/staging/$p" ] && update_program "$p"; then
      chmod 755 "update/staging/$p" 2>>"$LOG" || { why=$modes; return 1; }
    fi
  done <update/staged
}

# Whether the unpacked zip is the port of the release $1 as a release lays
# it out: runtime/version.h at its top, naming $1. 1 when a maintainer's
# mistake shaped it otherwise (the port's files inside a top folder, no
# version file, or the version file of another release): the reason in $why,
# its word and argument for the launcher in $why_word and $why_arg.
update_layout() {
  version=update/staging/runtime/version.h
  if [ ! -f "$version" ]; then
    top=$(sed -n 's|/runtime/version\.h$||p' update/staged | sed -n 1p)
    if [ -n "$top" ]; then
      why_word=update_top_folder why_arg=$top/
      why="its files are inside the folder $top/ instead of at the top of the zip"
    else
      why_word=update_no_version why_arg=
      why="it holds no runtime/version.h"
    fi
    return 1
  fi
  # Read as the launcher reads it: the first line that defines it.
  named=$(sed -n 's/^#define LMRK_VERSION "\([^"]*\)".*/\1/p' "$version" 2>>"$LOG" | sed -n 1p)
  [ "$named" != "$1" ] || return 0
  if [ -z "$named" ]; then
    why_word=update_no_version why_arg=
    why="its runtime/version.h names no version"
  else
    why_word=update_other_version why_arg=$named
    why="its runtime/version.h names $named, not $1"
  fi
  return 1
}

# The plan of the apply into update/plan: "b <path>" a file replaced (moved
# into update/rollback/), "a <path>" a file added, "d <path>" a folder
# added. 1 and $why when a file would take the place of a folder or the other
# way round.
update_plan() {
  while IFS= read -r p; do
    ! update_players "$p" || continue
    if [ -d "$p" ] && ! [ -L "$p" ]; then
      why="it would put a file where the folder $p is"
      return 1
    elif [ -e "$p" ] || [ -L "$p" ]; then
      printf 'b %s\n' "$p"
    else
      printf 'a %s\n' "$p"
    fi
    d=$p
    while case "$d" in */*) true ;; *) false ;; esac; do
      d=${d%/*}
      [ ! -d "$d" ] || break
      if [ -e "$d" ] || [ -L "$d" ]; then
        why="it would put a folder where the file $d is"
        return 1
      fi
      printf 'd %s\n' "$d"
    done
  done <update/staged >update/plan
}

# The way back of the plan of the update $1, update/rollback.sh, written whole
# before the first file moves. It can be run again after a stop: files
# already back are left.
update_way_back() {
  rm -rf update/rollback update/rollback.sh
  mkdir -p update/rollback && temp update/rollback.sh || return 1
  quote="s/'/'\\\\''/g"
  {
    # shellcheck disable=SC2016 # the lines of the script, written as they are
    printf '%s\n' '#!/bin/sh' \
      "# Puts back the version of the port before the update $1: the files" \
      '# it replaced come back from update/rollback/, those it added go. Build' \
      '# the game again afterwards (VERIFY in the launcher).' \
      'cd "$(dirname -- "$0")/.." || exit 1' \
      'back() {' \
      '  [ -e "update/rollback/$1" ] || [ -L "update/rollback/$1" ] || return 0' \
      '  mkdir -p -- "$(dirname -- "$1")" && mv -f -- "update/rollback/$1" "$1"' \
      '}' \
      'gone() { rm -f -- "$1"; }' \
      'folder() { [ ! -d "$1" ] || rmdir -- "$1" 2>/dev/null || true; }'
    sed -n -e "$quote" -e "s/^b \\(.*\\)/back '\\1' || exit 1/p" -e "s/^a \\(.*\\)/gone '\\1' || exit 1/p" update/plan
    sed -n -e "$quote" -e "s/^d \\(.*\\)/folder '\\1'/p" update/plan | LC_ALL=C sort -ru
    printf '%s\n' 'exit 0'
  } >"$t" && chmod 755 "$t" && mv -f -- "$t" update/rollback.sh 2>>"$LOG"
}

# Moves the staged files into place, the ones they replace aside first. 1
# and $why when one could not be moved.
update_move_in() {
  n=0
  while IFS= read -r line; do
    p=${line#? }
    case "$line" in d*) continue ;; esac
    if { [ "${line%% *}" = a ] ||
      { mkdir -p -- "update/rollback/$(dirname -- "$p")" && mv -f -- "$p" "update/rollback/$p"; }; } &&
      mkdir -p -- "$(dirname -- "$p")" && mv -f -- "update/staging/$p" "$p"; then
      n=$((n + 1))
      update_hook "move-$n"
    else
      why="its file $p could not be put in place (is the disk full?)"
      return 1
    fi
  done <update/plan 2>>"$LOG"
}

# Finishes or undoes an apply that a run stopped half-way, for a ROM $1: an
# undo stopped half-way is finished, a finished apply is built (by
# update_build, which never returns, or by this script when it is the
# update's own build), files stopped half-way in go out again. 1 when the
# build goes on in this script without applying anything: the update is
# undone, stuck, or this is its own build; 0 when what is in update/ may be
# applied afresh, its tag in $tag.
update_resume() {
  tag=$(update_line update/download.tag)
  applied=$(update_line update/applied)
  if [ -f update/applied ]; then
    if [ -f update/set-aside ] && [ "$(update_line update/set-aside)" = "$applied" ]; then
      update_undo "$applied" "$(update_aside_why)" || update_say_stuck "$applied"
      return 1
    fi
    rm -f update/applying
    if [ -f update/download.zip ] && [ "$applied" = "$tag" ]; then
      [ -n "${LMRK_UPDATE_APPLIED:-}" ] || update_build "$tag" "$1"
      # The update's own build: an older script that handed its process
      # over left the undo to it.
      [ -n "${LMRK_UPDATE_CALLER_UNDOES:-}" ] || update_tag=$tag
      return 1
    fi
    # Left by an update the launcher has finished with, or by an older one.
    rm -f update/applied
  elif [ -f update/applying ]; then
    # Files stopped half-way in: out again; the zip is applied afresh.
    tag=$(update_line update/applying)
    sh update/rollback.sh >>"$LOG" 2>&1 || {
      update_say_stuck "$tag"
      return 1
    }
    rm -f update/applying
    tag=$(update_line update/download.tag)
  fi
  return 0
}

# Applies update/download.zip, the update $1, afresh, and builds it in place
# for a ROM $2 (update_build, which never returns). Returns when it was
# refused or undone: the build then goes on with the version kept.
update_apply() {
  say "progress 0.01 Applying the update"
  why=
  why_word=update_set_aside
  why_arg=$1
  if ! command -v unzip >/dev/null 2>&1; then
    update_refuse "$1" update_tool "$1 unzip" "the program unzip is needed to apply it; please install unzip" "tool unzip"
    return 0
  fi
  if ! { update_members && update_unpack && update_layout "$1"; }; then
    update_refuse "$1" "$why_word" "$why_arg" "$why"
    return 0
  fi
  update_hook unpacked
  if ! { update_plan && update_way_back "$1"; }; then
    update_refuse "$1" update_set_aside "$1" "${why:-its way back could not be written}"
    return 0
  fi
  update_hook planned
  if ! update_note update/applying "$1"; then
    update_refuse "$1" update_set_aside "$1" "the update folder can't be written"
    return 0
  fi
  if ! update_move_in; then
    if update_undo "$1"; then
      reason update_set_aside "$1"
      say "BUILD FAILED: the update $1 was set aside and your version kept: $why"
    else
      update_say_stuck "$1"
    fi
    return 0
  fi
  update_hook moved
  update_note update/applied "$1" || fail update_folder "" "the update folder can't be written"
  rm -f update/applying update/plan update/staged update/members
  rm -rf update/staging
  update_hook applied
  update_build "$1" "$2"
}

# Applies update/download.zip when there is one, finishes or undoes an apply
# that was stopped, and builds an update in place with its own script
# (update_build, which never returns), for a ROM $1. Returns when the build
# goes on in this script: there is no update, it was refused or undone, or
# this is the update's own build (LMRK_UPDATE_APPLIED).
apply_update() {
  [ -d update ] || return 0
  for f in update/download.zip update/download.tag update/set-aside update/set-aside.zip; do
    update_own "$f"
  done
  update_resume "$1" || return 0
  [ -f update/download.zip ] && [ -z "${LMRK_UPDATE_APPLIED:-}" ] || return 0
  if [ -f update/set-aside ] && [ "$(update_line update/set-aside)" = "$tag" ]; then
    update_set_aside "$tag" "$(update_aside_why)"
    return 0
  fi
  update_apply "$tag" "$1"
}

# ---------------------------------------------------------------- the build --

# Stops the build unless every program it runs is installed, unzip too when
# the ROM $rom is in a .zip file.
check_tools() {
  for tool in od cp mv rm mkdir cmp chmod mktemp wc head sed; do
    command -v "$tool" >/dev/null 2>&1 || fail tool "$tool" "the build needs the program $tool; please install it"
  done
  case "$rom" in
    *.[zZ][iI][pP])
      command -v unzip >/dev/null 2>&1 ||
        fail tool unzip "your ROM is in a .zip file and the build needs the program unzip to open it; please install unzip"
      ;;
  esac
}

# Takes the player's ROM $rom: the .nds file itself, or the ROM a .zip file
# holds, unpacked into a temporary file; its path in $nds. Stops the build
# when there is no such file, it can't be read or opened, or it is larger
# than a ROM can be.
take_rom() {
  [ -f "$rom" ] || fail rom_missing "$rom" "your ROM file was not found: $rom"
  [ -r "$rom" ] || fail rom_unreadable "$rom" "your ROM file can't be read (check its permissions): $rom"
  big="your ROM is larger than 512 MiB, more than any DS cartridge holds"
  nds=$rom
  case "$rom" in
    *.[zZ][iI][pP]) take_rom_from_zip ;;
    *) ! too_large "$nds" || fail rom_too_big "" "$big" ;;
  esac
}

# take_rom's .zip file: the first .nds member, unpacked once it has shown
# itself to be a ROM of a possible size.
take_rom_from_zip() {
  unzip -qq -l "$rom" >/dev/null 2>>"$LOG" </dev/null || fail zip_damaged "" "your .zip file can't be opened (is it damaged?)"
  inner=$(first_nds_in_zip "$rom")
  [ -n "$inner" ] || fail zip_empty "" "the .zip file holds no .nds ROM"
  # unzip reads member names as patterns: keep [ ] * ? \ literal.
  pattern=$(printf '%s\n' "$inner" | sed 's/[][*?\\]/\\&/g')
  name_usable "$rom" "$inner" "$pattern" ||
    fail zip_name "" "the ROM inside the .zip file has a name unzip can't read back; unpack it yourself and use the .nds file"
  [ "$(zip_field 'file security status' "$rom" "$pattern")" != encrypted ] ||
    fail zip_password "" "the ROM inside the .zip file is protected by a password; unpack it yourself and use the .nds file"
  # The size the zip states first, then the header, then the whole member,
  # at most one byte more than a ROM can hold: nothing is unpacked whole
  # before it has shown itself to be a ROM of a possible size.
  size=$(zip_field 'uncompressed size' "$rom" "$pattern" | sed -n 's/^\([0-9][0-9]*\) bytes.*/\1/p')
  if [ -n "$size" ] && { [ ${#size} -gt 10 ] || [ "$size" -gt "$ROM_MAX" ]; }; then fail rom_too_big "" "$big"; fi
  temp build/rom-header || fail zip_unpack "" "the ROM inside the .zip file could not be unpacked"
  unpack "$rom" "$pattern" "$t" 352 >/dev/null
  header_ok "$t" || fail not_ds "" "this file is not a DS ROM (its header check does not match)"
  temp build/rom || fail zip_unpack "" "the ROM inside the .zip file could not be unpacked"
  nds=$t
  status=$(unpack "$rom" "$pattern" "$nds" $((ROM_MAX + 1))) ||
    fail zip_unpack "" "the ROM inside the .zip file could not be unpacked"
  ! too_large "$nds" || fail rom_too_big "" "$big"
  [ "$status" = 0 ] || fail zip_unpack "" "the ROM inside the .zip file could not be unpacked"
}

# Stops the build unless the ROM $nds is a sound DS ROM of a game
# runtime/roms.txt lets through. The game's own copy, damaged, is removed.
check_rom() {
  if [ "$rom" = game/data/lmrk.nds ] && ! { header_ok "$nds" && whole "$nds"; }; then
    # The game's own copy, damaged: blaming the player's ROM would be wrong,
    # and building from it again would fail the same way. It goes, so that
    # the next build takes the player's ROM.
    rm -f game/data/lmrk.nds
    fail copy_damaged "" "the game's copy of your ROM (game/data/lmrk.nds) was damaged and has been removed; build again from your ROM"
  fi
  header_ok "$nds" || fail not_ds "" "this file is not a DS ROM (its header check does not match)"
  code=$(header_text "$nds" 12 4)
  title=$(header_text "$nds" 0 12)
  title=${title%"${title##*[! ]}"}
  code_listed "$code"
  case $? in
    1) fail other_game "$title ($code)" "this ROM is $title ($code), not Lumarka (runtime/roms.txt lists the ROMs this port builds from)" ;;
    2) fail other_region "$code" "this ROM is the version of another region ($code); runtime/roms.txt lists the ones this port builds from" ;;
    3) fail list_too_big "" "runtime/roms.txt is too large to be a list of ROMs (over $LIST_MAX_BYTES bytes or $LIST_MAX_CODES codes); download the port again" ;;
  esac
}

# Puts the game folder together: the game's copy of the ROM $nds (when it
# differs, and there is room for it), the game, and a newer launcher.
assemble() {
  [ -f runtime/lmrk ] || fail game_missing "" "the game program runtime/lmrk is missing from the port folder; download the port again"
  mkdir -p game/data || fail data_folder "" "the folder game/data can't be created"
  # Only regular files are compared: cmp would wait for ever on a pipe.
  if ! { [ -f game/data/lmrk.nds ] && cmp -s -- "$nds" game/data/lmrk.nds; }; then
    need=$(wc -c <"$nds" 2>>"$LOG")
    if ! room_for "$need" game/data; then
      mb=$(((need + 999999) / 1000000))
      fail no_space "$mb" "there is not enough free space for the game's copy of your ROM ($mb MB are needed); free some space"
    fi
    put "$nds" game/data/lmrk.nds 644 || fail rom_copy "" "your ROM could not be copied into game/data (is the disk full?)"
  fi
  put runtime/lmrk game/lmrk 755 || fail game_copy "" "the game could not be copied into the game folder (is the disk full?)"
  if [ -f runtime/lmrk-launcher ] &&
    ! { [ -f game/lmrk-launcher ] && cmp -s runtime/lmrk-launcher game/lmrk-launcher; }; then
    put runtime/lmrk-launcher game/lmrk-launcher 755 || fail launcher_copy "" "the new launcher could not be copied into the game folder"
  fi
}

if [ "${1:-}" != "--prepare" ] || [ -z "${2:-}" ]; then
  fail usage "" "no ROM was given (run: sh ./BUILD.sh --prepare <your ROM file>)"
fi
rom=$2
case "$rom" in -*) rom="./$rom" ;; esac
apply_update "$rom"

step 0.02 "Checking the build tools"
check_tools
step 0.10 "Checking your ROM"
take_rom
step 0.25 "Checking the ROM"
check_rom
step 0.35 "Extracting the game's code"
gate
step 0.55 "Recompiling it to C (about a minute)"
step 0.75 "Compiling (the first time takes a while; later builds only redo what changed)"
step 0.90 "Putting the game folder together"
assemble
step 1 "Done"
finish 0
