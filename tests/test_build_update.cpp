// The build script's update step: a downloaded update (update/download.zip
// and update/download.tag, as the launcher leaves them) applied before the
// build, refused whole when it is unsafe, undone when its build fails, and
// left whole whenever the script is killed.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "support/build_tree.h"
#include "support/port_tree.h"
#include "files.h"
#include "pack_zip.h"
#include "support/zip_file.h"

namespace {

const char OLD_VERSION[] = "#define LMRK_VERSION \"v3.2\"\n";
const char NEW_VERSION[] = "#define LMRK_VERSION \"v3.3\"\n";
const char NEW_GAME[] = "#!/bin/sh\n# the game of v3.3\n";

// Every file of the port but the update's and the build's own folders, by
// path from the top folder: "x:" or "-:" (executable or not), then the bytes.
void snapshot_into(const std::string &top, const std::string &rel, std::map<std::string, std::string> &into) {
  DIR *d = opendir((top + "/" + rel).c_str());
  if (!d) return;
  while (struct dirent *e = readdir(d)) {
    std::string n = e->d_name;
    std::string path = rel.empty() ? n : rel + "/" + n;
    if (n == "." || n == ".." || path == "update" || path == "build") continue;
    struct stat st;
    if (lstat((top + "/" + path).c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      into[path + "/"] = "folder";
      snapshot_into(top, path, into);
    } else {
      into[path] = std::string(st.st_mode & S_IXUSR ? "x:" : "-:") + read_file(top + "/" + path);
    }
  }
  closedir(d);
}

std::map<std::string, std::string> snapshot(const std::string &top) {
  std::map<std::string, std::string> s;
  snapshot_into(top, "", s);
  return s;
}

// Where two snapshots differ, for a failure message.
std::string differences(const std::map<std::string, std::string> &a, const std::map<std::string, std::string> &b) {
  std::string d;
  for (const auto &[path, v] : a)
    if (!b.count(path)) d += "only before: " + path + "\n";
    else if (b.at(path) != v) d += "changed: " + path + "\n";
  for (const auto &[path, v] : b)
    if (!a.count(path)) d += "only after: " + path + "\n";
  return d;
}

bool exists(const std::string &path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// A sample port with the player's ROM, settings and a save, its version
// built; an update is put where the launcher puts a verified one.
struct Port : Tree {
  std::map<std::string, std::string> before;  // the port with its version built
  Port() {
    demo_rom("rom/lmk-rom.nds");
    write_file(t.top + "/runtime/version.h", OLD_VERSION);
    write_file(t.game + "/settings.ini", "volume = 5\n");
    EXPECT_EQ(build().code, 0);
    before = snapshot(t.top);
  }
  RunResult build(std::vector<std::string> env = {}) {
    env.push_back("LMRK_NOPAUSE=1");
    return Tree::build("rom/lmk-rom.nds", env);
  }
  void put_update(const std::vector<ZipMember> &members) {
    mkdir((t.top + "/update").c_str(), 0755);
    ASSERT_TRUE(make_zip_of(t.top + "/update/download.zip", members));
    write_file(t.top + "/update/download.tag", "v3.3\n");
  }
  std::string update(const std::string &name) { return read_file(t.top + "/update/" + name); }
};

// The files of version v3.3: a new version file and game, release notes it
// adds, and the files of the player that an update must never touch.
std::vector<ZipMember> new_version(std::vector<ZipMember> more = {}) {
  std::vector<ZipMember> m = {
      {"runtime/version.h", NEW_VERSION},
      {"runtime/lmrk", NEW_GAME, 0100755},
      {"game/notes/v3.3.md", "# v3.3\nFixes.\n"},
      {"game/settings.ini", "volume = 100\n"},
      {"game/saves/slot1.sav", "a save"},
      {"rom/lmk-rom.nds", "not a ROM"},
  };
  m.insert(m.end(), more.begin(), more.end());
  return m;
}

// The port's own BUILD.sh with the edit of a newer version: sed expression.
std::string newer_script(const std::string &edit) {
  return run_prog({"sed", edit, stage_dir() + "/BUILD.sh"}, "/").out;
}
// A newer BUILD.sh that leaves a mark where the tests find it.
std::string marking_script() {
  return newer_script("s|^step 0.02 |: >build/newer-script-ran; &|");
}

const char REFUSED[] = "BUILD FAILED: the update v3.3 was set aside and your version kept: ";

}  // namespace

// Each update either goes in whole, the player's files untouched, or is
// refused before anything in the port changes: set aside, and the installed
// version built as usual.
TEST(BuildUpdate, AnUpdateGoesInWholeOrNotAtAll) {
  const std::string outside = "/tmp/lmrk-update-outside-" + std::to_string(getpid());
  struct Case {
    const char *name;
    std::vector<ZipMember> more;  // members beside those of new_version()
    std::string refusal;          // the reason after REFUSED, "" when applied
  } cases[] = {
      {"the new version", {}, ""},
      {"a newer BUILD.sh, which then builds", {{"BUILD.sh", marking_script(), 0100755}}, ""},
      {"a member under ../", {{"../escaped.txt", "x"}}, "it holds a file outside the port folder: ../escaped.txt"},
      {"a member that climbs out further in", {{"game/../../escaped.txt", "x"}},
       "it holds a file outside the port folder: game/../../escaped.txt"},
      {"an absolute path", {{outside, "x"}}, "it holds a file with an absolute path: " + outside},
      {"a link", {{"game/notes/passwd", "/etc/passwd", 0120777}}, "it holds a link: game/notes/passwd"},
      {"a name unzip changes", {{"game/notes/a\nb.md", "x"}}, "some of its file names can't be unpacked as they are"},
      {"a file where a folder is", {{"game/lang", "x"}}, "it would put a file where the folder game/lang is"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Port p;
    const std::string old_script = read_file(p.t.top + "/BUILD.sh");
    p.put_update(new_version(c.more));
    RunResult r = p.build();
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(last_line(r.out), "progress 1 Done") << r.out;
    // The player's files, whatever the update held.
    EXPECT_EQ(read_file(p.t.game + "/settings.ini"), "volume = 5\n");
    EXPECT_FALSE(exists(p.t.game + "/saves"));
    EXPECT_EQ(read_file(p.t.top + "/rom/lmk-rom.nds"), p.before.at("rom/lmk-rom.nds").substr(2));
    EXPECT_FALSE(exists(p.t.top + "/update/staging"));
    if (c.refusal.empty()) {
      EXPECT_EQ(r.out.find("BUILD FAILED"), std::string::npos) << r.out;
      EXPECT_EQ(read_file(p.t.top + "/runtime/version.h"), NEW_VERSION);
      EXPECT_EQ(read_file(p.t.game + "/lmrk"), NEW_GAME);
      EXPECT_EQ(read_file(p.t.game + "/notes/v3.3.md"), "# v3.3\nFixes.\n");
      EXPECT_EQ(p.update("applied"), "v3.3\n");
      EXPECT_FALSE(exists(p.t.top + "/update/set-aside"));
      // The way back holds what the update replaced.
      EXPECT_EQ(p.update("rollback/runtime/version.h"), OLD_VERSION);
      EXPECT_EQ(access((p.t.top + "/update/rollback.sh").c_str(), X_OK), 0);
      bool new_script = !c.more.empty() && c.more[0].name == "BUILD.sh";
      EXPECT_EQ(exists(p.t.top + "/build/newer-script-ran"), new_script);
      if (new_script) {
        EXPECT_EQ(read_file(p.t.top + "/BUILD.sh"), marking_script());
        EXPECT_EQ(p.update("rollback/BUILD.sh"), old_script);
      }
    } else {
      EXPECT_NE(r.out.find(REFUSED + c.refusal + "\n"), std::string::npos) << r.out;
      EXPECT_EQ(differences(p.before, snapshot(p.t.top)), "");
      EXPECT_FALSE(exists(p.t.top + "/escaped.txt") || exists(p.t.top + "/../escaped.txt") || exists(outside));
      EXPECT_EQ(p.update("set-aside"), "v3.3\n");
      EXPECT_TRUE(exists(p.t.top + "/update/set-aside.zip"));
      EXPECT_FALSE(exists(p.t.top + "/update/download.zip") || exists(p.t.top + "/update/download.tag") ||
                   exists(p.t.top + "/update/applied"));
    }
    remove(outside.c_str());
  }
}

// The two unpackers of the port, the build script's for an update (unzip
// with its own checks) and the HD pack's C++ reader, given the same zips
// with one hostile name each, take or refuse each alike: what one would
// unpack the other must too, and neither takes what the other refuses.
TEST(BuildUpdate, ScriptAndPackReaderGiveHostileNamesOneVerdict) {
  const std::string outside = "/tmp/lmrk-agree-outside-" + std::to_string(getpid());
  const std::string deep = "game/notes/" + [] {
    std::string d;
    while (d.size() < 1000) d += std::string(99, 'd') + "/";
    return d;
  }() + "x.md";
  struct Case {
    const char *name;
    std::vector<ZipMember> more;  // members beside those of new_version()
    bool taken;
  } cases[] = {
      {"plain names", {{"game/notes/extra.md", "x"}}, true},
      {"an absolute path", {{outside, "x"}}, false},
      {"a member under ../", {{"../escaped.txt", "x"}}, false},
      {"a .. further in", {{"game/../../escaped.txt", "x"}}, false},
      {"a link", {{"game/notes/passwd", "/etc/passwd", 0120777}}, false},
      {"a back slash", {{"game\\notes\\x.md", "x"}}, false},
      {"a line feed", {{"game/notes/a\nb.md", "x"}}, false},
      {"a control byte", {{"game/notes/a\x01b.md", "x"}}, false},
      {"a member under a file", {{"game/notes/v3.3.md/inner.md", "x"}}, false},
      {"a name twice", {{"game/notes/twice.md", "x"}, {"game/notes/twice.md", "y"}}, false},
      {"a part too long for a file system", {{"game/notes/" + std::string(300, 'n'), "x"}}, false},
      {"a name over a thousand bytes", {{deep, "x"}}, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Port p;
    p.put_update(new_version(c.more));
    // The C++ reader first, on the very zip the script is about to take.
    std::string zip = read_file(p.t.top + "/update/download.zip");
    char out[] = "/tmp/lmrk-agree-XXXXXX";
    ASSERT_NE(mkdtemp(out), nullptr);
    Fd fd(file_open((p.t.top + "/update/download.zip").c_str()));
    char why[600];
    bool pack_took = pack_zip_unpack(fd.fd, (long long)zip.size(), out, nullptr, nullptr, why,
                                     sizeof why) == 1;
    run_prog({"rm", "-rf", out}, "/");
    RunResult r = p.build();
    bool script_took = r.out.find("BUILD FAILED") == std::string::npos &&
                       read_file(p.t.top + "/runtime/version.h") == NEW_VERSION;
    EXPECT_EQ(c.taken, pack_took) << "the pack's reader: " << why;
    EXPECT_EQ(c.taken, script_took) << "the build script: " << r.out;
    remove(outside.c_str());
  }
}

// The files of an update go in with the port's modes, whatever the zip
// says: programs and scripts 0755 (those the port's layout names, and every
// ELF file or #! script, even when the zip lost their exec bit), the rest
// 0644, nothing anyone may change.
TEST(BuildUpdate, InstalledWithThePortsModesWhateverTheZipSays) {
  const std::string elf = "\x7f" "ELF\x02\x01\x01";
  struct Case {
    ZipMember member;
    mode_t installed;
  } cases[] = {
      {{"runtime/version.h", NEW_VERSION, 0100666}, 0644},
      {{"runtime/lmrk", NEW_GAME, 0100644}, 0755},
      {{"game/lmrk-hdpack", "named a program by the layout", 0100644}, 0755},
      {{"game/lmrk-launcher", elf, 0100600}, 0755},
      {{"BUILD.sh", marking_script(), 0100775}, 0755},
      {{"game/tools/run", "#!/bin/sh\n", 0100644}, 0755},
      {{"game/tools/convert", elf, 0100644}, 0755},
      {{"game/tools/open", "#!/bin/sh\n", 0100777}, 0755},
      {{"game/tools/hashbang", "#! is how a script begins", 0100644}, 0755},
      {{"game/tools/ELF", "\x7f" "EL", 0100644}, 0644},
      {{"game/notes/v3.3.md", "# v3.3\n", 0100600}, 0644},
      {{"game/lang/extra.txt", "x", 0100666}, 0644},
  };
  std::vector<ZipMember> members;
  for (const Case &c : cases) members.push_back(c.member);
  Port p;
  p.put_update(members);
  RunResult r = p.build();
  ASSERT_EQ(r.code, 0) << r.out;
  ASSERT_EQ(read_file(p.t.top + "/runtime/version.h"), NEW_VERSION);
  for (const Case &c : cases) {
    struct stat st;
    ASSERT_EQ(lstat((p.t.top + "/" + c.member.name).c_str(), &st), 0) << c.member.name;
    EXPECT_EQ(st.st_mode & 07777, c.installed) << c.member.name << " from " << std::oct << c.member.mode;
  }
}

// A zip a maintainer's mistake shaped is refused before anything in the
// port moves, with a word of its own for the launcher: the port's files
// under a top folder, no runtime/version.h, or one that names another
// release than the tag the zip was signed for.
TEST(BuildUpdate, AMaintainersMistakeIsRefusedBeforeAnythingMoves) {
  auto under = [](const std::string &top) {
    std::vector<ZipMember> m = new_version();
    for (ZipMember &z : m) z.name = top + z.name;
    return m;
  };
  auto without_version = [] {
    std::vector<ZipMember> m = new_version();
    m.erase(m.begin());
    return m;
  };
  auto version_file = [](const std::string &text) {
    std::vector<ZipMember> m = new_version();
    m[0].data = text;
    return m;
  };
  struct Case {
    const char *name;
    std::vector<ZipMember> members;
    std::string word;     // the reason line
    std::string refusal;  // the English reason after REFUSED
  } cases[] = {
      {"a top folder", under("Lumarka-Modern/"), "failed update_top_folder Lumarka-Modern/",
       "its files are inside the folder Lumarka-Modern/ instead of at the top of the zip"},
      {"two top folders", under("dist/Lumarka-Modern/"), "failed update_top_folder dist/Lumarka-Modern/",
       "its files are inside the folder dist/Lumarka-Modern/ instead of at the top of the zip"},
      {"no version file", without_version(), "failed update_no_version", "it holds no runtime/version.h"},
      {"a version file that names none", version_file("#define LMRK_VERSION v3.3\n"),
       "failed update_no_version", "its runtime/version.h names no version"},
      {"the version of another release", version_file("#define LMRK_VERSION \"v3.2\"\n"),
       "failed update_other_version v3.2", "its runtime/version.h names v3.2, not v3.3"},
      {"the first definition is the one read",
       version_file("#define LMRK_VERSION \"v3.4\"\n#define LMRK_VERSION \"v3.3\"\n"),
       "failed update_other_version v3.4", "its runtime/version.h names v3.4, not v3.3"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Port p;
    p.put_update(c.members);
    RunResult r = p.build();
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_NE(r.out.find(c.word + "\n" + REFUSED + c.refusal + "\n"), std::string::npos) << r.out;
    EXPECT_EQ(last_line(r.out), "progress 1 Done") << r.out;
    EXPECT_EQ(differences(p.before, snapshot(p.t.top)), "");
    EXPECT_EQ(p.update("set-aside"), "v3.3\n");
    EXPECT_TRUE(exists(p.t.top + "/update/set-aside.zip"));
    EXPECT_FALSE(exists(p.t.top + "/update/download.zip") || exists(p.t.top + "/update/staging") ||
                 exists(p.t.top + "/update/rollback.sh"));
  }
}

// The player's files, which an update never replaces, are the files the
// release command refuses to sign: the one zip is fed to both, and each
// path gets the same verdict from the two.
TEST(BuildUpdate, ThePlayersFilesAreThoseTheReleaseCommandRefuses) {
  struct Case {
    std::string path;
    bool players;
  };
  std::vector<Case> cases;
  for (const char *path : {"game/settings.ini", "game/controls.ini", "game/launcher.ini", "game/data/lmrk.nds",
                           "game/data/other.bin", "game/lmrk", "game/played.log", "game/saves/slot1.sav",
                           "game/slot2.sav", "game/hd-pack.plan", "game/hd-pack.log",
                           "game/textures/hd-pack/hd-pack.txt", "game/textures/hd-pack.lock", "rom/lmk-rom.nds",
                           "update/download.tag", "build/build.log", ".lmrk.lock"})
    cases.push_back({path, true});
  // Beside them, the port's own.
  for (const char *path : {"game/notes/slot.sav", "game/data.txt", "game/lmrk-hdpack", "game/lmrk.txt",
                           "game/textures/other.png", "game/settings.ini.example", "runtime/settings.ini",
                           "roms.txt", "game/notes/played.log"})
    cases.push_back({path, false});
  std::vector<ZipMember> members = {{"runtime/version.h", NEW_VERSION}};
  for (const Case &c : cases) members.push_back({c.path, "the update's " + c.path});
  Port p;
  p.put_update(members);
  const std::string zip = p.t.top + "/update/download.zip";
  RunResult checked = run_prog({LMRK_PYTHON, "-S", LMRK_SOURCE_DIR "/dev/release_zip.py", "release", zip, "v3.3"}, "/");
  ASSERT_NE(checked.code, 2) << checked.out << checked.err;
  // Stopped once the files are in, before the build makes its own.
  RunResult r = p.build({"LMRK_TEST_UPDATE_KILL_AT=applied"});
  ASSERT_EQ(r.code, -1) << r.out;
  ASSERT_EQ(read_file(p.t.top + "/runtime/version.h"), NEW_VERSION) << r.out;
  for (const Case &c : cases) {
    bool kept = read_file(p.t.top + "/" + c.path) != "the update's " + c.path;
    bool refused = ("\n" + checked.out).find("\n" + c.path + ": a player's file") != std::string::npos;
    EXPECT_EQ(kept, c.players) << c.path << (c.players ? " was replaced by the update" : " was not installed");
    EXPECT_EQ(refused, c.players) << c.path << (c.players ? " is signed by the release command" : " is refused by it");
  }
}

// The update's own files are only ever regular files: a link planted where
// the script notes a set-aside tag or keeps the set-aside zip is removed,
// never written or moved through.
TEST(BuildUpdate, SettingAsideNeverGoesThroughALink) {
  Port p;
  p.put_update(new_version({{"../escaped.txt", "x"}}));
  const std::string tag_file = p.t.top + "/theirs.txt", folder = p.t.top + "/theirs";
  write_file(tag_file, "their file\n");
  mkdir(folder.c_str(), 0755);
  ASSERT_EQ(symlink(tag_file.c_str(), (p.t.top + "/update/set-aside").c_str()), 0);
  ASSERT_EQ(symlink(folder.c_str(), (p.t.top + "/update/set-aside.zip").c_str()), 0);
  RunResult r = p.build();
  EXPECT_NE(r.out.find(REFUSED), std::string::npos) << r.out;
  EXPECT_EQ(read_file(tag_file), "their file\n");
  EXPECT_TRUE(listed_names(folder).empty());
  for (const char *own : {"set-aside", "set-aside.zip"}) {
    struct stat st;
    EXPECT_TRUE(lstat((p.t.top + "/update/" + own).c_str(), &st) == 0 && S_ISREG(st.st_mode)) << own;
  }
  EXPECT_EQ(p.update("set-aside"), "v3.3\n");
}

// A build that fails after the update puts the version before it back, byte
// for byte, builds it again so that it stays playable, sets the update aside
// and says why. The script of the version before does all of it, so that it
// happens however the update's own script fails; when the version before
// does not build again either, the last line says so. The way back of the
// update works by hand as well.
TEST(BuildUpdate, AFailedBuildUndoesTheUpdate) {
  // Writes over a file that the update's zip does not hold, which its way
  // back therefore leaves: the player's ROM is no longer on the list.
  const std::string spoils = "printf 'ZZZZ other\\n' >runtime/roms.txt; ";
  const std::string not_listed =
      "this ROM is LMRK DEMO (ZLMD), not Lumarka (runtime/roms.txt lists the ROMs this port builds from)";
  struct Case {
    const char *name;
    std::vector<ZipMember> more;
    std::string said;    // the failed build's own BUILD FAILED reason, "" when it gives none
    std::string reason;  // the reason the last line gives for it
    std::string again;   // the reason the version before did not build again, "" when it did
  } cases[] = {
      {"the new ROM list refuses the player's ROM", {{"runtime/roms.txt", "ZZZZ other\n"}}, not_listed,
       not_listed, ""},
      {"the newer BUILD.sh fails after the new game is in place",
       {{"BUILD.sh", newer_script("s|^step 1 \"Done\"|fail \"the last step broke\"|"), 0100755}},
       "the last step broke", "the last step broke", ""},
      {"a newer BUILD.sh that fails with no undo of its own",
       {{"BUILD.sh", "#!/bin/sh\necho 'BUILD FAILED: it broke'\nexit 1\n", 0100755}}, "it broke", "it broke",
       ""},
      {"a newer BUILD.sh that ends without a word", {{"BUILD.sh", "#!/bin/sh\nexit 7\n", 0100755}}, "",
       "its build script ended with status 7", ""},
      {"a newer BUILD.sh that no shell can read", {{"BUILD.sh", "#!/bin/sh\nif then ( fi\n", 0100755}}, "",
       "its build script ended with status 2", ""},
      {"a newer BUILD.sh that leaves the version before unable to build",
       {{"BUILD.sh", "#!/bin/sh\n" + spoils + "echo 'BUILD FAILED: it broke'\nexit 1\n", 0100755}},
       "it broke", "it broke", not_listed},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Port p;
    p.put_update(new_version(c.more));
    RunResult r = p.build();
    EXPECT_NE(r.code, 0) << r.out;
    if (!c.said.empty()) {
      EXPECT_NE(r.out.find("BUILD FAILED: " + c.said + "\n"), std::string::npos) << r.out;
    }
    const std::string said =
        c.again.empty()
            ? "failed update_undone v3.3\nBUILD FAILED: the update v3.3 did not build, so your version before it is back: " +
                  c.reason
            : "failed update_undone_unbuilt v3.3\nBUILD FAILED: the update v3.3 did not build (" + c.reason +
                  ") and was undone, but your version before it did not build again: " + c.again;
    EXPECT_EQ(r.out.substr(r.out.size() - std::min(r.out.size(), said.size() + 1)), said + "\n") << r.out;
    EXPECT_EQ(last_line(read_file(p.t.top + "/build/build.log")), last_line(said));
    EXPECT_EQ(read_file(p.t.top + "/runtime/version.h"), OLD_VERSION);
    EXPECT_EQ(p.update("set-aside"), "v3.3\n");
    EXPECT_TRUE(exists(p.t.top + "/update/set-aside.zip"));
    EXPECT_FALSE(exists(p.t.top + "/update/download.zip") || exists(p.t.top + "/update/applied"));
    if (!c.again.empty()) continue;
    EXPECT_EQ(differences(p.before, snapshot(p.t.top)), "");
    // The next start builds the version that is there.
    EXPECT_EQ(p.build().code, 0);
    EXPECT_EQ(differences(p.before, snapshot(p.t.top)), "");
  }
  // After an update that built, its way back, run by hand, brings the files
  // of the version before back and takes those it added away.
  Port p;
  p.put_update(new_version());
  ASSERT_EQ(p.build().code, 0);
  remove((p.t.top + "/update/download.zip").c_str());
  ASSERT_EQ(run_prog({p.t.top + "/update/rollback.sh"}, "/").code, 0);
  ASSERT_EQ(p.build().code, 0);
  EXPECT_EQ(differences(p.before, snapshot(p.t.top)), "");
}

// A program this machine lacks, to apply the update (unzip) or to build it
// (one its newer BUILD.sh needs), is named, and the update is set aside with
// that reason beside its tag, its zip kept: installing the program is what
// the player can do, and RETRY then applies the zip kept.
TEST(BuildUpdate, AMissingProgramIsNamedAndTheUpdateKept) {
  struct Case {
    const char *name;
    std::vector<ZipMember> more;
    bool no_unzip;       // unzip is not on the search path
    int code;            // the script's exit status
    std::string said;    // its reason line and BUILD FAILED line
  } cases[] = {
      {"unzip missing to apply it", {}, true, 0,
       "failed update_tool v3.3 unzip\nBUILD FAILED: the update v3.3 was set aside and your version kept: "
       "the program unzip is needed to apply it; please install unzip\n"},
      {"a program its BUILD.sh needs",
       {{"BUILD.sh", newer_script("s|for tool in od |for tool in lmrk-no-such-tool od |"), 0100755}}, false, 1,
       "failed update_tool v3.3 lmrk-no-such-tool\nBUILD FAILED: the update v3.3 needs the program "
       "lmrk-no-such-tool to build, so your version before it is back: the build needs the program "
       "lmrk-no-such-tool; please install it\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Port p;
    p.put_update(new_version(c.more));
    std::vector<std::string> env;
    char bin_tmpl[] = "/tmp/lmrk-bin-XXXXXX";
    std::string bin = c.no_unzip && mkdtemp(bin_tmpl) ? bin_tmpl : "";
    if (!bin.empty()) {
      // Every program of the system but unzip, through links of its own.
      for (const char *dir : {"/usr/bin", "/bin"}) {
        DIR *d = opendir(dir);
        while (struct dirent *e = d ? readdir(d) : nullptr) {
          std::string n = e->d_name;
          if (n[0] != '.' && n != "unzip")
            (void)symlink((std::string(dir) + "/" + n).c_str(), (bin + "/" + n).c_str());
        }
        if (d) closedir(d);
      }
      env.push_back("PATH=" + bin);
    }
    RunResult r = p.build(env);
    if (!bin.empty()) run_prog({"rm", "-rf", bin}, "/");
    EXPECT_EQ(r.code, c.code) << r.out;
    EXPECT_NE(r.out.find(c.said), std::string::npos) << r.out;
    EXPECT_EQ(read_file(p.t.top + "/runtime/version.h"), OLD_VERSION);
    std::string tool = c.no_unzip ? "unzip" : "lmrk-no-such-tool";
    EXPECT_EQ(p.update("set-aside"), "v3.3\ntool " + tool + "\n");
    EXPECT_TRUE(exists(p.t.top + "/update/set-aside.zip"));
    EXPECT_FALSE(exists(p.t.top + "/update/download.zip") || exists(p.t.top + "/update/applied"));
    // The version before is whole and built.
    EXPECT_EQ(differences(p.before, snapshot(p.t.top)), "");
  }
}

// SIGKILL at each point of an apply (and of an undo), then a new start: the
// port holds the new version whole (or, for an undo, the old one), exactly
// as after a run that nobody stopped, and the update went in only once.
TEST(BuildUpdate, AKillAnywhereLeavesOneVersionWhole) {
  const std::vector<ZipMember> good = new_version({{"BUILD.sh", marking_script(), 0100755}});
  const std::vector<ZipMember> failing = new_version({{"runtime/roms.txt", "ZZZZ other\n"}});
  Port reference;
  reference.put_update(good);
  ASSERT_EQ(reference.build().code, 0);
  const std::map<std::string, std::string> after = snapshot(reference.t.top);
  struct Case {
    const char *point;  // where the script kills itself
    bool fails;         // the update's build fails (an undo)
  } cases[] = {
      {"unpacked", false}, {"planned", false}, {"move-1", false}, {"move-2", false}, {"move-4", false},
      {"moved", false},    {"applied", false}, {"undo", true},    {"undone", true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.point);
    Port p;
    p.put_update(c.fails ? failing : good);
    RunResult killed = p.build({std::string("LMRK_TEST_UPDATE_KILL_AT=") + c.point});
    EXPECT_EQ(killed.code, -1) << "not killed there: " << killed.out;
    RunResult again = p.build();
    EXPECT_EQ(again.code, 0) << again.out;
    EXPECT_FALSE(exists(p.t.top + "/update/applying") || exists(p.t.top + "/update/staging"));
    if (c.fails) {
      EXPECT_EQ(differences(p.before, snapshot(p.t.top)), "");
      EXPECT_EQ(p.update("set-aside"), "v3.3\n");
      EXPECT_FALSE(exists(p.t.top + "/update/download.zip") || exists(p.t.top + "/update/applied"));
    } else {
      EXPECT_EQ(differences(after, snapshot(p.t.top)), "");
      // One more start with the update still there builds it again without
      // applying it on top of itself: the way back keeps the old files.
      EXPECT_EQ(p.build().code, 0);
      EXPECT_EQ(differences(after, snapshot(p.t.top)), "");
      EXPECT_EQ(p.update("rollback/runtime/version.h"), OLD_VERSION);
      EXPECT_EQ(p.update("rollback/BUILD.sh"), p.before.at("BUILD.sh").substr(2));
    }
  }
}
