// The large-text layout of small windows, drawn for real on the software
// canvas from the demo scenes: at a handheld's screen sizes, in every
// language, every text is measured from the drawing kit's own glyph boxes
// (the cap height of its "H") and its box must stay inside the window,
// whole. The design layout at the design size stays as it was.
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "launcher.h"
#include "launcher_hooks.h"
#include "lnch_ini.h"
#include "lnch_text.h"
#include "support/draw_canvas.h"
#include "support/scratch_dir.h"
#include "support/shell_reset.h"

namespace {

struct Seen {
  std::string text;
  int font;
  float px, x, y, w, h;
  int cut;
};
std::vector<Seen> g_seen;

void note_text(const TextDrawn *t) {
  g_seen.push_back(Seen{t->text, t->font, t->px, t->x, t->y, t->w, t->h, t->cut});
}

// The cap height in pixels of a font at a pixel size: the height of the
// box of the atlas's "H", as the kit packed it.
float cap_height(int font, float px) {
  Face *f = face(font, px);
  if (!f) return 0;
  const stbtt_packedchar &h = f->latin_glyphs['H' - 32];
  return h.yoff2 - h.yoff;
}

class LargeText : public ScratchDir {
 protected:
  // The game's menu texts (the bindings' action names) and the release
  // notes (the news titles) as the port ships them, in every language.
  void SetUp() override {
    ScratchDir::SetUp();
    ASSERT_EQ(symlink(LMRK_SOURCE_DIR "/port/lang", "lang"), 0);
    ASSERT_EQ(symlink(LMRK_SOURCE_DIR "/port/notes", "notes"), 0);
  }
  void TearDown() override {
    g_text_drawn = nullptr;
    shell_reset();
    ScratchDir::TearDown();
  }
  // The texts of one scene drawn at W x H in language lang, large text
  // left to its automatic choice.
  void draw_scene(const char *scene, int lang, int W, int H) {
    shell_reset(lang);
    g_text_size = TEXT_AUTO;
    demo_setup(scene);
    // "note": the main page with a note of the desktop's under the bars,
    // long enough for two lines.
    if (strcmp(scene, "note") == 0) show_note("err_open", "https://github.com/lumarka-modern/releases", 1);
    g_seen.clear();
    g_text_drawn = note_text;
    draw(W, H);
    g_text_drawn = nullptr;
  }
};

// Every demo scene.
const char *const SCENES[] = {"",          "download",     "options",  "options-classic", "options-focus",
                              "keys",      "keys-wait",    "keys-pad", "keys-pad-nintendo", "keys-essential",
                              "log",       "build-failed", "roms",     "rom",             "language",
                              "failed",    "build",        "pack",     "focus",           "note",
                              "later",     "no-pack",      "download-start", "updated",     "space",
                              "options-space"};
const struct Size {
  int w, h;
  float body;  // least cap height of body text and headings, pixels
} SIZES[] = {{1280, 800, 11}, {1024, 600, 9}, {800, 480, 9}, {640, 480, 9}, {800, 600, 9}};
constexpr float LEAST_CAP = 7;  // no text smaller anywhere

}  // namespace

// Body text (status lines, bar texts, list rows, help, log) and headings
// reach the size's least cap height, headings above the body's least;
// nothing is under 7 pixels. 1280 x 800
// is larger than the design size, but a handheld's full screen: the
// automatic text size is large there too.
TEST_F(LargeText, CapHeightsOfEveryPageAtHandheldSizes) {
  NEED_CANVAS();
  for (const Size &sz : SIZES) {
    float least = 1e9f, least_body = 1e9f, least_heading = 1e9f;
    for (const char *scene : SCENES) {
      for (int lang = 1; lang <= 5; lang++) {
        draw_scene(scene, lang, sz.w, sz.h);
        ASSERT_TRUE(g_large) << sz.w << "x" << sz.h << " scene '" << scene << "'";
        ASSERT_FALSE(g_seen.empty());
        for (const Seen &t : g_seen) {
          float cap = cap_height(t.font, t.px);
          if (cap < least) least = cap;
          // Headings, card names and PLAY are in the title face.
          if (t.font == FONT_TITLE && cap < least_heading) least_heading = cap;
          EXPECT_GE(cap, LEAST_CAP) << sz.w << "x" << sz.h << " scene '" << scene << "' lang " << lang
                                    << ": \"" << t.text << "\" at " << t.px << " px";
          // Body size and up: everything drawn at LARGE_BODY units or more.
          if (t.px + 0.01f >= (LARGE_BODY - 0.5f) * S) {
            if (cap < least_body) least_body = cap;
            EXPECT_GE(cap, sz.body) << sz.w << "x" << sz.h << " scene '" << scene << "' lang " << lang
                                    << ": \"" << t.text << "\" at " << t.px << " px";
          }
        }
      }
    }
    EXPECT_GT(least_heading, least_body) << sz.w << "x" << sz.h << ": headings stand above the body";
    printf("cap heights at %dx%d: headings %.0f px or more, body %.0f px or more, everything %.0f px or more\n",
           sz.w, sz.h, least_heading, least_body, least);
  }
}

// Every text box of every scene lies inside the window and is drawn whole,
// in all five languages. The build log's own lines may be longer than any
// window: they alone end in "…".
TEST_F(LargeText, NoTextLeavesTheWindowOrIsCut) {
  NEED_CANVAS();
  for (const Size &sz : SIZES) {
    for (const char *scene : SCENES) {
      for (int lang = 1; lang <= 5; lang++) {
        draw_scene(scene, lang, sz.w, sz.h);
        for (const Seen &t : g_seen) {
          std::string where = std::to_string(sz.w) + "x" + std::to_string(sz.h) + " scene '" + scene +
                              "' lang " + std::to_string(lang) + ": \"" + t.text + "\"";
          EXPECT_TRUE(t.x >= -0.5f && t.x + t.w <= sz.w + 0.5f && t.y >= -0.5f && t.y + t.h <= sz.h + 0.5f)
              << where << " at (" << t.x << ", " << t.y << ") " << t.w << " x " << t.h;
          int log_line = strcmp(scene, "log") == 0 && t.font != FONT_TITLE;
          if (!log_line) {
            EXPECT_FALSE(t.cut) << where << " is cut";
          }
        }
      }
    }
  }
}

// The failures of the HD pack tool and of an update, each said in the
// install bar with its arguments as long as they come (a pack's sizes, a
// folder, a tag and a program), fit whole in the large-text layout of
// every handheld size, in every language.
TEST_F(LargeText, EveryPackAndUpdateFailureFitsTheBars) {
  NEED_CANVAS();
  std::vector<std::string> keys = {"bf_update_tool", "err_update_refused"};
  for (int row = 0; row < TEXT_ROWS; row++)
    if (strncmp(tr_key(row), "pk_", 3) == 0 || strncmp(tr_key(row), "bf_update", 9) == 0 ||
        strncmp(tr_key(row), "err_update", 10) == 0)
      keys.push_back(tr_key(row));
  for (const Size &sz : SIZES) {
    if (sz.w >= DESIGN_W) continue;
    for (const std::string &key : keys) {
      for (int lang = 1; lang <= 5; lang++) {
        shell_reset(lang);
        g_text_size = TEXT_AUTO;
        demo_setup("build-failed");
        // The longest each argument is: a tag, a program, the tool's longest
        // folder, sizes in megabytes.
        const char *a = "v3.10-rc2", *b = "mktemp";
        if (key == "err_update_refused") b = "why_other_key";
        if (key == "pk_folder" || key == "pk_disk_full") a = "textures/hd-pack.unpack";
        else if (strncmp(key.c_str(), "pk_", 3) == 0) a = b = "20480";
        bar_set(&g_m.in, key.c_str(), "v3.2 \xC2\xB7 hd-pack-3", 0.0f, 2, a, b);
        // The build script's words offer its log beside RETRY.
        if (strncmp(key.c_str(), "bf_", 3) == 0) g_m.in.offer = OFFER_LOG;
        g_seen.clear();
        g_text_drawn = note_text;
        draw(sz.w, sz.h);
        g_text_drawn = nullptr;
        for (const Seen &t : g_seen) {
          std::string where = std::to_string(sz.w) + "x" + std::to_string(sz.h) + " " + key + " lang " +
                              std::to_string(lang) + ": \"" + t.text + "\"";
          EXPECT_TRUE(t.x >= -0.5f && t.x + t.w <= sz.w + 0.5f && t.y >= -0.5f && t.y + t.h <= sz.h + 0.5f)
              << where << " at (" << t.x << ", " << t.y << ") " << t.w << " x " << t.h;
          EXPECT_FALSE(t.cut) << where << " is cut";
        }
      }
    }
  }
}

// The design size and the launcher's larger sizes keep the design layout
// unless text_size says large; a window smaller than the design size, or a
// handheld's full screen up to 1280 x 800 that is no size of the
// launcher's own, takes large text unless text_size says normal, and then
// all of it, 4:3 and 16:10 as 16:9, with no band at either side; a larger
// screen keeps the design layout.
TEST_F(LargeText, ChoiceByWindowAndTextSize) {
  NEED_CANVAS();
  const struct {
    int w, h, text_size, large;
  } cases[] = {
      {DESIGN_W, DESIGN_H, TEXT_AUTO, 0}, {1375, 842, TEXT_AUTO, 0},    {1650, 1011, TEXT_AUTO, 0},
      {1280, 800, TEXT_AUTO, 1},          {1280, 800, TEXT_NORMAL, 0},  {1280, 720, TEXT_AUTO, 1},
      {1281, 800, TEXT_AUTO, 0},          {1280, 801, TEXT_AUTO, 0},    {1920, 1080, TEXT_AUTO, 0},
      {1920, 1080, TEXT_LARGE, 1},        {960, 588, TEXT_AUTO, 1},     {960, 588, TEXT_NORMAL, 0},
      {1100, 600, TEXT_AUTO, 1},          {640, 480, TEXT_NORMAL, 0},   {640, 480, TEXT_AUTO, 1},
      {800, 600, TEXT_AUTO, 1},           {800, 480, TEXT_AUTO, 1},     {1024, 600, TEXT_AUTO, 1},
  };
  for (const auto &c : cases) {
    shell_reset();
    g_text_size = c.text_size;
    draw(c.w, c.h);
    EXPECT_EQ(g_large, c.large) << c.w << "x" << c.h << " text_size " << c.text_size;
    if (c.large) {
      // The whole window: no bands.
      EXPECT_FLOAT_EQ(OX, 0);
      EXPECT_FLOAT_EQ(OY, 0);
      EXPECT_NEAR(g_dw * S, c.w, 0.01);
      EXPECT_NEAR(g_dh * S, c.h, 0.01);
    }
  }
}

// Without a pointer, the four directions and Tab reach every element of
// each large page that may take the focus, as on the design layout, from
// the page's main element; a list scrolls to the item the focus goes to.
TEST_F(LargeText, TheFocusReachesEveryElement) {
  NEED_CANVAS();
  const char *const pages[] = {"", "options", "keys", "keys-pad", "roms", "log", "language", "failed"};
  for (const char *scene : pages) {
    draw_scene(scene, 1, 640, 480);
    ASSERT_TRUE(g_large) << scene;
    std::vector<int> want;
    for (int i = 0; i < g_nhits; i++) {
      int id = g_hits[i].id;
      if (id == ACT_SIZE_DOWN || id == ACT_SIZE_UP || id == ACT_LOG_PANEL) continue;
      if (g_shell.log && id != ACT_LOG_COPY && id != ACT_LOG_OPEN_FILE && id != ACT_LOG_CLOSE) continue;
      if (g_shell.lang_menu && (id < ACT_LANG_MENU || id > ACT_LANG_SPANISH)) continue;
      want.push_back(id);
    }
    g_shell.focus_shown = 1;
    int main_hit = focus_main();
    ASSERT_GE(main_hit, 0) << "scene '" << scene << "' has no main element";
    std::vector<Focus> todo = {Focus{g_hits[main_hit].id, 0}};
    std::vector<int> seen;
    while (!todo.empty() && seen.size() < 400) {
      Focus f = todo.back();
      todo.pop_back();
      if (std::find(seen.begin(), seen.end(), f.id) != seen.end()) continue;
      seen.push_back(f.id);
      for (int d : {DIR_UP, DIR_DOWN, DIR_LEFT, DIR_RIGHT, DIR_NEXT, DIR_PREV}) {
        focus_to(f);
        draw(640, 480);
        Focus to = focus_step(d);
        if (to.id && std::find(seen.begin(), seen.end(), to.id) == seen.end()) todo.push_back(to);
      }
    }
    for (int id : want) {
      EXPECT_NE(std::find(seen.begin(), seen.end(), id), seen.end())
          << "scene '" << scene << "': the focus never reaches element " << id;
    }
  }
}

// A large bindings page covers the bars and their note: a key the game
// cannot do without, cleared, is said in the page's foot instead of its
// help, in every language.
TEST_F(LargeText, TheBindingsPageSaysItsNote) {
  NEED_CANVAS();
  for (int lang = 1; lang <= 5; lang++) {
    draw_scene("keys-essential", lang, 640, 480);
    ASSERT_TRUE(g_large);
    char note[1024];
    tr_fill(note, sizeof note, tr(g_note.key), tr(g_note.arg));
    std::string drawn;
    for (const Seen &t : g_seen) drawn += t.text + " ";
    // Its end, which no other text of the page says.
    std::string end = std::string(note).substr(strlen(note) - 12);
    EXPECT_NE(drawn.find(end), std::string::npos) << "lang " << lang << ": " << note;
  }
}
