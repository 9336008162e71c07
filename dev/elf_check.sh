#!/bin/sh
# What a program asks of the system it starts on, against what every
# player's Linux has: x86_64, glibc 2.31 or newer (Debian 11, the base of the
# runtime most Linux games are built for), and nothing else.
#
#   sh dev/elf_check.sh <program>...
#
# For each program: its needed libraries are all glibc's own, and no symbol
# it binds asks for a glibc version above 2.31. Each broken rule is one line
# "<program>: <rule>"; the last line sums each program up (needed libraries,
# highest glibc version). Exit status 0 when every program passes, 1 when
# one does not, 2 when readelf is missing.
set -u

# glibc's own libraries and its loader: everything else is bundled in.
ALLOWED="libc.so.6 libm.so.6 libpthread.so.0 libdl.so.2 librt.so.1 ld-linux-x86-64.so.2"
GLIBC_MAX=2.31

command -v readelf >/dev/null || { echo "elf_check: readelf is needed (apt-get install binutils)" >&2; exit 2; }

# newer <a> <b>: 0 when version a (2.34) is above version b (2.31).
newer() {
  [ "$1" != "$2" ] && [ "$(printf '%s\n%s\n' "$1" "$2" | sort -t. -k1,1n -k2,2n -k3,3n | tail -n 1)" = "$1" ]
}

status=0
for prog in "$@"; do
  header=$(readelf -h -- "$prog" 2>/dev/null) || { echo "$prog: not an ELF program"; status=1; continue; }
  case $header in
    *'Class:'*ELF64*'Machine:'*'X86-64'*) ;;
    *) echo "$prog: not an x86_64 program"; status=1 ;;
  esac
  needed=$(readelf -d -- "$prog" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
  for lib in $needed; do
    case " $ALLOWED " in
      *" $lib "*) ;;
      *) echo "$prog: needs $lib, which a player's system may lack (link it in)"; status=1 ;;
    esac
  done
  # The versions it asks for, from its version-needs section.
  versions=$(readelf -V -- "$prog" | sed -n 's/.*Name: GLIBC_\([0-9.]*\).*/\1/p' | sort -u -t. -k1,1n -k2,2n -k3,3n)
  highest=$(printf '%s\n' "$versions" | sed -n '$p')
  for v in $versions; do
    if newer "$v" "$GLIBC_MAX"; then
      syms=$(readelf --dyn-syms -W -- "$prog" | sed -n "s/.* \([^ ]*\)@GLIBC_$v .*/\1/p;s/.* \([^ ]*\)@GLIBC_$v\$/\1/p" | sort -u | tr '\n' ' ')
      echo "$prog: asks for GLIBC_$v (above $GLIBC_MAX): ${syms% }"
      status=1
    fi
  done
  others=$(readelf -V -- "$prog" | sed -n 's/.*Name: \([A-Z][A-Z_]*_[0-9.]*\).*/\1/p' | grep -v '^GLIBC_' | sort -u | tr '\n' ' ')
  [ -z "$others" ] || { echo "$prog: asks for versions of another library: ${others% }"; status=1; }
  echo "$prog: needs $(echo $needed | tr ' ' ','); glibc up to ${highest:-none}"
done
exit $status
