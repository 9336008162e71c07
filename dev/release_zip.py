#!/usr/bin/env python3
"""The rules a release's zips must pass before they are signed.

    python3 dev/release_zip.py release <zip> <tag>   the port's zip
    python3 dev/release_zip.py pack <zip>            a part of the HD pack
    python3 dev/release_zip.py programs <zip> <dir>  unpacks the zip's
                                                     programs into <dir>,
                                                     one path a line out

Each broken rule is one line on standard output, "<member>: <rule>"; the
exit status is 0 when there is none, 1 when there is one, 2 when the file
is no zip at all. Every member is looked at, so one run names all of them.

The launcher installs the port's zip over a player's port and a player
unzips it as a fresh install: a member outside the top folder, a link, a
player's file or a program without its exec bits would reach every player.
"""
import os
import re
import stat
import sys
import zipfile

# A player's files and what their own port made of their ROM: a release
# never carries them, so an update can never replace them. The build script
# passes the same files over when it applies an update (update_players in
# port/BUILD.sh); a test holds the two to the same verdicts.
PLAYERS = [
    r"game/settings\.ini", r"game/controls\.ini", r"game/launcher\.ini",
    r"game/data/.*", r"game/saves/.*", r"game/[^/]*\.sav", r"game/lmrk", r"game/played\.log",
    r"game/hd-pack\.(plan|log)", r"game/textures/hd-pack([./].*)?",
    r"rom/.+", r"update/.*", r"build/.*", r"\.lmrk\.lock",
]
PLAYERS_RE = re.compile("(" + "|".join(PLAYERS) + r")/?")
# What every release must carry for the launcher to find and take it.
REQUIRED = ["BUILD.sh", "runtime/version.h", "runtime/update.pub", "game/lmrk-launcher"]
VERSION_RE = re.compile(rb'^#define LMRK_VERSION "([^"\n]*)"\s*$')


def kind(info):
    """'link', 'dir', 'file' or 'other', from the Unix mode zip stored."""
    mode = info.external_attr >> 16
    if info.create_system == 3 and mode:
        if stat.S_ISLNK(mode):
            return "link"
        if stat.S_ISDIR(mode):
            return "dir"
        if stat.S_ISREG(mode):
            return "file"
        return "other"
    return "dir" if info.filename.endswith("/") else "file"


def is_program(head):
    return head.startswith(b"\x7fELF") or head.startswith(b"#!")


def name_problems(info):
    """The rules of a member's name and kind, shared by every zip we sign."""
    name = info.filename
    if name.startswith("/") or re.match(r"^[A-Za-z]:", name):
        yield "an absolute path"
    if "\\" in name:
        yield "a back slash in the name (read as a folder by some unzippers)"
    if ".." in name.rstrip("/").split("/"):
        yield "climbs out of the folder with '..'"
    if any(ord(c) < 32 or ord(c) == 127 for c in name):
        yield "a control character in the name"
    k = kind(info)
    if k == "link":
        yield "a link (a release holds only files and folders)"
    elif k == "other":
        yield "neither a file nor a folder"


def check_names(z):
    seen = set()
    for info in z.infolist():
        for p in name_problems(info):
            yield info.filename, p
        key = info.filename.rstrip("/")
        if key in seen:
            yield info.filename, "listed twice"
        seen.add(key)


def check_release(z, tag):
    yield from check_names(z)
    names = {i.filename.rstrip("/"): i for i in z.infolist()}
    tops = {n.split("/")[0] for n in names}
    if "BUILD.sh" not in names and len(tops) == 1:
        yield tops.pop() + "/", "a top folder: the port's files must be at the top of the zip (BUILD.sh, runtime/, game/)"
    for name in REQUIRED:
        if name not in names:
            yield name, "missing: every release carries it"
    for name, info in names.items():
        if PLAYERS_RE.fullmatch(name):
            yield name, "a player's file (or made from their ROM): a release never carries it"
        if kind(info) != "file":
            continue
        with z.open(info) as f:
            head = f.read(4)
        mode = (info.external_attr >> 16) & 0o7777
        want = 0o755 if is_program(head) else 0o644
        if mode != want:
            what = "a program or script" if want == 0o755 else "data"
            yield name, "mode %04o: %s must be %04o" % (mode, what, want)
    if "runtime/version.h" in names and kind(names["runtime/version.h"]) == "file":
        m = VERSION_RE.match(z.read("runtime/version.h"))
        if not m:
            yield "runtime/version.h", 'not one line #define LMRK_VERSION "<tag>"'
        elif m.group(1) != tag.encode():
            yield "runtime/version.h", "names %s, not the tag %s" % (m.group(1).decode(errors="replace"), tag)
    pub = names.get("runtime/update.pub")
    if pub is not None and kind(pub) == "file":
        lines = z.read("runtime/update.pub").decode(errors="replace").splitlines()
        if len(lines) < 2 or not lines[0].startswith("untrusted comment:"):
            yield "runtime/update.pub", "not a minisign public key"


def check_pack(z):
    yield from check_names(z)
    if not any(kind(i) == "file" for i in z.infolist()):
        yield "(the part)", "holds no file"


def programs(z, folder):
    for info in z.infolist():
        if kind(info) != "file" or any(True for _ in name_problems(info)):
            continue
        with z.open(info) as f:
            if not f.read(4).startswith(b"\x7fELF"):
                continue
        path = os.path.join(folder, info.filename)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with z.open(info) as src, open(path, "wb") as dst:
            while True:
                block = src.read(1 << 20)
                if not block:
                    break
                dst.write(block)
        print(info.filename)


def main(argv):
    if len(argv) < 3 or argv[1] not in ("release", "pack", "programs"):
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    try:
        z = zipfile.ZipFile(argv[2])
    except (OSError, zipfile.BadZipFile) as e:
        print("%s: not a zip (%s)" % (argv[2], e))
        return 2
    with z:
        if argv[1] == "programs":
            programs(z, argv[3])
            return 0
        found = list(check_release(z, argv[3]) if argv[1] == "release" else check_pack(z))
    for member, rule in found:
        print("%s: %s" % (member, rule))
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
