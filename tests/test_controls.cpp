// The controls module: names, controls.ini, the swap rule and the queries
// the game runs, with SDL's virtual joysticks standing in for controllers.
#include <gtest/gtest.h>
#include <signal.h>
#include <string.h>
#include <stdlib.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "controls.h"
#include "support/port_tree.h"
#include "support/scratch_dir.h"
#include "support/virtual_pad.h"

namespace {

constexpr int X = SDL_SCANCODE_X, R = SDL_SCANCODE_R, P = SDL_SCANCODE_P;
// A binding is one int: an SDL scancode with these modifier bits ORed in, so Ctrl+R is CTRL | R. 0
// stands for no key.
constexpr int CTRL = CTL_MOD_CTRL, ALT = CTL_MOD_ALT, SHIFT = CTL_MOD_SHIFT;

// The bindings as one comparable record.
struct Bindings {
  // Indexed by action, then slot: 0 is the first key, 1 the second. A button of -1 means none.
  int key[CTL_COUNT][2];
  int pad[CTL_COUNT];
};

// Copies the module's global arrays, so a later change to them does not reach the copy. The sizes
// come from the destination, so these arrays must keep the element type and dimensions of
// g_ctl_key and g_ctl_pad.
Bindings snapshot() {
  Bindings b;
  memcpy(b.key, g_ctl_key, sizeof b.key);
  memcpy(b.pad, g_ctl_pad, sizeof b.pad);
  return b;
}

// Differences between two sets of bindings, one line each ("" when equal).
std::string diff(const Bindings &want, const Bindings &got) {
  // Returning text instead of a bool lets a test compare with "" and have a failure print the
  // bindings that differ.
  std::string out;
  char line[160], w[64], g[64];
  for (int a = 0; a < CTL_COUNT; a++) {
    for (int s = 0; s < 2; s++)
      if (want.key[a][s] != got.key[a][s]) {
        controls_key_name(want.key[a][s], w, sizeof w);
        controls_key_name(got.key[a][s], g, sizeof g);
        snprintf(line, sizeof line, "%s key %d: expected %s, got %s\n", g_ctl[a].name, s + 1, w, g);
        out += line;
      }
    if (want.pad[a] != got.pad[a]) {
      snprintf(line, sizeof line, "%s button: expected %d, got %d\n", g_ctl[a].name, want.pad[a], got.pad[a]);
      out += line;
    }
  }
  return out;
}

// Resets the live bindings as a side effect, so a test must call it before it makes changes of its
// own.
Bindings defaults() {
  controls_defaults();
  return snapshot();
}

// Every test runs in a fresh empty folder of its own, with the defaults.
class Controls : public ScratchDir {
 protected:
  // The bindings are globals that outlive a test, so they are reset here. The variable has to go
  // because controls_save writes no file while it is set. The base class runs first to set up the
  // folder.
  void SetUp() override {
    ScratchDir::SetUp();
    unsetenv("LMRK_NO_SETTINGS");
    controls_defaults();
  }
};

// Returns a std::string so that EXPECT_EQ compares the characters and not the address of a buffer.
std::string key_name(int binding) {
  char buf[64];
  controls_key_name(binding, buf, sizeof buf);
  return buf;
}

// The file that controls_save writes for the defaults, whole.
const char DEFAULT_FILE[] =
    "# Lumarka controls (Game > Controls on Windows). The game writes this file.\n"
    "# action = key | second key | controller button\n"
    "# Keys by name (X, Return, Left Shift, F9, -, Ctrl+R), or none.\n"
    "# Controller (by position): a (bottom) b (right) x (left) y (top) back guide start leftstick rightstick\n"
    "# leftshoulder rightshoulder lefttrigger righttrigger dpup dpdown dpleft dpright misc1 paddle1-4 touchpad, "
    "or none.\n"
    "a = X | none | b\n"
    "b = Z | none | a\n"
    "x = S | none | y\n"
    "y = A | none | x\n"
    "l = Q | none | leftshoulder\n"
    "r = W | none | rightshoulder\n"
    "start = Return | none | start\n"
    "select = Right Shift | Backspace | back\n"
    "up = Up | none | dpup\n"
    "down = Down | none | dpdown\n"
    "left = Left | none | dpleft\n"
    "right = Right | none | dpright\n"
    "fast_forward = Tab | none | none\n"
    "pause = P | Pause | none\n"
    "fullscreen = F11 | none | none\n"
    "minimap = M | none | rightstick\n"
    "window_size = F3 | none | none\n"
    "resolution_3d = F4 | none | none\n"
    "classic_enhanced = F5 | none | none\n"
    "dslite_screen = F6 | none | none\n"
    "dslite_console = F7 | none | none\n"
    "actual_size = F8 | none | none\n"
    "volume_down = - | none | none\n"
    "volume_up = = | none | none\n"
    "reset = Ctrl+R | none | none\n"
    "screenshot = F12 | none | none\n"
    "bug_report = F10 | none | none\n"
    "menu = none | none | guide\n"
    "journal = J | none | leftstick\n";

}  // namespace

// ---------------------------------------------------------------- [names] --

TEST_F(Controls, KeyNamesAndLabels) {
  // Modifiers are written in the order Ctrl, Alt, Shift, however the bits were ORed together. The
  // name of binding 0 is "-", which parse_key reads as the minus key; the file therefore holds
  // "none" for an empty slot.
  struct Case {
    int binding;
    const char *name, *label;
  } cases[] = {
      {0, "-", "-"},
      {CTRL | R, "Ctrl+R", "Ctrl+R"},
      {SHIFT | ALT | CTRL | SDL_SCANCODE_F9, "Ctrl+Alt+Shift+F9", "Ctrl+Alt+Shift+F9"},
      {SDL_SCANCODE_RSHIFT, "Right Shift", "Right Shift"},
      {SDL_SCANCODE_EQUALS, "=", "="},
      {SDL_SCANCODE_SPACE, "Space", "Space"},
      {SDL_SCANCODE_KP_7, "Keypad 7", "Keypad 7"},
      {ALT | 0x1FF, "Alt+?", "Alt+?"},     // no key has this scancode
      {SHIFT | 0x7000, "Shift+?", "Shift+?"},  // past SDL's scancodes
  };
  for (const Case &c : cases) {
    char name[64], label[64];
    controls_key_name(c.binding, name, sizeof name);
    controls_key_label(c.binding, label, sizeof label);
    EXPECT_STREQ(name, c.name) << "binding 0x" << std::hex << c.binding;
    EXPECT_STREQ(label, c.label) << "binding 0x" << std::hex << c.binding;
  }
  // "Ctrl+R" needs 7 bytes with its terminator. In 5 bytes only "Ctrl" fits, still terminated,
  // while the result stays the full length 6, so a caller can tell a cut name by a result not
  // below the buffer size.
  char small[5];
  EXPECT_EQ(controls_key_name(CTRL | R, small, sizeof small), 6) << "snprintf's result";
  EXPECT_STREQ(small, "Ctrl");
}

TEST_F(Controls, ParseKey) {
  // An unknown key name voids the whole binding: "Ctrl+Nonsense" gives 0, not a bare Ctrl bit.
  // Prefixes are accepted in mixed order, and a repeated one only sets the same bit again.
  struct Case {
    const char *text;
    int binding;
  } cases[] = {
      {"none", 0},
      {"", 0},
      {"   ", 0},
      {"Ctrl+Nonsense", 0},
      {"Ctrl+", 0},
      {"  Shift+Alt+X", ALT | SHIFT | X},
      {"ctrl+R", 0},  // prefixes are case-exact
      {"Alt+Shift+Ctrl+F9", CTRL | ALT | SHIFT | SDL_SCANCODE_F9},
      {"return", SDL_SCANCODE_RETURN},  // SDL's names are not
      {"=", SDL_SCANCODE_EQUALS},
      {"-", SDL_SCANCODE_MINUS},
      {"Right Shift", SDL_SCANCODE_RSHIFT},
      {"Shift+Shift+P", SHIFT | P},
      {"None", 0},
      {nullptr, 0},
  };
  for (const Case &c : cases)
    EXPECT_EQ(parse_key(c.text), c.binding) << "text \"" << (c.text ? c.text : "(null)") << "\"";
}

TEST_F(Controls, PadNamesWithoutController) {
  char buf[64];
  // -1 is an unbound button. 21 and 99 lie between the SDL buttons, which end at 20, and the two
  // triggers, which the module numbers 100 and 101.
  struct Case {
    int button;
    const char *name;
  } cases[] = {{-1, "-"}, {21, "-"}, {99, "-"}, {1, "Right face button"}, {101, "Right trigger"}};
  // controls_pad_name is given no controller; it goes by the family that the last
  // controls_pad_detect stored. Detecting nullptr puts that back to the generic one, whose names
  // describe positions.
  controls_pad_detect(nullptr);
  EXPECT_EQ(g_ctl_pad_style, PAD_STYLE_GENERIC);
  EXPECT_STREQ(g_ctl_pad_label, "");
  for (const Case &c : cases) {
    controls_pad_name(c.button, buf, sizeof buf);
    EXPECT_STREQ(buf, c.name) << "button " << c.button;
  }
}

TEST_F(Controls, Defaults) {
  // Action numbers in these tests are positions in the list that DEFAULT_FILE shows, counted from
  // 0: 7 is select, 24 reset, 27 menu. Inserting an action shifts the numbers after it, here and
  // in the tables below.
  EXPECT_EQ(g_ctl_key[27][0], 0);
  EXPECT_EQ(g_ctl_key[27][1], 0);
  EXPECT_EQ(g_ctl_pad[27], SDL_CONTROLLER_BUTTON_GUIDE);
  EXPECT_NE(g_ctl_key[7][0], 0);
  EXPECT_NE(g_ctl_key[7][1], 0);
  EXPECT_EQ(key_name(g_ctl_key[24][0]), "Ctrl+R");
  // Exactly the first CTL_DS_BUTTONS actions have a DS bit, so comparing an index with that
  // constant separates DS buttons from hotkeys.
  for (int a = 0; a < CTL_COUNT; a++) EXPECT_EQ(g_ctl[a].ds_bit >= 0, a < CTL_DS_BUTTONS) << g_ctl[a].name;
}

// ----------------------------------------------------------------- [file] --

TEST_F(Controls, NoFileGivesDefaults) {
  Bindings want = snapshot();
  // Spoils one binding first; otherwise a load that did nothing at all would pass too.
  g_ctl_key[0][0] = 0;
  controls_load();
  EXPECT_EQ(diff(want, snapshot()), "");
}

TEST_F(Controls, SavedDefaultsReadExactly) {
  ASSERT_EQ(controls_save(), 1);
  // Compares the complete text, so a changed default, action name, action order or header line
  // must be changed in DEFAULT_FILE as well.
  EXPECT_EQ(read_file("controls.ini"), DEFAULT_FILE);
  EXPECT_EQ(temp_files_of("controls.ini"), "") << "the temporary file is gone";
}

TEST_F(Controls, FileLines) {
  // Two kinds of bad line are told apart. If the action name is unknown or a " | " separator is
  // missing, the line is ignored and the defaults stay. If the shape is right but a field is
  // unknown, the line applies and that field becomes unbound: "start = Return | Nonsense | start"
  // keeps Return and the button and clears the second key.
  struct Case {
    const char *file;
    // A key of 0 and a pad of -1 are the unbound values a line is expected to leave. The pad is a
    // button number, not a name: x is 2, start is 6, righttrigger is 101.
    int action, key, key2, pad;  // action -1: everything stays default
  } cases[] = {
      {"pause = none | none | none\n", 13, 0, 0, -1},
      {"a=Y | none | x\n", 0, SDL_SCANCODE_Y, 0, 2},
      {"a = Y|none|x\n", -1, 0, 0, 0},
      {"A = Y | none | x\n", -1, 0, 0, 0},
      {"\ta = Y | none | x\n", -1, 0, 0, 0},
      {"  a \t= Y | none | x\n", 0, SDL_SCANCODE_Y, 0, 2},
      {"a = Y | none\n", -1, 0, 0, 0},
      {"a Y | none | x\n", -1, 0, 0, 0},
      {"# a = Y | none | x\n", -1, 0, 0, 0},
      {"start = Return | Nonsense | start\n", 6, SDL_SCANCODE_RETURN, 0, 6},
      {"start = Return | none | triangle\n", 6, SDL_SCANCODE_RETURN, 0, -1},
      {"volume_down = = | none | none\n", 22, SDL_SCANCODE_EQUALS, 0, -1},
      {"a =   Y  |  none \t |  x \t\r\n", 0, SDL_SCANCODE_Y, 0, 2},
      {"a = Y | none\t| x\n", -1, 0, 0, 0},  // a tab is no part of the separator
      {"a = Y | none | X\n", 0, SDL_SCANCODE_Y, 0, -1},  // button names are case-exact
      {"a = Y | F9 | lefttrigger | extra\n", 0, SDL_SCANCODE_Y, SDL_SCANCODE_F9, -1},
      {"a = Shift+Alt+Y | Ctrl+F9 | righttrigger", 0, SHIFT | ALT | SDL_SCANCODE_Y, CTRL | SDL_SCANCODE_F9, 101},
      {"a = Y | none | x\na = K | none | none\n", 0, SDL_SCANCODE_K, 0, -1},
      {"a = ctrl+Y | Ctrl+ | none\n", 0, 0, 0, -1},
      {"b = X | none | b\n", 1, X, 0, 1},  // a keeps X too: no duplicate check
  };
  // Taken once before the loop, because the live bindings change with each file that is loaded.
  Bindings def = defaults();
  for (const Case &c : cases) {
    ASSERT_TRUE(write_file("controls.ini", c.file));
    Bindings want = def;
    if (c.action >= 0) {
      want.key[c.action][0] = c.key;
      want.key[c.action][1] = c.key2;
      want.pad[c.action] = c.pad;
    }
    // No case has a line for action 5 (r), so a load that kept old values would show up in the
    // diff as a missing W.
    g_ctl_key[5][0] = 0;  // loading starts from the defaults
    controls_load();
    EXPECT_EQ(diff(want, snapshot()), "") << "file: " << c.file;
  }
}

TEST_F(Controls, LongLinesAreSkippedWhole) {
  controls_defaults();
  Bindings def = snapshot();
  // The tail of a long comment is never read as a line of its own; a line
  // of 299 bytes is still read.
  std::string fits = "pause = none | none | none";
  // '#' and 298 x's are 299 bytes, so a reader that takes lines in pieces of 299 would find "pause
  // = ..." at the start of its next piece. The last line is padded with spaces from 26 characters
  // to 299, the longest length that must still be read.
  std::string file = "#" + std::string(298, 'x') + "pause = none | none | none\n" +
                     std::string(5000, '=') + "\n" + std::string(3000, '|') + "\n" +
                     fits + std::string(299 - fits.size(), ' ') + "\n";
  ASSERT_TRUE(write_file("controls.ini", file));
  controls_load();
  EXPECT_EQ(g_ctl_key[13][0], 0) << "the 299-byte line is read";
  // Puts the one expected change back by hand, so the diff that follows covers all other bindings.
  g_ctl_key[13][0] = def.key[13][0];
  g_ctl_key[13][1] = def.key[13][1];
  g_ctl_pad[13] = def.pad[13];
  EXPECT_EQ(diff(snapshot(), def), "") << "nothing else changed";
  // Here the words about pause stand only inside the comment, behind 300 other bytes, so pause has
  // to keep its default.
  ASSERT_TRUE(write_file("controls.ini", "#" + std::string(299, 'x') + "pause = none | none | none\n"));
  controls_load();
  EXPECT_EQ(diff(snapshot(), def), "") << "a 300-byte line is skipped";
}

TEST_F(Controls, EveryNameSurvivesTheFile) {
  // Each key that SDL can name, alone and with modifiers, goes through a
  // save and a load. SDL gives scancode 158 the name of Return, and the
  // keypad's "|" key collides with the field separator: those two cannot
  // come back.
  const int mods[] = {0, CTRL, ALT, SHIFT, CTRL | ALT, CTRL | SHIFT, ALT | SHIFT, CTRL | ALT | SHIFT};
  std::vector<int> all;
  for (int a = 0; a < CTL_COUNT; a++) {
    all.push_back(g_ctl[a].key);
    all.push_back(g_ctl[a].key2);
  }
  for (int sc = 1; sc < SDL_NUM_SCANCODES; sc++) {
    if (sc == 158 || sc == SDL_SCANCODE_KP_VERTICALBAR) continue;
    // A key without a name is saved as "?" and comes back unbound, so it cannot take part in a
    // round trip.
    if (!SDL_GetScancodeName((SDL_Scancode)sc)[0]) continue;
    // A key gets one of the eight combinations, chosen by its number, instead of all eight: R is
    // scancode 21, 21 % 8 is 5, so it is tried as Ctrl+Shift+R. The loop after this one tries all
    // eight on F9.
    all.push_back(sc | mods[sc % 8]);
  }
  for (int m : mods) all.push_back(m | SDL_SCANCODE_F9);
  // One file has room for two keys per action, so the list is saved in batches of 2 * CTL_COUNT.
  // The last batch is filled up with 0.
  for (size_t start = 0; start < all.size(); start += 2 * CTL_COUNT) {
    for (int i = 0; i < 2 * CTL_COUNT; i++) {
      size_t k = start + (size_t)i;
      // i / 2 is the action and i % 2 the slot, so i = 5 fills the second key of action 2. The
      // arrays are written directly because controls_set_key would apply the swap rule and move
      // values that occur twice.
      g_ctl_key[i / 2][i % 2] = k < all.size() ? all[k] : 0;
      // Runs twice per action, and the value for the odd i stays. Adding start / 2 shifts the
      // buttons from batch to batch.
      g_ctl_pad[i / 2] = PADS[(start / 2 + (size_t)i) % PAD_COUNT].number;
    }
    Bindings want = snapshot();
    ASSERT_EQ(controls_save(), 1);
    // Overwrites the batch in memory, so what the load brings back can only come from the file.
    controls_defaults();
    controls_load();
    EXPECT_EQ(diff(want, snapshot()), "") << "batch from " << start;
  }
}

TEST_F(Controls, UnnamedKeyComesBackUnbound) {
  // 0x1FF has no key name. The save still succeeds and writes "?" in that field, leaving the rest
  // of the line usable.
  controls_set_key(3, 1, 0x1FF);
  ASSERT_EQ(controls_save(), 1);
  EXPECT_NE(read_file("controls.ini").find("y = A | ? | x\n"), std::string::npos);
  controls_load();
  EXPECT_EQ(g_ctl_key[3][1], 0);
}

TEST_F(Controls, NoSettingsWritesNothing) {
  ASSERT_TRUE(write_file("controls.ini", "pause = none | none | none\n"));
  setenv("LMRK_NO_SETTINGS", "", 1);
  // The result is 1 although nothing is written, so 1 from controls_save does not prove that a
  // file exists.
  EXPECT_EQ(controls_save(), 1);
  unsetenv("LMRK_NO_SETTINGS");
  EXPECT_EQ(read_file("controls.ini"), "pause = none | none | none\n");
  EXPECT_EQ(temp_files_of("controls.ini"), "");
}

// What a save in a child process did (SaveOutcome in its exit code).
enum SaveOutcome { SAVED = 1, REFUSED_INTACT = 2, DAMAGED = 3, NO_SETUP = 4 };

// Runs controls_save in a child process after limit() has taken away what
// it needs, and checks there (where the limit holds, mounts included)
// whether controls.ini still reads old and no temporary file is left.
template <typename Limit>
int save_in_child(Limit limit, const std::string &old) {
  // Dropped user rights, a lowered hard limit and a private mount cannot simply be undone, so they
  // are confined to a child. It also changes its own copy of the bindings, not the test's.
  pid_t pid = fork();
  if (pid == 0) {
    // _exit leaves without running exit handlers or flushing stdio buffers copied from the parent,
    // which would otherwise print their contents twice.
    if (!limit(old)) _exit(NO_SETUP);
    controls_set_key(13, 0, SDL_SCANCODE_F1);
    if (controls_save() == 1) _exit(SAVED);
    bool intact = read_file("controls.ini") == old && temp_files_of("controls.ini").empty();
    _exit(intact ? REFUSED_INTACT : DAMAGED);
  }
  int status = 0;
  // -1 covers a failed fork or wait and a child killed by a signal. It is no SaveOutcome value, so
  // the comparison in the test fails.
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// A full disk: a 16 KiB file system of the child's own over the current
// folder, holding the old file and filled up to the last block.
static bool fill_disk(const std::string &old) {
  char cwd[4096];
  // The order matters. The path is read first because the mount goes over it. The new mount
  // namespace and the private marking come before the tmpfs, so that it does not spread to the
  // rest of the system. After mounting, chdir is needed since the process still stands in the
  // covered folder. Any step may be refused without the rights for it, and the caller then reports
  // NO_SETUP.
  if (!getcwd(cwd, sizeof cwd) || unshare(CLONE_NEWNS) != 0 ||
      mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
      mount("lmrk-full", cwd, "tmpfs", 0, "size=16k") != 0 || chdir(cwd) != 0 ||
      !write_file("controls.ini", old))
    return false;
  FILE *filler = fopen("filler", "wb");
  if (!filler) return false;
  char block[512] = {};
  // Flushing after each block makes a full disk show at once; without it, stdio could accept
  // blocks into its buffer that no longer fit. The first failure ends the loop.
  while (fwrite(block, 1, sizeof block, filler) == sizeof block && fflush(filler) == 0) {
  }
  fclose(filler);
  return true;
}

TEST_F(Controls, FailedSaveKeepsTheOldFile) {
  // The old file: something the player wrote by hand, with a comment.
  const std::string old = "# mine\npause = Pause | none | none\n";
  struct Case {
    const char *what;
    // A plain function pointer is enough because the lambdas capture nothing. In the first one
    // setgid must precede setuid: once the user is no longer root, the group can't be changed that
    // way.
    bool (*limit)(const std::string &);
  } cases[] = {
      {"read-only folder",
       [](const std::string &) {
         // Root ignores permissions, so the child becomes nobody first.
         return setgid(65534) == 0 && setuid(65534) == 0;
       }},
      {"file-size limit",
       [](const std::string &) {
         // By default this signal kills a process that writes past its limit. Ignored, it lets the
         // write fail with an error that controls_save can handle.
         signal(SIGXFSZ, SIG_IGN);
         // The old file is 35 bytes and fits, while the header comments alone of a newly written
         // file exceed 200 bytes, so the save runs into the limit partway.
         struct rlimit r = {200, 200};
         return setrlimit(RLIMIT_FSIZE, &r) == 0;
       }},
      {"full disk", fill_disk},
  };
  for (const Case &c : cases) {
    ASSERT_TRUE(write_file("controls.ini", old));
    // After the child has become another user it must still be able to enter the folder and read
    // the old file, but not create anything there. The modes are set explicitly so that they don't
    // depend on the umask.
    chmod(dir.c_str(), 0755);
    chmod("controls.ini", 0644);
    int outcome = save_in_child(c.limit, old);
    // A missing privilege is not a failure of controls_save, so the case is reported and passed
    // over.
    if (outcome == NO_SETUP) {
      printf("%s: cannot be set up here, not tested\n", c.what);
      continue;
    }
    EXPECT_EQ(outcome, REFUSED_INTACT) << c.what;
    // Looks again from the parent. In the full-disk case the parent sees the folder beneath the
    // child's mount, so there the child's own check is the one that counts.
    EXPECT_EQ(read_file("controls.ini"), old) << c.what;
    EXPECT_EQ(access("controls.ini.tmp", F_OK), -1) << c.what << ": no temporary file left";
  }
  // The same child with nothing taken away saves: the cases above failed for
  // the reason they name.
  EXPECT_EQ(save_in_child([](const std::string &) { return true; }, old), SAVED);
}

// ------------------------------------------------------------ [swap rule] --

TEST_F(Controls, SwapRule) {
  constexpr int KEY = 0, PAD = 1;
  struct Change {
    int action, slot, value;
  };
  // Whoever held the new key or button gets what the changed slot held before. Pause gives up P
  // for F11, so fullscreen receives P; fast_forward's second slot was empty, so minimap receives
  // 0. Keys match as whole ints: R does not collide with Ctrl+R. Setting 0 or -1 only clears the
  // slot, and a bad action or slot changes nothing.
  struct Case {
    const char *what;
    // The slot is used for KEY only; controls_set_pad takes none, as an action has a single
    // button.
    int kind, action, slot, value;
    std::vector<Change> changes;  // what differs from the defaults afterwards (slot 2: button)
  } cases[] = {
      {"pause takes F11 from fullscreen", KEY, 13, 0, SDL_SCANCODE_F11, {{13, 0, SDL_SCANCODE_F11}, {14, 0, P}}},
      {"pause's own slots exchange", KEY, 13, 1, P, {{13, 0, SDL_SCANCODE_PAUSE}, {13, 1, P}}},
      {"fast_forward takes M, minimap left unbound", KEY, 12, 1, SDL_SCANCODE_M, {{12, 1, SDL_SCANCODE_M}, {15, 0, 0}}},
      {"the key the slot holds: nothing", KEY, 13, 0, P, {}},
      {"unbinding drops the key", KEY, 0, 0, 0, {{0, 0, 0}}},
      {"exact match only: plain R is free", KEY, 12, 0, R, {{12, 0, R}}},
      {"Ctrl+R moves with its modifier", KEY, 12, 0, CTRL | R, {{12, 0, CTRL | R}, {24, 0, SDL_SCANCODE_TAB}}},
      {"out of range: nothing", KEY, 29, 0, P, {}},
      {"slot 2 is no key slot", KEY, 13, 2, SDL_SCANCODE_F1, {}},
      {"journal takes guide from menu", PAD, 28, 0, SDL_CONTROLLER_BUTTON_GUIDE,
       {{28, 2, SDL_CONTROLLER_BUTTON_GUIDE}, {27, 2, SDL_CONTROLLER_BUTTON_LEFTSTICK}}},
      {"menu keeps its own guide", PAD, 27, 0, SDL_CONTROLLER_BUTTON_GUIDE, {}},
      {"fast_forward takes b, a left without", PAD, 12, 0, 1, {{12, 2, 1}, {0, 2, -1}}},
      {"a trigger is free", PAD, 4, 0, CTL_PAD_LEFT_TRIGGER, {{4, 2, CTL_PAD_LEFT_TRIGGER}}},
      {"unbinding a button", PAD, 0, 0, -1, {{0, 2, -1}}},
      {"out of range button owner: nothing", PAD, -1, 0, 1, {}},
  };
  Bindings def = defaults();
  for (const Case &c : cases) {
    controls_defaults();
    if (c.kind == KEY)
      controls_set_key(c.action, c.slot, c.value);
    else
      controls_set_pad(c.action, c.value);
    // Starts from the complete defaults, so a binding that changes without being listed fails the
    // case too.
    Bindings want = def;
    for (const Change &ch : c.changes) {
      if (ch.slot == 2)
        want.pad[ch.action] = ch.value;
      else
        want.key[ch.action][ch.slot] = ch.value;
    }
    EXPECT_EQ(diff(want, snapshot()), "") << c.what;
  }
}

// -------------------------------------------------------------- [queries] --

TEST_F(Controls, Owners) {
  // Many slots hold 0 and many actions hold -1, yet neither value has an owner; both queries
  // answer -1. The slot pointer may be null when only the action is wanted.
  int slot = -1;
  EXPECT_EQ(controls_key_owner(SDL_SCANCODE_PAUSE, &slot), 13);
  EXPECT_EQ(slot, 1);
  EXPECT_EQ(controls_key_owner(CTRL | R, nullptr), 24);
  EXPECT_EQ(controls_key_owner(R, &slot), -1);
  EXPECT_EQ(controls_key_owner(0, &slot), -1);
  EXPECT_EQ(controls_pad_owner(SDL_CONTROLLER_BUTTON_GUIDE), 27);
  EXPECT_EQ(controls_pad_owner(-1), -1);
  EXPECT_EQ(controls_pad_owner(CTL_PAD_RIGHT_TRIGGER), -1);
}

TEST_F(Controls, HotkeyOfAKeyPress) {
  // The modifiers of a binding must be held, left or right alike. Extra ones are partly tolerated:
  // Shift does not stop F11 but Alt does, whereas Ctrl+R still fires with Alt added.
  struct Case {
    const char *what;
    int scancode;
    Uint16 mod;
    int action;
  } cases[] = {
      {"Ctrl+R", R, KMOD_LCTRL, 24},
      {"right Ctrl counts as Ctrl", R, KMOD_RCTRL, 24},
      {"plain R (defaults have no R)", R, 0, -1},
      {"Ctrl+Alt+R still resets", R, KMOD_LCTRL | KMOD_LALT, 24},
      {"F11", SDL_SCANCODE_F11, 0, 14},
      {"F11 with Shift", SDL_SCANCODE_F11, KMOD_LSHIFT, 14},
      {"F11 with Alt is no plain F11", SDL_SCANCODE_F11, KMOD_LALT, -1},
      {"caps and num lock play no part", SDL_SCANCODE_F11, KMOD_CAPS | KMOD_NUM, 14},
      {"DS keys are no hotkeys", X, 0, -1},
      {"second key", SDL_SCANCODE_PAUSE, 0, 13},
  };
  for (const Case &c : cases)
    EXPECT_EQ(controls_key_action((SDL_Scancode)c.scancode, c.mod), c.action) << c.what;

  // A plain R beside Ctrl+R, Ctrl+Shift+R and two equal Alt+R/Ctrl+R.
  g_ctl_key[12][0] = R;
  // With this, three bindings use the R key. Under Ctrl+Shift all three would match, and the one
  // with two modifiers wins over Ctrl+R with one and plain R with none.
  g_ctl_key[13][1] = CTRL | SHIFT | R;
  Case more[] = {
      {"plain R", R, 0, 12},
      {"Shift+R is plain R", R, KMOD_LSHIFT, 12},
      {"Ctrl+R beats plain R", R, KMOD_LCTRL, 24},
      {"Alt+R: plain R does not fire", R, KMOD_LALT, -1},
      {"Ctrl+Shift+R: most modifiers win", R, KMOD_LCTRL | KMOD_RSHIFT, 13},
  };
  for (const Case &c : more)
    EXPECT_EQ(controls_key_action((SDL_Scancode)c.scancode, c.mod), c.action) << c.what;
  // With Ctrl and Alt held, Alt+R on action 16 and Ctrl+R on action 24 both match with one
  // modifier, and 16 comes first. Ctrl+Shift+R is out because Shift is up.
  g_ctl_key[16][1] = ALT | R;
  EXPECT_EQ(controls_key_action((SDL_Scancode)R, KMOD_LCTRL | KMOD_LALT), 16) << "a tie goes to the earlier action";
}

TEST_F(Controls, HeldKeysAndDsMask) {
  // Indexed by scancode, like the array from SDL_GetKeyboardState.
  Uint8 keys[SDL_NUM_SCANCODES] = {};
  struct Case {
    const char *what;
    std::vector<int> down;
    SDL_Keymod mod;
    int action, held;
  } cases[] = {
      {"start on Return", {SDL_SCANCODE_RETURN}, KMOD_NONE, 6, 1},
      {"Alt+Return is not start", {SDL_SCANCODE_RETURN}, KMOD_LALT, 6, 0},
      {"Ctrl+Return is start", {SDL_SCANCODE_RETURN}, KMOD_LCTRL, 6, 1},
      {"Alt does not block other DS keys", {X}, KMOD_RALT, 0, 1},
      {"select on its second key", {SDL_SCANCODE_BACKSPACE}, KMOD_NONE, 7, 1},
      {"reset needs Ctrl", {R}, KMOD_NONE, 24, 0},
      {"reset with Ctrl", {R}, KMOD_RCTRL, 24, 1},
      {"reset with Ctrl and Shift", {R}, (SDL_Keymod)(KMOD_RCTRL | KMOD_LSHIFT), 24, 1},
      {"menu has no key", {}, KMOD_NONE, 27, 0},
  };
  for (const Case &c : cases) {
    memset(keys, 0, sizeof keys);
    for (int k : c.down) keys[k] = 1;
    // controls_key_held receives no modifiers; it takes them from SDL's global state, which has to
    // be set for each case. Marking a Ctrl key in the array would not do that.
    SDL_SetModState(c.mod);
    EXPECT_EQ(controls_key_held(c.action, keys), c.held) << c.what;
  }
  // A second key Alt+Return makes start work under Alt after all.
  g_ctl_key[6][1] = ALT | SDL_SCANCODE_RETURN;
  memset(keys, 0, sizeof keys);
  keys[SDL_SCANCODE_RETURN] = 1;
  SDL_SetModState(KMOD_LALT);
  EXPECT_EQ(controls_key_held(6, keys), 1);

  // Drops the Alt+Return binding added above before the mask is checked.
  controls_defaults();
  memset(keys, 0, sizeof keys);
  keys[X] = keys[SDL_SCANCODE_UP] = keys[SDL_SCANCODE_BACKSPACE] = keys[SDL_SCANCODE_F11] = 1;
  SDL_SetModState(KMOD_NONE);
  // Bits are not action numbers: X is a at bit 0, Up is action 8 at bit 6, Backspace is select,
  // action 7, at bit 2. That makes 0x45. F11 is held as well but belongs to a hotkey and adds
  // nothing.
  EXPECT_EQ(controls_ds_keys(keys), (1u << 0) | (1u << 6) | (1u << 2));
  // The modifier state belongs to SDL, not to the fixture, so it is cleared for later tests.
  SDL_SetModState(KMOD_NONE);
}

// ---------------------------------------------------------- [controllers] --

namespace {

class ControlsPads : public Controls {
 protected:
  void SetUp() override {
    Controls::SetUp();
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
  }
  void TearDown() override {
    // The detected family and label are globals that outlast the controller, so they are reset
    // before SDL's controller support is shut down.
    controls_pad_detect(nullptr);
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    Controls::TearDown();
  }
};

}  // namespace

TEST_F(ControlsPads, FamilyDetection) {
  struct Label {
    int button;
    const char *label;
  };
  // Button numbers mean positions, so button 1 is the right face button throughout and only its
  // label follows the family: Circle, A, B or a description.
  struct Case {
    const char *name;
    Uint16 vendor, product;
    int style;
    Label labels[3];
  } cases[] = {
      {"Wireless Controller", 0x054c, 0x05c4, PAD_STYLE_PLAYSTATION,
       {{1, "Circle"}, {11, "D-pad up"}, {100, "L2"}}},
      {"Pro Controller", 0x057e, 0x2009, PAD_STYLE_NINTENDO, {{1, "A"}, {4, "-"}, {16, "Back paddle 1"}}},
      {"Xbox One pad", 0x045e, 0x02ea, PAD_STYLE_XBOX, {{1, "B"}, {5, "Xbox button"}, {101, "RT"}}},
      {"Some pad", 0x1234, 0x5678, PAD_STYLE_GENERIC, {{1, "Right face button"}, {-1, "-"}, {21, "-"}}},
  };
  for (const Case &c : cases) {
    VirtualPad v(c.vendor, c.product, c.name);
    ASSERT_TRUE(v.pad) << c.name << ": " << SDL_GetError();
    controls_pad_detect(v.pad);
    EXPECT_EQ(g_ctl_pad_style, c.style) << c.name;
    EXPECT_STREQ(g_ctl_pad_label, c.name);
    for (const Label &l : c.labels) {
      char buf[64];
      controls_pad_name(l.button, buf, sizeof buf);
      EXPECT_STREQ(buf, l.label) << c.name << ", button " << l.button;
    }
  }
  // Unlike in the test without a controller, there is a detected one to forget here.
  controls_pad_detect(nullptr);
  EXPECT_EQ(g_ctl_pad_style, PAD_STYLE_GENERIC);
  EXPECT_STREQ(g_ctl_pad_label, "");
}

TEST_F(ControlsPads, ButtonsTriggersAndDsMask) {
  VirtualPad v(0x054c, 0x05c4, "Wireless Controller");
  ASSERT_TRUE(v.pad) << SDL_GetError();
  EXPECT_EQ(controls_ds_pad(v.pad), 0u);

  // SDL's A is the bottom button, and by default the DS button b sits there, so bit 1 is expected
  // and not bit 0.
  v.button(SDL_CONTROLLER_BUTTON_A, true);  // the bottom face button
  EXPECT_EQ(controls_pad_down(v.pad, SDL_CONTROLLER_BUTTON_A), 1);
  EXPECT_EQ(controls_pad_down(v.pad, SDL_CONTROLLER_BUTTON_B), 0);
  EXPECT_EQ(controls_pad_down(v.pad, -1), 0);
  EXPECT_EQ(controls_pad_down(v.pad, 21), 0);
  EXPECT_EQ(controls_pad_down(nullptr, SDL_CONTROLLER_BUTTON_A), 0);
  EXPECT_EQ(controls_ds_pad(v.pad), 1u << 1) << "DS B";
  // The 1 is an action (b) here, while controls_pad_down takes a button number. The order of the
  // arguments differs as well.
  EXPECT_EQ(controls_pad_held(1, v.pad), 1);
  EXPECT_EQ(controls_ds_pad(nullptr), 0u);
  // The button stays down until it is released; left down, it would add bit 1 to the next mask.
  v.button(SDL_CONTROLLER_BUTTON_A, false);
  v.button(SDL_CONTROLLER_BUTTON_DPAD_UP, true);
  EXPECT_EQ(controls_ds_pad(v.pad), 1u << 6) << "DS Up";
  v.button(SDL_CONTROLLER_BUTTON_DPAD_UP, false);

  // A trigger counts as down only above 12000: 12000 itself is up, 12001 is down. The third case
  // shows that a full left trigger does not count as the right one.
  struct Case {
    int axis, value, button, down;
  } cases[] = {
      {SDL_CONTROLLER_AXIS_TRIGGERLEFT, 12000, CTL_PAD_LEFT_TRIGGER, 0},
      {SDL_CONTROLLER_AXIS_TRIGGERLEFT, 12001, CTL_PAD_LEFT_TRIGGER, 1},
      {SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767, CTL_PAD_RIGHT_TRIGGER, 0},
      {SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767, CTL_PAD_RIGHT_TRIGGER, 1},
  };
  for (const Case &c : cases) {
    // Both axes keep their values from the case before, so they are returned to rest first.
    v.trigger(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 0);
    v.trigger(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0);
    v.trigger(c.axis, c.value);
    // Makes sure that SDL reports exactly the value that was set; a difference of 1 would decide
    // the wrong side of the threshold.
    ASSERT_EQ(SDL_GameControllerGetAxis(v.pad, (SDL_GameControllerAxis)c.axis), c.value);
    EXPECT_EQ(controls_pad_down(v.pad, c.button), c.down) << "axis " << c.axis << " at " << c.value;
  }
  // A trigger bound to DS L shows in the mask.
  controls_set_pad(4, CTL_PAD_LEFT_TRIGGER);
  v.trigger(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0);
  v.trigger(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767);
  EXPECT_EQ(controls_ds_pad(v.pad), 1u << 9) << "DS L";
}
