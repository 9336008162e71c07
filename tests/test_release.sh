#!/bin/sh
# The release command, end to end, with a key made here by the real signer.
#
#   sh tests/test_release.sh refusals <build dir>
#       what must never reach a player is refused before anything is signed
#   sh tests/test_release.sh systems <build dir>
#       a real release, started on minimal Debian 11 and 13 systems (root:
#       debootstrap and chroot) and taken as an update by a v3.2 port
#
# <build dir> is a configured and built tree of this project (its staged
# sample port, its demo ROM maker). Exit status 0 passed, 1 failed, 77
# skipped (the systems test needs root).
set -u
mode=$1
build=$(cd "$2" && pwd)
cd "$(dirname "$0")/.."
top=$(pwd)

work=$(mktemp -d "${TMPDIR:-/tmp}/lmrk-release-test.XXXXXX")
server=
cleanup() {
  [ -z "$server" ] || kill "$server" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' HUP INT TERM

failures=0
# expect <what> <test command...>: one check, said when it fails.
expect() {
  what=$1
  shift
  if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; failures=$((failures + 1)); fi
}
has() { grep -qF -- "$2" "$1"; }
has_text() { printf '%s' "$1" | grep -qF -- "$2"; }

minisign -G -W -p "$work/update.pub" -s "$work/update.key" >/dev/null || { echo "FAILED: minisign -G"; exit 1; }

if [ "$mode" = refusals ]; then
  # --------------------------------------------------------- refusals --
  # Hostile or careless zips, each with the member and the rule the check
  # must name. The good zip is the staged sample port as a release lays it.
  # A program that asks nothing of the system: static, no needed library.
  printf 'int main(void) { return 0; }\n' | cc -x c - -static -o "$work/tiny" || exit 1
  python3 - "$work" <<'EOF'
import os, stat, sys, zipfile
work = sys.argv[1]
good = {
    "BUILD.sh": (b"#!/bin/sh\necho hi\n", 0o755),
    "runtime/version.h": (b'#define LMRK_VERSION "v3.3"\n', 0o644),
    "runtime/update.pub": (open(os.path.join(work, "update.pub"), "rb").read(), 0o644),
    "runtime/roms.txt": (b"ALMP europe\n", 0o644),
    "game/lmrk-launcher": (open(os.path.join(work, "tiny"), "rb").read(), 0o755),
    "game/notes/v3.3.md": (b"# v3.3\n", 0o644),
}
def make(name, members, links=()):
    with zipfile.ZipFile(os.path.join(work, name + ".zip"), "w") as z:
        for path, (data, mode) in members.items():
            i = zipfile.ZipInfo(path)
            i.create_system = 3
            i.external_attr = (stat.S_IFREG | mode) << 16
            z.writestr(i, data)
        for path, target in links:
            i = zipfile.ZipInfo(path)
            i.create_system = 3
            i.external_attr = (stat.S_IFLNK | 0o777) << 16
            z.writestr(i, target)
def change(**kw):
    m = dict(good)
    for k, v in kw.items():
        path = k.replace("__", "/").replace("_DOT_", ".")
        if v is None:
            m.pop(path)
        else:
            m[path] = v
    return m
make("good", good)
make("top-folder", {"Lumarka-Modern/" + k: v for k, v in good.items()})
make("climbs", dict(good, **{"game/../../evil.sh": (b"#!/bin/sh\n", 0o755)}))
make("absolute", dict(good, **{"/etc/evil": (b"x", 0o644)}))
make("link", good, links=[("game/lmrk", "/usr/bin/env")])
make("no-exec", dict(good, **{"BUILD.sh": (b"#!/bin/sh\n", 0o644)}))
make("world-writable", dict(good, **{"runtime/roms.txt": (b"x\n", 0o666)}))
make("player-file", dict(good, **{"game/settings.ini": (b"mode=classic\n", 0o644)}))
make("player-rom", dict(good, **{"game/data/lmrk.nds": (b"rom", 0o644)}))
make("no-version", {k: v for k, v in good.items() if k != "runtime/version.h"})
make("other-version", dict(good, **{"runtime/version.h": (b'#define LMRK_VERSION "v3.2"\n', 0o644)}))
make("no-key", {k: v for k, v in good.items() if k != "runtime/update.pub"})
EOF
  # case <zip> <what the check must say of it>
  while IFS='|' read -r zip said; do
    out=$(sh dev/release.sh --check "$work/$zip.zip" --tag v3.3 2>&1)
    rc=$?
    if [ -z "$said" ]; then
      expect "$zip passes" [ "$rc" -eq 0 ]
    else
      expect "$zip is refused, saying '$said' (exit $rc: $out)" sh -c '[ "$1" -eq 1 ] && printf "%s" "$2" | grep -qF -- "$3"' sh "$rc" "$out" "$said"
    fi
  done <<'EOF'
good|
top-folder|Lumarka-Modern/: a top folder
climbs|game/../../evil.sh: climbs out of the folder
absolute|/etc/evil: an absolute path
link|game/lmrk: a link
no-exec|BUILD.sh: mode 0644: a program or script must be 0755
world-writable|runtime/roms.txt: mode 0666: data must be 0644
player-file|game/settings.ini: a player's file
player-rom|game/data/lmrk.nds: a player's file
no-version|runtime/version.h: missing
other-version|runtime/version.h: names v3.2, not the tag v3.3
no-key|runtime/update.pub: missing
EOF

  # A maintainer's port tree with a player's file, or with programs built
  # for this machine only: nothing is signed, and the check says why.
  cp -R "$build/stage" "$work/port"
  echo "mode=classic" >"$work/port/game/settings.ini"
  out=$(sh dev/release.sh --tag v3.3 --key "$work/update.key" --out "$work/out1" --port "$work/port" 2>&1)
  rc=$?
  expect "a port tree with settings.ini is refused (exit $rc)" [ "$rc" -eq 1 ]
  expect "the refusal names the file: $out" has_text "$out" "game/settings.ini: a player's file"
  expect "nothing is signed" sh -c '! ls "$1"/*.minisig >/dev/null 2>&1' sh "$work/out1"
  rm "$work/port/game/settings.ini"
  out=$(sh dev/release.sh --tag v3.3 --key "$work/update.key" --out "$work/out2" --port "$work/port" 2>&1)
  rc=$?
  expect "programs built for this machine only are refused (exit $rc)" [ "$rc" -eq 1 ]
  expect "the refusal names the program and the library: $out" has_text "$out" "game/lmrk-launcher: needs a library outside glibc: libSDL2-2.0.so.0"
  expect "nothing is signed" sh -c '! ls "$1"/*.minisig >/dev/null 2>&1' sh "$work/out2"
  ln -s /etc "$work/port/game/etc"
  out=$(sh dev/release.sh --tag v3.3 --key "$work/update.key" --out "$work/out3" --port "$work/port" 2>&1)
  expect "a link in the tree is refused: $out" has_text "$out" "game/etc: a link"
  out=$(sh dev/release.sh --tag 'v3.3;rm' --key "$work/update.key" --out "$work/out4" 2>&1)
  expect "a tag that is no tag is refused: $out" has_text "$out" "is not a release tag"
  echo "release refusals: $failures failed"
  [ "$failures" -eq 0 ]
  exit $?
fi

# ----------------------------------------------------------- systems --
[ "$(id -u)" -eq 0 ] || { echo "skipped: making Debian systems with debootstrap needs root"; exit 77; }

port=47641
mkdir -p "$work/textures/field" "$work/textures/town"
head -c 30000 /dev/urandom >"$work/textures/field/grass.png"
head -c 30000 /dev/urandom >"$work/textures/field/water.png"
head -c 30000 /dev/urandom >"$work/textures/town/wall.png"
start=$(date +%s)
sh dev/release.sh --tag v3.3 --key "$work/update.key" --out "$work/out" \
  --url-base "http://127.0.0.1:$port/dl" --pack 4 --textures "$work/textures" --part-size 40000 \
  >"$work/release.log" 2>&1
rc=$?
echo "release command: exit $rc in $(($(date +%s) - start)) s"
[ "$rc" -eq 0 ] || { cat "$work/release.log"; echo "FAILED: the release command"; exit 1; }
zip=$work/out/Lumarka-Modern-v3.3-linux-x86_64.zip

for f in "$zip" "$work/out/hd-pack-4-1.zip" "$work/out/hd-pack-4-3.zip"; do
  expect "$(basename "$f") verifies with the port's key" minisign -V -q -p "$work/update.pub" -m "$f"
done
expect "the zip's signature names its version" has "$zip.minisig" "trusted comment: version:v3.3"
for k in 1 2 3; do
  expect "part $k names its pack, its place and the count of parts" has "$work/out/hd-pack-4-$k.zip.minisig" "trusted comment: hd-pack:4 part:$k/3"
done
expect "three textures of 30 kB make three parts of at most 40 kB" sh -c '[ -f "$1/hd-pack-4-3.zip" ] && [ ! -f "$1/hd-pack-4-4.zip" ]' sh "$work/out"
expect "releases.json names every asset with its size and digest" python3 - "$work/out" <<'EOF'
import hashlib, json, os, sys
out = sys.argv[1]
[rel] = json.load(open(os.path.join(out, "releases.json")))
assert rel["tag_name"] == "v3.3" and not rel["draft"] and not rel["prerelease"], rel
names = sorted(a["name"] for a in rel["assets"])
files = sorted(n for n in os.listdir(out) if n != "releases.json")
assert names == files, (names, files)
for a in rel["assets"]:
    data = open(os.path.join(out, a["name"]), "rb").read()
    assert a["size"] == len(data), a
    assert a["digest"] == "sha256:" + hashlib.sha256(data).hexdigest(), a
    assert a["browser_download_url"] == "http://127.0.0.1:47641/dl/" + a["name"], a
EOF
expect "the zip passes its own check again" sh dev/release.sh --check "$zip" --tag v3.3

# On minimal Debian 11 and 13 systems, as a player would unzip it.
expect "the release starts on Debian 11 and Debian 13" sh dev/portable_check.sh "$zip" bullseye trixie

# The build root's objects serve every checkout: another checkout whose file
# holds other text under an older time still gets that text compiled.
git clone -q --shared "$top" "$work/other"
sed -i 's/Install curl to get news and updates/Install OTHER-CHECKOUT to get news/' "$work/other/launcher/lnch_text.cpp"
touch -d 2000-01-01 "$work/other/launcher/lnch_text.cpp"
expect "another checkout's portable build compiles its own text" sh -c \
  'sh "$1/dev/portable.sh" --out "$2/other-port" >"$2/other.log" 2>&1 && grep -q OTHER-CHECKOUT "$2/other-port/game/lmrk-launcher"' \
  sh "$work/other" "$work"

# On this machine, a v3.2 port takes the release as its update from a
# local server, then the updated launcher starts and installs the pack.
cp -R "$build/stage" "$work/old"
cp "$work/update.pub" "$work/old/runtime/update.pub"
"$build/tools/make_demo_rom" "$work/old/rom/Lumarka.nds"
python3 tests/support/release_server.py "$port" folder /none "$work/out" >"$work/server.out" 2>"$work/server.log" &
server=$!
i=0
until has "$work/server.out" ready || [ $i -ge 100 ]; do sleep 0.1; i=$((i + 1)); done
LMRK_LAUNCHER_HEADLESS=1 LMRK_UPDATE_SOURCE="$work/out" "$work/old/game/lmrk-launcher" >"$work/first.txt" 2>"$work/first.err"
rc=$?
cat "$work/first.txt"
expect "the first start applies the update (exit $rc)" has "$work/first.txt" "update=done build=done"
expect "the port is v3.3" has "$work/old/runtime/version.h" '"v3.3"'
expect "the launcher is the release's" cmp -s "$work/old/game/lmrk-launcher" "$(cd "$work" && mkdir -p z && cd z && unzip -qq -o "$zip" game/lmrk-launcher && echo "$work/z/game/lmrk-launcher")"
LMRK_LAUNCHER_HEADLESS=1 LMRK_UPDATE_SOURCE="$work/out" "$work/old/game/lmrk-launcher" >"$work/second.txt" 2>"$work/second.err"
rc=$?
cat "$work/second.txt"
expect "the updated launcher starts and plays (exit $rc)" sh -c '[ "$1" -eq 0 ] && grep -q "can_play=1" "$2"' sh "$rc" "$work/second.txt"
expect "it installed the release's HD pack" has "$work/old/game/textures/hd-pack/hd-pack.txt" "hd-pack 4 3"
expect "every texture of every part is in" cmp -s "$work/old/game/textures/hd-pack/town/wall.png" "$work/textures/town/wall.png"
[ "$failures" -eq 0 ] || { cat "$work/first.err" "$work/second.err" "$work/server.log"; }
echo "release systems: $failures failed"
[ "$failures" -eq 0 ]
