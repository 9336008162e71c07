// The player's story, end to end, in a real window: the installed sample port
// copied to a temporary tree, the real launcher on a private X server, and
// every click and key sent as a person would (support/desktop.h). After each
// one the test waits until its effect shows, in a file or on the screen.
// Nothing inside the launcher is replaced. Pictures of the steps are kept in
// <build>/story-shots for a person to look at.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "lnch_ini.h"
#include "support/desktop.h"
#include "support/port_tree.h"

namespace {

// Releases the launcher reads instead of asking the service.
const char RELEASES[] =
    "[{\"tag_name\":\"v3.2\",\"name\":\"Installing and updating work again\","
    "\"published_at\":\"2026-11-22T10:00:00Z\",\"draft\":false,\"prerelease\":false},"
    "{\"tag_name\":\"v3.1\",\"name\":\"Install fixes\","
    "\"published_at\":\"2026-11-21T10:00:00Z\",\"draft\":false,\"prerelease\":false},"
    "{\"tag_name\":\"v3\",\"name\":\"The HD pack\","
    "\"published_at\":\"2026-11-20T10:00:00Z\",\"draft\":false,\"prerelease\":false}]";

// How much of the lower bar's track is filled, 0..1 (its fill is bright blue).
float lower_bar(const Picture &p) {
  int filled = 0;
  for (int i = 0; i < 474; i++)
    if ((p.at(360 + i + 0.5f, 624.5f) & 255) > 150) filled++;
  return filled / 474.0f;
}

// One line of controls.ini for an action ("a = X | none | b"), or "".
std::string binding(const std::string &controls, const char *action) {
  std::string want = std::string(action) + " = ";
  size_t at = 0;
  while (at < controls.size()) {
    size_t end = controls.find('\n', at);
    std::string line = controls.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (line.compare(0, want.size(), want) == 0) return line;
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return "";
}

class StoryOnDisplay : public ::testing::Test {
 protected:
  Desktop d;
  PortTree t;

  void TearDown() override {
    d.stop();
    port_tree_remove(t);
  }

  // A port on a display of w x h pixels; with built, the game is in place
  // already (as after an earlier build), else the demo ROM waits in rom/.
  void port(int w, int h, bool built) {
    ASSERT_TRUE(d.start(w, h));
    d.shots = std::string(LMRK_BUILD_DIR) + "/story-shots";
    t = port_tree_make();
    ASSERT_FALSE(t.top.empty());
    std::string rom = built ? t.game + "/data/lmrk.nds" : t.top + "/rom/Game.nds";
    mkdir((t.game + "/data").c_str(), 0755);
    ASSERT_EQ(run_prog({LMRK_DEMO_ROM, rom}, "/").code, 0);
    if (built) {
      ASSERT_EQ(run_prog({"cp", t.top + "/runtime/lmrk", t.game + "/lmrk"}, "/").code, 0);
    }
    mkdir((t.top + "/releases").c_str(), 0755);
    ASSERT_TRUE(write_file(t.top + "/releases/releases.json", RELEASES));
  }

  // The launcher of the port, in its game folder, on the display.
  void launch(bool as_nobody = false) {
    Launch l;
    l.argv = {"./lmrk-launcher"};
    l.cwd = t.game;
    l.env = {"LMRK_UPDATE_SOURCE=" + t.top + "/releases", "LMRK_GAME_SECONDS=2"};
    if (gated) l.env.push_back("LMRK_TEST_BUILD_GATE=" + gate());
    l.title = "^Lumarka Modern$";
    l.as_nobody = as_nobody;
    ASSERT_TRUE(d.launch(l));
  }

  // With gated set before launch(), the build waits half-way until the
  // test opens the gate (makes the file gate() names).
  bool gated = false;
  std::string gate() const { return t.top + "/gate"; }

  std::string ini(const char *file, const char *key) {
    std::string text = read_file(t.game + "/" + file);
    char value[256];
    return ini_get(text.c_str(), key, value, sizeof value) ? value : "<unset>";
  }

  // Waits until each key of file has its value.
  ::testing::AssertionResult wait_ini(const char *file,
                                      std::vector<std::pair<const char *, const char *>> want) {
    std::string what = file;
    for (const auto &[key, value] : want) what += std::string(" ") + key + " = " + value;
    return wait_until(what, [&](std::string *seen) {
      bool all = true;
      for (const auto &[key, value] : want) {
        std::string got = ini(file, key);
        *seen += std::string(key) + " = " + got + "; ";
        all = all && got == value;
      }
      return all;
    });
  }

  ::testing::AssertionResult wait_controls(const char *action, const std::string &line) {
    return wait_until(line + " in controls.ini", [&](std::string *seen) {
      std::string got = binding(read_file(t.game + "/controls.ini"), action);
      *seen = got.empty() ? std::string("no line for ") + action : got;
      return got == line;
    });
  }

  ::testing::AssertionResult wait_play() {
    return d.wait_pixel("PLAY offered", PLAY_PROBE_X, PLAY_PROBE_Y, PLAY_TOP, 40);
  }

  ::testing::AssertionResult wait_options_page() {
    return d.wait_pixel("the options page", 1077, 250, PANEL_EDGE, 30);
  }

  // Waits until the mode cards show mode ("classic" or "enhanced") chosen.
  ::testing::AssertionResult wait_mode_card(const std::string &mode, const char *name = nullptr) {
    float on = mode == "classic" ? CLASSIC_PROBE_X : MODERN_PROBE_X;
    float off = mode == "classic" ? MODERN_PROBE_X : CLASSIC_PROBE_X;
    return d.wait_picture(
        "the " + mode + " card selected",
        [&](const Picture &p, std::string *seen) {
          *seen = "chosen card " + colour_text(p.at(on, CARD_PROBE_Y)) + ", other " +
                  colour_text(p.at(off, CARD_PROBE_Y));
          return colour_near(p.at(on, CARD_PROBE_Y), CARD_ON, 8) &&
                 colour_near(p.at(off, CARD_PROBE_Y), CARD_OFF, 8);
        },
        name);
  }

  // Waits until the language menu is open with row n lit (or, with open
  // false, until no row n is lit any more).
  ::testing::AssertionResult wait_menu(int n, bool open = true) {
    return d.wait_pixel(open ? "the language menu with row " + std::to_string(n) + " lit"
                             : "the language menu closed",
                        MENU_PROBE_X, language_row(n), MENU_ROW, 10, open);
  }
};

TEST_F(StoryOnDisplay, FreshPortBuildsFromTheRomThenPlays) {
  port(1920, 1080, false);
  gated = true;
  launch();
  // The bar stands part way while the build is held half-way, then the
  // build goes on to its end.
  EXPECT_TRUE(d.wait_picture(
      "the lower bar part way",
      [](const Picture &p, std::string *seen) {
        *seen = "lower bar at " + std::to_string(lower_bar(p));
        return lower_bar(p) > 0.02f && lower_bar(p) < 0.98f;
      },
      "building"))
      << d.out_and_err();
  ASSERT_TRUE(write_file(gate(), ""));
  ASSERT_TRUE(wait_until("the game built", [&](std::string *seen) {
    *seen = "no game yet";
    return access((t.game + "/lmrk").c_str(), F_OK) == 0;
  })) << d.out_and_err();
  ASSERT_TRUE(wait_play()) << d.out_and_err();
  EXPECT_TRUE(d.wait_picture(
      "the lower bar full",
      [](const Picture &p, std::string *seen) {
        *seen = "lower bar at " + std::to_string(lower_bar(p));
        return lower_bar(p) > 0.98f;
      },
      "built"));
  // The copy made for the build goes once the game has its own.
  EXPECT_EQ(access((t.top + "/rom/lmk-rom.nds").c_str(), F_OK), -1);
  EXPECT_EQ(read_file(t.game + "/data/lmrk.nds"), read_file(t.top + "/rom/Game.nds"));

  d.click(PLAY_X, PLAY_Y);
  EXPECT_EQ(d.wait_exit(), 0) << d.out_and_err();
  EXPECT_TRUE(wait_until("the game's note of its start", [&](std::string *seen) {
    *seen = read_file(t.game + "/played.log");
    return seen->find("started by the launcher") != std::string::npos;
  })) << "the game was not started with LMRK_LAUNCHER=1";
}

TEST_F(StoryOnDisplay, FrenchChosenFromTheLanguageMenu) {
  port(1920, 1080, true);
  launch();
  ASSERT_TRUE(wait_play());
  Picture english = d.picture("english");
  d.click(LANG_X, LANG_Y);
  ASSERT_TRUE(wait_menu(1));
  d.picture("menu");
  d.click(700, language_row(2) - 40);  // outside the menu: only closes it
  ASSERT_TRUE(wait_menu(1, false));
  EXPECT_EQ(ini("settings.ini", "language"), "<unset>");
  d.click(LANG_X, LANG_Y);
  ASSERT_TRUE(wait_menu(1));
  d.click(778, language_row(2));
  EXPECT_TRUE(wait_ini("settings.ini", {{"language", "french"}, {"menu_language", "french"}}));
  // The texts change: the VERIFY caption and the news titles (from the
  // French notes) are drawn anew.
  EXPECT_TRUE(d.wait_picture(
      "the French texts",
      [&](const Picture &french, std::string *seen) {
        int caption = count_changed(english, french, 30, 540, 180, 566);
        int news = count_changed(english, french, 120, 130, 430, 330);
        *seen = std::to_string(caption) + " caption and " + std::to_string(news) +
                " news pixels changed";
        return caption > 20 && news > 200;
      },
      "french"));
  // And the menu marks French now.
  d.click(LANG_X, LANG_Y);
  EXPECT_TRUE(wait_menu(2));
  d.picture("menu-french");
}

TEST_F(StoryOnDisplay, OptionsAreWrittenAsChosen) {
  port(2560, 1440, true);  // room for 150 %
  ASSERT_TRUE(write_file(t.game + "/launcher.ini", "size = 100\n"));
  launch();
  ASSERT_TRUE(wait_play());
  d.click(OPTIONS_X, OPTIONS_Y);
  ASSERT_TRUE(wait_options_page());
  d.click(CLASSIC_X, CARD_Y);
  EXPECT_TRUE(wait_ini("settings.ini", {{"mode", "classic"}}));
  EXPECT_TRUE(wait_mode_card("classic", "classic"));
  d.click(DISPLAY_X, DISPLAY_Y);
  EXPECT_TRUE(wait_ini("settings.ini", {{"fullscreen", "1"}}));

  // A drag of the volume knob from 50 to 25: stored when the button is let
  // go, and not before, which the file shows once the knob has followed.
  EXPECT_TRUE(d.wait_pixel("the knob at 100", 1010, VOLUME_Y, KNOB, 16));
  d.press(925, VOLUME_Y);
  d.move(900, VOLUME_Y);
  d.move(882.5f, VOLUME_Y);
  EXPECT_TRUE(d.wait_pixel("the knob at 25", 882.5f, VOLUME_Y, KNOB, 16));
  EXPECT_EQ(ini("settings.ini", "volume"), "<unset>") << "nothing is stored during the drag";
  d.release(882.5f, VOLUME_Y);
  EXPECT_TRUE(wait_ini("settings.ini", {{"volume", "25"}}));
  d.picture("volume");

  // The HD pack's download and the look for updates, turned off.
  d.click(HD_PACK_X, SWITCHES_Y);
  EXPECT_TRUE(wait_ini("settings.ini", {{"hd_pack_download", "0"}}));
  d.click(UPDATES_X, SWITCHES_Y);
  EXPECT_TRUE(wait_ini("settings.ini", {{"update_check", "0"}}));

  d.click(RESET_X, RESET_Y);
  EXPECT_TRUE(wait_ini("settings.ini", {{"mode", "enhanced"}, {"fullscreen", "0"}, {"volume", "100"},
                                        {"hd_pack_download", "1"}, {"update_check", "1"}}));
  EXPECT_TRUE(wait_mode_card("enhanced", "reset"));
  EXPECT_TRUE(d.wait_pixel("the knob at 100", 1010, VOLUME_Y, KNOB, 16));

  // The size switch, from the 100 % the launcher started at: 125, 150, then
  // Full screen. The window is resized and re-centred over a few frames; the
  // next click needs it settled and drawn at its new size. Full screen takes
  // a window manager to show, which Xvfb does not have (SDL then believes
  // in a size the window does not get): there the file tells, and it comes
  // last.
  struct Step {
    const char *size;
    int w, h;
  } steps[] = {{"125", 1375, 842}, {"150", 1650, 1011}, {"full", 0, 0}};
  for (const Step &s : steps) {
    d.click(SIZE_X, SIZE_Y);
    EXPECT_TRUE(wait_ini("launcher.ini", {{"size", s.size}}));
    if (s.w) {
      EXPECT_TRUE(d.wait_size(s.w, s.h)) << "size " << s.size;
      EXPECT_TRUE(wait_mode_card("enhanced")) << "drawn at size " << s.size;
    }
  }
  d.picture("sizes");
}

TEST_F(StoryOnDisplay, KeyboardBindingsSwapCancelAndReset) {
  port(1920, 1080, true);
  launch();
  ASSERT_TRUE(wait_play());
  d.click(OPTIONS_X, OPTIONS_Y);
  ASSERT_TRUE(wait_options_page());
  d.click(KEYBOARD_X, KEYBOARD_Y);
  ASSERT_TRUE(d.wait_pixel("the bindings page", 1067, 160, THUMB, 8));
  d.picture("keyboard");

  // DS A (X by default) takes Z, which DS B held: B gets X.
  d.click(622, key_cell(0));
  EXPECT_TRUE(d.wait_pixel("the first cell waiting", 500, key_cell(0), CELL_CAPTURED, 10));
  d.key("z");
  EXPECT_TRUE(wait_controls("a", "a = Z | none | b"));
  EXPECT_TRUE(wait_controls("b", "b = X | none | a"));
  std::string controls = read_file(t.game + "/controls.ini");
  d.picture("swapped");

  // Escape during a capture changes nothing and ends it.
  d.click(622, key_cell(2));
  EXPECT_TRUE(d.wait_pixel("the third cell waiting", 500, key_cell(2), CELL_CAPTURED, 10));
  d.key("Escape");
  EXPECT_TRUE(d.wait_picture("the capture ended", [](const Picture &p, std::string *seen) {
    int cell = p.at(500, key_cell(2));
    *seen = "the cell " + colour_text(cell);
    return colour_near(cell, CELL, 10) || colour_near(cell, CELL_HOVER, 10);
  }, "cancelled"));
  EXPECT_EQ(read_file(t.game + "/controls.ini"), controls);

  d.click(RESET_X, RESET_Y);
  EXPECT_TRUE(wait_controls("a", "a = X | none | b"));
  EXPECT_TRUE(wait_controls("b", "b = Z | none | a"));
  d.picture("reset");
}

// settings.ini in a folder the player may read but not write: the launcher
// runs as another user than the tree's owner.
TEST_F(StoryOnDisplay, RefusedSettingsWriteIsReportedAndLosesNothing) {
  port(1920, 1080, true);
  const std::string settings = "language = french\nmenu_language = french\nmode = enhanced\n";
  ASSERT_TRUE(write_file(t.game + "/settings.ini", settings));
  ASSERT_EQ(run_prog({"chmod", "-R", "go=rX", t.top}, "/").code, 0);
  launch(true);
  ASSERT_TRUE(wait_play());
  d.click(OPTIONS_X, OPTIONS_Y);
  ASSERT_TRUE(wait_options_page());
  d.click(CLASSIC_X, CARD_Y);
  // The failure shows in the lower bar: its message in red, RETRY beside
  // it (left of the bar's detail, whose width varies).
  EXPECT_TRUE(d.wait_picture(
      "the refusal in the lower bar",
      [](const Picture &p, std::string *seen) {
        int retry = count_near(p, 600, 594, 834, 614, ALERT, 10);
        int red = count_near(p, 360, 596, 700, 612, ALERT, 40);
        *seen = std::to_string(retry) + " RETRY pixels, " + std::to_string(red) + " red ones";
        return retry > 1000 && red > 30;
      },
      "refused"));
  EXPECT_EQ(read_file(t.game + "/settings.ini"), settings);
  EXPECT_TRUE(wait_mode_card("enhanced")) << "Modern stays selected";
  // The language still follows for this run, though it can't be stored.
  d.click(LANG_X, LANG_Y);
  ASSERT_TRUE(wait_menu(2));
  d.click(778, language_row(3));
  ASSERT_TRUE(wait_menu(2, false));
  d.click(LANG_X, LANG_Y);
  EXPECT_TRUE(wait_menu(3)) << "German is the language of this run";
  d.picture("german-unsaved");
  EXPECT_EQ(read_file(t.game + "/settings.ini"), settings);
}

}  // namespace

// ---------------------------------------------------- [without a pointer] --

namespace {

// Where the white focus ring runs: 5 units outside the left edge of an
// element whose area begins at design x, 3 wide inwards; in the middle of
// the element's height.
constexpr float ring_x(float x) { return x - 5 + 1.5f; }
constexpr unsigned RING = 0xFFFFFF;
// The ROM browser's list: its left edge, and the middle of row n (from 0).
constexpr float ENTRY_X = 256;
constexpr float entry_row(int n) { return 148 + 30 * n + 15; }

class StoryPointerlessOnDisplay : public StoryOnDisplay {
 protected:
  // A fresh port whose ROM waits in the player's Downloads folder, and a PATH
  // without zenity or kdialog, as on a handheld in game mode.
  void port_without_chooser() {
    port(1920, 1080, false);
    home = t.top + "/home";
    ASSERT_EQ(run_prog({"mkdir", "-p", home + "/Downloads", t.top + "/bin"}, "/").code, 0);
    ASSERT_EQ(rename((t.top + "/rom/Game.nds").c_str(), (home + "/Downloads/Game.nds").c_str()), 0);
    // Linked here, not by ln: a process for each program was most of the
    // test's work.
    std::vector<std::string> names = listed_names("/usr/bin");
    ASSERT_FALSE(names.empty());
    for (const std::string &name : names) {
      if (name == "zenity" || name == "kdialog") continue;
      ASSERT_EQ(symlink(("/usr/bin/" + name).c_str(), (t.top + "/bin/" + name).c_str()), 0) << name;
    }
  }

  void launch_keyboard_only() {
    Launch l;
    l.argv = {"./lmrk-launcher"};
    l.cwd = t.game;
    l.env = {"LMRK_UPDATE_SOURCE=" + t.top + "/releases", "LMRK_GAME_SECONDS=2",
             "PATH=" + t.top + "/bin", "HOME=" + home, "XDG_CONFIG_HOME=" + home + "/.config"};
    l.title = "^Lumarka Modern$";
    ASSERT_TRUE(d.launch(l));
  }

  ::testing::AssertionResult wait_ring(const std::string &what, float x, float y) {
    return d.wait_pixel("the focus on " + what, ring_x(x), y, RING, 40);
  }

  std::string home;
};

}  // namespace

// A player with a keyboard and no mouse at all (no pointer event is sent):
// the launcher's own browser gives the build its ROM, then the language, the
// volume and a binding are changed, and the game is played. Every move waits
// for the frame that shows the page it lands on, since a move is measured on
// the frame the player sees.
TEST_F(StoryPointerlessOnDisplay, KeyboardAloneChoosesTheRomAndSetsEverything) {
  port_without_chooser();
  launch_keyboard_only();
  // Beside the ROM, a file the copy would refuse, which sorts first.
  ASSERT_TRUE(write_file(home + "/Downloads/Another game.nds", std::string(0x200, 'x')));
  // The first Tab shows the focus on CHOOSE THE ROM; Return opens the
  // browser, since no file chooser is there, in Downloads, since the rom
  // folder is empty; the focus lands on the first file, the refused one,
  // dimmed, and the line below the list says why.
  ASSERT_TRUE(wait_play()) << "CHOOSE THE ROM offered";
  d.key("Tab");
  ASSERT_TRUE(wait_ring("CHOOSE THE ROM", 858, 583));
  d.key("Return");
  ASSERT_TRUE(wait_ring("the refused file in Downloads", ENTRY_X, entry_row(1))) << d.out_and_err();
  ASSERT_TRUE(d.wait_picture("the reason of the refusal", [](const Picture &p, std::string *seen) {
    int reason = count_near(p, 40, 423, 400, 440, 0xFF9A8F, 40);
    *seen = std::to_string(reason) + " pixels of a failure's words";
    return reason > 5;  // none while the help line shows
  }, "refused"));
  // Down to the ROM, whose header's title shows at the row's right.
  d.key("Down");
  ASSERT_TRUE(wait_ring("the ROM in Downloads", ENTRY_X, entry_row(2)));
  d.picture("downloads");
  d.key("Return");
  ASSERT_TRUE(wait_until("the game built", [&](std::string *seen) {
    *seen = "no game yet";
    return access((t.game + "/lmrk").c_str(), F_OK) == 0;
  })) << d.out_and_err();
  EXPECT_EQ(read_file(t.game + "/data/lmrk.nds"), read_file(home + "/Downloads/Game.nds"));
  std::string downloads = home + "/Downloads";
  EXPECT_TRUE(wait_ini("launcher.ini", {{"rom_last_folder", downloads.c_str()}}))
      << "the pickers open there next time";
  ASSERT_TRUE(wait_play());
  ASSERT_TRUE(wait_ring("PLAY", 858, 583));

  // The language menu: Tab goes round from PLAY to it.
  d.key("Tab");
  d.key("Return");
  ASSERT_TRUE(wait_menu(1));
  d.key("Down");
  d.key("Return");
  EXPECT_TRUE(wait_ini("settings.ini", {{"language", "french"}}));
  ASSERT_TRUE(wait_menu(2, false));

  // Back past PLAY to OPTIONS; Right on the display's selector changes its
  // value and leaves the focus there; Tab to the volume slider, where Left
  // takes 5 off.
  d.key("shift+Tab");
  d.key("shift+Tab");
  d.key("Return");
  ASSERT_TRUE(wait_options_page());
  d.key("Down");
  d.key("Right");
  EXPECT_TRUE(wait_ini("settings.ini", {{"fullscreen", "1"}}));
  d.key("Tab");
  d.key("Left");
  EXPECT_TRUE(wait_ini("settings.ini", {{"volume", "95"}}));
  d.key("Left");
  EXPECT_TRUE(wait_ini("settings.ini", {{"volume", "90"}}));

  // The keyboard bindings: the first cell takes Z (DS B, which held it,
  // gets X), then Delete clears it.
  d.key("Down");
  d.key("Return");
  ASSERT_TRUE(d.wait_pixel("the bindings page", 1067, 160, THUMB, 8));
  d.key("Return");
  ASSERT_TRUE(d.wait_pixel("the first cell waiting", 500, key_cell(0), CELL_CAPTURED, 10));
  d.key("z");
  EXPECT_TRUE(wait_controls("a", "a = Z | none | b"));
  EXPECT_TRUE(wait_controls("b", "b = X | none | a"));
  d.key("Delete");
  EXPECT_TRUE(wait_controls("a", "a = none | none | b"));
  d.picture("cleared");

  // Back to the main page, where the focus is on OPTIONS again, the button
  // that opened the options; Tab goes on to PLAY, and play.
  d.key("Escape");
  d.key("Escape");
  ASSERT_TRUE(wait_ring("OPTIONS", 22, 609));
  d.key("Tab");
  ASSERT_TRUE(wait_ring("PLAY", 858, 583));
  d.key("Return");
  EXPECT_EQ(d.wait_exit(), 0) << d.out_and_err();
  EXPECT_TRUE(wait_until("the game's note of its start", [&](std::string *seen) {
    *seen = read_file(t.game + "/played.log");
    return seen->find("started by the launcher") != std::string::npos;
  }));
}

// A player on the keyboard: the first Tab shows a white ring on PLAY and
// the hint bar of the keys; OPTIONS opens on the Classic card, ringed in
// white beside the gold of Modern in use; Escape brings the ring back to
// OPTIONS; the pointer moving hides it again.
TEST_F(StoryOnDisplay, KeyboardFocusIsARingOfItsOwnAndComesBack) {
  port(1920, 1080, true);
  launch();
  ASSERT_TRUE(wait_play());
  const unsigned KEY_CAP = 0x1A2547;
  d.key("Tab");
  EXPECT_TRUE(d.wait_pixel("the ring around PLAY", ring_x(858), 583, RING, 40));
  EXPECT_TRUE(d.wait_pixel("the hint bar's arrow keys", 31, 506, KEY_CAP, 10));
  d.key("shift+Tab");
  EXPECT_TRUE(d.wait_pixel("the ring around OPTIONS", ring_x(22), 609, RING, 40));
  d.key("Return");
  ASSERT_TRUE(wait_options_page());
  EXPECT_TRUE(d.wait_picture("the ring on Classic, Modern selected in gold", [](const Picture &p, std::string *seen) {
    *seen = "Classic's ring " + colour_text(p.at(ring_x(40), 180)) + ", Modern's edge " +
            colour_text(p.at(556.5f, 180));
    return colour_near(p.at(ring_x(40), 180), RING, 40) && colour_near(p.at(556.5f, 180), 0xE8C46A, 40);
  }, "ring and selection"));
  d.key("Escape");
  EXPECT_TRUE(d.wait_pixel("the ring back on OPTIONS", ring_x(22), 609, RING, 40));
  d.move(600, 300);
  EXPECT_TRUE(d.wait_pixel("no ring once the pointer moves", ring_x(22), 609, RING, 40, false));
}
