#!/bin/sh
# Builds the port's programs for the oldest system a release serves, so that
# they start on a player's machine and not only where they were built.
#
#   dev/portable.sh --out <folder> [-DLMRK_<NAME>=<value>]...
#
# Builds the sample port with LMRK_PORTABLE=ON inside a Debian 11 (bullseye,
# glibc 2.31) root and installs it into <folder>, which must be missing or
# empty. The -DLMRK_* settings are passed to CMake (LMRK_VERSION, the release
# address...). Then checks every program of <folder> with dev/elf_check.sh.
# Exits 0 when the port is built and passes the check, non-zero otherwise.
#
# Everything that takes time is kept in the cache folder, outside the clone:
# ${LMRK_RELEASE_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/lmrk-release}
#   build-bullseye/   the build root (debootstrap, then apt-get install)
#   apt/              a private apt setup that fetches Debian's source packages
#   src/              SDL's and cJSON's sources, unpacked with dpkg-source
#   fonts-<key>/      the two fonts, fetched with the host's npm
# SDL is built once per version into /opt/sdl2-<version> inside the root. A
# second run rebuilds only what changed. Runs as root (chroot, mount); one run
# at a time per root (dev/roots.sh locks it). LMRK_JOBS sets the parallelism.
set -eu

SDL_VERSION=2.26.5+dfsg-1
CJSON_VERSION=1.7.15-1+deb12u4
# What the build root needs: the compiler and build tools of Debian 11, the
# static archives, stb's headers, and the headers of SDL's back-ends, which
# the static SDL loads at run time.
ROOT_PACKAGES="g++ make cmake ninja-build pkg-config libsodium-dev libssl-dev zlib1g-dev libstb-dev
libx11-dev libxext-dev libxrandr-dev libxcursor-dev libxi-dev libxfixes-dev libxss-dev
libxkbcommon-dev libwayland-dev libwayland-bin wayland-protocols libegl-dev libgles-dev libgl-dev
libdrm-dev libgbm-dev libasound2-dev libpulse-dev libudev-dev libdbus-1-dev"
# SDL's configuration: static, without debugging data (its default adds -g),
# its dynamic API on, and every back-end that a player's system may or may not
# have loaded with dlopen.
SDL_CONFIGURE="CFLAGS=-O3 --disable-shared --enable-static --disable-rpath
--enable-video-x11 --enable-x11-shared --enable-video-wayland --enable-wayland-shared
--enable-video-kmsdrm --enable-kmsdrm-shared --enable-alsa --enable-alsa-shared
--enable-pulseaudio --enable-pulseaudio-shared --enable-libudev --enable-dbus
--disable-pipewire --disable-jack --disable-sndio --disable-esd --disable-arts --disable-nas
--disable-libsamplerate --disable-libdecor --disable-hidapi-libusb --disable-video-directfb"

die() { echo "portable: $*" >&2; exit 1; }

usage() {
  echo "usage: dev/portable.sh --out <folder> [-DLMRK_<NAME>=<value>]..." >&2
  exit 2
}

# ---------------------------------------------------------------- [setup] --

here=$(cd "$(dirname "$0")/.." && pwd)
out=""
settings=""
while [ $# -gt 0 ]; do
  case "$1" in
    --out) [ $# -ge 2 ] || usage; out=$2; shift 2 ;;
    -DLMRK_*=*)
      # Kept one per line: a value may hold spaces, none holds a line end.
      settings="$settings$1
"
      shift ;;
    *) usage ;;
  esac
done
[ -n "$out" ] || usage
if [ -e "$out" ] && [ -n "$(ls -A "$out")" ]; then die "$out is not empty"; fi
[ "$(id -u)" -eq 0 ] || die "needs root (debootstrap, chroot, mount)"
for tool in debootstrap dpkg-source apt-get readelf flock npm git cmake; do
  command -v "$tool" >/dev/null 2>&1 || die "$tool is missing (sh dev/deps.sh installs it)"
done
jobs=${LMRK_JOBS:-$(nproc)}

. "$here/dev/roots.sh"
cache=$roots_cache
root=$cache/build-bullseye
sdl_prefix=/opt/sdl2-$SDL_VERSION
in_root() { roots_run "$root" "$@"; }
step() { echo "portable: $*"; }

# ------------------------------------------------------------ [the root] --

roots_make "$root" bullseye "$ROOT_PACKAGES"

# ----------------------------------------------------- [source packages] --

# fetch_source <package> <version>: unpacks Debian's source package into
# $cache/src/<package>-<version>, downloaded by apt from bookworm's signed
# index through an apt setup of its own (the host's is left as it is).
apt_ready=""
fetch_source() {
  dir=$cache/src/$1-$2
  [ -d "$dir" ] && return 0
  a=$cache/apt
  if [ -z "$apt_ready" ]; then
    mkdir -p "$a/lists/partial" "$a/cache/archives/partial" "$a/parts" "$a/prefs"
    echo "deb-src $ROOTS_MIRROR bookworm main" >"$a/sources.list"
    cat >"$a/apt.conf" <<EOF
Dir::Etc::SourceList "$a/sources.list";
Dir::Etc::SourceParts "$a/parts";
Dir::Etc::Preferences "$a/prefs/none";
Dir::Etc::PreferencesParts "$a/prefs";
Dir::State::Lists "$a/lists";
Dir::Cache "$a/cache";
APT::Sandbox::User "root";
EOF
    APT_CONFIG=$a/apt.conf apt-get update -qq || die "apt-get update of the source index failed"
    apt_ready=1
  fi
  step "fetching Debian's source of $1 $2"
  rm -rf "$dir.dl" "$dir"
  mkdir -p "$dir.dl"
  (cd "$dir.dl" && APT_CONFIG=$a/apt.conf apt-get source -qq --download-only "$1=$2") ||
    die "apt-get source $1=$2 failed"
  (cd "$dir.dl" && dpkg-source -q -x ./*.dsc unpacked) >"$dir.log" 2>&1 ||
    die "dpkg-source -x of $1 failed (see $dir.log)"
  mv "$dir.dl/unpacked" "$dir"
  rm -rf "$dir.dl"
}
fetch_source libsdl2 "$SDL_VERSION"
fetch_source cjson "$CJSON_VERSION"

# ------------------------------------------------------------------ [SDL] --

sdl_key=$(printf '%s' "$SDL_CONFIGURE" | sha256sum | cut -c1-16)
if [ "$(cat "$root$sdl_prefix/.lmrk-configure" 2>/dev/null)" != "$sdl_key" ]; then
  step "building SDL $SDL_VERSION statically in the root"
  rm -rf "$root/build/sdl" "$root$sdl_prefix"
  mkdir -p "$root/build"
  cp -a "$cache/src/libsdl2-$SDL_VERSION" "$root/build/sdl"
  # shellcheck disable=SC2086
  in_root sh -c "cd /build/sdl && ./configure --prefix=$sdl_prefix $(echo $SDL_CONFIGURE) &&
    make -j$jobs && make install" >"$cache/sdl.log" 2>&1 || die "SDL's build failed (see $cache/sdl.log)"
  printf '%s' "$sdl_key" >"$root$sdl_prefix/.lmrk-configure"
  rm -rf "$root/build/sdl"
fi

# ---------------------------------------------------------------- [fonts] --

# The root has no npm: the host fetches the fonts, checked as in any build,
# into a folder named after the file that pins them.
fonts=$cache/fonts-$(sha256sum "$here/cmake/fonts.cmake" | cut -c1-16)
if [ ! -d "$fonts" ]; then
  step "fetching the fonts"
  rm -rf "$fonts.new"
  cmake -DLMRK_FONT_DIR="$fonts.new" -P "$here/cmake/fonts.cmake" || die "fetching the fonts failed"
  mv "$fonts.new" "$fonts"
fi

# ------------------------------------------------------------ [the port] --

step "building the port in the root"
rm -rf "$root/build/src.new" "$root/build/fonts" "$root/build/cjson" "$root/build/out"
mkdir -p "$root/build/src.new" "$root/build/src"
# The tracked files of the working tree as they are now.
(cd "$here" && git ls-files -z | xargs -0 sh -c 'for f; do [ -e "$f" ] && printf "%s\0" "$f"; done' sh |
  tar --null -T - -cf -) | tar -C "$root/build/src.new" -xf -
# The root's build folder is judged by file times, and the cache serves every
# checkout: a file whose times came from another checkout could be older than
# an object compiled from other text. So the root's copy of the source is
# changed by content: a file that differs takes the time of now, one that
# does not keeps its time, and exactly what changed is compiled again.
(cd "$root/build/src.new" && find . -type f) | while IFS= read -r f; do
  new=$root/build/src.new/$f old=$root/build/src/$f
  cmp -s "$new" "$old" && continue
  mkdir -p "$(dirname "$old")"
  rm -f "$old"
  cp "$new" "$old" && chmod --reference="$new" "$old"
done
(cd "$root/build/src" && find . -type f) | while IFS= read -r f; do
  [ -e "$root/build/src.new/$f" ] || rm -f "$root/build/src/$f"
done
rm -rf "$root/build/src.new"
cp -a "$fonts" "$root/build/fonts"
cp -a "$cache/src/cjson-$CJSON_VERSION" "$root/build/cjson"

set --
# Each setting is one line: read back whole, with its spaces.
while IFS= read -r s; do
  [ -n "$s" ] && set -- "$@" "$s"
done <<EOF
$settings
EOF
# Settings of an earlier run must not outlive it: the cache is made anew (what
# was compiled stays, and is rebuilt only where the settings differ).
rm -f "$root/build/tree/CMakeCache.txt"
in_root cmake -S /build/src -B /build/tree -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DLMRK_PORTABLE=ON -DLMRK_TESTS=OFF -DLMRK_BENCH=OFF \
  -DLMRK_SDL2_PREFIX="$sdl_prefix" -DLMRK_CJSON_SOURCE=/build/cjson -DLMRK_FONT_DIR=/build/fonts \
  "$@" >"$cache/configure.log" 2>&1 || { cat "$cache/configure.log" >&2; die "configuring the port failed"; }
in_root cmake --build /build/tree -j "$jobs" || die "building the port failed"
in_root cmake --install /build/tree --prefix /build/out >/dev/null || die "installing the port failed"
roots_unmount

mkdir -p "$out"
cp -a "$root/build/out/." "$out/"
"$here/dev/elf_check.sh" "$out"
step "the port is in $out"
