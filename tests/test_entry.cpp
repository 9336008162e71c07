// The program entry run for real: the launcher binary copied into temporary
// port trees, started from various folders, with stand-in scripts in place of
// the game and of a launcher copy so that we see what was started, where,
// and with which environment.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/port_tree.h"

namespace {

// What a stand-in records when started: its folder and LMRK_LAUNCHER.
const char *RECORDER = "printf 'cwd=%s\\nLMRK_LAUNCHER=%s\\n' \"$PWD\" \"${LMRK_LAUNCHER-unset}\" > ran.txt\n";

struct EntryTest : ::testing::Test {
  PortTree t;
  void SetUp() override { t = port_tree_make(); }
  void TearDown() override { port_tree_remove(t); }
  // A copy of the launcher in the port's top folder, as a player might run it.
  std::string top_launcher() {
    std::string p = t.top + "/lmrk-launcher";
    EXPECT_EQ(0, run_prog({"cp", t.game + "/lmrk-launcher", p}, "/").code);
    return p;
  }
};

TEST_F(EntryTest, TopFolderHandsOverToTheGameFolderCopy) {
  struct Case {
    const char *name;
    bool keep_sh, make_bat;
  } cases[] = {{"beside BUILD.sh", true, false}, {"beside BUILD.bat only", false, true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    PortTree tree = port_tree_make();
    if (!c.keep_sh) unlink((tree.top + "/BUILD.sh").c_str());
    if (c.make_bat) write_file(tree.top + "/BUILD.bat", "@echo off\r\n");
    std::string launcher = tree.top + "/lmrk-launcher";
    run_prog({"cp", tree.game + "/lmrk-launcher", launcher}, "/");
    // The copy in game/ is a recorder, so we see the hand-over itself.
    write_script(tree.game + "/lmrk-launcher", RECORDER);
    RunResult r = run_prog({launcher}, "/", {"SDL_VIDEODRIVER=offscreen"});
    EXPECT_EQ(0, r.code) << r.err;
    ASSERT_TRUE(wait_for_file(tree.game + "/ran.txt"));
    EXPECT_NE(std::string::npos, read_file(tree.game + "/ran.txt").find("cwd=" + tree.game + "\n"));
    port_tree_remove(tree);
  }
}

// Neither X11 nor Wayland: SDL would quietly take a driver that shows
// nothing. Unless the player asked for one or a screenshot is wanted, the
// game is started as when no window can be had.
TEST_F(EntryTest, NoDisplayStartsTheGameUnlessAScreenshotIsWanted) {
  const std::vector<std::string> no_display = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};
  write_script(t.game + "/lmrk", RECORDER);
  RunResult r = run_prog({t.game + "/lmrk-launcher"}, "/", no_display);
  EXPECT_EQ(0, r.code) << r.err;
  ASSERT_TRUE(wait_for_file(t.game + "/ran.txt")) << r.err;
  EXPECT_EQ("cwd=" + t.game + "\nLMRK_LAUNCHER=1\n", read_file(t.game + "/ran.txt"));
  EXPECT_NE(r.err.find("launcher: no display"), std::string::npos) << r.err;
  struct Case {
    const char *what;
    std::vector<std::string> env;
  } shots[] = {
      {"a screenshot, no driver asked for", {}},
      {"a screenshot on the offscreen driver asked for", {"SDL_VIDEODRIVER=offscreen"}},
  };
  for (const Case &c : shots) {
    SCOPED_TRACE(c.what);
    unlink((t.game + "/ran.txt").c_str());
    std::string shot = t.top + "/shot.png";
    unlink(shot.c_str());
    std::vector<std::string> env = no_display;
    env.push_back("LMRK_LAUNCHER_SHOT=" + shot);
    env.insert(env.end(), c.env.begin(), c.env.end());
    r = run_prog({t.game + "/lmrk-launcher"}, "/", env, 120);
    EXPECT_EQ(0, r.code) << r.err;
    EXPECT_EQ(read_file(shot).substr(0, 8), "\x89PNG\r\n\x1a\n");
    EXPECT_FALSE(access((t.game + "/ran.txt").c_str(), F_OK) == 0) << "the game was started";
  }
}

TEST_F(EntryTest, HeadlessInTheTopFolderHandsOverAndSaysNothing) {
  std::string launcher = top_launcher();
  write_script(t.game + "/lmrk-launcher", RECORDER);
  RunResult r = run_prog({launcher}, "/", {"LMRK_LAUNCHER_HEADLESS="});
  EXPECT_EQ(2, r.code);
  EXPECT_EQ("", r.out);
  EXPECT_TRUE(wait_for_file(t.game + "/ran.txt"));
}

TEST_F(EntryTest, EmptyHeadlessVariableStillMeansHeadless) {
  RunResult r = run_prog({t.game + "/lmrk-launcher"}, "/", {"LMRK_LAUNCHER_HEADLESS="}, 120);
  EXPECT_EQ(0u, r.out.rfind("update=", 0)) << r.out << r.err;
  EXPECT_TRUE(r.code == 0 || r.code == 1) << r.code;
}

TEST_F(EntryTest, MissingGameFolderIsCreatedAndUsed) {
  run_prog({"rm", "-rf", t.game + "/fonts"}, "/");
  std::string launcher = top_launcher();
  run_prog({"rm", "-rf", t.game}, "/");
  RunResult r = run_prog({launcher}, "/", {"SDL_VIDEODRIVER=offscreen"});
  struct stat st;
  ASSERT_EQ(0, stat(t.game.c_str(), &st));
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(0755u, st.st_mode & 0777);
  // No fonts in the new game folder: no window, the game is started instead;
  // there is none there, and the failed start gives exit code 1.
  EXPECT_EQ(1, r.code) << r.err;
  EXPECT_NE(std::string::npos,
            r.err.find("launcher: can't draw (fonts/Marcellus.ttf and fonts/Nunito.ttf needed)\n"))
      << r.err;
}

TEST_F(EntryTest, GameFolderThatIsAFileStartsTheGameFromTheTopFolder) {
  std::string launcher = top_launcher();
  run_prog({"rm", "-rf", t.game}, "/");
  write_file(t.game, "not a folder\n");
  write_script(t.top + "/lmrk", RECORDER);
  RunResult r = run_prog({launcher}, "/", {"SDL_VIDEODRIVER=offscreen", "LMRK_LAUNCHER=0"});
  EXPECT_EQ(0, r.code);
  EXPECT_EQ("launcher: can't go to its own folder\n", r.err);
  ASSERT_TRUE(wait_for_file(t.top + "/ran.txt"));
  EXPECT_EQ("cwd=" + t.top + "\nLMRK_LAUNCHER=1\n", read_file(t.top + "/ran.txt"));
}

TEST_F(EntryTest, NoGameToStartIsAFailedStart) {
  // The child tells the fallback that the game could not be run.
  std::string launcher = top_launcher();
  run_prog({"rm", "-rf", t.game}, "/");
  write_file(t.game, "not a folder\n");
  RunResult r = run_prog({launcher}, "/", {"SDL_VIDEODRIVER=offscreen"});
  EXPECT_EQ(1, r.code);
}

TEST_F(EntryTest, HandOverThatCannotRunCarriesOnInTheGameFolder) {
  // The copy in game/ is there but cannot be run: this launcher does the
  // work itself, from game/, instead of ending with nothing started.
  std::string launcher = top_launcher();
  write_file(t.game + "/lmrk-launcher", "#!/bin/sh\ntouch ran.txt\n");
  chmod((t.game + "/lmrk-launcher").c_str(), 0644);
  RunResult r = run_prog({launcher}, "/", {"LMRK_LAUNCHER_HEADLESS="}, 120);
  EXPECT_TRUE(r.code == 0 || r.code == 1) << r.code << r.err;
  EXPECT_EQ(0u, r.out.rfind("update=", 0)) << r.out;
  EXPECT_FALSE(wait_for_file(t.game + "/ran.txt", 200));
}

// On a system SDL older than the window needs (a stand-in that says 2.0.14
// and holds only what the launcher calls before it asks), the launcher says
// so in one line and starts the game, as when no window can be had.
TEST_F(EntryTest, OlderSdlStartsTheGameWithoutTheWindow) {
  write_script(t.game + "/lmrk", RECORDER);
  RunResult r = run_prog({t.game + "/lmrk-launcher"}, "/",
                         {"LD_LIBRARY_PATH=" LMRK_OLD_SDL_DIR, "SDL_VIDEODRIVER=offscreen"});
  EXPECT_EQ(0, r.code) << r.err;
  EXPECT_EQ("launcher: SDL 2.0.14 is older than the 2.0.18 this launcher needs; starting the game "
            "without the launcher's window\n",
            r.err);
  ASSERT_TRUE(wait_for_file(t.game + "/ran.txt")) << r.err;
  EXPECT_EQ("cwd=" + t.game + "\nLMRK_LAUNCHER=1\n", read_file(t.game + "/ran.txt"));
}

TEST_F(EntryTest, LauncherInTheGameFolderIgnoresTheParentsBuildScript) {
  // Headless from game/ runs the report itself (0 or 1), never hands over (2).
  write_script(t.game + "/lmrk-launcher.copy", RECORDER);
  RunResult r = run_prog({t.game + "/lmrk-launcher"}, "/", {"LMRK_LAUNCHER_HEADLESS=1"}, 120);
  EXPECT_NE(2, r.code) << r.out << r.err;
  EXPECT_FALSE(wait_for_file(t.game + "/ran.txt", 200));
}

}  // namespace
