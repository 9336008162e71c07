#!/bin/sh
# Makes a release of the port: the zip the launcher installs as an update
# (and a player unzips as a fresh install), its signature, the HD pack's
# parts with theirs, and a one-release list to try it all before uploading.
#
#   sh dev/release.sh --tag <tag> --key <minisign secret key> --out <folder>
#                     [--url-base <url>] [--port <port tree>] [--pub <public key>]
#                     [--pack <N> --textures <folder>] [--part-size <bytes>]
#
#   --tag        the release's tag (v3.3): written to runtime/version.h and
#                signed as "version:<tag>"
#   --key        the port's minisign secret key (minisign -G); the public key
#                shipped as runtime/update.pub is made from it (minisign -R)
#                unless --pub gives it
#   --out        where the assets and releases.json go (made if missing)
#   --url-base   where the assets will be downloaded from (releases.json's
#                browser_download_url); the project's releases page by default
#   --port       a port tree to release as it is (a real port's own), instead
#                of the portable build of this project's sample port
#   --pack N --textures DIR
#                also publish HD pack N from DIR (the files that go under
#                game/textures/hd-pack/), in parts of at most --part-size
#                bytes (300 MB by default; a larger file is a part alone),
#                part k of n signed as "hd-pack:<N> part:<k>/<n>"
#
# Nothing is signed before the zip passed every check (check_release below);
# a failed check names the file and the rule, and exits with 1.
#
#   sh dev/release.sh --check <zip> --tag <tag>
#
# runs those checks alone on a zip made elsewhere.
set -eu
cd "$(dirname "$0")/.."
top=$(pwd)
. dev/release_check.sh

usage() {
  echo "usage: sh dev/release.sh --tag <tag> --key <secret key> --out <folder> [--url-base <url>] [--port <tree>] [--pub <public key>] [--pack <N> --textures <folder>] [--part-size <bytes>]" >&2
  echo "       sh dev/release.sh --check <zip> --tag <tag>" >&2
  exit 2
}

die() {
  echo "release: $*" >&2
  exit 1
}

tag=
key=
out=
url_base=
port=
pub=
pack=
textures=
part_size=300000000
check_only=
while [ $# -gt 0 ]; do
  [ $# -ge 2 ] || usage
  case $1 in
    --tag) tag=$2 ;;
    --key) key=$2 ;;
    --out) out=$2 ;;
    --url-base) url_base=${2%/} ;;
    --port) port=$2 ;;
    --pub) pub=$2 ;;
    --pack) pack=$2 ;;
    --textures) textures=$2 ;;
    --part-size) part_size=$2 ;;
    --check) check_only=$2 ;;
    *) usage ;;
  esac
  shift 2
done

# A tag names files and is read back by the launcher's version order.
case $tag in
  '' | *[!A-Za-z0-9._-]* | [!A-Za-z0-9]*) die "the tag '$tag' is not a release tag (like v3.3: letters, digits, '.', '_', '-')" ;;
esac

if [ -n "$check_only" ]; then
  [ -f "$check_only" ] || die "$check_only: no such zip"
  check_release "$check_only" "$tag" && echo "release: $check_only passed every check"
  exit $?
fi

[ -n "$key" ] && [ -n "$out" ] || usage
[ -r "$key" ] || die "$key: the secret key cannot be read"
command -v minisign >/dev/null || die "minisign is needed to sign (apt-get install minisign)"
command -v zip >/dev/null || die "zip is needed to pack the release (apt-get install zip)"
case $part_size in '' | *[!0-9]*) die "--part-size must be a number of bytes" ;; esac
if [ -n "$pack" ] || [ -n "$textures" ]; then
  case $pack in '' | *[!0-9]* | 0*) die "--pack must be the pack's number (1, 2, ...)" ;; esac
  [ -d "$textures" ] || die "--textures: '$textures' is not a folder"
fi
if [ -n "$port" ]; then
  [ -f "$port/BUILD.sh" ] || die "$port: not a port tree (no BUILD.sh)"
  port=$(cd "$port" && pwd)
fi
[ -z "$textures" ] || textures=$(cd "$textures" && pwd)
key=$(cd "$(dirname "$key")" && pwd)/$(basename "$key")
[ -z "$pub" ] || pub=$(cd "$(dirname "$pub")" && pwd)/$(basename "$pub")
mkdir -p "$out"
out=$(cd "$out" && pwd)
# The project's releases page, where the code-hosting service serves assets.
[ -n "$url_base" ] || url_base="$(sed -n 's/^set(LMRK_REPO_URL "\([^"]*\)".*/\1/p' CMakeLists.txt)/releases/download/$tag"

work=$(mktemp -d "${TMPDIR:-/tmp}/lmrk-release.XXXXXX")
trap 'rm -rf "$work"' EXIT
trap 'exit 1' HUP INT TERM

# ------------------------------------------------------------- the tree --

# What a release carries, from the port's top folder: the build script, the
# runtime (version, game codes, the stand-in game, the key), the programs and
# the data of the game folder. A player's files are never among them.
RELEASE_ITEMS="BUILD.sh runtime/roms.txt runtime/lmrk game/lmrk-launcher game/lmrk-hdpack
game/fonts game/notes game/lang"

tree=$work/tree
if [ -n "$port" ]; then
  echo "== the port tree $port"
  mkdir "$tree"
  # Taken whole, as the maintainer laid it out: the checks say what may not go.
  (cd "$port" && tar -cf - .) | (cd "$tree" && tar -xf -)
else
  echo "== the portable build"
  sh dev/portable.sh --out "$work/install" -DLMRK_VERSION="$tag"
  mkdir "$tree"
  for item in $RELEASE_ITEMS; do
    [ -e "$work/install/$item" ] || die "the portable build made no $item"
    mkdir -p "$tree/$(dirname "$item")"
    cp -R "$work/install/$item" "$tree/$item"
  done
  # The folder the player puts the ROM in, empty.
  mkdir "$tree/rom"
fi

mkdir -p "$tree/runtime"
printf '#define LMRK_VERSION "%s"\n' "$tag" >"$tree/runtime/version.h"
if [ -n "$pub" ]; then
  cp "$pub" "$tree/runtime/update.pub"
else
  rm -f "$tree/runtime/update.pub"
  minisign -R -s "$key" -p "$tree/runtime/update.pub" >/dev/null ||
    die "$key: no public key could be made from it (minisign -R)"
fi

# Programs and scripts run, everything else is read: whatever the modes of
# the tree, a player's copy gets exactly these.
find "$tree" -type d -exec chmod 0755 {} +
find "$tree" -type f | while IFS= read -r f; do
  if is_program "$f"; then chmod 0755 "$f"; else chmod 0644 "$f"; fi
done

zip_name="Lumarka-Modern-$tag-linux-x86_64.zip"
zip_path=$out/$zip_name
rm -f "$zip_path" "$zip_path.minisig"
echo "== $zip_name"
# No top folder: the members are the port's own paths. Links are stored as
# links (-y) so that the check refuses them instead of zip following them.
(cd "$tree" && find . -mindepth 1 | sed 's|^\./||' | LC_ALL=C sort | zip -q -X -y -@ "$work/release.zip")
check_release "$work/release.zip" "$tag" "$zip_name" || die "nothing was signed"
mv "$work/release.zip" "$zip_path"

# sign <file> <trusted comment>: signs and checks the signature back with
# the public key the release ships.
sign() {
  minisign -S -s "$key" -m "$1" -t "$2" >/dev/null || die "$1: minisign could not sign it"
  minisign -V -q -p "$tree/runtime/update.pub" -m "$1" ||
    die "$1: its signature does not verify with runtime/update.pub"
}
sign "$zip_path" "version:$tag"
assets="$zip_name $zip_name.minisig"

# --------------------------------------------------------------- the pack --

if [ -n "$pack" ]; then
  echo "== HD pack $pack from $textures"
  rm -f "$out/hd-pack-$pack-"*.zip "$out/hd-pack-$pack-"*.zip.minisig
  (cd "$textures" && find . -mindepth 1 ! -type d | sed 's|^\./||' | LC_ALL=C sort) >"$work/pack.files"
  [ -s "$work/pack.files" ] || die "$textures holds no file"
  # Whole files, in name order, fill a part up to the size: each part then
  # unpacks on its own.
  part=1
  size=0
  : >"$work/part.1"
  while IFS= read -r f; do
    [ -f "$textures/$f" ] && [ ! -L "$textures/$f" ] || die "$textures/$f: the pack takes only files (no links)"
    s=$(wc -c <"$textures/$f")
    if [ "$size" -gt 0 ] && [ $((size + s)) -gt "$part_size" ]; then
      part=$((part + 1))
      size=0
      : >"$work/part.$part"
    fi
    printf '%s\n' "$f" >>"$work/part.$part"
    size=$((size + s))
  done <"$work/pack.files"
  k=1
  while [ "$k" -le "$part" ]; do
    name="hd-pack-$pack-$k.zip"
    (cd "$textures" && zip -q -X -D -@ "$work/$name" <"$work/part.$k")
    check_pack_part "$work/$name" "$name" || die "nothing more was signed"
    mv "$work/$name" "$out/$name"
    # Each part says in what it signs which part of how many it is, so that
    # no part stands in for another and no list that leaves one out makes
    # a whole pack.
    sign "$out/$name" "hd-pack:$pack part:$k/$part"
    assets="$assets $name $name.minisig"
    k=$((k + 1))
  done
fi

# ---------------------------------------------------------- the list --

# One release in the code-hosting service's form, every asset with its size
# and digest, so that LMRK_UPDATE_SOURCE=<out> tries it as players will get it.
notes=
for n in "$tree/game/notes/$tag.md" "$tree/notes/$tag.md"; do
  [ -f "$n" ] && notes=$n && break
done
python3 - "$out" "$tag" "$url_base" "$notes" $assets <<'EOF'
import hashlib, json, os, sys, time
out, tag, base, notes, names = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5:]
assets = []
for name in names:
    path = os.path.join(out, name)
    h = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            h.update(block)
    assets.append({"name": name, "size": os.path.getsize(path), "digest": "sha256:" + h.hexdigest(),
                   "content_type": "application/zip" if name.endswith(".zip") else "application/octet-stream",
                   "browser_download_url": base + "/" + name})
body = open(notes, encoding="utf-8", errors="replace").read() if notes else ""
now = time.strftime("%Y-%m-%dT%H:%M:%SZ", time.gmtime())
release = {"tag_name": tag, "name": tag, "draft": False, "prerelease": False,
           "created_at": now, "published_at": now, "body": body, "assets": assets}
with open(os.path.join(out, "releases.json.tmp"), "w") as f:
    json.dump([release], f, indent=1)
    f.write("\n")
os.replace(os.path.join(out, "releases.json.tmp"), os.path.join(out, "releases.json"))
EOF

echo "== release $tag in $out"
echo "upload these assets to the release $tag:"
for a in $assets; do echo "  $a"; done
echo "try it first: LMRK_UPDATE_SOURCE=$out with the assets served under $url_base"
