// The build driver with a real sh build script in temporary copies of the
// sample port: the script's lines in the lower bar, its outcomes, its
// command line and the restart it can ask for. These tests also run under
// ThreadSanitizer (ctest -L threads).
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "lnch_build.h"
#include "lnch_state.h"
#include "lnch_text.h"
#include "support/bar_text.h"
#include "support/work_fixture.h"

namespace {

// BuildRange below uses plain TEST because it needs no port folder; the tests that run a script or
// read the bar take this fixture.
class Build : public WorkFixture {};

}  // namespace

TEST(BuildRange, InstallShareAndFrac) {
  // The step gets weight / (weight + after) of what is left between start and 1. For weight 1,
  // after 3, start 0.2: 0.2 + 0.8 * 1/4 = 0.4. A weight of zero or less takes all the rest, so hi
  // is 1.
  struct Share {
    int weight, after;
    float start, lo, hi;
  } shares[] = {
      {6, 0, 0.0f, 0.0f, 1.0f}, {1, 1, 0.0f, 0.0f, 0.5f}, {1, 3, 0.2f, 0.2f, 0.4f},
      {0, 0, 0.3f, 0.3f, 1.0f}, {-2, 1, 0.5f, 0.5f, 1.0f},
  };
  for (const Share &c : shares) {
    // -1 lies outside every expected range, so an output that install_share leaves unset fails the
    // row.
    float lo = -1, hi = -1;
    install_share(c.weight, c.after, &lo, &hi, c.start);
    EXPECT_FLOAT_EQ(lo, c.lo) << c.weight << ":" << c.after << " from " << c.start;
    EXPECT_FLOAT_EQ(hi, c.hi) << c.weight << ":" << c.after << " from " << c.start;
  }
  // x is held to 0..1 before it is mapped onto lo..hi: 0.5 in 0.5..1 gives 0.75, -3 gives lo and 7
  // gives hi. NaN must give lo too, though it fails every ordered comparison.
  struct Frac {
    float lo, hi, x, want;
  } fracs[] = {
      {0, 1, 0.5f, 0.5f}, {0.5f, 1, 0.5f, 0.75f}, {0.2f, 0.4f, -3, 0.2f},
      {0.2f, 0.4f, 7, 0.4f}, {0, 1, NAN, 0.0f},
  };
  for (const Frac &c : fracs)
    EXPECT_FLOAT_EQ(install_frac(c.lo, c.hi, c.x), c.want) << "[" << c.lo << "," << c.hi << "] x=" << c.x;
}

TEST_F(Build, BuildLinesMoveTheLowerBar) {
  // The percentage is that of the whole install, not the script's own: 0.5 within 0.5..1 reads
  // 75%. A value above 1 is ignored rather than clamped, and a line without text leaves an empty
  // label.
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
    // The bar outlives each row, so it is reset to a known "-" first.
    bar("-", "", 0, 0.0f);
    char failure[200] = "";
    on_build_line(c.line, failure);
    Model m = copy();
    // A "-" label marks a line that must leave the bar alone; lo is 0 in each such row, matching
    // the 0.0f set above.
    float want = c.label == "-" ? c.lo : c.frac;
    EXPECT_EQ(label(m.in), c.label == "-" ? "-" : framed("in_build", c.label)) << c.line;
    EXPECT_EQ(std::string(m.in.detail), c.detail) << c.line;
    EXPECT_FLOAT_EQ(m.in.frac, want) << c.line;
    // Even a BUILD FAILED line leaves the state at 0: it only records the reason, and state 2
    // comes once do_build has failed.
    EXPECT_EQ(m.in.state, 0) << c.line;
    EXPECT_EQ(std::string(failure), c.failure) << c.line;
  }
  // The language is global, so it goes back to 1 whichever row comes last.
  tr_set_language(1);
}

TEST_F(Build, BuildOutcomes) {
  const std::string x(3000, 'x');
  // The exit status decides the outcome and a failure line only supplies the text, so exit 0 after
  // BUILD FAILED still counts as success. Death by a signal has its own message.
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

TEST_F(Build, BuildCommandLineEnvironmentAndUpdateFiles) {
  // Each argument is written with a closing "|", so a split, missing or extra one shows. The file
  // "fail" lets one script serve both halves of the test.
  script("printf '%s|' \"$@\" > args\npwd > where\nprintf '%s' \"$LMRK_NOPAUSE\" > nopause\n"
         "[ -e fail ] && exit 1\nexit 0\n");
  mkdir((t.top + "/update").c_str(), 0755);
  write_file(t.top + "/update/download.zip", "z");
  ASSERT_EQ(do_build("rom/lmk-rom.zip"), 1);
  EXPECT_EQ(read_file(t.top + "/args"), "--prepare|rom/lmk-rom.zip|");
  char real[4096];
  // pwd may print the path with links resolved, hence realpath on the expected side.
  EXPECT_EQ(read_file(t.top + "/where"), std::string(realpath(t.top.c_str(), real)) + "\n");
  EXPECT_EQ(read_file(t.top + "/nopause"), "1");
  EXPECT_FALSE(exists("update/download.zip")) << "a good build removes the update it built";

  // A failed build keeps the update, and with a way back the message says so.
  write_file(t.top + "/update/download.zip", "z");
  // An empty file will do: its presence alone changes the message.
  write_file(t.top + "/update/rollback.sh", "");
  write_file(t.top + "/fail", "");
  ASSERT_EQ(do_build("rom/lmk-rom.zip"), 0);
  EXPECT_TRUE(exists("update/download.zip"));
  EXPECT_EQ(label(copy().in), framed("err_build_rollback", tr("err_build")));
}

TEST_F(Build, BuildThatReplacesTheLauncherAsksForARestart) {
  // In the "old time kept" row, size, contents and modification time all match the old launcher,
  // so only the file's identity tells them apart. A failed build asks for no restart even if the
  // launcher was replaced.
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
    // Cleared for each row, or a request from the row before would still be standing.
    SDL_AtomicSet(&g_restart, 0);
    script(c.body);
    do_build("rom/lmk-rom.nds");
    EXPECT_EQ(SDL_AtomicGet(&g_restart), c.restart) << c.name;
  }
}
