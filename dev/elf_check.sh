#!/bin/sh
# Checks that the programs of a port start on the oldest system a release
# serves: what each asks of the system, read from the file itself.
#
#   dev/elf_check.sh <file or folder>...
#
# Every ELF file given, or found under a folder given, must
#   - need no library but glibc's own: libc.so.6, libm.so.6, libpthread.so.0,
#     libdl.so.2, librt.so.1 and the loader ld-linux-x86-64.so.2 (readelf -d
#     NEEDED); SDL, the C++ runtime and the rest are linked in;
#   - ask for no symbol version above GLIBC_2.31 (Debian 11's glibc).
# Prints one line per program: its path, size in bytes, NEEDED list and the
# highest GLIBC_ version it asks for. Each fault is a line on standard error
# "elf_check: <file>: <rule>: <what>". Exits 0 when every program passes, 1
# when one does not, 2 on a wrong call (nothing given, a missing path, or no
# ELF file found at all).
set -eu

ALLOWED="libc.so.6 libm.so.6 libpthread.so.0 libdl.so.2 librt.so.1 ld-linux-x86-64.so.2"
GLIBC_MAX=2.31

[ $# -gt 0 ] || { echo "usage: dev/elf_check.sh <file or folder>..." >&2; exit 2; }
command -v readelf >/dev/null 2>&1 || { echo "elf_check: readelf is missing (binutils)" >&2; exit 2; }

is_elf() { [ -f "$1" ] && [ "$(head -c 4 "$1" | od -An -c | tr -d ' ')" = '177ELF' ]; }

# version_above <a> <b>: whether dotted version a is above b.
version_above() {
  [ "$1" != "$2" ] && [ "$(printf '%s\n%s\n' "$1" "$2" | sort -V | tail -n 1)" = "$1" ]
}

failed=0
checked=0
check() {
  f=$1
  checked=$((checked + 1))
  needed=$(readelf -d -W "$f" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
  for lib in $needed; do
    case " $ALLOWED " in
      *" $lib "*) ;;
      *) echo "elf_check: $f: needs a library outside glibc: $lib" >&2; failed=1 ;;
    esac
  done
  # The versions it asks for: those of its undefined dynamic symbols and the
  # version needs of the file (readelf -V), which the loader checks at start.
  versions=$(readelf -V -W "$f" | sed -n 's/.*Name: GLIBC_\([0-9.]*\).*/\1/p' | sort -uV)
  highest=$(printf '%s\n' $versions | tail -n 1)
  for v in $versions; do
    if version_above "$v" "$GLIBC_MAX"; then
      syms=$(readelf --dyn-syms -W "$f" | sed -n "s/.* \([^ ]*@GLIBC_$v\)\( .*\)*$/\1/p" | sort -u | tr '\n' ' ')
      echo "elf_check: $f: asks for glibc above $GLIBC_MAX: GLIBC_$v ${syms}" >&2
      failed=1
    fi
  done
  echo "$f: $(wc -c <"$f") bytes; NEEDED: $(echo $needed); highest GLIBC_${highest:-none}"
}

for arg in "$@"; do
  if [ -d "$arg" ]; then
    found=$(find "$arg" -type f | sort)
    for f in $found; do is_elf "$f" && check "$f"; done
  elif is_elf "$arg"; then
    check "$arg"
  else
    echo "elf_check: $arg: not an ELF file nor a folder" >&2
    exit 2
  fi
done
[ "$checked" -gt 0 ] || { echo "elf_check: no ELF file in $*" >&2; exit 2; }
exit "$failed"
