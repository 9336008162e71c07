// The player's story, end to end, in a real window: the installed sample port
// copied to a temporary tree, the real launcher on a private X server, and
// every click and key sent by xdotool as a person would. Nothing inside the
// launcher is replaced. Screenshots of each step are kept in
// <build>/story-shots for a person to look at.
#include <gtest/gtest.h>
#include <signal.h>
#include <stb_image.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "launcher.h"
#include "lnch_ini.h"
#include "lnch_text.h"
#include "port_tree.h"
#include "xvfb.h"

namespace {

// Releases the launcher reads instead of asking the service.
const char RELEASES[] =
    "[{\"tag_name\":\"v3.2\",\"name\":\"Installing and updating work again\","
    "\"published_at\":\"2026-11-22T10:00:00Z\",\"draft\":false,\"prerelease\":false},"
    "{\"tag_name\":\"v3.1\",\"name\":\"Install fixes\","
    "\"published_at\":\"2026-11-21T10:00:00Z\",\"draft\":false,\"prerelease\":false},"
    "{\"tag_name\":\"v3\",\"name\":\"The HD pack\","
    "\"published_at\":\"2026-11-20T10:00:00Z\",\"draft\":false,\"prerelease\":false}]";

// A picture of the window with the design frame it was drawn in.
struct Picture {
  int w = 0, h = 0;
  float s = 1, ox = 0, oy = 0;
  std::vector<unsigned char> px;
  // The pixel at design point (x, y) as 0xRRGGBB, or -1 outside.
  int at(float x, float y) const {
    int px_x = (int)(x * s + ox), px_y = (int)(y * s + oy);
    if (px_x < 0 || px_y < 0 || px_x >= w || px_y >= h) return -1;
    const unsigned char *p = &px[((size_t)px_y * w + px_x) * 4];
    return p[0] << 16 | p[1] << 8 | p[2];
  }
};

int near(int got, unsigned want, int tol) {
  if (got < 0) return 0;
  for (int shift = 0; shift < 24; shift += 8)
    if (abs((got >> shift & 255) - (int)(want >> shift & 255)) > tol) return 0;
  return 1;
}

class Story : public ::testing::Test {
 protected:
  Xvfb x;
  PortTree t;
  pid_t pid = -1;  // the launcher
  std::string win, shots, log;
  int step = 0;

  void TearDown() override {
    if (pid > 0) {
      kill(pid, SIGTERM);
      if (wait_exit(20) == -1 && pid > 0) {  // a launcher that did not answer
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
      }
    }
    xvfb_stop(x);
    port_tree_remove(t);
  }

  // A port on a display of w x h pixels; with built, the game is in place
  // already (as after an earlier build), else the demo ROM waits in rom/.
  void port(int w, int h, bool built) {
    x = xvfb_start(w, h);
    ASSERT_FALSE(x.display.empty()) << "Xvfb did not start";
    t = port_tree_make();
    shots = std::string(LMRK_BUILD_DIR) + "/story-shots";
    mkdir(shots.c_str(), 0755);
    log = t.top + "/launcher.log";
    std::string rom = built ? t.game + "/data/lmrk.nds" : t.top + "/rom/Game.nds";
    mkdir((t.game + "/data").c_str(), 0755);
    ASSERT_EQ(run_prog({LMRK_DEMO_ROM, rom}, "/").code, 0);
    if (built) {
      ASSERT_EQ(run_prog({"cp", t.top + "/runtime/lmrk", t.game + "/lmrk"}, "/").code, 0);
    }
    mkdir((t.top + "/releases").c_str(), 0755);
    ASSERT_TRUE(write_file(t.top + "/releases/releases.json", RELEASES));
  }

  // With refuse_writes, every file write of the launcher fails, as on a
  // full disk (a file-size limit of 0; the tests run as root, whom
  // permissions do not stop).
  void launch(std::vector<std::string> env = {}, bool refuse_writes = false) {
    env.push_back("DISPLAY=" + x.display);
    env.push_back("LMRK_UPDATE_SOURCE=" + t.top + "/releases");
    env.push_back("LMRK_BUILD_DELAY=1");
    env.push_back("LMRK_GAME_SECONDS=2");
    pid = fork();
    if (pid == 0) {
      FILE *out = freopen(log.c_str(), "w", stdout);
      (void)out;
      dup2(1, 2);
      unsetenv("SDL_VIDEODRIVER");
      for (const std::string &e : env) putenv(strdup(e.c_str()));
      if (chdir(t.game.c_str()) != 0) _exit(126);
      struct rlimit none = {0, RLIM_INFINITY};
      getrlimit(RLIMIT_FSIZE, &none);
      none.rlim_cur = 0;
      if (refuse_writes && setrlimit(RLIMIT_FSIZE, &none) != 0) _exit(126);
      execl("./lmrk-launcher", "./lmrk-launcher", (char *)nullptr);
      _exit(127);
    }
    ASSERT_GT(pid, 0);
    win = xdo(x, {"search", "--sync", "--onlyvisible", "--name", "^Lumarka Modern$"}, 30);
    ASSERT_FALSE(win.empty()) << "no launcher window; its output: " << read_file(log);
    usleep(800 * 1000);  // the first frames
  }

  // The launcher's exit code, waiting up to timeout_s seconds; -1 if it
  // is still running then.
  int wait_exit(int timeout_s) {
    for (int i = 0; i < timeout_s * 20; i++) {
      int status;
      if (waitpid(pid, &status, WNOHANG) == pid) {
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      usleep(50 * 1000);
    }
    return -1;
  }

  // The window's size and the design frame inside it.
  void geometry(int *w, int *h, float *s, float *ox, float *oy) {
    std::string g = xdo(x, {"getwindowgeometry", win});
    *w = *h = 0;
    size_t at = g.find("Geometry: ");
    if (at != std::string::npos) sscanf(g.c_str() + at, "Geometry: %dx%d", w, h);
    *s = std::min(*w / 1100.0f, *h / 674.0f);
    *ox = (*w - 1100 * *s) / 2;
    *oy = (*h - 674 * *s) / 2;
  }

  void to_pixels(float dx, float dy, int *px, int *py) {
    int w, h;
    float s, ox, oy;
    geometry(&w, &h, &s, &ox, &oy);
    *px = (int)(dx * s + ox);
    *py = (int)(dy * s + oy);
  }

  // Mouse to the design point (dx, dy); press and release unless told.
  void click(float dx, float dy, const char *what = "click") {
    int px, py;
    to_pixels(dx, dy, &px, &py);
    xdo(x, {"mousemove", "--window", win, std::to_string(px), std::to_string(py)});
    usleep(100 * 1000);
    if (strcmp(what, "move") == 0) return;
    const char *button = strcmp(what, "down") == 0 ? "mousedown"
                         : strcmp(what, "up") == 0 ? "mouseup"
                                                   : "click";
    xdo(x, {button, "1"});
    usleep(250 * 1000);  // a few frames
  }

  void key(const char *name) {
    xdo(x, {"windowfocus", "--sync", win});
    xdo(x, {"key", name});
    usleep(250 * 1000);
  }

  // The window now, saved as <shots>/<test>-<n>-<name>.png.
  Picture shot(const char *name) {
    char file[512];
    snprintf(file, sizeof file, "%s/%s-%02d-%s.png", shots.c_str(),
             ::testing::UnitTest::GetInstance()->current_test_info()->name(), ++step, name);
    run_prog({"import", "-window", win, file}, "/", {"DISPLAY=" + x.display}, 30);
    Picture p;
    int w, h, n;
    geometry(&w, &h, &p.s, &p.ox, &p.oy);
    unsigned char *data = stbi_load(file, &p.w, &p.h, &n, 4);
    if (data) {
      p.px.assign(data, data + (size_t)p.w * p.h * 4);
      stbi_image_free(data);
    }
    return p;
  }

  // How much of the lower bar's track is filled, 0..1 (its fill is bright blue).
  float lower_bar(const Picture &p) {
    int filled = 0;
    for (int i = 0; i < 474; i++)
      if ((p.at(360 + i + 0.5f, 624.5f) & 255) > 150) filled++;
    return filled / 474.0f;
  }

  std::string ini(const char *file, const char *key) {
    std::string text = read_file(t.game + "/" + file);
    char value[64];
    return ini_get(text.c_str(), key, value, sizeof value) ? value : "<unset>";
  }

  // Waits until the PLAY button is offered (its body turns gold).
  int wait_play(int timeout_s) {
    for (int i = 0; i < timeout_s * 2; i++) {
      if (near(shot("waiting").at(862, 556), 0xF5DB93, 40)) return 1;
      usleep(300 * 1000);
    }
    return 0;
  }
};

// Design points of the page elements used below.
constexpr float PLAY_X = 968, PLAY_Y = 583;
constexpr float OPTIONS_X = 104, OPTIONS_Y = 609;
constexpr float LANG_X = 766, LANG_Y = 31;
constexpr float CLASSIC_X = 292, MODERN_X = 808, CARD_Y = 180;
constexpr float DISPLAY_X = 425, DISPLAY_Y = 268;
constexpr float SIZE_X = 425, SIZE_Y = 360;
constexpr float KEYBOARD_X = 950, KEYBOARD_Y = 314;
constexpr float RESET_X = 960, RESET_Y = 431;
constexpr float VOLUME_Y = 268;
float language_row(int n) { return 56 + 32 * (n - 1) + 16; }
float key_cell(int row) { return 148 + 30 * row + 15; }

TEST_F(Story, FreshPortBuildsFromTheRomThenPlays) {
  port(1920, 1080, false);
  launch();
  // The bars move while the ROM is copied and built.
  std::vector<float> fills;
  for (int i = 0; i < 60 && access((t.game + "/lmrk").c_str(), F_OK) != 0; i++)
    fills.push_back(lower_bar(shot("building")));
  EXPECT_TRUE(std::any_of(fills.begin(), fills.end(), [](float f) {
    return f > 0.02f && f < 0.98f;
  })) << "the lower bar was never seen part way";
  ASSERT_TRUE(wait_play(30)) << read_file(log);
  EXPECT_GT(lower_bar(shot("built")), 0.98f);
  EXPECT_EQ(read_file(t.top + "/rom/lmk-rom.nds"), read_file(t.top + "/rom/Game.nds"));
  EXPECT_EQ(read_file(t.game + "/data/lmrk.nds"), read_file(t.top + "/rom/Game.nds"));

  click(PLAY_X, PLAY_Y);
  EXPECT_EQ(wait_exit(10), 0) << read_file(log);
  for (int i = 0; i < 100 && read_file(t.game + "/played.log").empty(); i++) usleep(50 * 1000);
  EXPECT_NE(read_file(t.game + "/played.log").find("started by the launcher"), std::string::npos)
      << "the game was not started with LMRK_LAUNCHER=1";
}

TEST_F(Story, FrenchChosenFromTheLanguageMenu) {
  port(1920, 1080, true);
  launch();
  ASSERT_TRUE(wait_play(20));
  Picture english = shot("english");
  click(LANG_X, LANG_Y);
  shot("menu");
  click(700, language_row(2) - 40);  // outside the menu: only closes it
  EXPECT_EQ(ini("settings.ini", "language"), "<unset>");
  click(LANG_X, LANG_Y);
  click(778, language_row(2));
  EXPECT_EQ(ini("settings.ini", "language"), "french");
  EXPECT_EQ(ini("settings.ini", "menu_language"), "french");
  Picture french = shot("french");
  // The texts change: the VERIFY caption and the news titles (from the
  // French notes) are drawn anew.
  int changed_caption = 0, changed_news = 0;
  for (int y = 540; y < 566; y++)
    for (int xx = 30; xx < 180; xx++) changed_caption += english.at(xx, y) != french.at(xx, y);
  for (int y = 130; y < 330; y++)
    for (int xx = 120; xx < 430; xx++) changed_news += english.at(xx, y) != french.at(xx, y);
  EXPECT_GT(changed_caption, 20);
  EXPECT_GT(changed_news, 200);
  // And the menu marks French now.
  click(LANG_X, LANG_Y);
  EXPECT_TRUE(near(shot("menu-french").at(830, language_row(2) - 12), 0x1F3470, 10));
}

TEST_F(Story, OptionsAreWrittenAsChosen) {
  port(2560, 1440, true);  // room for 150 %
  launch();
  ASSERT_TRUE(wait_play(20));
  click(OPTIONS_X, OPTIONS_Y);
  click(CLASSIC_X, CARD_Y);
  Picture p = shot("classic");
  EXPECT_EQ(ini("settings.ini", "mode"), "classic");
  EXPECT_TRUE(near(p.at(520, 140), 0x1A2A5E, 8)) << "the Classic card is selected";
  click(DISPLAY_X, DISPLAY_Y);
  EXPECT_EQ(ini("settings.ini", "fullscreen"), "1");

  // A drag of the volume knob from 50 to 25: stored when the button is let go.
  click(925, VOLUME_Y, "down");
  click(900, VOLUME_Y, "move");
  click(882.5f, VOLUME_Y, "move");
  EXPECT_EQ(ini("settings.ini", "volume"), "<unset>") << "nothing is stored during the drag";
  click(882.5f, VOLUME_Y, "up");
  EXPECT_EQ(ini("settings.ini", "volume"), "25");
  EXPECT_TRUE(near(shot("volume").at(882.5f, VOLUME_Y), 0xEEF2FF, 16)) << "the knob at 25";

  // The size switch: automatic (150 % here) goes to 100, then 125, 150, 100.
  struct Step {
    const char *size;
    int w, h;
  } steps[] = {{"100", 1100, 674}, {"125", 1375, 842}, {"150", 1650, 1011}, {"100", 1100, 674}};
  for (const Step &s : steps) {
    click(SIZE_X, SIZE_Y);
    // The window is resized and re-centred over a few frames; a loaded
    // machine may take a while, and the next click needs it settled.
    int w = 0, h = 0;
    float sc, ox, oy;
    for (int i = 0; i < 100; i++) {
      usleep(50 * 1000);
      geometry(&w, &h, &sc, &ox, &oy);
      if (ini("launcher.ini", "size") == s.size && w == s.w && h == s.h) break;
    }
    usleep(200 * 1000);
    EXPECT_EQ(ini("launcher.ini", "size"), s.size);
    EXPECT_EQ(w, s.w) << "size " << s.size;
    EXPECT_EQ(h, s.h) << "size " << s.size;
  }
  shot("sizes");

  click(RESET_X, RESET_Y);
  // Three writes and a redraw: a loaded machine may take a while.
  for (int i = 0; i < 100 && ini("settings.ini", "volume") != "100"; i++) usleep(50 * 1000);
  for (int i = 0; i < 20; i++) {
    p = shot("reset");
    if (near(p.at(1036, 140), 0x1A2A5E, 8) && near(p.at(1010, VOLUME_Y), 0xEEF2FF, 16)) break;
    usleep(100 * 1000);
  }
  EXPECT_EQ(ini("settings.ini", "mode"), "enhanced");
  EXPECT_EQ(ini("settings.ini", "fullscreen"), "0");
  EXPECT_EQ(ini("settings.ini", "volume"), "100");
  EXPECT_TRUE(near(p.at(1036, 140), 0x1A2A5E, 8)) << "the Modern card is selected";
  EXPECT_TRUE(near(p.at(1010, VOLUME_Y), 0xEEF2FF, 16)) << "the knob at 100";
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

TEST_F(Story, KeyboardBindingsSwapCancelAndReset) {
  port(1920, 1080, true);
  launch();
  ASSERT_TRUE(wait_play(20));
  click(OPTIONS_X, OPTIONS_Y);
  click(KEYBOARD_X, KEYBOARD_Y);
  shot("keyboard");

  // DS A (X by default) takes Z, which DS B held: B gets X.
  click(622, key_cell(0));
  EXPECT_TRUE(near(shot("capture").at(500, key_cell(0)), 0x3A2F10, 10)) << "the cell waits";
  key("z");
  std::string controls = read_file(t.game + "/controls.ini");
  EXPECT_EQ(binding(controls, "a"), "a = Z | none | b");
  EXPECT_EQ(binding(controls, "b"), "b = X | none | a");
  shot("swapped");

  // Escape during a capture changes nothing and ends it.
  click(622, key_cell(2));
  key("Escape");
  EXPECT_EQ(read_file(t.game + "/controls.ini"), controls);
  int cell = shot("cancelled").at(500, key_cell(2));
  EXPECT_TRUE(near(cell, 0x0E1A3D, 10) || near(cell, 0x1F3470, 10)) << "the capture ended";

  click(RESET_X, RESET_Y);
  controls = read_file(t.game + "/controls.ini");
  EXPECT_EQ(binding(controls, "a"), "a = X | none | b");
  EXPECT_EQ(binding(controls, "b"), "b = Z | none | a");
  shot("reset");
}

TEST_F(Story, RefusedSettingsWriteIsReportedAndLosesNothing) {
  port(1920, 1080, true);
  const std::string settings = "language = french\nmenu_language = french\nmode = enhanced\n";
  ASSERT_TRUE(write_file(t.game + "/settings.ini", settings));
  launch({}, true);
  ASSERT_TRUE(wait_play(20));
  click(OPTIONS_X, OPTIONS_Y);
  click(CLASSIC_X, CARD_Y);
  Picture p = shot("refused");
  EXPECT_EQ(read_file(t.game + "/settings.ini"), settings);
  EXPECT_TRUE(near(p.at(1036, 140), 0x1A2A5E, 8)) << "Modern stays selected";
  int retry = 0;  // the button sits left of the bar's detail, whose width varies
  for (int y = 594; y < 614; y++)
    for (int xx = 600; xx < 834; xx++) retry += near(p.at(xx, y), 0xFF9A8F, 10);
  EXPECT_GT(retry, 1000) << "RETRY beside the failed lower bar";
  int red = 0;  // the message in the failed bar's red
  for (int y = 596; y < 612; y++)
    for (int xx = 360; xx < 700; xx++) red += near(p.at(xx, y), 0xFF9A8F, 40);
  EXPECT_GT(red, 30) << "the message in the lower bar";
  // The language still follows for this run, though it can't be stored.
  click(LANG_X, LANG_Y);
  click(778, language_row(3));
  shot("german-unsaved");
  EXPECT_EQ(read_file(t.game + "/settings.ini"), settings);
}

}  // namespace
