// The capture glue: what a key or button pressed on a binding cell becomes,
// the trigger threshold, and a changed binding reaching the game.
#include <gtest/gtest.h>
#include <string.h>
#include <algorithm>
#include <unistd.h>

#include <string>
#include <vector>

#include "controls.h"
#include "lnch_keys.h"
#include "support/desktop.h"
#include "support/port_tree.h"
#include "support/scratch_dir.h"

namespace {

// A fresh folder with the defaults; saving is on.
class LnchKeys : public ScratchDir {
 protected:
  void SetUp() override {
    ScratchDir::SetUp();
    unsetenv("LMRK_NO_SETTINGS");
    controls_defaults();
  }
};

// Every line of controls.ini for the bindings in memory, joined.
std::string all_lines() {
  std::string out;
  for (int a = 0; a < CTL_COUNT; a++) {
    char line[256];
    controls_line(a, line, sizeof line);
    out += line;
    out += "\n";
  }
  return out;
}

}  // namespace

TEST_F(LnchKeys, TakeKey) {
  struct Case {
    const char *what;
    int action, slot, scancode;
    Uint16 mod;
    int result;
    std::vector<std::string> lines;  // lines that differ from the defaults
  } cases[] = {
      {"Escape cancels", 24, 0, SDL_SCANCODE_ESCAPE, KMOD_LCTRL, 0, {}},
      {"a DS button ignores Shift", 0, 1, SDL_SCANCODE_K, KMOD_LSHIFT, 1, {"a = X | K | b"}},
      {"a hotkey keeps Shift", 24, 0, SDL_SCANCODE_X, KMOD_RSHIFT, 1, {"reset = Shift+X | none | none"}},
      {"a hotkey keeps all three", 25, 1, SDL_SCANCODE_F9, KMOD_LCTRL | KMOD_RALT | KMOD_LSHIFT, 1,
       {"screenshot = F12 | Ctrl+Alt+Shift+F9 | none"}},
      {"GUI and lock keys are no modifiers", 25, 1, SDL_SCANCODE_F9, KMOD_LGUI | KMOD_CAPS | KMOD_NUM, 1,
       {"screenshot = F12 | F9 | none"}},
      {"Right Shift alone, taken from select", 12, 1, SDL_SCANCODE_RSHIFT, KMOD_RSHIFT, 1,
       {"select = none | Backspace | back", "fast_forward = Tab | Right Shift | none"}},
      {"Left Ctrl alone", 16, 0, SDL_SCANCODE_LCTRL, KMOD_LCTRL, 1, {"window_size = Left Ctrl | none | none"}},
      {"Right Alt alone", 3, 0, SDL_SCANCODE_RALT, KMOD_RALT, 1, {"y = Right Alt | none | x"}},
      {"a GUI key is an ordinary key", 17, 0, SDL_SCANCODE_LGUI, KMOD_LCTRL | KMOD_LGUI, 1,
       {"resolution_3d = Ctrl+Left GUI | none | none"}},
      {"X with Ctrl on a DS button takes plain X", 1, 0, SDL_SCANCODE_X, KMOD_LCTRL, 1,
       {"a = Z | none | b", "b = X | none | a"}},
      {"the key the slot holds", 13, 0, SDL_SCANCODE_P, 0, 1, {}},
      {"pause takes F11", 13, 0, SDL_SCANCODE_F11, 0, 1,
       {"pause = F11 | Pause | none", "fullscreen = P | none | none"}},
      {"action out of range", 29, 0, SDL_SCANCODE_K, 0, 0, {}},
  };
  controls_defaults();
  std::vector<std::string> def;
  for (int a = 0; a < CTL_COUNT; a++) {
    char line[256];
    controls_line(a, line, sizeof line);
    def.push_back(line);
  }
  for (const Case &c : cases) {
    controls_defaults();
    EXPECT_EQ(keys_take_key(c.action, c.slot, (SDL_Scancode)c.scancode, c.mod), c.result) << c.what;
    std::string want;
    for (int a = 0; a < CTL_COUNT; a++) {
      std::string line = def[a];
      for (const std::string &l : c.lines)
        if (l.compare(0, strlen(g_ctl[a].name) + 3, std::string(g_ctl[a].name) + " = ") == 0) line = l;
      want += line + "\n";
    }
    EXPECT_EQ(all_lines(), want) << c.what;
  }
}

TEST_F(LnchKeys, TakePadAndTriggers) {
  EXPECT_EQ(keys_take_pad(28, SDL_CONTROLLER_BUTTON_GUIDE), 1);
  EXPECT_EQ(g_ctl_pad[28], SDL_CONTROLLER_BUTTON_GUIDE);
  EXPECT_EQ(g_ctl_pad[27], SDL_CONTROLLER_BUTTON_LEFTSTICK);
  EXPECT_EQ(keys_take_pad(4, CTL_PAD_LEFT_TRIGGER), 1);
  EXPECT_EQ(g_ctl_pad[4], CTL_PAD_LEFT_TRIGGER);
  EXPECT_EQ(keys_take_pad(-1, 0), 0);

  struct Case {
    int axis, value, button;
  } cases[] = {
      {4, 12000, -1}, {4, 12001, 100}, {5, 32767, 101}, {5, 12000, -1},
      {0, 32767, -1}, {3, 32767, -1},  {6, 32767, -1},  {4, -32768, -1},
  };
  for (const Case &c : cases)
    EXPECT_EQ(keys_trigger(c.axis, c.value), c.button) << "axis " << c.axis << ", value " << c.value;
}

TEST_F(LnchKeys, SaveAfterACapture) {
  ASSERT_EQ(keys_save(), 1);
  std::string before = read_file("controls.ini");
  // Pressing the key the slot already holds saves the file unchanged.
  ASSERT_EQ(keys_take_key(13, 0, SDL_SCANCODE_P, 0), 1);
  ASSERT_EQ(keys_save(), 1);
  EXPECT_EQ(read_file("controls.ini"), before);
  // A real change is in the file, and what the game loads.
  ASSERT_EQ(keys_take_key(12, 1, SDL_SCANCODE_M, 0), 1);
  ASSERT_EQ(keys_save(), 1);
  std::string after = read_file("controls.ini");
  EXPECT_NE(after.find("fast_forward = Tab | M | none\n"), std::string::npos) << after;
  EXPECT_NE(after.find("minimap = none | none | rightstick\n"), std::string::npos) << after;
  // With saving off, the file stays as it is.
  setenv("LMRK_NO_SETTINGS", "1", 1);
  ASSERT_EQ(keys_take_key(13, 0, SDL_SCANCODE_F11, 0), 1);
  EXPECT_EQ(keys_save(), 1);
  unsetenv("LMRK_NO_SETTINGS");
  EXPECT_EQ(read_file("controls.ini"), after);
}

namespace {

// A port tree whose game folder holds the stand-in game, as the build
// script puts it there, and the bindings that the launcher's glue saved
// there after the given presses on the keyboard page.
struct GameTree {
  PortTree t;
  GameTree() {
    t = port_tree_make();
    if (t.top.empty()) return;
    EXPECT_EQ(run_prog({"cp", t.top + "/runtime/lmrk", t.game + "/lmrk"}, "/").code, 0);
  }
  ~GameTree() { port_tree_remove(t); }
  // Loads, takes each press for (action, slot) and saves, inside the game
  // folder; the number of presses taken plus 1 for the save.
  struct Press {
    int action, slot, scancode;
    Uint16 mod;
  };
  int bind(const std::vector<Press> &presses) {
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd) || chdir(t.game.c_str()) != 0) return -1;
    unsetenv("LMRK_NO_SETTINGS");
    controls_load();
    int done = 0;
    for (const Press &p : presses) done += keys_take_key(p.action, p.slot, (SDL_Scancode)p.scancode, p.mod);
    done += keys_save();
    if (chdir(cwd) != 0) return -1;
    return done;
  }
};

}  // namespace

// A binding taken by the glue and saved in a port's game folder is what the
// stand-in game loads there, and the language of settings.ini reaches it.
TEST(LnchKeysAndGame, GameReadsWhatTheLauncherSaved) {
  GameTree g;
  ASSERT_FALSE(g.t.top.empty());
  ASSERT_TRUE(write_file(g.t.game + "/settings.ini", "settings_version = 5\nmenu_language = german\nvolume = 30\n"));
  ASSERT_EQ(g.bind({{24, 0, SDL_SCANCODE_K, KMOD_LCTRL}}), 2);
  ASSERT_EQ(keys_take_pad(0, CTL_PAD_RIGHT_TRIGGER), 1);  // in memory only: not saved
  // Started from elsewhere, the game still reads its own folder.
  RunResult r = run_prog({g.t.game + "/lmrk"}, "/", {"LMRK_GAME_DUMP=1", "LMRK_LAUNCHER"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("language = german\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("volume = 30\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("reset = Ctrl+K | none | none\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("a = X | none | b\n"), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("uitext: lang/german.txt, "), std::string::npos) << r.err;
  EXPECT_EQ(read_file(g.t.game + "/played.log"), "") << "not started by the launcher";
}

// The same, played: in a real X window the game answers the keys the player
// chose in the launcher, and no longer the ones they replaced.
TEST(LnchKeysOnDisplay, GamePlaysWithTheSavedKeys) {
  GameTree g;
  ASSERT_FALSE(g.t.top.empty());
  ASSERT_EQ(g.bind({{24, 0, SDL_SCANCODE_K, KMOD_LCTRL}, {0, 1, SDL_SCANCODE_G, 0}}), 3);
  Desktop d;
  ASSERT_TRUE(d.start(800, 600));
  // It would end by itself after a while; Escape ends it first.
  ASSERT_TRUE(d.launch({{"./lmrk"}, g.t.game, {"LMRK_GAME_SECONDS=600"}, "^Lumarka$"}));
  // A window can be on the screen before its program reads keys: G (the new
  // key of A) is pressed until the game answers, so the keys after it count.
  auto answered_g = [&] { return d.out().find("lmrk: held 0x001\n") != std::string::npos; };
  EXPECT_TRUE(wait_until("the game to answer G", [&](std::string *seen) {
    if (!answered_g()) {
      d.key_down("g");
      d.key_up("g");
      // Pressed again once this press has had a while to be answered.
      (void)wait_until("the game to answer this press", [&](std::string *) { return answered_g(); }, 300);
    }
    *seen = d.out();
    return answered_g();
  }));
  ASSERT_TRUE(d.wait_output("lmrk: held 0x000\n"));
  // The answer to a press sent twice may still be on its way. The game takes
  // keys in order: once B (Z), held until the game shows it, is let go and
  // seen so, every press of G before it has been answered.
  d.key_down("z");
  ASSERT_TRUE(d.wait_output("lmrk: held 0x002\n"));
  d.key_up("z");
  ASSERT_TRUE(wait_until("the game to see B let go", [&](std::string *seen) {
    *seen = d.out();
    return seen->ends_with("lmrk: held 0x002\nlmrk: held 0x000\n");
  }));
  const std::string settled = d.out();
  const std::string held = settled.substr(0, settled.find("lmrk: held 0x002\n"));
  const size_t answered = settled.size();
  for (size_t at = 0; at < held.size(); at += 17)
    EXPECT_TRUE(held.compare(at, 17, "lmrk: held 0x001\n") == 0 || held.compare(at, 17, "lmrk: held 0x000\n") == 0)
        << held;
  d.key("ctrl+r");  // reset's old key: nothing now
  d.key("ctrl+k");
  // Keys are handled in order, so once the new key has answered, the old
  // one has had its chance.
  EXPECT_TRUE(d.wait_output("lmrk: hotkey reset\n"));
  EXPECT_EQ(d.out().substr(answered), "lmrk: hotkey reset\n") << "ctrl+r no longer resets";
  d.key("Escape");
  EXPECT_EQ(d.wait_exit(), 0) << d.err();
  EXPECT_EQ(d.out().substr(answered), "lmrk: hotkey reset\n") << d.err();
}

// Started the way the launcher starts it, the game notes that in played.log,
// opens its window and ends by itself after the time it was given.
TEST(LnchKeysAndGame, LauncherStartIsLogged) {
  PortTree t = port_tree_make();
  ASSERT_FALSE(t.top.empty());
  ASSERT_EQ(run_prog({"cp", t.top + "/runtime/lmrk", t.game + "/lmrk"}, "/").code, 0);
  for (int run = 0; run < 2; run++) {
    RunResult r = run_prog({"./lmrk"}, t.game, {"LMRK_LAUNCHER=1", "LMRK_GAME_SECONDS=0.3"}, 30);
    EXPECT_EQ(r.code, 0) << r.err;
  }
  std::string log = read_file(t.game + "/played.log");
  size_t first = log.find(" started by the launcher\n");
  ASSERT_NE(first, std::string::npos) << log;
  EXPECT_NE(log.find(" started by the launcher\n", first + 1), std::string::npos) << "one line per start: " << log;
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 2) << log;
  port_tree_remove(t);
}
