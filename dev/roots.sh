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
# The script's name, to begin its messages with.
roots_me=$(basename "$0" .sh)
# The folders bound into the roots, one a line, unmounted at exit: kept in a
# file, so that a roots_run in a pipeline or a subshell is counted too.
roots_mounts=$(mktemp)

roots_die() { echo "$roots_me: $*" >&2; exit 1; }

roots_unmount() {
  # The last bound first: a folder bound inside another goes before it.
  sed -n '1!G;h;$p' "$roots_mounts" | while IFS= read -r m; do
    umount "$m" 2>/dev/null || umount -l "$m" || true
  done
  : >"$roots_mounts"
}
trap 'roots_unmount; rm -f "$roots_mounts"' EXIT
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
    echo "$roots_me: making a Debian $_rs root in $_rd"
    rm -rf "$_rd.new"
    debootstrap --variant=minbase "$_rs" "$_rd.new" "$ROOTS_MIRROR" >"$_rd.log" 2>&1 ||
      roots_die "debootstrap of $_rs failed (see $_rd.log)"
    mv "$_rd.new" "$_rd"
  fi
  if [ "$(cat "$_rd/.lmrk-packages" 2>/dev/null)" != "$_rp" ]; then
    echo "$roots_me: installing packages in the $_rs root"
    # The mirror serves each suite's main component only: no security, no backports.
    echo "deb $ROOTS_MIRROR $_rs main" >"$_rd/etc/apt/sources.list"
    cp /etc/resolv.conf "$_rd/etc/resolv.conf"
    # shellcheck disable=SC2086
    roots_run "$_rd" sh -c "apt-get update -qq && apt-get install -y -qq --no-install-recommends $(echo $_rp)" \
      >"$_rd.log" 2>&1 || roots_die "apt-get install in the $_rs root failed (see $_rd.log)"
    printf '%s' "$_rp" >"$_rd/.lmrk-packages"
  fi
}

# roots_bind <folder> <mount point>: binds the folder there until exit.
roots_bind() {
  mkdir -p "$2"
  mount --bind "$1" "$2" || roots_die "cannot bind $1 to $2"
  echo "$2" >>"$roots_mounts"
}

# roots_run <dir> <command>...: runs a command in the root with a plain
# environment (add variables with env), /proc and /dev bound until exit.
roots_run() {
  _rd=$1
  shift
  grep -qx "$_rd/proc" "$roots_mounts" || roots_bind /proc "$_rd/proc"
  grep -qx "$_rd/dev" "$roots_mounts" || roots_bind /dev "$_rd/dev"
  chroot "$_rd" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LC_ALL=C.UTF-8 \
    DEBIAN_FRONTEND=noninteractive "$@"
}
