// The intake of the player's ROM with real files, in temporary copies of
// the sample port: where it is found, how it is copied, what is refused
// before a byte is copied, and how a refused or vanished choice is
// forgotten, alone and through real runs of the work thread. These tests
// also run under ThreadSanitizer (ctest -L threads).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "lnch_build.h"
#include "lnch_copy.h"
#include "lnch_state.h"
#include "lnch_text.h"
#include "lnch_work.h"
#include "support/bar_text.h"
#include "support/work_fixture.h"
#include "support/zip_file.h"

namespace {

class Copy : public WorkFixture {};

}  // namespace

TEST_F(Copy, CopyRomFindsAndCopies) {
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

TEST_F(Copy, FailedCopyLeavesNothingHalfDone) {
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

TEST_F(Copy, CopyCreatesTheRomFolder) {
  run_prog({"rm", "-rf", t.top + "/rom"}, "/");
  demo_rom(t.top + "/Mine.nds");
  snprintf(g_rom_src, sizeof g_rom_src, "%s/Mine.nds", t.top.c_str());
  char out[64];
  EXPECT_EQ(copy_rom(out), 1);
  EXPECT_EQ(read_file(t.top + "/rom/lmk-rom.nds"), read_file(t.top + "/Mine.nds"));
  g_rom_src[0] = 0;
}

// Entries of ../rom that only look like ROMs are passed over, and the scan
// goes on to the next: the player's ROM is found even when the system lists
// it after all of them.
TEST_F(Copy, RomFolderScanPassesOverWhatIsNotAFile) {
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
TEST_F(Copy, RomLargerThanAnyCartridgeIsRefused) {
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

// A refused choice is forgotten: the next run looks in rom/ again, where the
// player has put the right ROM meanwhile.
TEST_F(Copy, RefusedChoiceGivesWayToTheRomFolder) {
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

// A chosen ROM that was moved away is forgotten as a refused one is, with
// its name on the bar; the next run takes the ROM in rom/.
TEST_F(Copy, AVanishedChoiceIsForgottenAndNamed) {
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
