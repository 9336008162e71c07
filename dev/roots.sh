# Debian roots made with debootstrap and used with chroot: the release's
# build root (dev/portable.sh) and the players' systems it is tried on
# (dev/portable_check.sh). Sourced by them, not run; needs root. Sourcing it
# sets a trap that unmounts what roots_run bound, however the script ends.
#
# They live in the release cache, outside the clone:
# ${LMRK_RELEASE_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/lmrk-release}

ROOTS_MIRROR=http://deb.debian.org/debian
roots_cache=${LMRK_RELEASE_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/lmrk-release}
mkdir -p "$roots_cache"
roots_cache=$(cd "$roots_cache" && pwd)
# Folders bound into the roots, unmounted at exit.
roots_mounted=""

roots_die() { echo "${0##*/}: $*" >&2; exit 1; }

roots_unmount() {
  for m in $roots_mounted; do umount "$m" 2>/dev/null || umount -l "$m" || true; done
  roots_mounted=""
}
trap roots_unmount EXIT
trap 'exit 130' INT TERM

# roots_make <dir> <suite> <packages>: makes (once) a minimal root of the
# Debian suite in <dir> and installs the packages in it with apt-get; when the
# list changes they are installed again. The root is locked (file <dir>.lock)
# until the script ends or locks another.
roots_make() {
  _rd=$1 _rs=$2 _rp=$3
  exec 8>"$_rd.lock"
  flock -n 8 || roots_die "another script uses $_rd"
  if [ ! -d "$_rd" ]; then
    echo "${0##*/}: making a Debian $_rs root in $_rd"
    rm -rf "$_rd.new"
    debootstrap --variant=minbase "$_rs" "$_rd.new" "$ROOTS_MIRROR" >"$_rd.log" 2>&1 ||
      roots_die "debootstrap of $_rs failed (see $_rd.log)"
    mv "$_rd.new" "$_rd"
  fi
  if [ "$(cat "$_rd/.lmrk-packages" 2>/dev/null)" != "$_rp" ]; then
    echo "${0##*/}: installing packages in the $_rs root"
    # The mirror serves each suite's main part only: no security, no backports.
    echo "deb $ROOTS_MIRROR $_rs main" >"$_rd/etc/apt/sources.list"
    cp /etc/resolv.conf "$_rd/etc/resolv.conf"
    # shellcheck disable=SC2086
    roots_run "$_rd" sh -c "apt-get update -qq && apt-get install -y -qq --no-install-recommends $(echo $_rp)" \
      >"$_rd.log" 2>&1 || roots_die "apt-get install in the $_rs root failed (see $_rd.log)"
    printf '%s' "$_rp" >"$_rd/.lmrk-packages"
  fi
}

# roots_run <dir> <command>...: runs a command in the root with a plain
# environment (add variables with env), /proc and /dev bound until exit.
roots_run() {
  _rd=$1
  shift
  case " $roots_mounted " in
    *" $_rd/proc "*) ;;
    *)
      mount --bind /proc "$_rd/proc" || roots_die "cannot bind /proc into $_rd"
      roots_mounted="$_rd/proc $roots_mounted"
      mount --bind /dev "$_rd/dev" || roots_die "cannot bind /dev into $_rd"
      roots_mounted="$_rd/dev $roots_mounted"
      ;;
  esac
  chroot "$_rd" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LC_ALL=C.UTF-8 \
    DEBIAN_FRONTEND=noninteractive "$@"
}
