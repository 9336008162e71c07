// The demo scenes. In the test process: what each scene puts into the model
// and the shell, in every language. With the real launcher: every scene in
// every language drawn into PNGs through LMRK_LAUNCHER_SHOT, the scenes of a
// language in one launch, and checked by pixel probes at the places the
// pages draw them (selected mode card, volume knob, capture cell, scrollbar
// thumb, the no-controller note); a list of scenes draws each as a launch of
// its own would. The pictures are kept in <build>/demo-shots for a person to
// look at.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "controls.h"
#include "launcher.h"
#include "lnch_ini.h"
#include "lnch_text.h"
#include "support/bar_text.h"
#include "support/picture.h"
#include "support/port_tree.h"
#include "support/scratch_dir.h"
#include "support/shell_reset.h"

namespace {

const char *const LANGS[] = {"", "english", "french", "german", "italian", "spanish"};

// ------------------------------------------------------- [in the process] --

class DemoModel : public ScratchDir {
 protected:
  void SetUp() override {
    ScratchDir::SetUp();
    // Local notes for v3.1, in English and French only.
    ASSERT_EQ(mkdir("notes", 0755), 0);
    ASSERT_EQ(mkdir("notes/fr", 0755), 0);
    ASSERT_TRUE(write_file("notes/v3.1.md", "Lumarka Modern v3.1: Local title\n\nBody.\n"));
    ASSERT_TRUE(write_file("notes/fr/v3.1.md", "Lumarka Modern v3.1: titre local\n"));
  }

  void TearDown() override {
    tr_set_language(1);
    g_lang = 1;
    ScratchDir::TearDown();
  }

  void scene(const char *name, int lang) {
    shell_reset(lang);
    demo_setup(name);
  }
};

TEST_F(DemoModel, EveryScene) {
  struct Case {
    const char *scene;
    const char *dl_key;  // text key of the upper bar's label
    const char *in_key;  // text key of the lower bar's label (prefix for in_build)
    int dl_state, in_state;
    int options, keys, cap, top, classic, menu, need_rom;
  } cases[] = {
      {"", "dl_done", "st_ready", 1, 1, 0, 0, -1, 0, 0, 0, 0},
      {"Options", "dl_done", "st_ready", 1, 1, 0, 0, -1, 0, 0, 0, 0},
      {"download", "dl_pack", "dl_waiting", 0, 0, 0, 0, -1, 0, 0, 0, 0},
      {"options", "dl_pack", "dl_waiting", 0, 0, 1, 0, -1, 0, 0, 0, 0},
      {"options-classic", "dl_pack", "dl_waiting", 0, 0, 1, 0, -1, 0, 1, 0, 0},
      {"pack", "dl_pack", "in_pack", 0, 0, 0, 0, -1, 0, 0, 0, 0},
      {"later", "dl_later", "st_playable", 0, 1, 0, 0, -1, 0, 0, 0, 0},
      {"no-pack", "dl_pack_without", "st_playable", 0, 1, 0, 0, -1, 0, 0, 0, 0},
      {"download-start", "dl_pack", "dl_waiting", 0, 0, 0, 0, -1, 0, 0, 0, 0},
      {"updated", "dl_done", "st_ready", 1, 1, 0, 0, -1, 0, 0, 0, 0},
      {"space", "update_available", "err_pack_space", 1, 2, 0, 0, -1, 0, 0, 0, 0},
      {"options-space", "update_available", "err_pack_space", 1, 2, 1, 0, -1, 0, 0, 0, 0},
      {"build", "dl_update", "in_build", 1, 0, 0, 0, -1, 0, 0, 0, 0},
      {"failed", "err_download", "dl_waiting", 2, 0, 0, 0, -1, 0, 0, 0, 0},
      {"keys", "dl_done", "st_ready", 1, 1, 1, 1, -1, 0, 0, 0, 0},
      {"keys-pad", "dl_done", "st_ready", 1, 1, 1, 2, -1, 0, 0, 0, 0},
      {"keys-wait", "dl_done", "st_ready", 1, 1, 1, 1, 28, KEYS_TOP_MAX, 0, 0, 0},
      {"language", "dl_done", "st_ready", 1, 1, 0, 0, -1, 0, 0, 1, 0},
      {"rom", "dl_waiting", "st_rom", 0, 0, 0, 0, -1, 0, 0, 0, 1},
      {"build-failed", "st_offline", "bf_tool", 0, 2, 0, 0, -1, 0, 0, 0, 0},
      {"log", "st_offline", "bf_tool", 0, 2, 0, 0, -1, 0, 0, 0, 0},
  };
  for (int lang = 1; lang <= 5; lang++) {
    for (const Case &c : cases) {
      scene(c.scene, lang);
      std::string where = std::string("scene '") + c.scene + "' in " + LANGS[lang];
      // The labels are built from the scene's texts in the chosen language;
      // compare their fixed part (up to the first conversion).
      std::string dl_fixed = tr_in(c.dl_key, lang), in_fixed = tr_in(c.in_key, lang);
      dl_fixed = dl_fixed.substr(0, dl_fixed.find('%'));
      in_fixed = in_fixed.substr(0, in_fixed.find('%'));
      EXPECT_EQ(label(g_m.dl).substr(0, dl_fixed.size()), dl_fixed) << where;
      EXPECT_EQ(label(g_m.in).substr(0, in_fixed.size()), in_fixed) << where;
      EXPECT_EQ(g_m.dl.state, c.dl_state) << where;
      EXPECT_EQ(g_m.in.state, c.in_state) << where;
      EXPECT_EQ(g_shell.options, c.options) << where;
      EXPECT_EQ(g_shell.keys, c.keys) << where;
      EXPECT_EQ(g_shell.cap, c.cap) << where;
      EXPECT_EQ(g_shell.keys_top, c.top) << where;
      EXPECT_EQ(g_classic, c.classic) << where;
      EXPECT_EQ(g_shell.lang_menu, c.menu) << where;
      EXPECT_EQ(g_shell.log, strcmp(c.scene, "log") == 0) << where;
      EXPECT_EQ(g_m.st.need_rom, c.need_rom) << where;
      EXPECT_EQ(g_m.news_count, 3) << where;
      // v3.1 takes the local title (French has its own, the others fall
      // back to English); its date stays the scene's.
      EXPECT_STREQ(g_m.news[1].title, lang == 2 ? "Titre local" : "Local title") << where;
      EXPECT_STREQ(g_m.news[1].date, "2026-11-21") << where;
      EXPECT_STREQ(g_m.news[0].title, "Installing and updating work again") << where;
      // The bars never contradict: a full upper bar is a done one, and the
      // lower bar is whole only beside PLAY.
      EXPECT_EQ(g_m.dl.frac >= 1, g_m.dl.state == 1) << where;
      EXPECT_EQ(g_m.in.frac >= 1, lstate_can_play(&g_m.st) == 1 && !g_m.busy && g_m.in.state == 1) << where;
    }
    scene("download", lang);
    // The figures the launcher computes from the scene's download, in each
    // language's units and decimal sign.
    EXPECT_STREQ(g_m.dl.detail, lang == 1   ? "610 MB / 1.4 GB · 8 MB/s · 1 min 39"
                                : lang == 2 ? "610 Mo / 1,4 Go · 8 Mo/s · 1 min 39"
                                            : "610 MB / 1,4 GB · 8 MB/s · 1 min 39")
        << LANGS[lang];
    EXPECT_FLOAT_EQ(g_m.dl.frac, 0.44f);
    scene("build", lang);
    EXPECT_STREQ(g_m.dl.detail, lang == 2 ? "12 Mo" : "12 MB") << LANGS[lang];
    EXPECT_STREQ(g_m.in.detail, "41%");
    EXPECT_STREQ(g_m.st.latest, "v3.3");
    EXPECT_EQ(g_m.st.build_job, JOB_RUNNING);
  }
}

// ----------------------------------------------- [with the real launcher] --

struct Probe {
  int x, y;
  unsigned colour;  // 0xRRGGBB
  int tol;          // largest difference of a channel
  bool is;          // false: the pixel must not be that colour
  const char *what;
};

struct Shot {
  const char *scene;
  const char *extra_settings;  // appended to settings.ini
  std::vector<Probe> probes;
};

const std::vector<Shot> &shots() {
  static const std::vector<Shot> list = {
      {"", "", {{862, 556, PLAY_TOP, 40, true, "PLAY offered"}}},
      {"Options",
       "",
       {{862, 556, PLAY_TOP, 40, true, "PLAY offered"},
        {1077, 250, PANEL_EDGE, 30, false, "no options panel"}}},
      {"download",
       "",
       {{370, 566, GOLD_FILL, 30, true, "upper bar filled at its left"},
        {700, 566, BAR_TRACK, 8, true, "upper bar empty past 44 %"}}},
      {"pack",
       "",
       {{370, 566, GOLD_FILL, 30, true, "upper bar filled at its left"},
        {370, 624, BLUE_FILL, 30, true, "lower bar filled at its left"},
        {700, 624, BAR_TRACK, 8, true, "lower bar empty past 30 %"}}},
      {"options",
       "",
       {{1077, 250, PANEL_EDGE, 30, true, "the options panel's right edge"},
        {1036, 140, CARD_ON, 6, true, "Modern card selected"},
        {520, 140, CARD_OFF, 6, true, "Classic card not selected"},
        {1010, (int)VOLUME_Y, KNOB, 12, true, "volume knob at 100"},
        {900, (int)VOLUME_Y, VOLUME_FILL, 12, true, "volume track filled"}}},
      {"options",
       "volume = 0\n",
       {{840, (int)VOLUME_Y, KNOB, 12, true, "volume knob at 0"},
        {900, (int)VOLUME_Y, VOLUME_TRACK, 8, true, "volume track empty"}}},
      {"options-classic",
       "",
       {{520, 140, CARD_ON, 6, true, "Classic card selected"},
        {1036, 140, CARD_OFF, 6, true, "Modern card not selected"}}},
      {"build",
       "",
       {{370, 624, BLUE_FILL, 30, true, "lower bar filled at its left"},
        {700, 624, BAR_TRACK, 8, true, "lower bar empty past 41 %"},
        {862, 556, PLAY_OFF, 8, true, "PLAY unavailable while building"}}},
      {"failed",
       "",
       {{370, 566, FAILED_FILL, 10, true, "upper bar failed red"},
        {740, 545, ALERT, 10, true, "RETRY beside the failed bar"}}},
      {"keys",
       "",
       {{1067, 160, THUMB, 8, true, "thumb at the top"},
        {1067, 380, SCROLL_TRACK, 8, true, "track below the thumb"},
        {497, 373, CELL, 8, true, "last row's cell not captured"},
        {762, 160, CELL, 8, false, "two cells per row"}}},
      {"keys-pad",
       "",
       {{1000, 160, CELL, 8, true, "one wide cell per row"},
        {1067, 160, THUMB, 8, true, "thumb at the top"}}},
      {"keys-wait",
       "",
       {{1067, 380, THUMB, 8, true, "thumb at the end"},
        {1067, 200, SCROLL_TRACK, 8, true, "track above the thumb"},
        {497, 364, CELL_CAPTURED, 8, true, "last action's first key captured"},
        // The captured row is whole: its cell ends above the page's foot.
        {497, 383, CELL_CAPTURED, 8, true, "the captured cell's bottom"},
        {497, 403, CELL_CAPTURED, 8, false, "nothing of a row on the foot"}}},
      {"language", "", {}},  // the chosen language's row, added per language
      {"rom",
       "",
       {{862, 556, PLAY_TOP, 40, true, "CHOOSE THE ROM offered"},
        {370, 624, BLUE_FILL, 30, false, "lower bar empty"}}},
      {"build-failed",
       "",
       {{370, 624, FAILED_FILL, 10, true, "lower bar failed red"},
        {1077, 250, PANEL_EDGE, 30, false, "no log panel"}}},
      {"log", "", {{1077, 250, PANEL_EDGE, 30, true, "the log panel's right edge"}}},
  };
  return list;
}

// The brightest pixel closest to #FF9A8F in the controller note's place.
int note_redness(const Picture &pic) {
  int best = 255;
  for (int y = 86; y < 108; y++)
    for (int x = 560; x < 1030; x++) best = std::min(best, colour_distance(pic.at(x, y), ALERT));
  return best;
}

class DemoShots : public ::testing::Test {
 protected:
  PortTree t;
  std::string out;
  void SetUp() override {
    t = port_tree_make();
    out = std::string(LMRK_BUILD_DIR) + "/demo-shots";
    mkdir(out.c_str(), 0755);
  }
  void TearDown() override { port_tree_remove(t); }

  // Draws every shot with these extra settings in one launch, into a
  // folder of their own, <out>/<language>[-vol0], one <scene>.png each.
  std::string take_all(const char *extra_settings, int lang) {
    write_file(t.game + "/settings.ini", std::string("language = ") + LANGS[lang] +
                                             "\nmenu_language = " + LANGS[lang] + "\n" +
                                             extra_settings);
    std::string folder = out + "/" + LANGS[lang] + (extra_settings[0] ? "-vol0" : "");
    run_prog({"rm", "-rf", folder}, "/");
    mkdir(folder.c_str(), 0755);
    std::string scenes;
    bool first = true;
    for (const Shot &s : shots()) {
      if (strcmp(s.extra_settings, extra_settings) != 0) continue;
      scenes += (first ? "" : ",") + std::string(s.scene);
      first = false;
    }
    RunResult r = run_prog({t.game + "/lmrk-launcher"}, t.game,
                           {"SDL_VIDEODRIVER=offscreen", "LMRK_LAUNCHER_DEMO=" + scenes,
                            "LMRK_LAUNCHER_SHOT=" + folder},
                           120);
    EXPECT_EQ(r.code, 0) << scenes << " " << LANGS[lang] << ": " << r.err;
    return folder;
  }
};

// One test a language, so the slow sanitizer runs of the five spread over
// the cores instead of queueing in one test.
class DemoShotsIn : public DemoShots, public ::testing::WithParamInterface<int> {};

TEST_P(DemoShotsIn, EveryScene) {
  const int lang = GetParam();
  const std::string plain = take_all("", lang), vol0 = take_all("volume = 0\n", lang);
  for (const Shot &s : shots()) {
    std::string png = (s.extra_settings[0] ? vol0 : plain) + "/" + (s.scene[0] ? s.scene : "main") + ".png";
    Picture pic = picture_load(png);
    std::string where = png;
    ASSERT_EQ(pic.w, DESIGN_W) << where;
    ASSERT_EQ(pic.h, DESIGN_H) << where;
    std::vector<Probe> probes = s.probes;
    if (strcmp(s.scene, "language") == 0)
      probes.push_back(
          {(int)MENU_PROBE_X, (int)language_row(lang), MENU_ROW, 8, true, "chosen language lit"});
    for (const Probe &p : probes) {
      int got = pic.at(p.x, p.y);
      EXPECT_EQ((bool)colour_near(got, p.colour, p.tol), p.is)
          << where << ": " << p.what << " at (" << p.x << ", " << p.y << "): expected "
          << (p.is ? "" : "not ") << colour_text(p.colour) << ", got " << colour_text(got);
    }
    if (strcmp(s.scene, "keys-pad") == 0) {
      EXPECT_LE(note_redness(pic), 60) << where << ": the no-controller note in its red";
    }
    if (strcmp(s.scene, "keys") == 0) {
      EXPECT_GT(note_redness(pic), 120) << where << ": no controller note on the keyboard page";
    }
  }
}

// The scenes that leave the most behind (a log read, a capture, the browser,
// the classic mode), then the main page: each picture of the list is the
// picture of a launch of its own, to the pixel. A scene whose name cannot
// name a file ends the run with 1.
TEST_F(DemoShots, SceneListDrawsEachAsItsOwnLaunchWould) {
  write_file(t.game + "/settings.ini", "language = german\n");
  const std::vector<std::string> scenes = {"log", "keys-wait", "roms", "options-classic", ""};
  std::string list, together = t.top + "/together";
  for (const std::string &s : scenes) list += (&s == &scenes[0] ? "" : ",") + s;
  mkdir(together.c_str(), 0755);
  RunResult r = run_prog({t.game + "/lmrk-launcher"}, t.game,
                         {"SDL_VIDEODRIVER=offscreen", "LMRK_LAUNCHER_DEMO=" + list,
                          "LMRK_LAUNCHER_SHOT=" + together},
                         120);
  ASSERT_EQ(r.code, 0) << r.err;
  for (const std::string &s : scenes) {
    std::string alone = t.top + "/alone.png";
    unlink(alone.c_str());
    RunResult one = run_prog({t.game + "/lmrk-launcher"}, t.game,
                             {"SDL_VIDEODRIVER=offscreen", "LMRK_LAUNCHER_DEMO=" + s,
                              "LMRK_LAUNCHER_SHOT=" + alone},
                             60);
    ASSERT_EQ(one.code, 0) << s << ": " << one.err;
    Picture a = picture_load(alone), b = picture_load(together + "/" + (s.empty() ? "main" : s) + ".png");
    ASSERT_EQ(a.w, DESIGN_W) << "scene '" << s << "' alone";
    EXPECT_TRUE(a.w == b.w && a.h == b.h && a.px == b.px) << "scene '" << s << "' differs in the list";
  }
  RunResult bad = run_prog({t.game + "/lmrk-launcher"}, t.game,
                           {"SDL_VIDEODRIVER=offscreen", "LMRK_LAUNCHER_DEMO=keys,../keys",
                            "LMRK_LAUNCHER_SHOT=" + together},
                           60);
  EXPECT_EQ(bad.code, 1) << bad.err;
  EXPECT_NE(bad.err.find("'../keys'"), std::string::npos) << bad.err;
}

INSTANTIATE_TEST_SUITE_P(DemoLanguage, DemoShotsIn, ::testing::Range(1, 6),
                         [](const ::testing::TestParamInfo<int> &param) {
                           return std::string(LANGS[param.param]);
                         });

}  // namespace
