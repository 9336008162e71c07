// The work module with real files, a real sh build script and the real work
// thread, in temporary copies of the sample port. The process works inside
// the copy's game folder, as the launcher does. These tests also run under
// ThreadSanitizer (ctest -R LnchWork).
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cmath>
#include <functional>
#include <signal.h>
#include <string.h>
#include <vector>
#include <string>

#include "lnch_news.h"
#include "lnch_state.h"
#include "lnch_text.h"
#include "lnch_work.h"
#include "support/bar_text.h"
#include "support/port_tree.h"
#include "support/release_server.h"
#include "support/zip_file.h"

namespace {

class LnchWork : public ::testing::Test {
 protected:
  PortTree t;
  std::string home;  // our folder before the test

  void SetUp() override {
    if (!g_m.lock) g_m.lock = SDL_CreateMutex();
    SDL_mutex *lock = g_m.lock;
    memset((void *)&g_m, 0, sizeof g_m);
    g_m.lock = lock;
    g_rom_src[0] = 0;
    g_in_lo = 0.0f;
    g_in_hi = 1.0f;
    SDL_AtomicSet(&g_restart, 0);
    tr_set_language(1);
    unsetenv("LMRK_UPDATE_SOURCE");
    char cwd[4096];
    home = getcwd(cwd, sizeof cwd) ? cwd : "/";
    t = port_tree_make();
    write_file(t.top + "/runtime/lmrk", "#!/bin/sh\n");
    chmod((t.top + "/runtime/lmrk").c_str(), 0755);
    ASSERT_EQ(chdir(t.game.c_str()), 0);
  }
  void TearDown() override {
    wait_done();
    if (chdir(home.c_str()) != 0) ADD_FAILURE() << "cannot go back to " << home;
    port_tree_remove(t);
    unsetenv("LMRK_UPDATE_SOURCE");
  }

  void wait_done() {
    EXPECT_TRUE(wait_until("the run to end", [](std::string *) { return SDL_AtomicGet(&g_done) != 0; }));
    work_stop();
  }
  void script(const std::string &body) { write_file(t.top + "/BUILD.sh", "#!/bin/sh\n" + body); }
  void demo_rom(const std::string &path) {
    RunResult r = run_prog({LMRK_DEMO_ROM, path}, "/");
    ASSERT_EQ(r.code, 0) << r.err;
  }
  void built() {
    mkdir("data", 0755);
    demo_rom(t.game + "/data/lmrk.nds");
    write_file(t.game + "/lmrk", "#!/bin/sh\n");
    chmod((t.game + "/lmrk").c_str(), 0755);
  }
  bool exists(const std::string &rel) { return access((t.top + "/" + rel).c_str(), F_OK) == 0; }
  Model copy() {
    SDL_LockMutex(g_m.lock);
    Model m = g_m;
    SDL_UnlockMutex(g_m.lock);
    return m;
  }
  // Offline without curl: an update source folder with no releases.json.
  void offline() { setenv("LMRK_UPDATE_SOURCE", t.top.c_str(), 1); }
};

// 1 when the name ends in .zip, any case.
bool zip_name_of(const std::string &name) {
  std::string end = name.size() >= 4 ? name.substr(name.size() - 4) : "";
  for (char &ch : end) ch = (char)tolower((unsigned char)ch);
  return end == ".zip";
}

std::string framed(const char *key, const std::string &arg) {
  std::string s = tr(key);
  size_t at = s.find("%s");
  if (at != std::string::npos) s.replace(at, 2, arg);
  return s;
}

}  // namespace

TEST(LnchWorkRange, InstallShareAndFrac) {
  struct Share {
    int weight, after;
    float start, lo, hi;
  } shares[] = {
      {6, 0, 0.0f, 0.0f, 1.0f}, {1, 1, 0.0f, 0.0f, 0.5f}, {1, 3, 0.2f, 0.2f, 0.4f},
      {0, 0, 0.3f, 0.3f, 1.0f}, {-2, 1, 0.5f, 0.5f, 1.0f},
  };
  for (const Share &c : shares) {
    float lo = -1, hi = -1;
    install_share(c.weight, c.after, &lo, &hi, c.start);
    EXPECT_FLOAT_EQ(lo, c.lo) << c.weight << ":" << c.after << " from " << c.start;
    EXPECT_FLOAT_EQ(hi, c.hi) << c.weight << ":" << c.after << " from " << c.start;
  }
  struct Frac {
    float lo, hi, x, want;
  } fracs[] = {
      {0, 1, 0.5f, 0.5f}, {0.5f, 1, 0.5f, 0.75f}, {0.2f, 0.4f, -3, 0.2f},
      {0.2f, 0.4f, 7, 0.4f}, {0, 1, NAN, 0.0f},
  };
  for (const Frac &c : fracs)
    EXPECT_FLOAT_EQ(install_frac(c.lo, c.hi, c.x), c.want) << "[" << c.lo << "," << c.hi << "] x=" << c.x;
}

TEST_F(LnchWork, BuildLinesMoveTheLowerBar) {
  struct Case {
    const char *line;
    float lo, hi;
    int language;
    std::string label, detail;  // "" label: the bar is not touched
    float frac;
    std::string failure;
  } cases[] = {
      {"progress 0.5 Checking your ROM", 0, 1, 1, "Checking your ROM", "50%", 0.5f, ""},
      {"progress 0.5 Checking your ROM", 0, 1, 2, tr_in("Checking your ROM", 2), "50%", 0.5f, ""},
      {"progress 0.5 Something new", 0, 1, 2, "Something new", "50%", 0.5f, ""},
      {"progress 0.5 Done", 0.5f, 1, 1, "Done", "75%", 0.75f, ""},
      {"progress 0.98 Done", 0, 1, 1, "Done", "98%", 0.98f, ""},
      // The install is whole only at the run's end, when PLAY comes.
      {"progress 0.999 Done", 0, 1, 1, "Done", "99%", 0.99f, ""},
      {"progress 1 Done\r\n", 0, 1, 1, "Done", "99%", 0.99f, ""},
      {"progress 0.25", 0, 1, 1, "", "25%", 0.25f, ""},
      {"progress 1.5 Done", 0, 1, 1, "-", "", 0, ""},
      {"compiling foo.c", 0, 1, 1, "-", "", 0, ""},
      {"BUILD FAILED: missing tool", 0, 1, 1, "-", "", 0, "BUILD FAILED: missing tool"},
  };
  for (const Case &c : cases) {
    tr_set_language(c.language);
    g_in_lo = c.lo;
    g_in_hi = c.hi;
    bar("-", "", 0, 0.0f);
    char failure[200] = "";
    on_build_line(c.line, failure);
    Model m = copy();
    float want = c.label == "-" ? c.lo : c.frac;
    EXPECT_EQ(label(m.in), c.label == "-" ? "-" : framed("in_build", c.label)) << c.line;
    EXPECT_EQ(std::string(m.in.detail), c.detail) << c.line;
    EXPECT_FLOAT_EQ(m.in.frac, want) << c.line;
    EXPECT_EQ(m.in.state, 0) << c.line;
    EXPECT_EQ(std::string(failure), c.failure) << c.line;
  }
  tr_set_language(1);
}

TEST_F(LnchWork, BuildOutcomes) {
  const std::string x(3000, 'x');
  struct Case {
    const char *name;
    std::string body;
    int ok;
    std::string label;
    int state;
    JobState job;
  } cases[] = {
      {"success keeps the last progress line",
       "echo 'progress 0.5 Checking your ROM'\necho 'compiler chatter' >&2\n", 1,
       framed("in_build", "Checking your ROM"), 0, JOB_DONE},
      {"failure line", "echo 'BUILD FAILED: x'\nexit 2\n", 0, "BUILD FAILED: x", 2, JOB_FAILED},
      {"last failure line wins", "echo 'BUILD FAILED: a'\necho 'BUILD FAILED: b'\nexit 1\n", 0,
       "BUILD FAILED: b", 2, JOB_FAILED},
      {"failure line but exit 0", "echo 'BUILD FAILED: x'\n", 1, tr("st_building"), 0, JOB_DONE},
      {"no reason given", "exit 4\n", 0, tr("err_build"), 2, JOB_FAILED},
      {"killed", "kill -9 $$\n", 0, tr("err_build_start"), 2, JOB_FAILED},
      {"a long progress text is cut", "echo 'progress 0.3 " + x + "'\n", 1,
       framed("in_build", x.substr(0, 159)), 0, JOB_DONE},
  };
  for (const Case &c : cases) {
    script(c.body);
    int ok = do_build("rom/lmk-rom.nds");
    Model m = copy();
    EXPECT_EQ(ok, c.ok) << c.name;
    EXPECT_EQ(label(m.in), c.label) << c.name;
    EXPECT_EQ(m.in.state, c.state) << c.name;
    EXPECT_EQ(m.st.build_job, c.job) << c.name;
    EXPECT_EQ(SDL_AtomicGet(&g_restart), 0) << c.name;
  }
}

TEST_F(LnchWork, BuildCommandLineEnvironmentAndUpdateFiles) {
  script("printf '%s|' \"$@\" > args\npwd > where\nprintf '%s' \"$LMRK_NOPAUSE\" > nopause\n"
         "[ -e fail ] && exit 1\nexit 0\n");
  mkdir((t.top + "/update").c_str(), 0755);
  write_file(t.top + "/update/download.zip", "z");
  ASSERT_EQ(do_build("rom/lmk-rom.zip"), 1);
  EXPECT_EQ(read_file(t.top + "/args"), "--prepare|rom/lmk-rom.zip|");
  char real[4096];
  EXPECT_EQ(read_file(t.top + "/where"), std::string(realpath(t.top.c_str(), real)) + "\n");
  EXPECT_EQ(read_file(t.top + "/nopause"), "1");
  EXPECT_FALSE(exists("update/download.zip")) << "a good build removes the update it built";

  // A failed build keeps the update, and with a way back the message says so.
  write_file(t.top + "/update/download.zip", "z");
  write_file(t.top + "/update/rollback.sh", "");
  write_file(t.top + "/fail", "");
  ASSERT_EQ(do_build("rom/lmk-rom.zip"), 0);
  EXPECT_TRUE(exists("update/download.zip"));
  EXPECT_EQ(label(copy().in), framed("err_build_rollback", tr("err_build")));
}

TEST_F(LnchWork, BuildThatReplacesTheLauncherAsksForARestart) {
  struct Case {
    const char *name;
    const char *body;
    int restart;
  } cases[] = {
      {"untouched", "exit 0\n", 0},
      {"rewritten by rename", "printf new > game/lmrk-launcher.new && mv game/lmrk-launcher.new game/lmrk-launcher\n", 1},
      {"replaced, old time kept", "cp -p game/lmrk-launcher game/x && mv game/x game/lmrk-launcher\n", 1},
      {"replaced but the build failed", "printf new > game/y && mv game/y game/lmrk-launcher\nexit 1\n", 0},
  };
  for (const Case &c : cases) {
    SDL_AtomicSet(&g_restart, 0);
    script(c.body);
    do_build("rom/lmk-rom.nds");
    EXPECT_EQ(SDL_AtomicGet(&g_restart), c.restart) << c.name;
  }
}

TEST_F(LnchWork, ScanReadsTheInstallation) {
  demo_rom(t.top + "/demo.nds");
  const std::string rom = read_file(t.top + "/demo.nds");
  struct Case {
    const char *name;
    std::vector<std::pair<std::string, std::string>> files;  // from the top folder
    int built, need_rom, pack_installed, update_zip;
    std::string version, pack;
    mode_t game_mode = 0755;  // of game/lmrk when the case writes it
  } cases[] = {
      {"nothing", {}, 0, 1, 0, 0, "v3.2", ""},
      {"rom but no game", {{"game/data/lmrk.nds", "r"}}, 0, 0, 0, 0, "v3.2", ""},
      {"built", {{"game/data/lmrk.nds", rom}, {"game/lmrk", "g"}}, 1, 0, 0, 0, "v3.2", ""},
      // The game's copy cut short, or no DS ROM at all: a game that would break.
      {"a copy cut short", {{"game/data/lmrk.nds", rom.substr(0, rom.size() - 1)}, {"game/lmrk", "g"}}, 0, 0, 0,
       0, "v3.2", ""},
      {"a copy that is no ROM", {{"game/data/lmrk.nds", "r"}, {"game/lmrk", "g"}}, 0, 0, 0, 0, "v3.2", ""},
      {"a game that may not be run", {{"game/data/lmrk.nds", "r"}, {"game/lmrk", "g"}}, 0, 0, 0, 0, "v3.2", "",
       0644},
      {"pack 3", {{"game/textures/hd-pack/hd-pack.txt", "hd-pack 3\n"}}, 0, 1, 1, 0, "v3.2", "hd-pack-3"},
      {"pack 0", {{"game/textures/hd-pack/hd-pack.txt", "hd-pack 0\n"}}, 0, 1, 1, 0, "v3.2", ""},
      {"pack junk", {{"game/textures/hd-pack/hd-pack.txt", "textures\n"}}, 0, 1, 1, 0, "v3.2", ""},
      {"pack number no int holds", {{"game/textures/hd-pack/hd-pack.txt", "hd-pack 99999999999\n"}}, 0, 1, 1, 0,
       "v3.2", ""},
      {"update waiting", {{"update/download.zip", "z"}}, 0, 1, 0, 1, "v3.2", ""},
      {"long version", {{"runtime/version.h", "// x\n#define LMRK_VERSION \"" + std::string(40, '9') + "\"\n"}},
       0, 1, 0, 0, std::string(31, '9'), ""},
      {"no quote at the end", {{"runtime/version.h", "#define LMRK_VERSION \"v1\n#define LMRK_VERSION \"v2\"\n"}},
       0, 1, 0, 0, "", ""},
      {"no version file", {{"runtime/version.h", ""}}, 0, 1, 0, 0, "", ""},
  };
  for (const Case &c : cases) {
    PortTree fresh = port_tree_make();
    ASSERT_EQ(chdir(fresh.game.c_str()), 0);
    for (const auto &f : c.files) {
      std::string path = fresh.top + "/" + f.first;
      run_prog({"mkdir", "-p", path.substr(0, path.rfind('/'))}, "/");
      write_file(path, f.second);
      if (f.first == "game/lmrk") chmod(path.c_str(), c.game_mode);
    }
    if (std::string(c.name) == "no version file") remove("../runtime/version.h");
    SDL_LockMutex(g_m.lock);
    g_m.st.online = 1;
    SDL_UnlockMutex(g_m.lock);
    scan_local();
    SDL_LockMutex(g_m.lock);
    Model m = g_m;
    SDL_UnlockMutex(g_m.lock);
    EXPECT_EQ(m.st.built, c.built) << c.name;
    EXPECT_EQ(m.st.need_rom, c.need_rom) << c.name;
    EXPECT_EQ(m.st.pack_installed, c.pack_installed) << c.name;
    EXPECT_EQ(m.st.update_zip, c.update_zip) << c.name;
    EXPECT_EQ(m.st.updates_here, 0) << c.name;
    EXPECT_EQ(m.st.online, 1) << c.name << ": the scan leaves online alone";
    EXPECT_EQ(std::string(m.st.version), c.version) << c.name;
    EXPECT_EQ(std::string(m.pack), c.pack) << c.name;
    ASSERT_EQ(chdir(t.game.c_str()), 0);
    port_tree_remove(fresh);
  }
}

TEST_F(LnchWork, CopyRomFindsAndCopies) {
  demo_rom(t.top + "/demo.nds");
  ASSERT_TRUE(make_zip(t.top + "/demo.zip", {t.top + "/demo.nds"}, 1));
  const std::string rom = read_file(t.top + "/demo.nds"), zipped = read_file(t.top + "/demo.zip");
  auto content = [&](const std::string &name) { return zip_name_of(name) ? zipped : rom; };
  struct Case {
    const char *name;
    std::vector<std::string> in_rom;  // files put in rom/ (holding the demo ROM)
    std::string choice;               // g_rom_src; "@" stands for the top folder
    int result;
    std::string out;
    bool copied;  // the lower bar showed the copy
  } cases[] = {
      {"fixed name wins, no copy", {"lmk-rom.nds", "other.nds"}, "", 1, "rom/lmk-rom.nds", false},
      {"fixed zip name", {"lmk-rom.zip"}, "", 1, "rom/lmk-rom.zip", false},
      {"any name is copied", {"Game.NDS"}, "", 1, "rom/lmk-rom.nds", true},
      {"lmk-rom. names are not searched", {"lmk-rom.NDS", "lmk-rom.nds.part"}, "", 0, "", false},
      {"nothing at all", {"notes.txt"}, "", 0, "", false},
      {"a chosen zip", {}, "@/Game.Zip", 1, "rom/lmk-rom.zip", true},
      {"the choice wins over rom/", {"other.nds"}, "@/Game.Zip", 1, "rom/lmk-rom.zip", true},
      {"chosen by its relative fixed name", {"lmk-rom.nds"}, "../rom/lmk-rom.nds", 1, "rom/lmk-rom.nds", false},
      {"chosen by an absolute path to the same file", {"lmk-rom.nds"}, "@/rom/lmk-rom.nds", 1, "rom/lmk-rom.nds", false},
      {"chosen through a link to the same file", {"lmk-rom.nds"}, "@/link.nds", 1, "rom/lmk-rom.nds", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    run_prog({"rm", "-rf", t.top + "/rom"}, "/");
    mkdir((t.top + "/rom").c_str(), 0755);
    for (const std::string &f : c.in_rom) write_file(t.top + "/rom/" + f, content(f));
    write_file(t.top + "/Game.Zip", zipped);
    remove((t.top + "/link.nds").c_str());
    symlink((t.top + "/rom/lmk-rom.nds").c_str(), (t.top + "/link.nds").c_str());
    std::string choice = c.choice;
    if (!choice.empty() && choice[0] == '@') choice = t.top + choice.substr(1);
    snprintf(g_rom_src, sizeof g_rom_src, "%s", choice.c_str());
    bar("before", "", 1, 0.0f);
    char out[64] = "";
    int r = copy_rom(out);
    EXPECT_EQ(r, c.result);
    if (r != 1) continue;
    EXPECT_EQ(std::string(out), c.out);
    EXPECT_EQ(read_file(t.top + "/" + c.out), content(c.out)) << "the ROM in place is whole";
    EXPECT_EQ(label(copy().in), c.copied ? tr("rom_copy") : "before");
  }
  g_rom_src[0] = 0;
}

TEST_F(LnchWork, FailedCopyLeavesNothingHalfDone) {
  demo_rom(t.top + "/rom/lmk-rom.nds");
  const std::string old = read_file(t.top + "/rom/lmk-rom.nds");
  std::string big = t.top + "/Big.nds";
  write_file(big, old + std::string(512 * 1024, 'b'));
  mkdir((t.top + "/Folder.nds").c_str(), 0755);
  struct Case {
    const char *name;
    std::string src;
    rlim_t fsize;  // file-size limit during the copy, 0 for none
    long error;
  } cases[] = {
      {"missing", t.top + "/none.nds", 0, ENOENT},
      {"a folder", t.top + "/Folder.nds", 0, EISDIR},
      {"file-size limit", big, 65536, EFBIG},
  };
  void (*was)(int) = signal(SIGXFSZ, SIG_IGN);  // as the launcher does
  for (const Case &c : cases) {
    snprintf(g_rom_src, sizeof g_rom_src, "%s", c.src.c_str());
    struct rlimit before;
    getrlimit(RLIMIT_FSIZE, &before);
    if (c.fsize) {
      struct rlimit lim = {c.fsize, before.rlim_max};
      setrlimit(RLIMIT_FSIZE, &lim);
    }
    char out[64];
    int r = copy_rom(out);
    setrlimit(RLIMIT_FSIZE, &before);
    EXPECT_EQ(r, -1) << c.name;
    EXPECT_EQ(g_copy_error, c.error) << c.name;
    EXPECT_EQ(read_file(t.top + "/rom/lmk-rom.nds"), old) << c.name << ": the ROM in place was harmed";
    EXPECT_FALSE(exists("rom/lmk-rom.nds.part")) << c.name;
  }
  signal(SIGXFSZ, was);
  g_rom_src[0] = 0;
}

TEST_F(LnchWork, CopyCreatesTheRomFolder) {
  run_prog({"rm", "-rf", t.top + "/rom"}, "/");
  demo_rom(t.top + "/Mine.nds");
  snprintf(g_rom_src, sizeof g_rom_src, "%s/Mine.nds", t.top.c_str());
  char out[64];
  EXPECT_EQ(copy_rom(out), 1);
  EXPECT_EQ(read_file(t.top + "/rom/lmk-rom.nds"), read_file(t.top + "/Mine.nds"));
  g_rom_src[0] = 0;
}

TEST_F(LnchWork, RunsEndWithTheRightBars) {
  const char *version = "v3.2";
  write_file(t.top + "/runtime/version.h", "#define LMRK_VERSION \"v3.2\"\n");
  struct Case {
    const char *name;
    int setup;  // 0 nothing, 1 built, 2 a ROM in rom/, 3 data/lmrk.nds only,
                // 4 a file in rom/ that is no DS ROM, 5 a choice that cannot be read,
                // 6 built with an HD pack
    std::string dl;
    float dl_frac;
    int dl_state;
    std::string in;
    std::string in_detail;
    float in_frac;
    int in_state;
    JobState build_job;
  } cases[] = {
      {"no ROM", 0, tr("dl_waiting"), 0, 0, tr("st_rom"), "", 0, 0, JOB_IDLE},
      {"built", 1, tr("st_offline"), 0, 0, tr("st_no_updates_here"), version, 1, 1, JOB_SKIPPED},
      {"ROM in rom/", 2, tr("st_offline"), 0, 0, tr("st_no_updates_here"), version, 1, 1, JOB_DONE},
      {"only data/lmrk.nds", 3, tr("st_offline"), 0, 0, tr("st_no_updates_here"), version, 1, 1, JOB_DONE},
      {"refused before the copy", 4, tr("dl_waiting"), 0, 0, "Any name.nds is not a DS ROM", "", 0, 2,
       JOB_FAILED},
      {"copy fails", 5, tr("dl_waiting"), 0, 0, framed("err_rom_copy", "error 20"), "", 0, 2, JOB_FAILED},
      {"built with a pack", 6, tr("st_offline"), 0, 0, tr("st_no_updates_here"),
       std::string(version) + " \xC2\xB7 hd-pack-3", 1, 1, JOB_SKIPPED},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    run_prog({"rm", "-rf", t.game + "/data", t.game + "/lmrk", t.game + "/textures", t.top + "/rom"}, "/");
    mkdir((t.top + "/rom").c_str(), 0755);
    g_rom_src[0] = 0;
    if (c.setup == 1 || c.setup == 6) built();
    if (c.setup == 4) write_file(t.top + "/rom/Any name.nds", std::string(4096, 'n'));
    if (c.setup == 5) snprintf(g_rom_src, sizeof g_rom_src, "%s/BUILD.sh/Game.nds", t.top.c_str());
    if (c.setup == 6) {
      run_prog({"mkdir", "-p", t.game + "/textures/hd-pack"}, "/");
      write_file(t.game + "/textures/hd-pack/hd-pack.txt", "hd-pack 3\n");
    }
    if (c.setup == 2) demo_rom(t.top + "/rom/Any name.nds");
    if (c.setup == 3) {
      mkdir("data", 0755);
      demo_rom(t.game + "/data/lmrk.nds");
    }
    offline();
    work_init("");
    work_start();
    wait_done();
    Model m = copy();
    EXPECT_EQ(m.busy, 0);
    EXPECT_EQ(m.st.online, 0);
    EXPECT_EQ(label(m.dl), c.dl);
    EXPECT_FLOAT_EQ(m.dl.frac, c.dl_frac);
    EXPECT_EQ(m.dl.state, c.dl_state);
    EXPECT_EQ(label(m.in), c.in);
    EXPECT_EQ(std::string(m.in.detail), c.in_detail);
    EXPECT_FLOAT_EQ(m.in.frac, c.in_frac);
    EXPECT_EQ(m.in.state, c.in_state);
    EXPECT_EQ(m.st.build_job, c.build_job);
    EXPECT_EQ(m.st.update_job, JOB_SKIPPED);
    EXPECT_EQ(m.st.pack_job, JOB_SKIPPED);
    if (c.setup == 3) {
      std::string log = read_file(t.top + "/build/build.log");
      EXPECT_FALSE(exists("rom/lmk-rom.nds")) << "no copy when the game has its ROM";
      EXPECT_NE(log.find("progress 1 Done"), std::string::npos) << log;
    }
  }
  g_rom_src[0] = 0;
}

// VERIFY answers when all is well; a run not asked for by VERIFY keeps
// its usual status line.
TEST_F(LnchWork, VerifySaysWhatItFound) {
  built();
  offline();
  work_init("");
  struct Step {
    void (*start)(void);
    const char *key;
  } steps[] = {{work_verify, "st_verified"}, {work_start, "st_no_updates_here"}, {work_retry, "st_no_updates_here"}};
  for (const Step &s : steps) {
    s.start();
    wait_done();
    Model m = copy();
    EXPECT_EQ(label(m.in), tr(s.key));
    EXPECT_EQ(m.in.state, 1);
    EXPECT_EQ(m.st.build_job, JOB_SKIPPED);
  }
}

// What the bars and the line under the news say when the release list
// cannot be had for want of curl (not the network's), or names a release
// nobody signed, in every language; a port that takes updates says it in
// both bars, one that does not in the upper one.
TEST_F(LnchWork, NoCurlAndUnsignedReleaseInTheBars) {
  built();
  write_file(t.top + "/runtime/version.h", "#define LMRK_VERSION \"v3.2\"\n");
  write_file(t.game + "/settings.ini", "mode = classic\n");
  std::string list = t.top + "/list", offline = t.top + "/offline";
  mkdir(list.c_str(), 0755);
  mkdir(offline.c_str(), 0755);
  write_file(list + "/releases.json",
             R"([{"tag_name":"v3.3","draft":false,"prerelease":false,"assets":[)"
             R"({"name":"L-v3.3-linux-x86_64.zip","size":1000,)"
             R"("browser_download_url":"https://dl.example/v3.3.zip"}]}])");
  std::string path = getenv("PATH") ? getenv("PATH") : "";
  struct Case {
    const char *name;
    bool updates_here;
    const char *source;  // LMRK_UPDATE_SOURCE, or null: through curl, which is not on PATH
    const char *dl, *in;
    int online;
    const char *notes;  // the line under the news, or null: the news came from the list
  } cases[] = {
      {"no curl", true, nullptr, "st_no_curl", "st_no_curl", 0, "notes_news"},
      {"no curl, no updates here", false, nullptr, "st_no_curl", "st_no_updates_here", 0, "notes_news"},
      {"offline", true, offline.c_str(), "st_offline", "st_offline", 0, "offline_news"},
      {"unsigned release", true, list.c_str(), "dl_unsigned", "st_playable", 1, nullptr},
      {"unsigned release, no updates here", false, list.c_str(), "dl_done", "st_no_updates_here", 1,
       nullptr},
  };
  for (int lang = 1; lang <= 5; lang++) {
    tr_set_language(lang);
    for (const Case &c : cases) {
      SCOPED_TRACE(std::string(c.name) + " in " + LANGUAGE_KEY[lang]);
      if (c.updates_here)
        write_file(t.top + "/runtime/update.pub", "key");
      else
        remove((t.top + "/runtime/update.pub").c_str());
      if (c.source) {
        setenv("LMRK_UPDATE_SOURCE", c.source, 1);
      } else {
        unsetenv("LMRK_UPDATE_SOURCE");
        setenv("PATH", "/nonexistent", 1);
      }
      work_init("");
      work_start();
      wait_done();
      setenv("PATH", path.c_str(), 1);
      Model m = copy();
      EXPECT_EQ(m.st.online, c.online);
      EXPECT_EQ(label(m.dl), framed(c.dl, "v3.3"));
      EXPECT_EQ(label(m.in), tr(c.in));
      EXPECT_EQ(std::string(m.in.detail), "v3.2");
      EXPECT_EQ(m.news_from_notes, c.notes != nullptr);
      if (c.notes) {
        EXPECT_STREQ(lstate_notes_key(&m.st), c.notes);
      }
      EXPECT_EQ(m.st.update_job, JOB_SKIPPED);
      EXPECT_EQ(lstate_can_play(&m.st), 1);
      EXPECT_FALSE(exists("update")) << "nothing is fetched";
    }
  }
  tr_set_language(1);
}

TEST_F(LnchWork, ChoiceDuringABuildStartsNoSecondRun) {
  script("echo 'progress 0.2 Compiling'\nwhile [ ! -e go ]; do sleep 0.02; done\nexit 1\n");
  demo_rom(t.top + "/rom/a.nds");
  offline();
  work_init("");
  work_start();
  ASSERT_TRUE(wait_until("the build to run", [&](std::string *) { return copy().st.build_job == JOB_RUNNING; }));
  SDL_Thread *running = g_thread;
  work_set_rom("/elsewhere/b.nds");
  work_start();
  work_stop();  // returns at once while the run goes on
  EXPECT_EQ(g_thread, running);
  EXPECT_EQ(SDL_AtomicGet(&g_done), 0);
  EXPECT_EQ(copy().busy, 1);
  write_file(t.top + "/go", "");
  wait_done();
  EXPECT_EQ(g_thread, nullptr);
  Model m = copy();
  EXPECT_EQ(m.st.build_job, JOB_FAILED);
  EXPECT_EQ(label(m.in), tr("err_build"));
  EXPECT_EQ(m.in.state, 2);
  SDL_LockMutex(g_m.lock);
  EXPECT_STREQ(g_rom_src, "/elsewhere/b.nds") << "kept for the next run";
  g_rom_src[0] = 0;
  SDL_UnlockMutex(g_m.lock);
}

// Every bar text follows a language change at once: finished lines, the
// offline line (not a finished one) and an error line with its arguments.
TEST_F(LnchWork, LanguageChangeRetranslatesEveryBar) {
  built();
  offline();
  work_init("");
  work_start();
  wait_done();
  tr_set_language(3);
  work_news_language("de");
  Model m = copy();
  EXPECT_EQ(label(m.dl), tr_in("st_offline", 3));
  EXPECT_EQ(label(m.in), tr_in("st_no_updates_here", 3));

  // A failed build whose fix is the rollback: the frame and the key inside it.
  mkdir((t.top + "/update").c_str(), 0755);
  write_file(t.top + "/update/download.zip", "zip");
  write_file(t.top + "/update/rollback.sh", "bat");
  script("exit 3\n");
  tr_set_language(1);
  EXPECT_EQ(do_build("rom/lmk-rom.nds"), 0);
  std::string german = tr_in("err_build_rollback", 3);
  german.replace(german.find("%s"), 2, tr_in("err_build", 3));
  tr_set_language(3);
  EXPECT_EQ(label(copy().in), german);
  tr_set_language(1);
}

// The title news_local or the notes of lang give a tag, as the news shows it.
static std::string notes_title(const std::string &lang, const char *tag) {
  std::string text = read_file("notes/" + (lang.empty() ? "" : lang + "/") + tag + ".md");
  char title[160] = "";
  news_title_from_notes(text.c_str(), title, sizeof title);
  return title;
}

TEST_F(LnchWork, LanguageChangeKeepsTheNewsSourceAndWaitsForTheRun) {
  built();
  write_file(t.top + "/releases.json",
             "[{\"tag_name\":\"v3.2\",\"name\":\"From the server\",\"published_at\":\"2026-01-02T00:00:00Z\"},"
             "{\"tag_name\":\"v9.9\",\"name\":\"No notes here\"},{\"tag_name\":\"v3.1\",\"name\":\"x\"}]");
  setenv("LMRK_UPDATE_SOURCE", t.top.c_str(), 1);
  ASSERT_NE(notes_title("fr", "v3.2"), notes_title("", "v3.2")) << "the port ships French notes";
  work_init("");
  {
    // Before any run the list is the notes'; a new language refills it.
    tr_set_language(2);
    work_news_language("fr");
    Model m = copy();
    EXPECT_EQ(m.news_from_notes, 1);
    ASSERT_GE(m.news_count, 1);
    EXPECT_STREQ(m.news[0].tag, "v3.2");
    EXPECT_EQ(std::string(m.news[0].title), notes_title("fr", "v3.2"));
    tr_set_language(1);
    work_news_language("");
  }
  work_start();
  wait_done();
  Model m = copy();
  ASSERT_EQ(m.news_count, 3);
  EXPECT_EQ(m.news_from_notes, 0);
  EXPECT_EQ(std::string(m.news[0].title), notes_title("", "v3.2"));
  EXPECT_STREQ(m.news[1].title, "No notes here");
  EXPECT_EQ(m.dl.state, 1);
  EXPECT_EQ(m.in.state, 1);

  // While a run goes, the list and the bars follow the language.
  SDL_LockMutex(g_m.lock);
  g_m.busy = 1;
  SDL_UnlockMutex(g_m.lock);
  tr_set_language(2);
  work_news_language("fr");
  m = copy();
  EXPECT_EQ(label(m.dl), tr_in("dl_done", 2));
  EXPECT_EQ(label(m.in), tr_in("st_no_updates_here", 2));
  SDL_LockMutex(g_m.lock);
  g_m.busy = 0;
  SDL_UnlockMutex(g_m.lock);

  // Idle: the releases stay, only their titles change.
  work_news_language("fr");
  m = copy();
  ASSERT_EQ(m.news_count, 3);
  EXPECT_EQ(m.news_from_notes, 0);
  const char *tags[] = {"v3.2", "v9.9", "v3.1"};
  for (int i = 0; i < 3; i++) EXPECT_STREQ(m.news[i].tag, tags[i]);
  EXPECT_STREQ(m.news[0].date, "2026-01-02");
  EXPECT_EQ(std::string(m.news[0].title), notes_title("fr", "v3.2"));
  EXPECT_STREQ(m.news[1].title, "No notes here");
  EXPECT_EQ(std::string(m.news[2].title), notes_title("fr", "v3.1"));
  EXPECT_EQ(label(m.dl), tr_in("dl_done", 2));
  EXPECT_EQ(label(m.in), tr_in("st_no_updates_here", 2));
  tr_set_language(1);
}

TEST_F(LnchWork, RestartStartsTheNewLauncher) {
  // It records how it was started: argument zero and count, its own process
  // id beside its session's (a session leader has both the same), then env.
  write_file(t.game + "/lmrk-launcher",
             "#!/bin/sh\nprintf '%s|%s\\n' \"$0\" \"$#\" > restarted.args\n"
             "echo \"$$ $(cut -d' ' -f6 /proc/$$/stat)\" > restarted.session\nenv > restarted.env\n");
  chmod((t.game + "/lmrk-launcher").c_str(), 0755);
  SDL_AtomicSet(&g_restart, 1);
  EXPECT_EQ(work_poll(), 1) << "this launcher must close";
  EXPECT_EQ(getenv("LMRK_LAUNCHER_RESTARTED"), nullptr) << "only the new launcher has it";
  EXPECT_EQ(SDL_AtomicGet(&g_restart), 0);
  EXPECT_EQ(work_poll(), 0) << "once";
  EXPECT_TRUE(wait_until("the new launcher's environment", [&](std::string *seen) {
    *seen = read_file(t.game + "/restarted.env");
    return seen->find("LMRK_LAUNCHER_RESTARTED=1\n") != std::string::npos;
  }));
  EXPECT_EQ(read_file(t.game + "/restarted.args"), "./lmrk-launcher|0\n");
  std::string session = read_file(t.game + "/restarted.session");
  size_t blank = session.find(' ');
  ASSERT_NE(blank, std::string::npos) << session;
  EXPECT_EQ(session.substr(0, blank) + "\n", session.substr(blank + 1)) << "not in a session of its own";
}

// Entries of ../rom that only look like ROMs are passed over, and the scan
// goes on to the next: the player's ROM is found even when the system lists
// it after all of them.
TEST_F(LnchWork, RomFolderScanPassesOverWhatIsNotAFile) {
  std::string rom_dir = t.top + "/rom";
  mkdir((rom_dir + "/a folder.nds").c_str(), 0755);
  symlink("nowhere.nds", (rom_dir + "/dangling.nds").c_str());
  symlink("/dev/zero", (rom_dir + "/zero.nds").c_str());
  mkfifo((rom_dir + "/pipe.zip").c_str(), 0644);
  demo_rom(t.top + "/Good.nds");
  std::string good = move_in_listed_last(t.top + "/Good.nds", rom_dir);
  ASSERT_FALSE(good.empty()) << "no name of the ROM is listed last";
  char out[64] = "";
  EXPECT_EQ(copy_rom(out), 1);
  EXPECT_STREQ(out, "rom/lmk-rom.nds");
  EXPECT_TRUE(read_file(rom_dir + "/lmk-rom.nds") == read_file(rom_dir + "/" + good));
}

// No DS cartridge holds more than 512 MiB: a larger file is refused before a
// byte of it is copied, whether chosen or found in ../rom.
TEST_F(LnchWork, RomLargerThanAnyCartridgeIsRefused) {
  struct Case {
    const char *name;
    std::string file;  // made sparse, from the top folder
    long long size;
    bool chosen;
    int result;
  } cases[] = {
      {"chosen", "Big.nds", ROM_MAX + 1, true, -1},
      {"found in rom/", "rom/Big.nds", ROM_MAX + 1, false, -1},
      {"in place under the fixed name", "rom/lmk-rom.nds", 1LL << 32, false, -1},
      {"a zip far too large", "rom/Big.zip", 1LL << 32, false, -1},
      {"exactly 512 MiB", "rom/lmk-rom.nds", ROM_MAX, false, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    run_prog({"rm", "-rf", t.top + "/rom", t.top + "/Big.nds"}, "/");
    mkdir((t.top + "/rom").c_str(), 0755);
    std::string path = t.top + "/" + c.file;
    demo_rom(path);  // a good header: only the size is wrong
    ASSERT_EQ(truncate(path.c_str(), c.size), 0);
    snprintf(g_rom_src, sizeof g_rom_src, "%s", c.chosen ? path.c_str() : "");
    built();
    run_prog({"rm", "-rf", t.game + "/data"}, "/");
    script("touch build-ran\nexit 1\n");
    offline();
    work_init("");
    work_start();
    wait_done();
    Model m = copy();
    if (c.result < 0) {
      EXPECT_EQ(label(m.in), framed("rom_too_big", c.file.substr(c.file.rfind('/') + 1)));
      EXPECT_EQ(m.in.state, 2);
      EXPECT_EQ(m.st.build_job, JOB_FAILED);
      EXPECT_FALSE(exists("build-ran"));
      if (c.file != "rom/lmk-rom.nds") {
        EXPECT_FALSE(exists("rom/lmk-rom.nds")) << "copied";
      }
    } else {
      EXPECT_TRUE(exists("build-ran"));
    }
  }
  g_rom_src[0] = 0;
}

// While another launcher copies or builds on this port, a run waits with a
// word to the player, and then finds the game that launcher built.
TEST_F(LnchWork, RunWaitsWhileAnotherLauncherWorksOnThePort) {
  script("touch build-ran\nexit 1\n");
  demo_rom(t.top + "/rom/Game.nds");
  int lock = open((t.top + "/.lmrk.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(lock, 0);
  ASSERT_EQ(flock(lock, LOCK_EX), 0);
  offline();
  work_init("");
  work_start();
  EXPECT_TRUE(wait_until("the port said busy", [&](std::string *seen) {
    *seen = label(copy().in);
    return *seen == tr("st_port_busy");
  }));
  EXPECT_EQ(copy().busy, 1);
  EXPECT_FALSE(exists("rom/lmk-rom.nds")) << "copied beside the other launcher";
  // The other launcher finishes the game and lets go.
  built();
  close(lock);
  wait_done();
  Model m = copy();
  EXPECT_FALSE(exists("build-ran")) << "built again";
  EXPECT_FALSE(exists("rom/lmk-rom.nds"));
  EXPECT_EQ(label(m.in), tr("st_no_updates_here"));
  EXPECT_EQ(m.in.state, 1);
  EXPECT_EQ(m.st.build_job, JOB_SKIPPED);
}

// The process ids of this process's children whose name is name (running or
// ended and not yet waited for).
static std::vector<int> children_named(const char *name) {
  std::vector<int> found;
  DIR *d = opendir("/proc");
  while (struct dirent *e = d ? readdir(d) : nullptr) {
    std::string stat = read_file(std::string("/proc/") + e->d_name + "/stat");
    size_t open_paren = stat.find('('), close_paren = stat.rfind(')');
    if (open_paren == std::string::npos || close_paren == std::string::npos) continue;
    int ppid = -1;
    char state = 0;
    sscanf(stat.c_str() + close_paren + 1, " %c %d", &state, &ppid);
    if (ppid == getpid() && stat.substr(open_paren + 1, close_paren - open_paren - 1) == name)
      found.push_back(atoi(e->d_name));
  }
  if (d) closedir(d);
  return found;
}

TEST_F(LnchWork, TooLargeReleaseListLeavesNoChildBehind) {
  std::string skip = release_server_unusable();
  if (!skip.empty()) GTEST_SKIP() << skip;
  built();
  ReleaseServer server("huge");
  ASSERT_TRUE(server.ok) << server.why;
  work_init("");
  work_start();
  wait_done();
  EXPECT_EQ(copy().st.online, 0);
  EXPECT_EQ(children_named("curl"), std::vector<int>{}) << "curl left running or unreaped";
}

// A refused choice is forgotten: the next run looks in rom/ again, where the
// player has put the right ROM meanwhile.
TEST_F(LnchWork, RefusedChoiceGivesWayToTheRomFolder) {
  RunResult r = run_prog({LMRK_DEMO_ROM, t.top + "/Japan.nds", "ZLMJ", "LMRK DEMO"}, "/");
  ASSERT_EQ(r.code, 0) << r.err;
  offline();
  work_init("");
  work_set_rom((t.top + "/Japan.nds").c_str());
  wait_done();
  Model m = copy();
  EXPECT_EQ(label(m.in), "Japan.nds is the Japanese version: Lumarka needs the German version");
  EXPECT_EQ(m.in.state, 2);
  EXPECT_FALSE(exists("rom/lmk-rom.nds"));
  SDL_LockMutex(g_m.lock);
  EXPECT_STREQ(g_rom_src, "");
  SDL_UnlockMutex(g_m.lock);

  demo_rom(t.top + "/rom/Good.nds");
  work_start();
  wait_done();
  EXPECT_EQ(copy().st.build_job, JOB_DONE);
  EXPECT_EQ(read_file(t.game + "/data/lmrk.nds"), read_file(t.top + "/rom/Good.nds"));
}

// Something other than a file under the lock's name would let a second
// launcher work beside one: a link, a folder or a pipe there make the port
// busy, and no copy or build starts.
TEST_F(LnchWork, ALockThatIsNoFileMakesThePortBusy) {
  const std::string lock = t.top + "/.lmrk.lock";
  struct Case {
    const char *name;
    std::function<int()> make;
  } cases[] = {
      {"a link to a file", [&] { return write_file(t.top + "/elsewhere", "") && symlink("elsewhere", lock.c_str()) == 0; }},
      {"a dangling link", [&] { return symlink("nowhere", lock.c_str()) == 0; }},
      {"a folder", [&] { return mkdir(lock.c_str(), 0755) == 0; }},
      {"a pipe", [&] { return mkfifo(lock.c_str(), 0644) == 0; }},
  };
  demo_rom(t.top + "/rom/Game.nds");
  script("touch build-ran\nexit 1\n");
  g_port_wait = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    run_prog({"rm", "-rf", lock}, "/");
    ASSERT_TRUE(c.make());
    offline();
    work_init("");
    work_start();
    wait_done();
    Model m = copy();
    EXPECT_EQ(label(m.in), tr("err_port_busy"));
    EXPECT_EQ(m.in.state, 2);
    EXPECT_FALSE(exists("build-ran"));
    EXPECT_FALSE(exists("rom/lmk-rom.nds")) << "copied";
  }
  g_port_wait = 1;
  run_prog({"rm", "-rf", lock}, "/");
}

// A build that outlasts its TERM -- its trap goes on, and a grandchild that
// ignores TERM keeps the pipe open -- told to end before it started and
// while it runs: the run still ends within a few seconds, and nothing of the
// build is left. Before, the run waited on the pipe for as long as the
// build went on.
TEST_F(LnchWork, CancelEndsABuildThatOutlastsItsTerm) {
  struct Case {
    const char *when;
    bool running;  // cancelled once the build runs, else right after the start
  } cases[] = {{"at the start", false}, {"during the build", true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.when);
    script("trap 'echo ignored' TERM\n(trap '' TERM; exec \"" LMRK_CHILD_PROC
           "\" sleep:600000) &\necho $! > grandchild\necho 'progress 0.4 Compiling'\n"
           "while :; do sleep 0.05; done\n");
    remove((t.top + "/grandchild").c_str());
    demo_rom(t.top + "/rom/Good.nds");
    offline();
    work_init("");
    work_start();
    int grandchild = 0;
    if (c.running) {
      ASSERT_TRUE(wait_until("the build's grandchild running", [&](std::string *seen) {
        grandchild = atoi(read_file(t.top + "/grandchild").c_str());
        *seen = grandchild > 0 ? read_file("/proc/" + std::to_string(grandchild) + "/cmdline") : "";
        return seen->find("sleep:600000") != std::string::npos;
      }));
    }
    work_cancel();
    EXPECT_TRUE(wait_until("the run's end", [&](std::string *) { return SDL_AtomicGet(&g_done) == 1; },
                           5000));
    wait_done();
    EXPECT_TRUE(wait_until("nothing of the build left", [&](std::string *seen) {
      int n = processes_in(t.top);
      *seen = std::to_string(n) + " processes in the port's folder";
      return n == 0;
    }));
    if (grandchild > 0) {
      EXPECT_TRUE(process_gone(grandchild));
    }
  }
}

// Temporary files that killed copies and builds left are removed by the
// next run that holds the port, and only those: names of other patterns
// stay, whatever they look like.
TEST_F(LnchWork, ARunHoldingThePortSweepsWhatKilledRunsLeft) {
  const char *debris[] = {"rom/lmk-rom.nds.Ab3xYz", "rom/lmk-rom.zip.000000", "build/rom.qwErty",
                          "build/rom-header.a1b2c3", "build/said.Q1w2E3",        "game/data/lmrk.nds.ZZZZZZ",
                          "game/lmrk.k9k9k9",        "game/lmrk-launcher.abcdef"};
  const char *kept[] = {"rom/lmk-rom.nds.Ab3xY", "rom/lmk-rom.nds.Ab3xYz1", "rom/lmk-rom.nds.Ab-xYz",
                        "rom/Game.nds.Ab3xYz", "build/rom.qwErty.log", "game/settings.ini.abcdef",
                        "game/lmrk-launcher.bak"};
  mkdir((t.top + "/build").c_str(), 0755);
  mkdir((t.game + "/data").c_str(), 0755);
  for (const char *f : debris) ASSERT_TRUE(write_file(t.top + "/" + f, "x")) << f;
  for (const char *f : kept) ASSERT_TRUE(write_file(t.top + "/" + f, "x")) << f;
  demo_rom(t.top + "/rom/Game.nds");
  script("touch build-ran\nexit 1\n");
  offline();
  work_init("");
  work_start();
  wait_done();
  EXPECT_TRUE(exists("build-ran"));
  for (const char *f : debris) EXPECT_FALSE(exists(f)) << f;
  for (const char *f : kept) EXPECT_TRUE(exists(f)) << f;
}

// A chosen ROM that was moved away is forgotten as a refused one is, with
// its name on the bar; the next run takes the ROM in rom/.
TEST_F(LnchWork, AVanishedChoiceIsForgottenAndNamed) {
  script("echo \"$2\" > build-ran\nexit 1\n");
  demo_rom(t.top + "/rom/Good.nds");
  snprintf(g_rom_src, sizeof g_rom_src, "%s", (t.top + "/Moved away.nds").c_str());
  offline();
  work_init("");
  work_start();
  wait_done();
  Model m = copy();
  EXPECT_EQ(label(m.in), framed("rom_vanished", "Moved away.nds"));
  EXPECT_EQ(m.in.state, 2);
  EXPECT_STREQ(g_rom_src, "");
  EXPECT_FALSE(exists("build-ran"));
  work_start();
  wait_done();
  EXPECT_EQ(read_file(t.top + "/build-ran"), "rom/lmk-rom.nds\n") << "the ROM in rom/ was not taken";
}

// Closing the window mid-build ends the script and everything it started;
// the script's own clean-up runs, the ROM stays as it was for the next run,
// and no program of the build runs on. The script holds the port's lock
// while it runs, so that even one outliving a killed launcher keeps others
// away.
TEST_F(LnchWork, CancelEndsTheBuildAndAllItStarted) {
  script("touch temp-file\ntrap 'rm -f temp-file; exit 1' TERM\n"
         "for f in /proc/$$/fd/*; do readlink \"$f\"; done | grep -c '/.lmrk.lock$' > lock-held\n"
         "echo 'progress 0.4 Compiling'\n\"" LMRK_CHILD_PROC "\" sleep:600000 &\necho $! > grandchild\nwait\n");
  demo_rom(t.top + "/rom/Good.nds");
  offline();
  work_init("");
  work_start();
  // The script writes the child's number right after the fork: a signal
  // before the child's exec could be lost in the shell's own fork path, so
  // the test waits for the program itself.
  int grandchild = 0;
  ASSERT_TRUE(wait_until("the build waiting in its child", [&](std::string *seen) {
    grandchild = atoi(read_file(t.top + "/grandchild").c_str());
    *seen = grandchild > 0 ? read_file("/proc/" + std::to_string(grandchild) + "/cmdline") : "";
    return seen->find("sleep:600000") != std::string::npos;
  }));
  int lock = open((t.top + "/.lmrk.lock").c_str(), O_RDONLY | O_CLOEXEC);
  EXPECT_NE(flock(lock, LOCK_EX | LOCK_NB), 0) << "the port's lock is free during the build";
  close(lock);
  work_cancel();
  wait_done();
  EXPECT_FALSE(exists("temp-file")) << "the script's clean-up did not run";
  EXPECT_TRUE(exists("rom/lmk-rom.nds")) << "the ROM was set aside for a build that was only stopped";
  EXPECT_EQ(read_file(t.top + "/lock-held"), "1\n") << "the script did not hold the port's lock";
  EXPECT_TRUE(wait_until("the build's child ended", [&](std::string *) { return process_gone(grandchild); }));
}
