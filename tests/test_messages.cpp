// What the player is told, in a real window: whole messages in every
// language, a language change that reaches every text at once, a file
// chooser that leaves the window alive, and the log of a failed build. The
// installed sample port in a temporary tree, the real launcher on a private
// X server (support/desktop.h); each step waits for its effect on screen or
// in a file.
#include <gtest/gtest.h>
#include <dirent.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "lnch_text.h"
#include "support/desktop.h"
#include "support/port_tree.h"
#include "support/release_server.h"

namespace {

// The two bars, between the left buttons and PLAY.
constexpr int BARS_X0 = 200, BARS_Y0 = 520, BARS_X1 = 845, BARS_Y1 = 640;
// A probe on the right edge of a panel over the page (options, build log).
constexpr float PANEL_PROBE_X = 1077, PANEL_PROBE_Y = 250;

class MessagesOnDisplay : public ::testing::Test {
 protected:
  Desktop d;
  PortTree t;
  std::string bin;  // the only folder on the launcher's PATH, or first on it

  void TearDown() override {
    d.stop();
    port_tree_remove(t);
  }

  // A port on a 1920 x 1080 display: with built, the game is in place;
  // else with rom, the demo ROM waits in rom/; else no ROM at all.
  void port(bool built, bool rom) {
    ASSERT_TRUE(d.start(1920, 1080));
    d.shots = std::string(LMRK_BUILD_DIR) + "/messages-shots";
    t = port_tree_make();
    ASSERT_FALSE(t.top.empty());
    mkdir((t.game + "/data").c_str(), 0755);
    if (built) {
      ASSERT_EQ(run_prog({LMRK_DEMO_ROM, t.game + "/data/lmrk.nds"}, "/").code, 0);
      ASSERT_EQ(run_prog({"cp", t.top + "/runtime/lmrk", t.game + "/lmrk"}, "/").code, 0);
    } else if (rom) {
      ASSERT_EQ(run_prog({LMRK_DEMO_ROM, t.top + "/rom/Game.nds"}, "/").code, 0);
    }
    bin = t.top + "/test-bin";
    ASSERT_EQ(mkdir(bin.c_str(), 0755), 0);
  }

  void language(int n) {
    ASSERT_TRUE(write_file(t.game + "/settings.ini",
                           std::string("language = ") + LANGUAGE_KEY[n] + "\n"));
  }

  // The launcher of the port, offline (nothing answers on the releases
  // address); path is its whole PATH. With gate, its build waits half-way
  // until that file is made.
  void launch(const std::string &path, const std::string &gate = "") {
    Launch l;
    l.argv = {t.game + "/lmrk-launcher"};
    l.cwd = t.game;
    l.env = {"PATH=" + path};
    if (!gate.empty()) l.env.push_back("LMRK_TEST_BUILD_GATE=" + gate);
    l.title = "^Lumarka Modern$";
    ASSERT_TRUE(d.launch(l));
  }

  // The gold body of PLAY or CHOOSE THE ROM: the run has ended.
  ::testing::AssertionResult wait_gold() {
    return d.wait_pixel("PLAY or CHOOSE THE ROM offered", PLAY_PROBE_X, PLAY_PROBE_Y, PLAY_TOP,
                        40);
  }

  ::testing::AssertionResult wait_panel(bool open) {
    return d.wait_pixel(open ? "a panel over the page" : "no panel over the page", PANEL_PROBE_X,
                        PANEL_PROBE_Y, PANEL_EDGE, 30, open);
  }

  // The bars once the start's work is over: PLAY is offered while the
  // release list is still being asked for, so the final lines may come a
  // moment after it. Over when the launcher has no child left (curl asked
  // and answered) and two pictures in a row show the same bars.
  ::testing::AssertionResult wait_bars_settled(Picture *out, const char *name) {
    Picture last;
    return d.wait_picture(
        "the bars settled",
        [&](const Picture &p, std::string *seen) {
          bool children = has_children(d.window_pid());
          bool same = last.w == p.w && last.h == p.h &&
                      count_changed(p, last, BARS_X0, BARS_Y0, BARS_X1, BARS_Y1) == 0;
          last = p;
          *seen = children ? "a child still runs" : same ? "settled" : "the bars still change";
          if (!children && same) *out = p;
          return !children && same;
        },
        name);
  }

  static bool has_children(pid_t pid) {
    std::string task = "/proc/" + std::to_string(pid) + "/task";
    DIR *dir = opendir(task.c_str());
    if (!dir) return false;
    bool any = false;
    while (struct dirent *e = readdir(dir)) {
      if (e->d_name[0] == '.') continue;
      FILE *f = fopen((task + "/" + e->d_name + "/children").c_str(), "r");
      if (!f) continue;
      any |= fgetc(f) != EOF;
      fclose(f);
    }
    closedir(dir);
    return any;
  }

  void quit() {
    d.close();
    ASSERT_EQ(d.wait_exit(), 0) << d.out_and_err();
  }
};

// When the file chooser fails, the install bar's instruction is long in
// every language (the rom folder's full path in it): it wraps onto a second
// line from the title's column instead of losing its end.
TEST_F(MessagesOnDisplay, NoChooserMessageIsWholeInEveryLanguage) {
  port(false, false);
  ASSERT_TRUE(write_script(bin + "/zenity", "exit 2\n"));
  for (int n = 1; n <= 5; n++) {
    SCOPED_TRACE(LANGUAGE_KEY[n]);
    language(n);
    launch(bin);  // a zenity that fails, and nothing else
    ASSERT_TRUE(wait_gold()) << d.out_and_err();
    d.click(PLAY_X, PLAY_Y);
    std::string name = std::string("no-chooser-") + LANGUAGE_KEY[n];
    EXPECT_TRUE(d.wait_picture(
        "the message on two lines",
        [](const Picture &p, std::string *seen) {
          // A first line above the row's usual line, a second one that
          // starts left of the track, where a one-line label never is.
          int first = count_near(p, 210, 570, 620, 594, ALERT, 40);
          int second = count_near(p, 210, 597, 350, 612, ALERT, 40);
          *seen = std::to_string(first) + " pixels on the first line, " + std::to_string(second) +
                  " at the start of the second";
          return first > 150 && second > 40;
        },
        name.c_str()))
        << d.out_and_err();
    quit();
  }
}

// A language change repaints both bars at once: their pixels are those of
// a launcher started in that language, the offline line included.
TEST_F(MessagesOnDisplay, LanguageChangeRepaintsTheBarsAsAStartInThatLanguage) {
  // Both launchers offline whatever else runs: a release server started by
  // a test beside this one would put the news line in one picture only.
  ReleaseServer offline(nullptr);
  port(true, false);
  language(3);
  launch("/usr/bin:/bin");
  ASSERT_TRUE(wait_gold()) << d.out_and_err();
  Picture german;
  ASSERT_TRUE(wait_bars_settled(&german, "started-in-german")) << d.out_and_err();
  quit();

  language(1);
  launch("/usr/bin:/bin");
  ASSERT_TRUE(wait_gold()) << d.out_and_err();
  ASSERT_GT(count_changed(d.picture(), german, BARS_X0, BARS_Y0, BARS_X1, BARS_Y1), 100)
      << "English bars look German";
  d.click(LANG_X, LANG_Y);
  ASSERT_TRUE(d.wait_pixel("the language menu", MENU_PROBE_X, language_row(1), MENU_ROW, 10));
  d.click(MENU_PROBE_X, language_row(3));
  EXPECT_TRUE(d.wait_picture(
      "the bars as started in German",
      [&](const Picture &p, std::string *seen) {
        int changed = count_changed(p, german, BARS_X0, BARS_Y0, BARS_X1, BARS_Y1);
        *seen = std::to_string(changed) + " pixels differ";
        return changed == 0;
      },
      "changed-to-german"));
}

// While the chooser is open the window is drawn anew for a new size and
// takes no clicks; closing the window ends the chooser. A chooser that
// answers hands its file to the work, which copies it.
TEST_F(MessagesOnDisplay, OpenChooserKeepsTheWindowAliveAndEndsWithIt) {
  port(false, false);
  std::string rom = t.top + "/Game.nds";
  ASSERT_EQ(run_prog({LMRK_DEMO_ROM, rom}, "/").code, 0);
  // A chooser that stays open until the test writes its answer.
  ASSERT_TRUE(write_script(bin + "/zenity", "echo $$ > \"$0.pid\"\n"
                                            "while [ ! -e \"$0.answer\" ]; do sleep 0.05; done\n"
                                            "cat \"$0.answer\"\n"));
  launch(bin + ":/usr/bin:/bin");
  ASSERT_TRUE(wait_gold()) << d.out_and_err();
  d.click(PLAY_X, PLAY_Y);
  ASSERT_TRUE(wait_for_file(bin + "/zenity.pid"));
  pid_t chooser = std::stoi(read_file(bin + "/zenity.pid"));

  d.click(OPTIONS_X, OPTIONS_Y);  // ignored while the chooser is open
  d.resize(1500, 919);
  ASSERT_TRUE(d.wait_size(1500, 919));
  EXPECT_TRUE(d.wait_picture(
      "the window drawn for its new size",
      [](const Picture &p, std::string *seen) {
        int gold = colour_near(p.at(PLAY_PROBE_X, PLAY_PROBE_Y), PLAY_TOP, 40);
        int band = count_near(p, 200, 600, 840, 640, BAR_TRACK, 12);
        *seen = std::string("CHOOSE THE ROM ") + (gold ? "" : "not ") + "there, " +
                std::to_string(band) + " pixels of the lower track";
        return gold && band > 500;
      },
      "resized-with-chooser"));
  EXPECT_FALSE(colour_near(d.picture().at(PANEL_PROBE_X, PANEL_PROBE_Y), PANEL_EDGE, 30))
      << "the click on OPTIONS was taken while the chooser was open";

  quit();
  EXPECT_NE(kill(chooser, 0), 0) << "the chooser outlived the launcher";

  // Answered, the file goes the way of every chosen ROM. The build is held
  // half-way: once it ends the copy is removed, on a quick machine sooner
  // than a poll could see it.
  remove((bin + "/zenity.pid").c_str());
  launch(bin + ":/usr/bin:/bin", t.top + "/never");
  ASSERT_TRUE(wait_gold()) << d.out_and_err();
  d.click(PLAY_X, PLAY_Y);
  ASSERT_TRUE(wait_for_file(bin + "/zenity.pid"));
  ASSERT_TRUE(write_file(bin + "/zenity.answer", rom + "\n"));
  EXPECT_TRUE(wait_for_file(t.top + "/rom/lmk-rom.nds")) << d.out_and_err();
  quit();
}

// After a failed build the install bar offers the log: its last lines in a
// panel, closed by Escape or by a click outside it.
TEST_F(MessagesOnDisplay, FailedBuildShowsItsLog) {
  port(false, true);
  std::string lines;
  for (int i = 1; i <= 40; i++) lines += "echo \"step " + std::to_string(i) + "\" >> build/build.log\n";
  ASSERT_TRUE(write_script(t.top + "/BUILD.sh",
                           "mkdir -p build\n" + lines +
                               "echo 'BUILD FAILED: the tools are missing' | tee -a build/build.log\n"
                               "exit 1\n"));
  launch("/usr/bin:/bin");
  ASSERT_TRUE(d.wait_pixel("RETRY", 742, 603, ALERT, 30)) << d.out_and_err();
  d.picture("failed");
  d.click(690, 603);  // "Show the log", left of RETRY
  ASSERT_TRUE(wait_panel(true));
  // The last line is the failure, at the bottom of the view, marked in the
  // failure's red; the line above it in the launcher's ink.
  EXPECT_TRUE(d.wait_picture(
      "the log's last lines",
      [](const Picture &p, std::string *seen) {
        int last = count_near(p, 40, 396, 300, 414, ALERT, 40);
        int above = count_near(p, 40, 378, 300, 394, 0xEEF2FF, 60);
        *seen = std::to_string(last) + " red pixels on the last row, " + std::to_string(above) +
                " ink pixels on the row above";
        return last > 30 && above > 10;
      },
      "log"));
  d.key("Escape");
  EXPECT_TRUE(wait_panel(false));
  d.click(690, 603);
  ASSERT_TRUE(wait_panel(true));
  d.click(600, 30);  // the empty top bar
  EXPECT_TRUE(wait_panel(false));
}

// A refused ROM says which version is needed and offers CHOOSE THE ROM
// beside RETRY: it opens the file chooser.
TEST_F(MessagesOnDisplay, RefusalOffersToChooseTheRom) {
  port(false, false);
  ASSERT_EQ(run_prog({LMRK_DEMO_ROM, t.top + "/rom/Japan.nds", "ZLMJ", "LMRK DEMO"}, "/").code, 0);
  std::string asked = t.top + "/chooser-asked";
  ASSERT_TRUE(write_script(bin + "/zenity", "echo \"$@\" > '" + asked + "'\nexit 1\n"));
  launch(bin);
  ASSERT_TRUE(d.wait_pixel("RETRY", 742, 603, ALERT, 30)) << d.out_and_err();
  d.picture("refused");
  d.click(700, 603);  // CHOOSE THE ROM, left of RETRY
  EXPECT_TRUE(wait_until("the file chooser asked", [&](std::string *seen) {
    *seen = read_file(asked);
    return !seen->empty();
  })) << d.out_and_err();
  quit();
}

// A link that will not open and the applications-menu entry speak on the
// note's line under the bars: the failed build's message, RETRY and "Show
// the log" stay, the entry's word comes in the player's language, and the
// entry names the window's own class for the docks. The folder goes to the
// opener as a file:/// URL.
TEST_F(MessagesOnDisplay, NotesLeaveTheFailureAndItsButtons) {
  port(false, true);
  ASSERT_TRUE(write_script(t.top + "/BUILD.sh", "mkdir -p build\n"
                                                "echo 'BUILD FAILED: the tools are missing' | tee -a build/build.log\n"
                                                "exit 1\n"));
  ASSERT_TRUE(write_script(bin + "/xdg-open", "echo \"$1\" >> \"$0.args\"\nexit 3\n"));
  language(2);
  std::string data = t.top + "/data home";
  Launch l;
  l.argv = {t.game + "/lmrk-launcher"};
  l.cwd = t.game;
  l.env = {"PATH=" + bin + ":/usr/bin:/bin", "XDG_DATA_HOME=" + data};
  l.title = "^Lumarka Modern$";
  ASSERT_TRUE(d.launch(l));
  ASSERT_TRUE(d.wait_pixel("RETRY", 742, 603, ALERT, 30)) << d.out_and_err();

  // The count of pixels in a colour on the note's line, and whether the
  // failure's RETRY is still there.
  auto note = [](unsigned colour) {
    return [colour](const Picture &p, std::string *seen) {
      int on_line = count_near(p, 210, 636, 834, 664, colour, 30);
      bool retry = colour_near(p.at(742, 603), ALERT, 30);
      *seen = std::to_string(on_line) + " note pixels, RETRY " + (retry ? "there" : "gone");
      return on_line > 40 && retry;
    };
  };
  d.click(1058, 31);  // the folder button
  ASSERT_TRUE(wait_for_file(bin + "/xdg-open.args")) << d.out_and_err();
  EXPECT_TRUE(d.wait_picture("the failed opener's note beside the failure", note(ALERT), "link-note"));
  EXPECT_EQ(read_file(bin + "/xdg-open.args"), "file://" + t.game + "/\n");
  d.click(690, 603);  // "Show the log" is still where it was
  EXPECT_TRUE(wait_panel(true));
  d.key("Escape");
  ASSERT_TRUE(wait_panel(false));

  d.click(OPTIONS_X, OPTIONS_Y);
  ASSERT_TRUE(wait_panel(true));
  d.click(APP_MENU_X, APP_MENU_Y);  // the applications menu: "Ajouter ›"
  EXPECT_TRUE(d.wait_picture("the entry's word beside the failure", note(0x9FF0B5), "entry-note"));

  // The entry names the class the window really has.
  std::string entry;
  ASSERT_TRUE(wait_until("the entry written", [&](std::string *seen) {
    entry = run_prog({"sh", "-c", "cat \"$0\"/applications/*.desktop", data}, "/").out;
    *seen = entry;
    return entry.find("StartupWMClass=") != std::string::npos;
  }));
  RunResult xprop = run_prog({"xprop", "-display", d.display, "-id", d.window(), "WM_CLASS"}, "/");
  ASSERT_EQ(xprop.code, 0) << xprop.err;
  size_t at = entry.find("StartupWMClass=") + 15;
  std::string wm_class = entry.substr(at, entry.find('\n', at) - at);
  EXPECT_NE(xprop.out.find("\"" + wm_class + "\""), std::string::npos) << xprop.out << " vs " << wm_class;
  quit();
}

}  // namespace
