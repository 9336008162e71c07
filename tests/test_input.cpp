// What clicks do, run in the test process against the real modules: the
// language menu, the settings writes when settings.ini can't be written, the
// options reset, the size switch, the volume maths, the scroll limits and
// the ROM picker's reading of its chooser (stand-in choosers first on PATH,
// and once the real zenity in a private X server).
#include <gtest/gtest.h>
#include <dirent.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <thread>

#include "controls.h"
#include "launcher.h"
#include "lnch_ini.h"
#include "lnch_text.h"
#include "support/bar_text.h"
#include "lnch_copy.h"
#include "lnch_work.h"
#include "support/desktop.h"
#include "support/port_tree.h"
#include "support/scratch_dir.h"
#include "support/shell_reset.h"
#include "support/wait_until.h"
#include "uitext.h"

namespace {

// A fresh empty folder as the current one, g_m with its lock, and the
// shell's globals at their start values.
class InputActions : public ScratchDir {
 protected:
  std::string old_path, old_home;  // a test may set PATH and HOME: back after it

  void SetUp() override {
    ScratchDir::SetUp();
    old_path = getenv("PATH") ? getenv("PATH") : "";
    old_home = getenv("HOME") ? getenv("HOME") : "";
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0);
    shell_reset();
    S = 1;
    OX = OY = 0;
    SDL_FlushEvent(SDL_QUIT);
  }

  void TearDown() override {
    setenv("PATH", old_path.c_str(), 1);
    setenv("HOME", old_home.c_str(), 1);
    tr_set_language(1);
    ScratchDir::TearDown();
  }

  std::string file(const char *name) { return read_file(dir + "/" + name); }

  std::string ini(const char *name, const char *key) {
    std::string text = file(name);
    char value[64] = "";
    if (!ini_get(text.c_str(), key, value, sizeof value)) return "<unset>";
    return value;
  }

  std::string install_label() { return label(g_m.in); }

  // A new folder and start values for the next case of a table.
  void fresh() {
    TearDown();
    SetUp();
  }
};

int quit_pending() { return SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_QUIT, SDL_QUIT) > 0; }

TEST_F(InputActions, OpenLanguageMenuOnlyClosesOnAClickElsewhere) {
  struct Case {
    int id;
    int options, lang, menu;  // after the click
  } cases[] = {
      {ACT_OPTIONS, 0, 1, 0},                                  // swallowed
      {ACT_PLAY, 0, 1, 0},                                     // swallowed: no game, no quit
      {ACT_CLOSE_OPTIONS, 0, 1, 0}, {ACT_LANG_MENU, 0, 1, 0},  // the button itself toggles it shut
      {ACT_LANG_FRENCH, 0, 2, 0},                              // a language in the menu is taken
      {ACT_LANG_SPANISH, 0, 5, 0},
  };
  for (const Case &c : cases) {
    g_lang = 1;
    g_shell.options = 0;
    g_shell.lang_menu = 1;
    action(c.id);
    EXPECT_EQ(g_shell.options, c.options) << "id " << c.id;
    EXPECT_EQ(g_lang, c.lang) << "id " << c.id;
    EXPECT_EQ(g_shell.lang_menu, c.menu) << "id " << c.id;
    EXPECT_FALSE(quit_pending()) << "id " << c.id;
  }
  // The second click, with the menu shut, acts.
  g_shell.lang_menu = 1;
  action(ACT_OPTIONS);
  action(ACT_OPTIONS);
  EXPECT_EQ(g_shell.options, 1);
}

// PLAY closes the launcher only when the game really started; a game the
// system refuses to run leaves the launcher open with the reason, and a game
// the model does not call installed is not started at all.
TEST_F(InputActions, PlayClosesOnlyWhenTheGameRuns) {
  struct Case {
    const char *name;
    std::string game;
    mode_t mode;
    int built;
    int quits;
    std::string label;
  } cases[] = {
      {"runs", "#!/bin/sh\n", 0755, 1, 1, "before"},
      {"not executable", "#!/bin/sh\n", 0644, 1, 0, "error 13"},
      {"its interpreter is missing", "#!/nonexistent/sh\n", 0755, 1, 0, "error 2"},
      {"not installed", "#!/bin/sh\n", 0755, 0, 0, "before"},
  };
  for (const Case &c : cases) {
    fresh();
    g_m.st.built = c.built;
    ASSERT_TRUE(write_file("lmrk", c.game));
    ASSERT_EQ(chmod("lmrk", c.mode), 0);
    bar_set(&g_m.in, BAR_AS_IS, g_m.in.detail, g_m.in.frac, g_m.in.state, "before");
    action(ACT_PLAY);
    EXPECT_EQ(quit_pending(), c.quits) << c.name;
    std::string want = c.label;
    if (c.label != "before") {
      want = tr("err_play");
      want.replace(want.find("%s"), 2, c.label);
    }
    EXPECT_EQ(install_label(), want) << c.name;
    EXPECT_EQ(g_m.in.state, c.quits || !c.built ? 0 : 2) << c.name;
    SDL_FlushEvent(SDL_QUIT);
  }
}

TEST_F(InputActions, LanguageChangeWritesBothKeysAndFollowsEvenWhenRefused) {
  action(ACT_LANG_GERMAN);
  EXPECT_EQ(g_lang, 3);
  EXPECT_EQ(ini("settings.ini", "language"), "german");
  EXPECT_EQ(ini("settings.ini", "menu_language"), "german");
  EXPECT_EQ(strcmp(tr("lang_name"), tr_in("lang_name", 3)), 0);

  // The menu texts that name the actions follow at once on a bindings page
  // (and only there: elsewhere they are loaded when a page opens).
  ui_lang_load(1);
  action(ACT_LANG_FRENCH);
  EXPECT_EQ(ui_lang(), 1);
  g_shell.keys = 1;
  action(ACT_LANG_SPANISH);
  EXPECT_EQ(ui_lang(), 5);
  g_shell.keys = 0;
  ui_lang_load(1);

  std::string before = file("settings.ini");
  refuse_writes();
  action(ACT_LANG_ITALIAN);
  EXPECT_EQ(g_lang, 4) << "the language follows for this run";
  EXPECT_EQ(file("settings.ini"), before);
  EXPECT_EQ(install_label(), tr("err_settings"));
  EXPECT_EQ(g_m.in.state, 2);
}

TEST_F(InputActions, SettingsFlipOnlyAfterTheWriteLanded) {
  struct Case {
    int id;
    bool refused;
    int classic, fullscreen, hd_pack, updates;  // in memory after the click
    const char *key, *value;                    // in settings.ini after the click
  } cases[] = {
      {ACT_MODE_CLASSIC, false, 1, 0, 1, 1, "mode", "classic"},
      {ACT_MODE_ENHANCED, false, 0, 0, 1, 1, "mode", "enhanced"},
      {ACT_FULLSCREEN, false, 0, 1, 1, 1, "fullscreen", "1"},
      {ACT_HD_PACK, false, 0, 0, 0, 1, "hd_pack_download", "0"},
      {ACT_UPDATES, false, 0, 0, 1, 0, "update_check", "0"},
      {ACT_SKIP_PACK, false, 0, 0, 0, 1, "hd_pack_download", "0"},  // the main page's way off
      {ACT_MODE_CLASSIC, true, 0, 0, 1, 1, "mode", "<unset>"},
      {ACT_FULLSCREEN, true, 0, 0, 1, 1, "fullscreen", "<unset>"},
      {ACT_HD_PACK, true, 0, 0, 1, 1, "hd_pack_download", "<unset>"},
      {ACT_UPDATES, true, 0, 0, 1, 1, "update_check", "<unset>"},
      {ACT_SKIP_PACK, true, 0, 0, 1, 1, "hd_pack_download", "<unset>"},
  };
  for (const Case &c : cases) {
    fresh();
    g_hd_pack = g_update_check = 1;
    if (c.refused) refuse_writes();
    action(c.id);
    EXPECT_EQ(g_classic, c.classic) << "id " << c.id << " refused " << c.refused;
    EXPECT_EQ(g_fullscreen, c.fullscreen) << "id " << c.id << " refused " << c.refused;
    EXPECT_EQ(g_hd_pack, c.hd_pack) << "id " << c.id << " refused " << c.refused;
    EXPECT_EQ(g_update_check, c.updates) << "id " << c.id << " refused " << c.refused;
    EXPECT_EQ(ini("settings.ini", c.key), c.value) << "id " << c.id << " refused " << c.refused;
    EXPECT_EQ(g_m.in.state, c.refused ? 2 : 0) << "id " << c.id;
    if (c.refused) {
      EXPECT_EQ(install_label(), tr("err_settings"));
    }
  }
  fresh();
  // A second fullscreen click turns it off again.
  action(ACT_FULLSCREEN);
  action(ACT_FULLSCREEN);
  EXPECT_EQ(g_fullscreen, 0);
  EXPECT_EQ(ini("settings.ini", "fullscreen"), "0");
}

TEST_F(InputActions, OptionsResetWritesInOrderAndRereads) {
  const char *start = "mode = classic\nfullscreen = 1\nvolume = 30\nhd_pack_download = 0\nupdate_check = 0\n";
  // Writable: all five keys, and the globals follow.
  ASSERT_TRUE(write_file("settings.ini", start));
  g_classic = g_fullscreen = 1;
  g_volume = 30;
  g_hd_pack = g_update_check = 0;
  action(ACT_RESET_OPTIONS);
  EXPECT_EQ(file("settings.ini"),
            "mode = enhanced\nfullscreen = 0\nvolume = 100\nhd_pack_download = 1\nupdate_check = 1\n");
  EXPECT_EQ(g_classic, 0);
  EXPECT_EQ(g_fullscreen, 0);
  EXPECT_EQ(g_volume, 100);
  EXPECT_EQ(g_hd_pack, 1);
  EXPECT_EQ(g_update_check, 1);

  // The file may grow by one byte only: "enhanced" fits, "0" fits, "100"
  // does not. The first two keys are written, the third refused, and the
  // globals show what the file now says.
  ASSERT_TRUE(write_file("settings.ini", start));
  g_volume = 77;  // a drag that was never stored
  struct rlimit old_limit, limit;
  getrlimit(RLIMIT_FSIZE, &old_limit);
  limit = old_limit;
  limit.rlim_cur = strlen(start) + 1;
  void (*old_handler)(int) = signal(SIGXFSZ, SIG_IGN);
  setrlimit(RLIMIT_FSIZE, &limit);
  action(ACT_RESET_OPTIONS);
  setrlimit(RLIMIT_FSIZE, &old_limit);
  signal(SIGXFSZ, old_handler);
  EXPECT_EQ(file("settings.ini"), "mode = enhanced\nfullscreen = 0\nvolume = 30\nhd_pack_download = 0\nupdate_check = 0\n");
  EXPECT_EQ(g_classic, 0);
  EXPECT_EQ(g_fullscreen, 0);
  EXPECT_EQ(g_volume, 30);
  EXPECT_EQ(install_label(), tr("err_settings"));

  // Refused from the first key: nothing changes, and the memory is the file's.
  fresh();
  ASSERT_TRUE(write_file("settings.ini", start));
  refuse_writes();
  g_classic = 0;
  g_volume = 55;
  action(ACT_RESET_OPTIONS);
  EXPECT_EQ(file("settings.ini"), start);
  EXPECT_EQ(g_classic, 1);
  EXPECT_EQ(g_fullscreen, 1);
  EXPECT_EQ(g_volume, 30);
}

// A language chosen while settings.ini refuses writes holds for the whole
// run: the rereads after a refused options reset or volume drag give the
// other settings back from the file, not the language, which the texts on
// screen already follow.
TEST_F(InputActions, RefusedLanguageHoldsThroughLaterRereads) {
  ASSERT_TRUE(write_file("settings.ini", "language = english\nvolume = 30\n"));
  refuse_writes();
  action(ACT_LANG_FRENCH);
  ASSERT_EQ(g_lang, 2);

  action(ACT_RESET_OPTIONS);
  EXPECT_EQ(g_lang, 2) << "after the options reset";
  EXPECT_EQ(g_volume, 30) << "the other settings are the file's";

  g_shell.drag_volume = 1, g_volume = 80;
  SDL_Event up;
  memset(&up, 0, sizeof up);
  up.type = SDL_MOUSEBUTTONUP;
  up.button.button = SDL_BUTTON_LEFT;
  window_event(&up);
  EXPECT_EQ(g_lang, 2) << "after the volume drag";
  EXPECT_EQ(g_volume, 30);
  EXPECT_EQ(strcmp(tr("lang_name"), tr_in("lang_name", g_lang)), 0)
      << "texts and language agree";
}

// The test display is small (the offscreen driver's), where only 100 % fits:
// the switch goes between 100 % and Full screen, and its arrows stop at the
// ends. The steps on a large display are driven through the real window in
// test_story.cpp.
TEST_F(InputActions, SizeSwitchOnASmallDisplayStepsBetween100AndFullScreen) {
  ASSERT_EQ(size_fit(0), 100) << "the test display is expected to fit only 100 %";
  struct Case {
    int id;
    int want_size;          // g_size after the click
    const char *want_file;  // launcher.ini's size after it
  } cases[] = {
      {ACT_SIZE, SIZE_FULL, "full"},  // from automatic (100 % here), the next step
      {ACT_SIZE_UP, SIZE_FULL, "full"},  // nothing after Full screen
      {ACT_SIZE_DOWN, 100, "100"},
      {ACT_SIZE_DOWN, 100, "100"},  // nothing below 100 %
      {ACT_SIZE, SIZE_FULL, "full"},
      {ACT_SIZE, 100, "100"},  // and round
  };
  for (const Case &c : cases) {
    action(c.id);
    EXPECT_EQ(g_size, c.want_size) << "id " << c.id;
    EXPECT_EQ(ini("launcher.ini", "size"), c.want_file) << "id " << c.id;
  }
  // What launcher.ini says, read back; launchers that know only the three
  // sizes read "full" as automatic.
  struct Read {
    const char *text;
    int size;
  } reads[] = {{"size = full\n", SIZE_FULL}, {"size = 125\n", 125}, {"size = Full\n", 0},
               {"size = fullscreen\n", 0},  {"size = 120\n", 0},  {"", 0}};
  for (const Read &r : reads) EXPECT_EQ(size_read(r.text), r.size) << r.text;
  EXPECT_EQ(size_read(nullptr), 0);

  // A refused launcher.ini write keeps the size and says so.
  g_size = 0;
  refuse_writes();
  action(ACT_SIZE);
  EXPECT_EQ(g_size, 0);
  EXPECT_EQ(install_label(), tr("err_settings"));
  EXPECT_EQ(g_m.in.state, 2);
}

// The text-size switch flips to the other one of what the frame shows
// (from automatic too: the large text of a small window to Normal, the
// design layout of a large one to Large), stores its word in launcher.ini
// and keeps the other keys; what launcher.ini says reads back, any other
// word as automatic; a refused write keeps the choice and says so. A
// screenshot's size in pixels reads back from size alone.
TEST_F(InputActions, TextSizeSwitchStoresNormalOrLarge) {
  ASSERT_TRUE(write_file("launcher.ini", "size = 100\n"));
  const struct {
    int from, shown_large, want;
    const char *word;
  } clicks[] = {{TEXT_AUTO, 1, TEXT_NORMAL, "normal"},
                {TEXT_AUTO, 0, TEXT_LARGE, "large"},
                {TEXT_LARGE, 1, TEXT_NORMAL, "normal"},
                {TEXT_NORMAL, 0, TEXT_LARGE, "large"}};
  for (const auto &c : clicks) {
    g_text_size = c.from;
    g_large = c.shown_large;
    action(ACT_TEXT_SIZE);
    EXPECT_EQ(g_text_size, c.want);
    EXPECT_EQ(ini("launcher.ini", "text_size"), c.word);
    EXPECT_EQ(ini("launcher.ini", "size"), "100") << "the other keys stay";
  }
  const struct {
    const char *text;
    int size;
  } reads[] = {{"text_size = large\n", TEXT_LARGE}, {"text_size = normal\n", TEXT_NORMAL},
               {"text_size = Large\n", TEXT_AUTO}, {"text_size = huge\n", TEXT_AUTO},
               {"size = 100\n", TEXT_AUTO},        {"text_size = large\ntext_size = normal\n", TEXT_NORMAL}};
  for (const auto &r : reads) EXPECT_EQ(text_size_read(r.text), r.size) << r.text;
  EXPECT_EQ(text_size_read(nullptr), TEXT_AUTO);
  const struct {
    const char *text;
    int ok, w, h;
  } pixels[] = {{"size = 800x480\n", 1, 800, 480}, {"size = 640x480\n", 1, 640, 480},
                {"size = 100\n", 0, 0, 0},        {"size = 800x\n", 0, 0, 0},
                {"size = x480\n", 0, 0, 0},       {"size = 800x480p\n", 0, 0, 0},
                {"size = 63x480\n", 0, 0, 0},     {"size = 800x9000\n", 0, 0, 0}};
  for (const auto &p : pixels) {
    int w = 0, h = 0;
    EXPECT_EQ(size_pixels_read(p.text, &w, &h), p.ok) << p.text;
    EXPECT_EQ(w, p.w) << p.text;
    EXPECT_EQ(h, p.h) << p.text;
    if (p.ok) {
      EXPECT_EQ(size_read(p.text), 0) << p.text << ": a window reads it as automatic";
    }
  }
  refuse_writes();
  g_large = 1;
  action(ACT_TEXT_SIZE);
  EXPECT_EQ(g_text_size, TEXT_LARGE);
  EXPECT_EQ(install_label(), tr("err_settings"));
}

TEST(InputActionMaths, VolumeFromMouse) {
  struct Case {
    float s, ox;
    int x, volume;
  } cases[] = {
      {1, 0, -5000, 0},     {1, 0, 839, 0},        {1, 0, 840, 0},         {1, 0, 841, 1},
      {1, 0, 925, 50},      {1, 0, 1009, 99},      {1, 0, 1010, 100},      {1, 0, 1011, 100},
      {1, 0, 90000, 100},   {2, 100, 1780, 0},     {2, 100, 1950, 50},     {2, 100, 2120, 100},
      {1.25f, 40, 1090, 0}, {1.25f, 40, 1196, 50}, {1.25f, 40, 1303, 100},
  };
  for (const Case &c : cases) {
    S = c.s;
    OX = c.ox;
    g_volume = -1;
    volume_from_mouse(c.x);
    EXPECT_EQ(g_volume, c.volume) << "S " << c.s << " OX " << c.ox << " x " << c.x;
  }
  S = 1;
  OX = 0;
}

TEST(InputActionMaths, ScrollStaysInsideTheList) {
  struct Case {
    int top, delta, expected;
  } cases[] = {
      {0, -1, 0},  {0, 1, 1},
      {0, 9, 9},   {15, 9, KEYS_TOP_MAX},
      {KEYS_TOP_MAX, 1, KEYS_TOP_MAX},   {3, -9, 0},
      {20, -2, 18}, {10, INT_MAX, KEYS_TOP_MAX},
      {10, INT_MIN, 0}, {0, 0, 0},
  };
  for (const Case &c : cases) {
    g_shell.keys_top = c.top;
    keys_scroll(c.delta);
    EXPECT_EQ(g_shell.keys_top, c.expected) << "top " << c.top << " delta " << c.delta;
  }
  g_shell.keys_top = 0;
}

// ----------------------------------------------------------- [ROM picker] --

// Stand-in choosers: each named program prints and exits as its script says.
class InputPicker : public InputActions {
 protected:
  std::string bin;

  void SetUp() override {
    InputActions::SetUp();
    bin = dir + "/bin";
    ASSERT_EQ(mkdir(bin.c_str(), 0755), 0);
    setenv("PATH", bin.c_str(), 1);  // no real chooser is found
  }

  void chooser(const char *name, const std::string &body) {
    std::string path = bin + "/" + name;
    ASSERT_TRUE(write_file(path, "#!/bin/sh\necho \"$@\" > \"$0.args\"\n" + body + "\n"));
    ASSERT_EQ(chmod(path.c_str(), 0755), 0);
  }
};

// The chooser started and followed to its end, as the main loop follows it.
int pick_to_end(char *path, size_t size) {
  if (rom_pick_start() < 0) return -1;
  int r = 2;
  EXPECT_TRUE(wait_until("the chooser's answer",
                         [&](std::string *) { return (r = rom_pick_poll(path, size)) != 2; }));
  return r;
}

// Polls the desktop's children the way the main loop does until left()
// says that none of them is left.
void follow(const char *what, int (*left)(void)) {
  EXPECT_TRUE(wait_until(what, [&](std::string *) {
    if (left()) desktop_poll();
    return !left();
  }));
}

// Follows the chooser the way the main loop does until it has ended.
void follow_chooser() { follow("the chooser to end", rom_pick_open); }

TEST_F(InputPicker, ExitCodesAndLines) {
  struct Case {
    const char *name;
    const char *zenity;   // script body, null: not installed
    const char *kdialog;  // script body, null: not installed
    int result;
    const char *path;
  } cases[] = {
      {"chosen", "echo /roms/Game.nds; exit 0", nullptr, 1, "/roms/Game.nds"},
      {"warning first",
       "echo 'Gtk-Message: 12:00:00.000: GtkDialog mapped without a transient parent.' >&2\n"
       "echo /roms/My Game.nds; exit 0",
       nullptr, 1, "/roms/My Game.nds"},
      // A line feed in the chosen name: the answer is that one file, never
      // the one its second line would name.
      {"a name holding a line feed", "printf '/a.nds\\n/b.zip\\n'; exit 0", nullptr, 1, "/a.nds\n/b.zip"},
      {"a name holding a line feed, kdialog", nullptr, "printf '/k/a\\n/etc/x.nds\\n'", 1,
       "/k/a\n/etc/x.nds"},
      {"warning on standard output", "echo 'Gtk-Message: mapped'; echo /roms/Game.nds; exit 0", nullptr, 0,
       ""},
      {"relative name", "echo Game.nds; exit 0", nullptr, 0, ""},
      {"cancelled", "exit 1", nullptr, 0, ""},
      {"cancelled after a path", "echo /a.nds; exit 1", nullptr, 0, ""},
      {"nothing printed", "exit 0", nullptr, 0, ""},
      {"failed", "echo /a.nds; exit 5", nullptr, -1, ""},
      {"killed", "echo /a.nds; kill -9 $$", nullptr, -1, ""},
      {"zenity missing", nullptr, "echo /k/Game.nds; exit 0", 1, "/k/Game.nds"},
      {"zenity says 127", "exit 127", "echo /k/Game.zip; exit 0", 1, "/k/Game.zip"},
      {"zenity cancelled, kdialog never asked", "exit 1", "echo /k/Game.nds; exit 0", 0, ""},
      {"neither", nullptr, nullptr, -1, ""},
  };
  for (const Case &c : cases) {
    fresh();
    if (c.zenity) chooser("zenity", c.zenity);
    if (c.kdialog) chooser("kdialog", c.kdialog);
    char path[1024] = "";
    int r = pick_to_end(path, sizeof path);
    EXPECT_EQ(r, c.result) << c.name;
    if (r == 1) {
      EXPECT_STREQ(path, c.path) << c.name;
    }
  }
}

// Both choosers open in Downloads at first, then where the last ROM was
// chosen from, which launcher.ini keeps for the next start.
TEST_F(InputPicker, ChoosersOpenWhereTheLastRomWasChosen) {
  std::string home = dir + "/home";
  for (const std::string &f : {home, home + "/Downloads", dir + "/game", dir + "/my roms"})
    ASSERT_EQ(mkdir(f.c_str(), 0755), 0);
  setenv("HOME", home.c_str(), 1);
  ASSERT_EQ(chdir("game"), 0);
  auto arguments = [&](const std::string &folder) {
    chooser("zenity", "exit 127");
    chooser("kdialog", "exit 1");
    char path[1024];
    EXPECT_EQ(pick_to_end(path, sizeof path), 0);
    EXPECT_EQ(read_file(bin + "/zenity.args"),
              std::string("--file-selection --title ") + tr("rom_title") +
                  " --file-filter Nintendo DS ROM | *.nds *.NDS *.zip *.ZIP --filename=" + folder + "/\n");
    EXPECT_EQ(read_file(bin + "/kdialog.args"), "--getopenfilename " + folder + " *.nds *.NDS *.zip *.ZIP\n");
  };
  arguments(home + "/Downloads");

  chooser("zenity", "echo '" + dir + "/my roms/Game.nds'");
  action(ACT_CHOOSE_ROM);
  follow_chooser();
  EXPECT_TRUE(wait_until("the run's end", [](std::string *seen) {
    *seen = "still running";
    return SDL_AtomicGet(&g_done) == 1;
  }));
  work_stop();
  {
    ModelLock l;
    g_rom_src[0] = 0;
  }
  EXPECT_EQ(read_file(dir + "/game/launcher.ini"),
            "settings_version = 5\nrom_last_folder = " + dir + "/my roms\n");
  arguments(dir + "/my roms");
  // A folder since removed: Downloads again.
  ASSERT_EQ(rmdir((dir + "/my roms").c_str()), 0);
  arguments(home + "/Downloads");
}

TEST_F(InputPicker, WhatTheInstallBarSays) {
  struct Case {
    const char *name, *zenity;
    const char *label;  // key of the text, null: the bar is left alone
    const char *named;  // the file the text names, if any
  } cases[] = {
      {"killed", "kill -9 $$", "err_picker", nullptr},
      {"failed", "exit 2", "err_picker", nullptr},
      {"not a ROM, named", "echo /roms/readme.txt; exit 0", "rom_bad", "readme.txt"},
      {"cancelled", "exit 1", nullptr, nullptr},
      {"relative name", "echo Game.nds; exit 0", nullptr, nullptr},
  };
  for (const Case &c : cases) {
    fresh();
    if (c.zenity) chooser("zenity", c.zenity);
    // The launcher works in the game folder, beside the rom folder.
    ASSERT_EQ(mkdir("game", 0755), 0);
    ASSERT_EQ(chdir("game"), 0);
    bar_set(&g_m.in, BAR_AS_IS, g_m.in.detail, g_m.in.frac, g_m.in.state, "before");
    action(ACT_CHOOSE_ROM);
    follow_chooser();
    // The word that there is no chooser names the rom folder as it really is.
    bool offers = c.label && strcmp(c.label, "err_picker") == 0;
    char folder[PATH_MAX] = "", want[1024];
    if (offers) {
      ASSERT_TRUE(realpath((dir + "/rom").c_str(), folder)) << c.name;
    }
    tr_fill(want, sizeof want, c.label ? tr(c.label) : "before", c.named ? c.named : folder);
    EXPECT_EQ(install_label(), want) << c.name;
    EXPECT_EQ(g_m.in.state, c.label ? 2 : 0) << c.name;
    EXPECT_EQ(g_m.in.offer, offers ? OFFER_ROM_FOLDER : OFFER_NONE) << c.name;
    EXPECT_EQ(g_shell.roms, 0) << c.name << ": a chooser was there";
  }
}

// Links and folders go to xdg-open; when it is missing or fails, the note
// says what could not be opened, and the install bar keeps its message.
TEST_F(InputPicker, AnOpenerThatFailsIsSaidInTheNote) {
  struct Case {
    const char *name, *opener;  // script body, null: not installed
    bool said;
  } cases[] = {
      {"no opener", nullptr, true},
      {"fails", "exit 3", true},
      {"opens", "exit 0", false},
  };
  for (const Case &c : cases) {
    fresh();
    if (c.opener) chooser("xdg-open", c.opener);
    // The shell that runs the opener must be found; nothing else.
    ASSERT_EQ(symlink("/bin/sh", (bin + "/sh").c_str()), 0);
    bar_set(&g_m.in, BAR_AS_IS, "", 0, 2, "before");
    g_m.in.offer = OFFER_LOG;
    action(ACT_REPO);
    follow("the opener to end", desktop_waiting);
    EXPECT_STREQ(g_note.key, c.said ? "err_open" : "") << c.name;
    EXPECT_STREQ(g_note.arg, c.said ? LMRK_REPO_URL : "") << c.name;
    EXPECT_EQ(install_label(), "before") << c.name;
    EXPECT_EQ(g_m.in.state, 2) << c.name;
    EXPECT_EQ(g_m.in.offer, OFFER_LOG) << c.name;
    if (c.opener) {
      EXPECT_EQ(file("bin/xdg-open.args"), std::string(LMRK_REPO_URL) + "\n") << c.name;
    }
  }
}

namespace {

// The children of this process that have ended and were not waited for.
int defunct_children(void) {
  int n = 0;
  std::string self = "/proc/" + std::to_string(getpid()) + "/task";
  DIR *tasks = opendir(self.c_str());
  if (!tasks) return -1;
  while (struct dirent *t = readdir(tasks)) {
    if (t->d_name[0] == '.') continue;
    std::string kids = read_file(self + "/" + t->d_name + "/children"), pid;
    for (char c : kids + " ") {
      if (c != ' ') {
        pid += c;
        continue;
      }
      if (pid.empty()) continue;
      std::string stat = read_file("/proc/" + pid + "/stat");
      size_t paren = stat.rfind(')');
      if (paren != std::string::npos && paren + 2 < stat.size() && stat[paren + 2] == 'Z') n++;
      pid.clear();
    }
  }
  closedir(tasks);
  return n;
}

}  // namespace

// Every opener is followed until it ends and is waited for, however many
// links the player opens while the desktop is slow; past what can be
// followed at once a link is not opened, and the note says so.
TEST_F(InputPicker, EveryOpenerIsWaitedFor) {
  chooser("xdg-open", "while [ ! -e \"$0.go\" ]; do sleep 0.02; done");
  ASSERT_EQ(symlink("/bin/sh", (bin + "/sh").c_str()), 0);
  ASSERT_EQ(symlink("/bin/sleep", (bin + "/sleep").c_str()), 0);
  for (int i = 0; i < 16; i++) {
    action(ACT_REPO);
    EXPECT_STREQ(g_note.key, "") << "link " << i + 1;
  }
  action(ACT_REPO);
  EXPECT_STREQ(g_note.key, "err_open_many");
  EXPECT_STREQ(g_note.arg, LMRK_REPO_URL);
  ASSERT_TRUE(write_file(bin + "/xdg-open.go", ""));
  follow("every opener to end", desktop_waiting);
  EXPECT_EQ(desktop_waiting(), 0);
  EXPECT_EQ(defunct_children(), 0);
  EXPECT_STREQ(g_note.key, "err_open_many") << "none of them failed";
}

// Neither zenity nor kdialog: the launcher's own browser opens on the port's
// rom folder instead of an error, and a file chosen there goes the chooser's
// way.
TEST_F(InputPicker, WithoutAChooserTheBrowserOpens) {
  ASSERT_EQ(mkdir("game", 0755), 0);
  ASSERT_EQ(mkdir("rom", 0755), 0);
  ASSERT_TRUE(write_file("rom/Game.nds", "rom"));
  ASSERT_EQ(chdir("game"), 0);
  g_shell.options = 1;
  bar_set(&g_m.in, BAR_AS_IS, "", 0, 0, "before");
  action(ACT_CHOOSE_ROM);
  EXPECT_EQ(install_label(), "before");
  EXPECT_EQ(g_shell.roms, 1);
  EXPECT_EQ(g_shell.options, 0) << "the browser is on the main page";
  ASSERT_TRUE(wait_until("the rom folder listed", [](std::string *) {
    roms_poll();  // as the window's loop does each turn
    return !g_roms_reading[0];
  }));
  EXPECT_EQ(std::string(g_browse.folder), dir + "/rom");
  ASSERT_EQ(g_browse.count, 2);
  action(ACT_ROM_ENTRY + 1);
  EXPECT_EQ(g_shell.roms, 0) << "closed once a file is taken";
  {
    ModelLock l;  // the run the choice started writes it too
    EXPECT_EQ(std::string(g_rom_src), dir + "/rom/Game.nds");
  }
  // The run the choice started ends before the fixture changes the
  // environment it reads.
  EXPECT_TRUE(wait_until("the run's end", [](std::string *seen) {
    *seen = "still running";
    return SDL_AtomicGet(&g_done) == 1;
  }));
  work_stop();
  ASSERT_EQ(chdir(dir.c_str()), 0);
  g_rom_src[0] = 0;
}

// The browser keeps the folder it was closed in, and opens there again;
// a folder since removed is forgotten for the next best.
TEST_F(InputPicker, TheBrowserOpensWhereItWasLeft) {
  for (const char *f : {"game", "rom", "elsewhere"}) ASSERT_EQ(mkdir(f, 0755), 0);
  ASSERT_TRUE(write_file("rom/Game.nds", "rom"));
  ASSERT_EQ(chdir("game"), 0);
  auto listed = [](const std::string &folder) {
    return wait_until("the listing of " + folder, [&](std::string *seen) {
      roms_poll();  // as the window's loop does each turn
      *seen = g_browse.folder;
      return !g_roms_reading[0] && folder == g_browse.folder;
    });
  };
  ASSERT_EQ(roms_open(nullptr), 1);
  ASSERT_TRUE(listed(dir + "/rom")) << "the rom folder, which holds a ROM";
  ASSERT_EQ(roms_open((dir + "/elsewhere").c_str()), 1);
  ASSERT_TRUE(listed(dir + "/elsewhere"));
  roms_close();
  EXPECT_EQ(ini("game/launcher.ini", "rom_last_folder"), dir + "/elsewhere");
  ASSERT_EQ(roms_open(nullptr), 1);
  EXPECT_TRUE(listed(dir + "/elsewhere"));
  roms_close();
  ASSERT_EQ(rmdir((dir + "/elsewhere").c_str()), 0);
  ASSERT_EQ(roms_open(nullptr), 1);
  EXPECT_TRUE(listed(dir + "/rom"));
  roms_close();
}

// The real file chooser, driven as a player would: type the ROM's path into
// its location field and press OK.
class InputChooserOnDisplay : public InputActions {
 protected:
  static constexpr unsigned ACCENT = 0x3584E4;
  Desktop d;

  // The x of the location field's left frame, or 0 while it is not open.
  static int field_left(const Picture &p) {
    for (int x = 120; x < 260; x++)
      if (colour_near(p.at(x, 22), ACCENT, 16) && colour_near(p.at(x + 1, 22), 0xFFFFFF, 8)) return x;
    return 0;
  }

  // Starts the picker on a display of its own with home as HOME, lets
  // drive act in the chooser, and follows the picker to its end: its result,
  // with the chosen path in *path.
  int choose_with(const std::string &home, const std::function<void()> &drive, std::string *path) {
    if (!d.start(1280, 1024)) return -3;
    d.design_frame = false;
    d.shots = std::string(LMRK_BUILD_DIR) + "/zenity-shots";
    std::string old_display = getenv("DISPLAY") ? getenv("DISPLAY") : "";
    setenv("DISPLAY", d.display.c_str(), 1);
    setenv("HOME", home.c_str(), 1);
    setenv("NO_AT_BRIDGE", "1", 1);
    char chosen[1024] = "";
    int result = -2;
    std::thread picker([&] { result = pick_to_end(chosen, sizeof chosen); });
    drive();
    // A chooser that did not answer is ended, so that the picker ends too.
    pid_t left = d.window_pid();
    if (left > 0) kill(left, SIGTERM);
    picker.join();
    if (old_display.empty())
      unsetenv("DISPLAY");
    else
      setenv("DISPLAY", old_display.c_str(), 1);
    *path = chosen;
    return result;
  }

  // Picks rom in the chooser on d, which the picker started.
  void pick(const std::string &rom) {
    ASSERT_TRUE(d.find_window(tr("rom_title")));
    const pid_t chooser = d.window_pid();
    // The chooser's own look (GTK's Adwaita): its accent blue lights the
    // place it opened in (home) in the side bar once it is drawn, and frames the location
    // field right of the side bar (whose width follows the names in it)
    // once that is open; the typed path is dark text in the field.
    ASSERT_TRUE(d.wait_picture("the chooser drawn", [](const Picture &p, std::string *seen) {
      *seen = "no place lit in the side bar";
      for (int y = 0; y < 200; y++)
        if (colour_near(p.at(150, y), ACCENT, 16)) return true;
      return false;
    }));
    d.key("ctrl+l");
    ASSERT_TRUE(d.wait_picture("the location field", [](const Picture &p, std::string *seen) {
      *seen = "no accent blue left of the field";
      return field_left(p) > 0;
    }));
    // The field's completion may step in on a loaded machine and garble the
    // path, which leaves a message box: its OK, and the path again.
    for (int attempt = 0; attempt < 3; attempt++) {
      d.key("ctrl+a");  // what the field holds is replaced
      d.type(rom);
      ASSERT_TRUE(d.wait_picture("the path in the field", [](const Picture &p, std::string *seen) {
        int dark = 0;
        for (int y = 12; y < 33; y++)
          for (int x = field_left(p) + 4; x < 1085; x++) dark += (p.at(x, y) >> 16) < 100;
        *seen = std::to_string(dark) + " dark pixels";
        return dark > 300;
      }));
      // Return in the field may only take the field's completion; the OK
      // button answers once it is offered (its label turns dark).
      ASSERT_TRUE(d.wait_picture("OK offered", [](const Picture &p, std::string *seen) {
        int dark = 0;
        for (int y = p.h - 32; y < p.h - 16; y++)
          for (int x = p.w - 62; x < p.w - 38; x++) dark += (p.at(x, y) >> 16) < 120;
        *seen = std::to_string(dark) + " dark pixels in OK";
        return dark > 10;
      }));
      WindowSize now = d.size();
      d.click(now.w - 50, now.h - 24);
      std::vector<std::string> boxes;
      ASSERT_TRUE(wait_until("the chooser's answer", [&](std::string *seen) {
        boxes = d.other_windows();
        *seen = std::to_string(boxes.size()) + " message boxes";
        return d.window_pid() != chooser || !boxes.empty();
      }));
      if (boxes.empty()) return;
      d.picture("garbled");
      std::string own = d.window();
      d.drive(boxes[0]);
      d.key("Return");
      ASSERT_TRUE(wait_until("the message box closed", [&](std::string *) {
        return d.window_pid() != chooser;
      }));
      d.drive(own);
    }
  }
};

TEST_F(InputChooserOnDisplay, RealZenityPicksAFile) {
  if (access("/usr/bin/zenity", X_OK) != 0) GTEST_SKIP() << "zenity is not installed";
  std::string rom = dir + "/My Game.nds";
  ASSERT_TRUE(write_file(rom, "not really a ROM"));
  std::string path;
  // No Downloads at home: it opens there.
  EXPECT_EQ(choose_with(dir, [&] { pick(rom); }, &path), 1);
  EXPECT_EQ(path, rom);
}

// It opens in Downloads, the ROM there listed first and lit: OK takes it.
TEST_F(InputChooserOnDisplay, RealZenityPicksAFileWhereItOpens) {
  if (access("/usr/bin/zenity", X_OK) != 0) GTEST_SKIP() << "zenity is not installed";
  std::string home = dir + "/home";
  for (const std::string &f : {home, home + "/Downloads"}) ASSERT_EQ(mkdir(f.c_str(), 0755), 0);
  std::string rom = home + "/Downloads/Lumarka chosen where it opens.nds";
  ASSERT_TRUE(write_file(rom, "not really a ROM"));
  std::string path;
  int result = choose_with(home, [&] {
    if (!d.find_window(tr("rom_title"))) return;
    const pid_t chooser = d.window_pid();
    // The first row of the file list in the accent blue: the folder shown
    // holds the ROM, which is chosen.
    EXPECT_TRUE(d.wait_pixel("the ROM listed and lit", 700, 83, ACCENT, 16, true));
    WindowSize now = d.size();
    d.click(now.w - 50, now.h - 24);
    EXPECT_TRUE(wait_until("the chooser's answer", [&](std::string *) { return d.window_pid() != chooser; }));
  }, &path);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(path, rom);
}

// ------------------------------------------------------------- [bindings] --

TEST_F(InputActions, BindingsThatCannotBeSavedAreReloadedFromTheFile) {
  // controls.ini taken by a folder: neither written nor read.
  ASSERT_EQ(mkdir("controls.ini", 0755), 0);
  controls_defaults();
  int default_key = g_ctl_key[0][0];
  g_ctl_key[0][0] = default_key + 1;
  g_shell.cap = 0;
  keys_done(1);
  EXPECT_EQ(g_shell.cap, -1);
  EXPECT_EQ(install_label(), tr("err_keys"));
  EXPECT_EQ(g_m.in.state, 2);
  EXPECT_EQ(g_ctl_key[0][0], default_key) << "what is shown is what the file gives";

  // A capture that changed nothing saves nothing and reports nothing.
  fresh();
  g_shell.cap = 4;
  keys_done(0);
  EXPECT_EQ(g_shell.cap, -1);
  EXPECT_EQ(g_m.in.state, 0);

  // Reset with a writable file: defaults on disk, capture over.
  g_ctl_key[0][0] = default_key + 1;
  g_shell.cap = 3;
  action(ACT_RESET_KEYS);
  EXPECT_EQ(g_shell.cap, -1);
  EXPECT_EQ(g_ctl_key[0][0], default_key);
  EXPECT_NE(file("controls.ini"), "");
}

TEST_F(InputActions, PagesAndCells) {
  action(ACT_OPTIONS);
  EXPECT_EQ(g_shell.options, 1);
  action(ACT_KEYS_KEYBOARD);
  EXPECT_EQ(g_shell.keys, 1);
  EXPECT_EQ(g_shell.options, 1);
  action(ACT_KEY_SLOT + 3 * 5 + 1);
  EXPECT_EQ(g_shell.cap, 5);
  EXPECT_EQ(g_shell.cap_slot, 1);
  action(ACT_KEY_SLOT + 3 * 28 + 2);
  EXPECT_EQ(g_shell.cap, 28);
  EXPECT_EQ(g_shell.cap_slot, 2);
  g_shell.keys_top = 12;
  action(ACT_KEYS_PAD);  // reopening starts at the top, without capture
  EXPECT_EQ(g_shell.keys, 2);
  EXPECT_EQ(g_shell.keys_top, 0);
  EXPECT_EQ(g_shell.cap, -1);
  action(ACT_CLOSE_KEYS);
  EXPECT_EQ(g_shell.keys, 0);
  EXPECT_EQ(g_shell.options, 1);
  action(ACT_KEYS_PAD);
  action(ACT_OPTIONS);  // leaves the bindings page and the options
  EXPECT_EQ(g_shell.keys, 0);
  EXPECT_EQ(g_shell.options, 0);
  action(ACT_VOLUME);
  EXPECT_EQ(g_shell.drag_volume, 1);
  action(999);  // unknown ids do nothing
  action(ACT_KEY_SLOT + 3 * CTL_COUNT);
  EXPECT_EQ(g_shell.cap, -1);
}

}  // namespace
