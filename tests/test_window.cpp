// The window: launcher sizes on a display, the event handling of the main
// loop (navigation, click dispatch during a capture), and the real launcher
// run in temporary port trees: screenshot mode, the fallback when the fonts
// are missing, a PNG that cannot be saved, and a real window on a private X
// display that is resized, played from and closed.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <SDL_syswm.h>

#include "support/draw_canvas.h"
#include "launcher.h"
#include "launcher_hooks.h"
#include "lnch_ini.h"
#include "lnch_text.h"
#include "support/bar_text.h"
#include "support/busy_cores.h"
#include "support/desktop.h"
#include "support/port_tree.h"
#include "support/scratch_dir.h"

namespace {

// Width and height from a PNG's header, or 0 x 0.
void png_size(const std::string &png, int *w, int *h) {
  *w = *h = 0;
  if (png.size() < 24 || png.compare(1, 3, "PNG") != 0) return;
  auto be = [&](size_t at) {
    return (int)((unsigned char)png[at] << 24 | (unsigned char)png[at + 1] << 16 |
                 (unsigned char)png[at + 2] << 8 | (unsigned char)png[at + 3]);
  };
  *w = be(16), *h = be(20);
}

// A stand-in game that notes in the game folder that it was started.
void put_recording_game(const PortTree &t) {
  write_file(t.game + "/lmrk", "#!/bin/sh\necho started > game-ran\n");
  chmod((t.game + "/lmrk").c_str(), 0755);
}

SDL_Event key_event(SDL_Keycode sym, SDL_Scancode scancode) {
  SDL_Event e;
  memset(&e, 0, sizeof e);
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = sym;
  e.key.keysym.scancode = scancode;
  return e;
}

SDL_Event pad_event(int button) {
  SDL_Event e;
  memset(&e, 0, sizeof e);
  e.type = SDL_CONTROLLERBUTTONDOWN;
  e.cbutton.button = (Uint8)button;
  return e;
}

const std::string LAUNCHER = "./lmrk-launcher";

}  // namespace

TEST(Window, SizeFitsTheDisplay) {
  struct Case {
    int wanted, usable_w, usable_h, want;
  } cases[] = {
      {0, 1920, 1040, 125},    // 150 % needs 1650 wide, 85 % of 1920 is 1632
      {150, 1920, 1040, 125},  // a wanted size shrinks on a small display
      {125, 1920, 1040, 125},  {100, 1920, 1040, 100},
      {0, 3840, 2120, 150},    {125, 3840, 2120, 125},
      {0, 1942, 1099, 150},    // 1650 <= 1650.7 and 1011 <= 1011.08
      {0, 1941, 1099, 125},    {0, 1942, 1098, 125},
      {0, 1280, 720, 100},     // nothing fits: 100 all the same
      {150, 800, 600, 100},
  };
  for (const Case &c : cases) {
    int got = size_fit_in(c.wanted, c.usable_w, c.usable_h);
    EXPECT_EQ(got, c.want) << "wanted " << c.wanted << " on " << c.usable_w << "x" << c.usable_h
                           << ": expected " << c.want << ", got " << got;
  }
}

TEST(Window, EscapeAndControllerButtonsNavigateThePages) {
  struct Case {
    const char *what;
    int options, keys, lang_menu;
    SDL_Event e;
    int want_options, want_keys, want_lang_menu;
  } cases[] = {
      {"Escape on a bindings page", 1, 2, 1, key_event(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE), 1, 0, 0},
      {"B on a bindings page", 1, 1, 0, pad_event(SDL_CONTROLLER_BUTTON_B), 1, 0, 0},
      {"Escape on the options page", 1, 0, 1, key_event(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE), 0, 0, 0},
      {"Escape on the main page", 0, 0, 1, key_event(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE), 0, 0, 0},
      {"Escape on the main page, keys left set", 0, 2, 0, key_event(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE), 0, 0, 0},
      {"Y opens the options", 0, 0, 0, pad_event(SDL_CONTROLLER_BUTTON_Y), 1, 0, 0},
      {"Y closes them, keys kept", 1, 2, 0, pad_event(SDL_CONTROLLER_BUTTON_Y), 0, 2, 0},
      {"Page Down on the main page", 0, 0, 0, key_event(SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN), 0, 0, 0},
      {"the pad's direction does nothing", 1, 1, 0, pad_event(SDL_CONTROLLER_BUTTON_DPAD_DOWN), 1, 1,
       0},
  };
  g_shell.cap = -1;
  for (Case &c : cases) {
    g_shell.options = c.options, g_shell.keys = c.keys, g_shell.lang_menu = c.lang_menu, g_shell.keys_top = 0;
    EXPECT_EQ(window_event(&c.e), 0) << c.what;
    EXPECT_EQ(g_shell.options, c.want_options) << c.what << ": g_shell.options";
    EXPECT_EQ(g_shell.keys, c.want_keys) << c.what << ": g_shell.keys";
    EXPECT_EQ(g_shell.lang_menu, c.want_lang_menu) << c.what << ": g_shell.lang_menu";
    EXPECT_EQ(g_shell.keys_top, 0) << c.what << ": no scrolling outside a bindings page";
  }
  SDL_Event quit;
  quit.type = SDL_QUIT;
  EXPECT_EQ(window_event(&quit), 1);
  g_shell.options = g_shell.keys = g_shell.lang_menu = 0;
}

TEST(Window, ControllerSlotCaptureEndsWithEscapeOnly) {
  g_shell.options = 1, g_shell.keys = 2, g_shell.cap = 4, g_shell.cap_slot = 2;
  SDL_Event other = key_event(SDLK_a, SDL_SCANCODE_A);
  window_event(&other);
  EXPECT_EQ(g_shell.cap, 4) << "a key does not end a capture of the controller slot";
  SDL_Event esc = key_event(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE);
  window_event(&esc);
  EXPECT_EQ(g_shell.cap, -1) << "Escape cancels it";
  EXPECT_EQ(g_shell.keys, 2) << "and leaves the page as it was";
  g_shell.options = g_shell.keys = 0;
}

TEST(Window, ClicksDuringACaptureCancelItOutsideTheCells) {
  design_space(DESIGN_W, DESIGN_H);
  g_nhits = 0;
  hit(ACT_CLOSE_KEYS, 100, 100, 50, 50);
  struct Case {
    const char *what;
    int x, y;
    int want_cap, want_lang_menu;
  } cases[] = {
      {"click on nothing", 10, 10, -1, 0},
      {"click on another area", 120, 120, -1, -1},  // the action decides about the menu
  };
  for (const Case &c : cases) {
    g_shell.cap = 7, g_shell.cap_slot = 1, g_shell.lang_menu = 1, g_shell.options = 1, g_shell.keys = 1;
    input_click(c.x, c.y);
    EXPECT_EQ(g_shell.cap, c.want_cap) << c.what;
    if (c.want_lang_menu >= 0) {
      EXPECT_EQ(g_shell.lang_menu, c.want_lang_menu) << c.what;
    }
  }
  g_shell.cap = -1, g_shell.lang_menu = 0, g_shell.options = 0, g_shell.keys = 0;
  g_nhits = 0;
}

// A press on the volume slider sets the volume at once and starts the drag,
// but while the language menu is open it only closes the menu: the volume
// stays, since no drag would ever store it.
TEST(Window, PressOnTheVolumeSliderUnlessTheMenuIsOpen) {
  design_space(DESIGN_W, DESIGN_H);
  g_nhits = 0;
  hit(ACT_VOLUME, 830, 300, 190, 30);
  struct Case {
    const char *what;
    int lang_menu, x;
    int want_volume, want_drag;
  } cases[] = {
      {"right end", 0, 1015, 100, 1},
      {"middle", 0, 925, 50, 1},
      {"menu open", 1, 1015, 30, 0},
  };
  for (const Case &c : cases) {
    g_shell.options = 1, g_shell.keys = 0, g_shell.cap = -1, g_shell.lang_menu = c.lang_menu;
    g_volume = 30, g_shell.drag_volume = 0;
    input_click(c.x, 310);
    EXPECT_EQ(g_volume, c.want_volume) << c.what;
    EXPECT_EQ(g_shell.drag_volume, c.want_drag) << c.what;
    EXPECT_EQ(g_shell.lang_menu, 0) << c.what;
  }
  g_shell.options = 0, g_shell.drag_volume = 0, g_volume = 100;
  g_nhits = 0;
}

// The end of a volume drag stores the volume; when settings.ini cannot be
// written the slider goes back to what the file holds.
class WindowFiles : public ScratchDir {};

TEST_F(WindowFiles, VolumeDragEndsByStoringTheVolume) {
  write_file("settings.ini", "settings_version = 5\nvolume = 30\n");
  struct Case {
    const char *what;
    int writable, dragged_to, want_volume;
    const char *want_line;
  } cases[] = {
      {"stored", 1, 42, 42, "volume = 42"},
      {"not writable", 0, 77, 42, "volume = 42"},
  };
  for (const Case &c : cases) {
    if (!c.writable) refuse_writes();
    g_shell.drag_volume = 1, g_volume = c.dragged_to;
    SDL_Event up;
    memset(&up, 0, sizeof up);
    up.type = SDL_MOUSEBUTTONUP;
    up.button.button = SDL_BUTTON_RIGHT;  // any button ends the drag
    window_event(&up);
    EXPECT_EQ(g_shell.drag_volume, 0) << c.what;
    EXPECT_EQ(window_event_shows(&up, 0), 1) << c.what << ": the drag's end is drawn";
    window_event(&up);
    EXPECT_EQ(window_event_shows(&up, 0), 0) << c.what << ": a release that ends no drag is not";
    EXPECT_EQ(g_volume, c.want_volume) << c.what;
    EXPECT_NE(read_file("settings.ini").find(c.want_line), std::string::npos)
        << c.what << ": " << read_file("settings.ini");
  }
}

// The real launcher, in screenshot mode, in a copy of the sample port: the
// picture has the size launcher.ini asks for (whatever the display holds,
// since the window is never shown), else the design size.
TEST(WindowRun, ScreenshotModeSavesTheSecondFrameAtLauncherIniSize) {
  struct Case {
    const char *ini;
    int w, h;
  } cases[] = {{nullptr, 1100, 674}, {"size = 150\n", 1650, 1011}, {"size = full\n", 1100, 674}};
  for (const Case &c : cases) {
    PortTree t = port_tree_make();
    ASSERT_FALSE(t.top.empty());
    if (c.ini) write_file(t.game + "/launcher.ini", c.ini);
    std::string png = t.top + "/shot.png";
    RunResult r = run_prog({LAUNCHER}, t.game,
                           {"SDL_VIDEODRIVER=offscreen", "LMRK_LAUNCHER_SHOT=" + png}, 60);
    EXPECT_EQ(r.code, 0) << r.err;
    int w = 0, h = 0;
    png_size(read_file(png), &w, &h);
    EXPECT_TRUE(w == c.w && h == c.h) << (c.ini ? c.ini : "no launcher.ini") << ": " << w << "x" << h
                                      << ", expected " << c.w << "x" << c.h;
    EXPECT_EQ(r.err.find("launcher:"), std::string::npos) << r.err;
    port_tree_remove(t);
  }
}

TEST(WindowRun, UnsavableScreenshotExitsWithOne) {
  PortTree t = port_tree_make();
  ASSERT_FALSE(t.top.empty());
  std::string png = t.top + "/no-such-folder/shot.png";
  RunResult r = run_prog({LAUNCHER}, t.game,
                         {"SDL_VIDEODRIVER=offscreen", "LMRK_LAUNCHER_SHOT=" + png}, 60);
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("launcher: can't save " + png + "\n"), std::string::npos) << r.err;
  port_tree_remove(t);
}

TEST(WindowRun, MissingFontsStartTheGameInstead) {
  PortTree t = port_tree_make();
  ASSERT_FALSE(t.top.empty());
  run_prog({"rm", "-rf", t.game + "/fonts", t.top + "/fonts"}, "/");
  put_recording_game(t);
  std::string png = t.top + "/shot.png";
  RunResult r = run_prog({LAUNCHER}, t.game,
                         {"SDL_VIDEODRIVER=offscreen", "LMRK_LAUNCHER_SHOT=" + png}, 60);
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.err, "launcher: can't draw (fonts/Marcellus.ttf and fonts/Nunito.ttf needed)\n");
  EXPECT_TRUE(wait_for_file(t.game + "/game-ran")) << "the game was not started";
  EXPECT_EQ(access(png.c_str(), F_OK), -1) << "no window, no screenshot";
  port_tree_remove(t);
}

// A real window on a private X display, driven as a person would: it opens at
// the largest size the display allows, is made as small as it may be and
// still draws, then a person presses Return twice: the first closes the
// language menu of the scene, the second plays, which starts the game and
// closes the launcher.
TEST(WindowOnDisplay, OpensAtTheLargestSizeThatFitsShrinksAndPlays) {
  PortTree t = port_tree_make();
  ASSERT_FALSE(t.top.empty());
  put_recording_game(t);
  // 150 % is wanted, but on 1920 x 1080 only 125 % fits. The smallest
  // window keeps the design layout when asked to.
  write_file(t.game + "/launcher.ini", "size = 150\ntext_size = normal\n");
  Desktop d;
  ASSERT_TRUE(d.start(1920, 1080));
  ASSERT_TRUE(d.launch({{LAUNCHER}, t.game, {"LMRK_LAUNCHER_DEMO=language"}, "^Lumarka Modern$"}));
  EXPECT_TRUE(d.wait_size(1375, 842)) << "150 % wanted, 125 % given on 1920x1080";
  d.resize(960, 588);
  EXPECT_TRUE(d.wait_size(960, 588));
  EXPECT_TRUE(d.wait_pixel("the menu drawn at 960 x 588", MENU_PROBE_X, language_row(1), MENU_ROW, 10));
  // The picture of the smallest window, kept beside the build for a look.
  picture_save(d.picture(), std::string(LMRK_BUILD_DIR) + "/window-960x588.png");

  d.key("Return");
  EXPECT_TRUE(d.wait_pixel("the menu closed", MENU_PROBE_X, language_row(1), MENU_ROW, 10, false));
  EXPECT_TRUE(d.running()) << "the first Return closes the menu only";
  EXPECT_EQ(access((t.game + "/game-ran").c_str(), F_OK), -1) << "played too early";
  d.key("Return");
  EXPECT_EQ(d.wait_exit(), 0) << d.out_and_err();
  EXPECT_TRUE(wait_for_file(t.game + "/game-ran")) << "PLAY did not start the game";
  EXPECT_EQ(d.err(), "");
  d.stop();
  port_tree_remove(t);
}

// A window manager keeps the window at 960 x 588 or more only when the
// window asks for that in its size hints: once it is shown (creating the
// accelerated renderer makes the window anew on X11, which loses the hints
// set before) and again after the size button of the options page resized it.
TEST(WindowOnDisplay, AsksTheWindowManagerForItsSmallestSize) {
  PortTree t = port_tree_make();
  ASSERT_FALSE(t.top.empty());
  write_file(t.game + "/launcher.ini", "size = 100\n");
  Desktop d;
  ASSERT_TRUE(d.start(1920, 1080));
  ASSERT_TRUE(d.launch({{LAUNCHER}, t.game, {"LMRK_LAUNCHER_DEMO=options"}, "^Lumarka Modern$"}));
  ASSERT_TRUE(d.wait_size(1100, 674));
  EXPECT_TRUE(d.wait_pixel("the options page drawn", CLASSIC_PROBE_X, CARD_PROBE_Y, CARD_OFF, 10));
  WindowSize least = d.min_size();
  EXPECT_EQ(least.w, 960);
  EXPECT_EQ(least.h, 588);
  d.click(SIZE_X, SIZE_Y);  // 100 % steps up to 125 %
  ASSERT_TRUE(d.wait_size(1375, 842));
  least = d.min_size();
  EXPECT_EQ(least.w, 960) << "after the size button";
  EXPECT_EQ(least.h, 588) << "after the size button";
  d.stop();
  port_tree_remove(t);
}

namespace {

void stop_window_manager(pid_t wm) {
  if (wm <= 0) return;
  kill(wm, SIGTERM);
  waitpid(wm, nullptr, 0);
}

// Starts openbox on d's display and waits until it manages the screen. Its
// process id, or -1 when it did not come up (the failure recorded).
pid_t start_window_manager(const Desktop &d) {
  pid_t wm = fork();
  if (wm == 0) {
    setenv("DISPLAY", d.display.c_str(), 1);
    int null = open("/dev/null", O_RDWR);
    dup2(null, 1), dup2(null, 2);
    execlp("openbox", "openbox", (char *)nullptr);
    _exit(127);
  }
  if (wm < 0) {
    ADD_FAILURE() << "fork failed";
    return -1;
  }
  if (!wait_until("the window manager running", [&](std::string *seen) {
        *seen = run_prog({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}, "/",
                         {"DISPLAY=" + d.display}).out;
        return seen->find("window id") != std::string::npos;
      })) {
    ADD_FAILURE() << "openbox did not start";
    stop_window_manager(wm);
    return -1;
  }
  return wm;
}

}  // namespace

// Under a window manager the window opens in the middle of the screen at the
// size it was given, not where its design size would have been centred.
TEST(WindowOnDisplay, OpensCentredUnderAWindowManager) {
  PortTree t = port_tree_make();
  ASSERT_FALSE(t.top.empty());
  write_file(t.game + "/launcher.ini", "size = 125\n");
  Desktop d;
  ASSERT_TRUE(d.start(1920, 1080));
  pid_t wm = start_window_manager(d);
  ASSERT_GT(wm, 0);
  ASSERT_TRUE(d.launch({{LAUNCHER}, t.game, {}, "^Lumarka Modern$"}));
  EXPECT_TRUE(d.wait_size(1375, 842));
  int x = -1, y = -1;
  EXPECT_TRUE(wait_until("the window in the middle", [&](std::string *seen) {
    *seen = run_prog({"xdotool", "getwindowgeometry", d.window()}, "/", {"DISPLAY=" + d.display}).out;
    size_t at = seen->find("Position: ");
    if (at == std::string::npos || sscanf(seen->c_str() + at, "Position: %d,%d", &x, &y) != 2)
      return false;
    // Across, exactly; down, within the height of the title bar the window
    // manager adds above it.
    return abs(x - (1920 - 1375) / 2) <= 2 && abs(y - (1080 - 842) / 2) <= 40;
  })) << x << "," << y;
  d.stop();
  stop_window_manager(wm);
  port_tree_remove(t);
}

// A full-screen start under a window manager, on a handheld's small screen
// and on a desktop's large one: the window manager gives the window the
// screen after the launcher drew its first frame, and with no key pressed
// and no pointer moved the picture is whole, from the top bar to PLAY. The
// small screen, and a handheld's 1280 x 800, get the large-text layout
// unless the design one is asked for; either reaches the screen's corners (Discord near the top right,
// PLAY in the bottom right).
TEST(WindowOnDisplay, FullScreenStartFitsTheScreenWithNoInput) {
  constexpr unsigned DISCORD = 0x3B4BB8;  // the Discord button's body
  // Probes in design units for the design layout, in the screen's pixels
  // for the large one, which has no design frame.
  const struct {
    int w, h;
    const char *ini;
    int large;
    float discord_x, discord_y, play_x, play_y;
  } screens[] = {
      {800, 480, "size = full\ntext_size = normal\n", 0, 856, 24, PLAY_PROBE_X, PLAY_PROBE_Y},
      {800, 480, "size = full\n", 1, 600, 15, 683, 282},
      // A 7-inch handheld's screen, larger than the design frame in pixels
      // only: large text too, unless the design layout is asked for.
      {1280, 800, "size = full\n", 1, 890, 66, 1050, 452},
      {1280, 800, "size = full\ntext_size = normal\n", 0, 856, 24, PLAY_PROBE_X, PLAY_PROBE_Y},
      {1920, 1080, "size = full\n", 0, 856, 24, PLAY_PROBE_X, PLAY_PROBE_Y},
  };
  for (const auto &sc : screens) {
    SCOPED_TRACE(std::to_string(sc.w) + "x" + std::to_string(sc.h) + " " + sc.ini);
    PortTree t = port_tree_make();
    ASSERT_FALSE(t.top.empty());
    write_file(t.game + "/launcher.ini", sc.ini);
    Desktop d;
    d.shots = LMRK_BUILD_DIR;
    ASSERT_TRUE(d.start(sc.w, sc.h));
    pid_t wm = start_window_manager(d);
    ASSERT_GT(wm, 0);
    ASSERT_TRUE(d.launch({{LAUNCHER}, t.game, {"LMRK_LAUNCHER_DEMO="}, "^Lumarka Modern$"}));
    EXPECT_TRUE(d.wait_size(sc.w, sc.h));
    EXPECT_TRUE(d.wait_picture("the whole frame for the screen", [&](const Picture &p, std::string *seen) {
      Picture q = p;
      if (sc.large) q.s = 1, q.ox = q.oy = 0;
      int top = q.at(sc.discord_x, sc.discord_y), play = q.at(sc.play_x, sc.play_y);
      char buf[64];
      snprintf(buf, sizeof buf, "Discord %06X, PLAY %06X", top, play);
      *seen = buf;
      return colour_near(top, DISCORD, 12) && colour_near(play, PLAY_TOP, 40);
    }, "full-screen"));
    d.stop();
    stop_window_manager(wm);
    port_tree_remove(t);
  }
}

// The same window closed by the desktop (its close button, here the
// WM_DELETE_WINDOW message it sends) while the work of a fresh port runs: the
// launcher ends at once with 0 and starts nothing.
TEST(WindowOnDisplay, ClosedByTheDesktopExitsWithZero) {
  PortTree t = port_tree_make();
  ASSERT_FALSE(t.top.empty());
  put_recording_game(t);
  Desktop d;
  ASSERT_TRUE(d.start(1920, 1080));
  ASSERT_TRUE(d.launch({{LAUNCHER}, t.game, {}, "^Lumarka Modern$"}));
  // Closed once it is up and drawing: the PLAY button is there, offered or not.
  ASSERT_TRUE(d.wait_picture("the main page drawn", [](const Picture &p, std::string *seen) {
    int play = p.at(PLAY_PROBE_X, PLAY_PROBE_Y);
    *seen = "PLAY's body " + colour_text(play);
    return colour_near(play, PLAY_TOP, 40) || colour_near(play, PLAY_OFF, 8);
  }));
  d.close();
  EXPECT_EQ(d.wait_exit(), 0) << d.out_and_err();
  EXPECT_FALSE(wait_for_file(t.game + "/game-ran", 1000)) << "closing must not start the game";
  d.stop();
  port_tree_remove(t);
}

// Closed by the desktop again and again while a build runs and keeps the
// bar moving, at a different moment each round: the launcher always ends,
// and takes the build with it -- the script's clean-up runs, nothing it
// started runs on, and the port's lock is free again.
TEST(WindowOnDisplay, ClosedDuringABuildEveryTimeLeavesNothingBehind) {
  Desktop d;
  ASSERT_TRUE(d.start(1920, 1080));
  for (int round = 0; round < 8; round++) {
    SCOPED_TRACE("round " + std::to_string(round));
    PortTree t = port_tree_make();
    ASSERT_FALSE(t.top.empty());
    ASSERT_EQ(run_prog({LMRK_DEMO_ROM, t.top + "/rom/Game.nds"}, "/").code, 0);
    ASSERT_TRUE(write_script(t.top + "/BUILD.sh",
                             "#!/bin/sh\nmkdir -p build\nt=$(mktemp build/rom.XXXXXX) || exit 1\n"
                             "trap 'rm -f \"$t\"; exit 1' TERM INT HUP PIPE\n"
                             "\"" LMRK_CHILD_PROC "\" sleep:600000 &\necho $! > grandchild\n"
                             "i=0\nwhile :; do i=$((i + 1)); echo \"progress 0.5 Compiling\"; echo $i > lines; "
                             "sleep 0.05; done\n"));
    ASSERT_TRUE(d.launch({{LAUNCHER}, t.game, {"LMRK_UPDATE_SOURCE=" + t.top}, "^Lumarka Modern$"}));
    const int lines = 1 + round * 3;
    ASSERT_TRUE(wait_until("the build running", [&](std::string *seen) {
      *seen = read_file(t.top + "/lines");
      return atoi(seen->c_str()) >= lines;
    }));
    int grandchild = atoi(read_file(t.top + "/grandchild").c_str());
    d.close();
    EXPECT_EQ(d.wait_exit(), 0) << d.out_and_err();
    std::string left = temp_files_of(t.top + "/build/rom");
    EXPECT_EQ(left, "") << "the build's temporary file stayed";
    EXPECT_TRUE(wait_until("the build's own child ended", [&](std::string *) { return process_gone(grandchild); }));
    int lock = open((t.top + "/.lmrk.lock").c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_EQ(flock(lock, LOCK_EX | LOCK_NB), 0) << "the port is still locked";
    if (lock >= 0) close(lock);
    port_tree_remove(t);
  }
  d.stop();
}

// The window asks Mesa's software GL for fewer rasteriser threads while it
// makes its renderer, and for that time only: the build script, started
// later, sees the environment the launcher was given, with or without the
// player's own LP_NUM_THREADS.
TEST(WindowOnDisplay, TheBuildScriptInheritsNoneOfTheRenderersSettings) {
  Desktop d;
  ASSERT_TRUE(d.start(1920, 1080));
  struct Case {
    const char *what;
    const char *env;  // for the launcher's environment
    const char *seen;  // what the build script reads
  } cases[] = {
      {"none set", "LP_NUM_THREADS", "unset"},
      {"the player's own", "LP_NUM_THREADS=7", "7"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    PortTree t = port_tree_make();
    ASSERT_FALSE(t.top.empty());
    ASSERT_EQ(run_prog({LMRK_DEMO_ROM, t.top + "/rom/Game.nds"}, "/").code, 0);
    ASSERT_TRUE(write_script(t.top + "/BUILD.sh",
                             "#!/bin/sh\nprintf '%s' \"${LP_NUM_THREADS-unset}\" > threads.part\n"
                             "mv threads.part threads\nexit 1\n"));
    ASSERT_TRUE(d.launch({{LAUNCHER}, t.game, {"LMRK_UPDATE_SOURCE=" + t.top, c.env}, "^Lumarka Modern$"}));
    EXPECT_TRUE(wait_for_file(t.top + "/threads")) << d.out_and_err();
    EXPECT_EQ(read_file(t.top + "/threads"), c.seen);
    d.close();
    EXPECT_EQ(d.wait_exit(), 0) << d.out_and_err();
    port_tree_remove(t);
  }
  d.stop();
}

// The real build script held between two steps (LMRK_TEST_BUILD_DELAY), or
// the run just begun, on a machine whose every core is busy, and the
// launcher asked to end there, by the desktop's close or by a TERM, round
// after round: each time nothing of the build runs 5 s later, the launcher
// has ended with 0 and the port is free again.
TEST(WindowOnDisplay, EndsItsBuildWhenClosedOrTermedOnABusyMachine) {
  constexpr int ROUNDS = 20, END_MS = 5000;
  struct Moment {
    const char *what;
    bool between_steps;  // else as soon as the window shows
    bool term;           // a TERM to the launcher, else the desktop's close
  } moments[] = {{"closed between two steps", true, false},
                 {"TERM between two steps", true, true},
                 {"closed as the window shows", false, false},
                 {"TERM as the window shows", false, true}};
  Desktop d;
  ASSERT_TRUE(d.start(1920, 1080));
  for (int round = 0; round < ROUNDS; round++) {
    const Moment &m = moments[round % 4];
    SCOPED_TRACE("round " + std::to_string(round) + ", " + m.what);
    PortTree t = port_tree_make();
    ASSERT_FALSE(t.top.empty());
    ASSERT_EQ(run_prog({LMRK_DEMO_ROM, t.top + "/rom/Game.nds"}, "/").code, 0);
    BusyCores busy(60000);
    ASSERT_TRUE(d.launch({{LAUNCHER}, t.game,
                          {"LMRK_UPDATE_SOURCE=" + t.top, "LMRK_TEST_BUILD_DELAY=20"},
                          "^Lumarka Modern$"}));
    if (m.between_steps) {
      ASSERT_TRUE(wait_until("the build between two steps", [&](std::string *seen) {
        *seen = read_file(t.top + "/build/build.log");
        return seen->find("progress ") != std::string::npos && processes_in(t.top, "sleep") == 1;
      })) << d.out_and_err();
    }
    pid_t launcher = d.window_pid();
    ASSERT_GT(launcher, 0);
    if (m.term)
      kill(launcher, SIGTERM);
    else
      d.close();
    const long long until = now_ms() + END_MS;
    EXPECT_TRUE(wait_until("nothing of the build running", [&](std::string *seen) {
      int n = processes_in(t.top);
      *seen = std::to_string(n) + " processes in the port's folder";
      return n == 0;
    }, END_MS)) << d.out_and_err();
    EXPECT_EQ(d.wait_exit((int)std::max(0LL, until - now_ms())), 0) << d.out_and_err();
    // Closed before its build began, the launcher must not start it on the way out.
    EXPECT_EQ(processes_in(t.top), 0) << "a build started after the close";
    int lock = open((t.top + "/.lmrk.lock").c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_EQ(flock(lock, LOCK_EX | LOCK_NB), 0) << "the port is still locked";
    if (lock >= 0) close(lock);
    port_tree_remove(t);
  }
}

// ---------------------------------------------------------------------------
// When the loop draws
// ---------------------------------------------------------------------------

namespace {

// One step of a script played into the loop: events pushed at once, or a
// change of the model made on another thread as the work thread makes it.
struct Step {
  const char *what;
  std::vector<SDL_Event> events;
  bool model = false;  // change the lower bar from another thread
  bool shows = true;   // a frame drawn after it would differ
  int window = 0;      // 1 hide the window first, 2 show it again
};

SDL_Event motion(int x, int y) {
  SDL_Event e;
  SDL_zero(e);
  e.type = SDL_MOUSEMOTION;
  e.motion.x = x, e.motion.y = y;
  return e;
}

SDL_Event button(Uint32 type, int x, int y) {
  SDL_Event e;
  SDL_zero(e);
  e.type = type;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.x = x, e.button.y = y;
  return e;
}

SDL_Event of_type(Uint32 type) {
  SDL_Event e;
  SDL_zero(e);
  e.type = type;
  return e;
}

SDL_Event window_ev(Uint8 what) {
  SDL_Event e = of_type(SDL_WINDOWEVENT);
  e.window.event = what;
  return e;
}

// The script: a main page with both bars going (the "download" scene at the
// design size), then the options page and the language menu. Steps that
// change nothing on screen must draw nothing when frames follow changes.
std::vector<Step> loop_script(void) {
  SDL_Event repeat = key_event(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE);
  repeat.key.repeat = 1;
  SDL_Event stick = of_type(SDL_CONTROLLERAXISMOTION);
  stick.caxis.axis = SDL_CONTROLLER_AXIS_LEFTX;
  stick.caxis.value = 20000;
  SDL_Event release = key_event(SDLK_a, SDL_SCANCODE_A);
  release.type = SDL_KEYUP;
  return {
      {"the mouse over no button", {motion(5, 300)}, false, false},
      {"onto the GitHub button", {motion(980, 30)}},
      {"within the same button", {motion(990, 35), motion(1000, 32)}, false, false},
      {"off it again", {motion(500, 300)}},
      {"a button released with no drag", {button(SDL_MOUSEBUTTONUP, 500, 300)}, false, false},
      {"a click on OPTIONS", {button(SDL_MOUSEBUTTONDOWN, 104, 609),
                              button(SDL_MOUSEBUTTONUP, 104, 609)}},
      {"over the Classic card", {motion(292, 180)}},
      {"a stick pushed, no capture", {stick}, false, false},
      {"a key released", {release}, false, false},
      {"Escape: back to the main page", {key_event(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE)}},
      {"a click on the language button", {button(SDL_MOUSEBUTTONDOWN, 766, 31),
                                          button(SDL_MOUSEBUTTONUP, 766, 31)}},
      {"over the third language", {motion(778, 56 + 64 + 16)}},
      {"Escape held down", {repeat}, false, false},
      {"the work moves the lower bar", {}, true},
      {"an expose of the window", {window_ev(SDL_WINDOWEVENT_EXPOSED)}},
      {"Escape: the menu closes", {key_event(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE)}},
      {"the window hidden", {}, false, false, 1},
      {"a click on OPTIONS, hidden", {button(SDL_MOUSEBUTTONDOWN, 104, 609),
                                      button(SDL_MOUSEBUTTONUP, 104, 609)}, false, false},
      {"the work moves the lower bar, hidden", {}, true, false},
      {"the window shown again", {}, false, true, 2},
  };
}

// Moves the lower bar on by a fifth, as the work thread moves it.
int change_bar(void *) {
  static int step;  // changes made so far
  step++;
  char detail[16];
  snprintf(detail, sizeof detail, "%d%%", 20 * step);
  ModelChange l;
  bar_set(&g_m.in, BAR_AS_IS, detail, 0.2f * step, 0, "Building the game: compiling");
  return 0;
}

// The state of a scripted run in the child process.
struct Played {
  std::vector<Step> script;
  size_t next = 0;                  // the next step to play
  unsigned long long last = 0;      // hash of the last presented frame
  int presented = 0;                // frames presented in all
  std::vector<unsigned long long> seen;  // the screen after each step
  std::vector<int> drawn;           // frames presented after each step
  const char *png_dir = nullptr;    // where each step's screen goes
  const char *mode = "";
};
Played g_played;

unsigned long long frame_hash(void) {
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(g_ren, &w, &h);
  // One buffer for every frame: a fresh one each 15 ms is a fresh mapping
  // under the sanitizers, its pages faulted in anew.
  static std::vector<uint32_t> px;
  px.resize((size_t)w * h);
  if (w <= 0 || SDL_RenderReadPixels(g_ren, nullptr, SDL_PIXELFORMAT_ABGR8888, px.data(), w * 4))
    return 0;
  unsigned long long x = 1469598103934665603ULL;  // FNV-1a over the pixels
  for (uint32_t p : px) x = (x ^ p) * 1099511628211ULL;
  return x ^ ((unsigned long long)w << 48 | (unsigned long long)h << 32);
}

// Notes the screen after the step just played and plays the next one; the
// last one is a quit.
void play_next(void) {
  Played &p = g_played;
  p.seen.push_back(p.last);
  p.drawn.push_back(p.presented);
  if (p.png_dir) {
    char png[512];
    snprintf(png, sizeof png, "%s/%s-%02zu.png", p.png_dir, p.mode, p.next);
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(g_ren, &w, &h);
    ui_save_png(png, w, h);
  }
  if (p.next >= p.script.size()) {
    window_close();
    p.next++;
    return;
  }
  const Step &s = p.script[p.next++];
  if (s.window == 1) SDL_HideWindow(g_win);
  if (s.window == 2) SDL_ShowWindow(g_win);
  if (s.model) SDL_WaitThread(SDL_CreateThread(change_bar, "change", nullptr), nullptr);
  for (SDL_Event e : s.events) SDL_PushEvent(&e);
}

void on_present(void) {
  g_played.last = frame_hash();
  g_played.presented++;
  if (g_draw_always && g_played.next <= g_played.script.size()) play_next();
}

void on_idle(void) {
  if (g_played.next <= g_played.script.size()) play_next();
}

// Runs body in a child process (SDL wants a process of its own for each
// start) and returns what it returned; "" when the child failed or took more
// than timeout_s seconds.
std::string in_child(const std::function<std::string(void)> &body, int timeout_s) {
  int fds[2];
  if (pipe(fds) != 0) return "";
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    std::string out = body();
    ssize_t n = write(fds[1], out.data(), out.size());
    _exit(n == (ssize_t)out.size() ? 0 : 5);
  }
  close(fds[1]);
  std::string out;
  char buf[4096];
  for (int i = 0; pid > 0 && i < timeout_s * 10; i++) {
    pollfd p = {fds[0], POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    ssize_t n = read(fds[0], buf, sizeof buf);
    if (n <= 0) break;
    out.append(buf, (size_t)n);
  }
  close(fds[0]);
  if (pid > 0) {
    kill(pid, SIGKILL);  // gone already unless it hung
    waitpid(pid, nullptr, 0);
  }
  return out;
}

// Runs the launcher's loop in a child process on the offscreen driver with
// the software renderer, playing the script; its lines are "<hash> <frames>"
// of the screen before the script and after each step (with the frames
// presented until then), then of the frame drawn after the quit. With a
// folder in pngs, each step's screen goes there as <mode>-<step>.png.
std::string play_loop(const std::string &game, int always, const std::string &pngs) {
  return in_child(
      [&]() -> std::string {
        if (chdir(game.c_str()) != 0) return "";
        setenv("LMRK_LAUNCHER_DEMO", "download", 1);
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
        if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return "";
        settings_read();
        tr_set_language(g_lang);
        g_m.lock = SDL_CreateMutex();
        g_played.script = loop_script();
        g_played.mode = always ? "always" : "changes";
        g_played.png_dir = pngs.empty() ? nullptr : pngs.c_str();
        g_draw_always = always;
        g_presented = on_present;
        g_idle = on_idle;
        if (window_run() != 0) return "";
        std::string out;
        for (size_t i = 0; i < g_played.seen.size(); i++)
          out += std::to_string(g_played.seen[i]) + " " + std::to_string(g_played.drawn[i]) + "\n";
        return out + std::to_string(g_played.last) + " " + std::to_string(g_played.presented) + "\n";
      },
      120);
}

struct Seen {
  unsigned long long hash;
  int frames;
};

std::vector<Seen> parse_seen(const std::string &out) {
  std::vector<Seen> v;
  const char *p = out.c_str();
  Seen s;
  int used;
  while (sscanf(p, "%llu %d\n%n", &s.hash, &s.frames, &used) == 2) {
    v.push_back(s);
    p += used;
  }
  return v;
}

}  // namespace

// The same script played through the loop that draws every 15 ms and the one
// that draws after changes only: at every step the screen is the same, and
// the second draws nothing for the steps that change nothing, nor while the
// window is hidden (where the first goes on drawing).
TEST(WindowLoop, DrawingAfterChangesShowsWhatDrawingEveryFrameShows) {
  PortTree t = port_tree_make();
  ASSERT_FALSE(t.top.empty());
  std::vector<Seen> always = parse_seen(play_loop(t.game, 1, ""));
  std::vector<Seen> changes = parse_seen(play_loop(t.game, 0, ""));
  const std::string pngs = std::string(LMRK_BUILD_DIR) + "/loop-frames";
  std::vector<Step> script = loop_script();
  // Before the script, after each step, and the frame after the quit.
  ASSERT_EQ(always.size(), script.size() + 2) << "the loop that draws every frame did not finish";
  ASSERT_EQ(changes.size(), script.size() + 2) << "the loop that draws after changes did not finish";
  for (size_t i = 0; i < always.size(); i++) {
    const char *what = i == 0 ? "the first frames"
                       : i <= script.size() ? script[i - 1].what
                                            : "the quit";
    bool hidden = false;  // a hidden window shows nothing to compare
    for (size_t k = 0; k < i && k < script.size(); k++)
      if (script[k].window) hidden = script[k].window == 1;
    if (!hidden) {
      EXPECT_EQ(changes[i].hash, always[i].hash)
          << "step " << i << ", " << what << ": the screens differ (see " << pngs << ")";
    }
    if (i == 0 || i > script.size()) continue;
    int frames = changes[i].frames - changes[i - 1].frames;
    if (script[i - 1].shows)
      EXPECT_GT(frames, 0) << "step " << i << ", " << what << ": no frame was drawn";
    else
      EXPECT_EQ(frames, 0) << "step " << i << ", " << what << ": frames were drawn for nothing";
  }
  // Writing each step's screen was half of the test's time: the pictures
  // are made only for a failure, by playing both loops again.
  if (HasFailure()) {
    mkdir(pngs.c_str(), 0755);
    play_loop(t.game, 1, pngs);
    play_loop(t.game, 0, pngs);
  }
  port_tree_remove(t);
}

// A size change keeps the glyph atlases: the sizes the window comes back to
// need no rebuild.
TEST(WindowLoop, SizeChangeKeepsTheGlyphAtlases) {
  NEED_CANVAS();
  Face *f = face(FONT_BODY, 17);
  ASSERT_TRUE(f);
  SDL_Texture *tex = f->tex;
  int faces = g_nfaces;
  SDL_Event e = window_ev(SDL_WINDOWEVENT_SIZE_CHANGED);
  window_event(&e);
  EXPECT_EQ(g_nfaces, faces);
  EXPECT_EQ(face(FONT_BODY, 17), f);
  EXPECT_EQ(f->tex, tex);
}

namespace {

// In a child on the X display: the launcher of game with the "download"
// scene; at its first present, writes the size the frame was drawn for and
// the window's size as the X server has it, then closes.
std::string g_first_frame;

void note_first_frame(void) {
  if (!g_first_frame.empty()) return;
  SDL_SysWMinfo wm;
  SDL_VERSION(&wm.version);
  std::string geometry = "?";
  if (SDL_GetWindowWMInfo(g_win, &wm) && wm.subsystem == SDL_SYSWM_X11) {
    RunResult r = run_prog({"xdotool", "getwindowgeometry", std::to_string(wm.info.x11.window)}, "/");
    size_t at = r.out.find("Geometry: ");
    if (at != std::string::npos) geometry = r.out.substr(at + 10, r.out.find('\n', at) - at - 10);
  }
  char drawn[64];
  snprintf(drawn, sizeof drawn, "%.0fx%.0f", DESIGN_W * S + 2 * OX, DESIGN_H * S + 2 * OY);
  g_first_frame = std::string("drawn ") + drawn + " window " + geometry + "\n";
  window_close();
}

std::string first_frame_on(const std::string &display, const std::string &game) {
  return in_child(
      [&]() -> std::string {
        if (chdir(game.c_str()) != 0) return "";
        setenv("DISPLAY", display.c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        setenv("LMRK_LAUNCHER_DEMO", "download", 1);
        if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return "";
        settings_read();
        tr_set_language(g_lang);
        g_m.lock = SDL_CreateMutex();
        g_presented = note_first_frame;
        window_run();
        return g_first_frame;
      },
      60);
}

}  // namespace

// A start that asks for 125 % on a display where it fits: the window is
// resized before it is shown, and the first frame it presents is drawn for
// the size the X server gives the window, never for the design size.
TEST(WindowOnDisplay, FirstFrameIsDrawnForTheWindowsSize) {
  Desktop d;
  ASSERT_TRUE(d.start(1920, 1080));
  PortTree t = port_tree_make();
  ASSERT_FALSE(t.top.empty());
  write_file(t.game + "/launcher.ini", "size = 125\n");
  std::string got = first_frame_on(d.display, t.game);
  EXPECT_EQ(got, "drawn 1375x842 window 1375x842\n");
  port_tree_remove(t);
  d.stop();
}

// ---------------------------------------------------------------------------
// Dropped files
// ---------------------------------------------------------------------------

namespace {

// The drops played into the loop, one each time the loop idles with no run
// going, and what the install bar said after each.
struct Drops {
  std::vector<std::string> files;
  size_t next = 0;
  std::string out;  // a line per drop: the bar's state and label, and
                    // whether rom/ holds the launcher's copy then (never
                    // after a build: the game has its own)
};
Drops g_drops;

void drop_next(void) {
  Model m = model_copy();
  if (m.busy) return;
  Drops &d = g_drops;
  if (d.next > 0) {
    int copied = access("../rom/lmk-rom.nds", F_OK) == 0;
    d.out += std::to_string(m.in.state) + " " + std::to_string(copied) + " " + label(m.in) + "\n";
  }
  if (d.next >= d.files.size()) {
    window_close();
    return;
  }
  SDL_Event e;
  SDL_zero(e);
  e.type = SDL_DROPFILE;
  e.drop.file = SDL_strdup(d.files[d.next++].c_str());  // the loop frees it
  SDL_PushEvent(&e);
}

}  // namespace

// A file dropped on the window goes where a chosen one goes: a name that
// cannot be a ROM's is refused naming the file, a ROM of the wrong region is
// refused before any copy, the right one is built. Only local files are
// taken, as a path or as a file: URL: a link, a remote file, a name without
// its folder or a folder named like a ROM is refused, saying what it was.
TEST(WindowLoop, DroppedFileIsTakenAsChosen) {
  PortTree t = port_tree_make();
  ASSERT_FALSE(t.top.empty());
  write_file(t.top + "/runtime/lmrk", "#!/bin/sh\n");
  chmod((t.top + "/runtime/lmrk").c_str(), 0755);
  mkdir((t.top + "/drops").c_str(), 0755);
  mkdir((t.top + "/drops/Folder.nds").c_str(), 0755);
  write_file(t.top + "/drops/notes.txt", "not a ROM");
  ASSERT_EQ(run_prog({LMRK_DEMO_ROM, t.top + "/drops/Japan.nds", "ZLMJ", "LMRK DEMO"}, "/").code, 0);
  ASSERT_EQ(run_prog({LMRK_DEMO_ROM, t.top + "/drops/My Lumarka%.nds"}, "/").code, 0);
  // The last drop as a file manager names it: a file: URL, escapes and all.
  std::string url = "file://" + t.top + "/drops/My%20Lumarka%25.nds";
  std::string out = in_child(
      [&]() -> std::string {
        if (chdir(t.game.c_str()) != 0) return "";
        setenv("LMRK_UPDATE_SOURCE", (t.top + "/drops").c_str(), 1);  // offline, no curl
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
        if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return "";
        settings_read();
        tr_set_language(g_lang);
        g_m.lock = SDL_CreateMutex();
        g_drops.files = {t.top + "/drops/notes.txt",
                         t.top + "/drops/Japan.nds",
                         "https://example.com/Lumarka.nds",
                         "file://nas/share/Lumarka.nds",
                         "Lumarka.nds",
                         t.top + "/drops/Folder.nds",
                         url};
        g_idle = drop_next;
        if (window_run() != 0) return "";
        return g_drops.out;
      },
      120);
  EXPECT_EQ(out,
            "2 0 notes.txt can't be used (a ROM is a .nds or .zip file)\n"
            "2 0 Japan.nds is the Japanese version: Lumarka needs the German version\n"
            "2 0 https://example.com/Lumarka.nds isn't a file on this computer: drop a ROM file (.nds or .zip) from a folder\n"
            "2 0 file://nas/share/Lumarka.nds isn't a file on this computer: drop a ROM file (.nds or .zip) from a folder\n"
            "2 0 Lumarka.nds isn't a file on this computer: drop a ROM file (.nds or .zip) from a folder\n"
            "2 0 Folder.nds is a folder: choose the ROM file inside it (.nds or .zip)\n"
            "1 0 " + std::string(tr_in("st_no_updates_here", 1)) + "\n");
  EXPECT_EQ(read_file(t.game + "/data/lmrk.nds"), read_file(t.top + "/drops/My Lumarka%.nds"));
  port_tree_remove(t);
}
