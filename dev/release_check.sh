# The checks a release passes before anything of it is signed, for
# dev/release.sh (read with "."): the zip's own rules (dev/release_zip.py),
# then what each of its programs asks of the player's system.

# is_program <file>: 0 when the file runs (an ELF program or a #! script).
is_program() {
  head=$(head -c 4 -- "$1" | od -An -c | tr -d ' ')
  case $head in '177ELF' | '#!'*) return 0 ;; esac
  return 1
}

# check_release <zip> <tag> [<name>]: 0 when the port's zip passes every
# rule; else each broken rule on standard error as "<name>: <member>:
# <rule>" (the name is the zip's path unless given), and 1.
check_release() {
  zip=${3:-$1}
  rc=0
  found=$(python3 "$top/dev/release_zip.py" release "$1" "$2") || rc=$?
  [ -z "$found" ] || printf '%s\n' "$found" | sed "s|^|$zip: |" >&2
  [ "$rc" -eq 0 ] || return 1
  elf=$(mktemp -d "${TMPDIR:-/tmp}/lmrk-check.XXXXXX")
  rc=0
  python3 "$top/dev/release_zip.py" programs "$1" "$elf" >/dev/null &&
    (cd "$elf" && sh "$top/dev/elf_check.sh" .) >&2 || rc=1
  rm -rf "$elf"
  [ "$rc" -eq 0 ] || echo "$zip: a program above asks the player's system for more than it has" >&2
  return "$rc"
}

# check_pack_part <zip> [<name>]: 0 when a part of the HD pack passes the
# rules of a pack's members; else each broken rule on standard error, and 1.
check_pack_part() {
  rc=0
  found=$(python3 "$top/dev/release_zip.py" pack "$1") || rc=$?
  [ -z "$found" ] || printf '%s\n' "$found" | sed "s|^|${2:-$1}: |" >&2
  return "$rc"
}
