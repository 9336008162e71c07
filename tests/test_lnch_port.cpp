// The port's lock through real runs of the work thread, in temporary copies
// of the sample port: a run waits for another launcher, a lock that is no
// file makes the port busy, and the run that holds it sweeps what killed
// runs left. These tests also run under ThreadSanitizer (ctest -L threads).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "lnch_port.h"
#include "lnch_state.h"
#include "lnch_text.h"
#include "lnch_work.h"
#include "support/bar_text.h"
#include "support/work_fixture.h"

namespace {

class Port : public WorkFixture {};

}  // namespace

// While another launcher copies or builds on this port, a run waits with a
// word to the player, and then finds the game that launcher built.
TEST_F(Port, RunWaitsWhileAnotherLauncherWorksOnThePort) {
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

// Something other than a file under the lock's name would let a second
// launcher work beside one: a link, a folder or a pipe there make the port
// busy, and no copy or build starts.
TEST_F(Port, ALockThatIsNoFileMakesThePortBusy) {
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

// Temporary files that killed copies and builds left are removed by the
// next run that holds the port, and only those: names of other patterns
// stay, whatever they look like.
TEST_F(Port, ARunHoldingThePortSweepsWhatKilledRunsLeft) {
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
