// The main page drawn for real on a software renderer from a model we fill:
// background and its darkening, the star sky when the picture cannot be
// decoded, the PLAY area's three looks, the news panel, the language menu.
#include <gtest/gtest.h>
#include <math.h>
#include <stdio.h>
#include <string.h>

#include <iterator>
#include <string>
#include <vector>

#include "back_jpg.h"
#include "controls.h"
#include "support/bar_text.h"
#include "support/draw_canvas.h"
#include "support/shell_reset.h"
#include "launcher.h"
#include "launcher_hooks.h"
#include "lnch_ini.h"
#include "lnch_news.h"
#include "lnch_text.h"

namespace {

// A game that is built and may be played.
void playable(Lstate *st) {
  st->built = 1;
  st->enhanced = 1;
  st->update_job = st->build_job = st->pack_job = JOB_SKIPPED;
  st->online = 1;
}

void add_news(int n) {
  static const NewsItem items[3] = {
      {"v3.2", "2026-11-22", "Installing and updating work again"},
      {"v3.1", "2026-11-21", "Install fixes: the build tools checked first"},
      {"v3", "2026-11-20", "The HD pack: textures and movies downloaded"},
  };
  for (int i = 0; i < n; i++) g_m.news[i] = items[i];
  g_m.news_count = n;
}

// Blends colour c (0xRRGGBBAA) with alpha a over the pixel under it.
uint32_t over(uint32_t under, uint32_t c, float a) {
  uint32_t out = 0xFF;
  for (int shift = 8; shift <= 24; shift += 8) {
    float u = (float)((under >> shift) & 0xFF), v = (float)((c >> shift) & 0xFF);
    out |= (uint32_t)(u + (v - u) * a + 0.5f) << shift;
  }
  return out;
}

}  // namespace

TEST(PageMain, BackgroundCoversTheWindowAndDarkensItsLeft) {
  NEED_CANVAS();
  shell_reset();
  draw(DESIGN_W, DESIGN_H);
  // The software frame reads the picture only to compose its base.
  EXPECT_EQ(g_back, nullptr) << "the picture's texture is let go once the base holds it";
  ASSERT_EQ(back_decode(LAUNCHER_BACK, (int)LAUNCHER_BACK_SIZE), 1)
      << "the built-in picture must decode";
  EXPECT_EQ(g_back_w, 1376);
  EXPECT_EQ(g_back_h, 768);
  struct Probe {
    int x, y;
  } probes[] = {{460, 300}, {600, 420}, {700, 200}, {900, 300}, {1060, 450}};
  uint32_t frame[std::size(probes)];
  for (size_t i = 0; i < std::size(probes); i++) frame[i] = pixel(cv, probes[i].x, probes[i].y);

  // The picture alone, as the frame placed it.
  SDL_RenderClear(cv.ren);
  ui_picture_cover(g_back, g_back_w, g_back_h, 0, 0, DESIGN_W, DESIGN_H);
  for (size_t i = 0; i < std::size(probes); i++) {
    int x = probes[i].x, y = probes[i].y;
    uint32_t picture = pixel(cv, x, y);
    float a = x < 770 ? 0.8f * (1 - x / 770.0f) : 0;  // #0B1430CC fading to nothing at 0.7 W
    uint32_t want = over(picture, 0x0B1430FF, a);
    EXPECT_TRUE(near_colour(frame[i], want, 6))
        << "(" << x << ", " << y << "): picture " << hex(picture) << " darkened by " << a
        << " expected " << hex(want) << ", got " << hex(frame[i]);
  }
}

TEST(PageMain, StarSkyWhenThePictureCannotBeDecoded) {
  NEED_CANVAS();
  shell_reset();
  static const unsigned char junk[] = "not a picture at all";
  SDL_Texture *kept = g_back;
  g_back = nullptr;
  g_back_src = junk, g_back_src_len = (int)sizeof junk;
  EXPECT_EQ(back_decode(junk, (int)sizeof junk), 0);
  EXPECT_EQ(g_back, nullptr);
  draw_forget();  // no base composed from the real picture before
  draw(DESIGN_W, DESIGN_H);
  EXPECT_EQ(g_back, nullptr) << "nothing decoded, tried again next frame";

  // Between the news panel and the right edge, above the bottom band, the
  // frame shows the sky exactly, without darkening.
  const int x0 = 460, x1 = 1090, y0 = 70, y1 = 480;
  std::vector<uint32_t> frame;
  for (int y = y0; y < y1; y += 3)
    for (int x = x0; x < x1; x += 2) frame.push_back(pixel(cv, x, y));
  SDL_RenderClear(cv.ren);
  ui_stars(0, 0, DESIGN_W, DESIGN_H);
  size_t i = 0, differ = 0;
  for (int y = y0; y < y1; y += 3)
    for (int x = x0; x < x1; x += 2) differ += !near_colour(frame[i++], pixel(cv, x, y), 2);
  EXPECT_EQ(differ, 0u) << "pixels that differ from the star sky";
  g_back_src = nullptr, g_back_src_len = 0;
  g_back = kept;
}

TEST(PageMain, PlayAreaInItsThreeLooks) {
  struct Case {
    const char *what;
    int need_rom, can_play, busy, build_job;
    int want_id;
    uint32_t body;  // at (866, 583), the middle height of the body
  } cases[] = {
      {"choose the ROM", 1, 0, 0, JOB_IDLE, ACT_CHOOSE_ROM, 0xDBB967FF},
      {"play", 0, 1, 0, JOB_SKIPPED, ACT_PLAY, 0xDBB967FF},
      {"ROM needed while busy", 1, 0, 1, JOB_IDLE, 0, 0x141C36FF},
      {"ROM needed while building", 1, 0, 0, JOB_RUNNING, 0, 0x141C36FF},
      // A run's download leaves PLAY; a build (an update's apply) does not.
      {"playable while a run goes on", 0, 1, 1, JOB_SKIPPED, ACT_PLAY, 0xDBB967FF},
      {"built while an update is applied", 0, 1, 1, JOB_RUNNING, 0, 0x141C36FF},
      {"not built", 0, 0, 0, JOB_SKIPPED, 0, 0x141C36FF},
  };
  for (const Case &c : cases) {
    NEED_CANVAS();
    shell_reset();
    if (c.can_play) playable(&g_m.st);
    g_m.st.need_rom = c.need_rom;
    g_m.st.build_job = c.build_job;
    g_m.busy = c.busy;
    draw(DESIGN_W, DESIGN_H);
    EXPECT_EQ(hit_at(968, 550), c.want_id) << c.what << ": the PLAY area's hit id";
    EXPECT_EQ(hit_at(858, 546), c.want_id) << c.what << ": its top-left corner";
    EXPECT_EQ(hit_at(1078, 583), 0) << c.what << ": right of the area";
    EXPECT_PIXEL(cv, 866, 583, c.body, 10, c.what << ": body");
    if (c.want_id) {
      // The glow shows 2 units outside the body, brighter under the mouse.
      uint32_t calm = pixel(cv, 968, 544);
      g_shell.mx = 900, g_shell.my = 600;
      draw(DESIGN_W, DESIGN_H);
      uint32_t lit = pixel(cv, 968, 544);
      EXPECT_GT((lit >> 24) & 0xFF, (calm >> 24) & 0xFF) << c.what << ": hovered glow is brighter";
      g_shell.mx = g_shell.my = -1;
    }
  }
}

TEST(PageMain, NewsPanelHeightFollowsTheEntries) {
  struct Case {
    int count;
    int bottom;  // last row of the panel's edge
  } cases[] = {{0, 193}, {1, 193}, {3, 337}};
  for (const Case &c : cases) {
    NEED_CANVAS();
    shell_reset();
    add_news(c.count);
    draw(DESIGN_W, DESIGN_H);
    EXPECT_PIXEL(cv, 230, c.bottom, 0xC9D6FFFF, 24, c.count << " entries: panel's bottom edge");
    EXPECT_EQ(near_colour(pixel(cv, 23, 200), 0xC9D6FFFF, 24), c.count == 3)
        << c.count << " entries: the panel's left edge reaches y 200 only with 3";
    EXPECT_EQ(hit_at(300, 90), ACT_RELEASES) << "the link to all releases";
    if (c.count == 3) {
      // The tag pills are gold, as wide as their text plus 12 units.
      float p = ui_text_width(FONT_BOLD, "v3.1", 10) + 0.6f + 12;
      EXPECT_PIXEL(cv, 99, 122 + 72 + 24, 0xE8C46AFF, 12, "second pill's left end");
      EXPECT_PIXEL(cv, 98 + (int)p - 2, 122 + 72 + 24, 0xE8C46AFF, 12, "second pill's right end");
      EXPECT_FALSE(near_colour(pixel(cv, 98 + (int)p + 2, 122 + 72 + 24), 0xE8C46AFF, 40))
          << "past the second pill";
    }
  }
}

// Without dates (the notes that ship with the game have none) every tag
// starts where the date column would be; one dated entry keeps the column
// for all.
TEST(PageMain, NewsWithoutDatesStartInTheDateColumn) {
  struct Case {
    int dated;  // entries that keep their date
    int tag_x;  // where each tag starts
  } cases[] = {{0, 40}, {1, 98}, {3, 98}};
  for (const Case &c : cases) {
    NEED_CANVAS();
    shell_reset();
    add_news(3);
    for (int i = c.dated; i < 3; i++) memset(g_m.news[i].date, 0, sizeof g_m.news[i].date);
    draw(DESIGN_W, DESIGN_H);
    for (int i = 0; i < 3; i++) {
      int y = 122 + 72 * i + 24;
      EXPECT_PIXEL(cv, c.tag_x + 2, y, 0xE8C46AFF, 12, c.dated << " dated: tag " << i << "'s left end");
      EXPECT_FALSE(near_colour(pixel(cv, c.tag_x - 3, y), 0xE8C46AFF, 40))
          << c.dated << " dated: left of tag " << i;
    }
  }
}

// Whatever the width of their tags, the titles of the panel start at one
// x, right of chips as wide as the widest tag's.
TEST(PageMain, NewsTitlesStartAtOneXWhateverTheTags) {
  const char *const tags[][3] = {{"v3.2", "v3.1", "v3"}, {"v3", "v10.12.1", "v3.2"}, {"a", "b", "c"}};
  for (const auto &set : tags) {
    NEED_CANVAS();
    shell_reset();
    add_news(3);
    for (int i = 0; i < 3; i++) snprintf(g_m.news[i].tag, sizeof g_m.news[i].tag, "%s", set[i]);
    draw(DESIGN_W, DESIGN_H);
    int starts[3], chip_ends[3];
    for (int i = 0; i < 3; i++) {
      int r = 122 + 72 * i;
      starts[i] = chip_ends[i] = -1;
      for (int x = 98; x < 300 && chip_ends[i] < 0; x++)
        if (!near_colour(pixel(cv, x, r + 24), 0xE8C46AFF, 40)) chip_ends[i] = x;
      for (int x = chip_ends[i] + 1; x < 300 && starts[i] < 0; x++)
        for (int y = r + 13; y < r + 31 && starts[i] < 0; y++)
          if (near_colour(pixel(cv, x, y), 0xEEF2FFFF, 60)) starts[i] = x;
    }
    std::string where = std::string(set[0]) + ", " + set[1] + ", " + set[2];
    for (int i = 1; i < 3; i++) {
      EXPECT_NEAR(chip_ends[i], chip_ends[0], 1) << where << ": chip " << i << " ends elsewhere";
      // A title's first letter may carry its ink a unit or two in.
      EXPECT_NEAR(starts[i], starts[0], 3) << where << ": title " << i << " starts elsewhere";
    }
  }
  shell_reset();
}

// The version installed is said once, in the footer: the lower bar, ready
// or failed after a refused update, does not repeat it beside its words;
// a bar at work keeps its share.
TEST(PageMain, VersionIsShownOnce) {
  struct Case {
    int state;
    const char *detail;
    bool detail_drawn;
  } cases[] = {{1, "v3.2 \xC2\xB7 hd-pack-2", false}, {2, "v3.2", false}, {0, "41%", true}};
  NEED_CANVAS();
  // The pixels of a region, drawn with the bar's detail and the version or without.
  auto region = [&](const Case &c, bool with, int x0, int y0, int x1, int y1) {
    shell_reset();
    playable(&g_m.st);
    snprintf(g_m.st.version, sizeof g_m.st.version, "%s", with ? "v3.2" : "");
    snprintf(g_m.pack, sizeof g_m.pack, "%s", with ? "hd-pack-2" : "");
    bar_set(&g_m.in, "st_ready", with ? c.detail : "", 1.0f, c.state);
    draw(DESIGN_W, DESIGN_H);
    std::vector<uint32_t> px;
    for (int y = y0; y < y1; y++)
      for (int x = x0; x < x1; x++) px.push_back(pixel(cv, x, y));
    return px;
  };
  auto differ = [](const std::vector<uint32_t> &a, const std::vector<uint32_t> &b) {
    int n = 0;
    for (size_t i = 0; i < a.size(); i++) n += !near_colour(a[i], b[i], 16);
    return n;
  };
  for (const Case &c : cases) {
    // The detail's place: right-aligned at 834 on the label's line.
    int detail = differ(region(c, true, 700, 594, 834, 614), region(c, false, 700, 594, 834, 614));
    EXPECT_EQ(detail > 10, c.detail_drawn) << "state " << c.state << ", detail " << c.detail << ": " << detail;
    int footer = differ(region(c, true, 960, 650, 1092, 672), region(c, false, 960, 650, 1092, 672));
    EXPECT_GT(footer, 10) << "the footer names the version";
  }
  shell_reset();
}

// After an update the main page says which version it installed, under
// the news whose first entry is that version's, in both layouts; the model
// keeps its order. Without an update, no such line.
TEST(PageMain, TheVersionAnUpdateInstalledLeadsTheNews) {
  NEED_CANVAS();
  static std::vector<std::string> drawn;
  static std::vector<float> drawn_y;
  for (int large : {0, 1}) {
    for (const char *updated : {"v3.1", ""}) {
      shell_reset();
      playable(&g_m.st);
      add_news(3);
      snprintf(g_m.st.updated, sizeof g_m.st.updated, "%s", updated);
      g_text_size = large ? TEXT_LARGE : TEXT_NORMAL;
      drawn.clear(), drawn_y.clear();
      g_text_drawn = [](const TextDrawn *t) {
        drawn.push_back(t->text);
        drawn_y.push_back(t->y);
      };
      draw(DESIGN_W, DESIGN_H);
      g_text_drawn = nullptr;
      std::string where = std::string(large ? "large" : "design") + " layout, updated '" + updated + "'";
      auto at = [&](const std::string &s) {
        for (size_t i = 0; i < drawn.size(); i++)
          if (drawn[i] == s) return (int)i;
        return -1;
      };
      int line = at("Updated to v3.1"), first = at("v3.1"), second = at("v3.2");
      if (!updated[0]) {
        EXPECT_EQ(line, -1) << where;
        EXPECT_LT(second, at("v3.1")) << where << ": the news as they came";
        continue;
      }
      ASSERT_GE(line, 0) << where;
      ASSERT_GE(first, 0) << where;
      ASSERT_GE(second, 0) << where;
      EXPECT_LT(drawn_y[first], drawn_y[second]) << where << ": the version installed first";
      EXPECT_GT(drawn_y[line], drawn_y[second]) << where << ": the line under the news";
      EXPECT_STREQ(g_m.news[0].tag, "v3.2") << where << ": only the frame's copy is put in order";
    }
  }
  shell_reset();
}

// The options page's switches say what their download asks of the disk
// once the release list offers one, red when the space is short, in both
// layouts; nothing for a pack installed or a release not newer.
TEST(PageMain, TheSwitchesSayTheSpaceTheirDownloadNeeds) {
  NEED_CANVAS();
  static std::vector<std::string> drawn;
  const struct {
    int pack_installed, classic;
    long long pack_room;
    const char *latest;
    const char *pack_text, *update_text;
  } cases[] = {
      {0, 0, 41200000000, "v3.3", "2.9 GB needed \xC2\xB7 41 GB free", "41 MB needed \xC2\xB7 41 GB free"},
      {0, 0, 1200000000, "v3.2", "2.9 GB needed \xC2\xB7 1.2 GB free", nullptr},
      {1, 0, 41200000000, "v3.3", nullptr, "41 MB needed \xC2\xB7 41 GB free"},
      {0, 0, -1, "", "2.9 GB needed", nullptr},
      {0, 1, 41200000000, "v3.3", nullptr, "41 MB needed \xC2\xB7 41 GB free"},  // Classic uses no pack
  };
  for (int large : {0, 1}) {
    for (const auto &c : cases) {
      shell_reset();
      playable(&g_m.st);
      g_shell.options = 1;
      g_text_size = large ? TEXT_LARGE : TEXT_NORMAL;
      g_classic = c.classic;
      Lstate &st = g_m.st;
      snprintf(st.version, sizeof st.version, "v3.2");
      snprintf(st.latest, sizeof st.latest, "%s", c.latest);
      st.pack_installed = c.pack_installed;
      st.pack_need = 2864000000, st.pack_room = c.pack_room;
      st.update_need = 41000000, st.update_room = 41200000000;
      drawn.clear();
      g_text_drawn = [](const TextDrawn *t) { drawn.push_back(t->text); };
      draw(DESIGN_W, DESIGN_H);
      g_text_drawn = nullptr;
      auto seen = [&](const char *text) {
        for (const std::string &d : drawn)
          if (text && d == text) return true;
        return false;
      };
      std::string where = std::string(large ? "large" : "design") + ", pack room " + std::to_string(c.pack_room);
      EXPECT_EQ(seen(c.pack_text), c.pack_text != nullptr) << where << ": " << (c.pack_text ? c.pack_text : "");
      EXPECT_EQ(seen(c.update_text), c.update_text != nullptr) << where;
      int room_lines = 0;
      for (const std::string &d : drawn) room_lines += d.find(" needed") != std::string::npos;
      EXPECT_EQ(room_lines, (c.pack_text != nullptr) + (c.update_text != nullptr)) << where;
    }
  }
  shell_reset();
}

TEST(PageMain, MonthNamesFromTheDate) {
  struct Case {
    const char *date, *want;
  } cases[] = {
      {"2024-03-07", "MAR"}, {"2024-12-01", "DEC"}, {"2024-00-15", "JAN"},
      {"2024-01-15", "JAN"}, {"2024-13-07", ""},    {"2024", "JAN"},
  };
  tr_set_language(1);
  for (const Case &c : cases) {
    char got[8];
    news_month(c.date, got);
    EXPECT_STREQ(got, c.want) << "date " << c.date;
  }
}

TEST(PageMain, LanguageMenuHighlightsTheCurrentLanguageAndWinsClicks) {
  NEED_CANVAS();
  shell_reset();
  g_lang = 2;
  g_shell.lang_menu = 1;
  draw(DESIGN_W, DESIGN_H);
  EXPECT_PIXEL(cv, 828, 92, 0x1F3470FF, 8, "the current language's row");
  EXPECT_PIXEL(cv, 828, 60, 0x0B1638FF, 8, "another row");
  struct Case {
    int x, y, want;
  } cases[] = {{725, 60, ACT_LANG_ENGLISH}, {830, 100, ACT_LANG_FRENCH},
               {760, 215, ACT_LANG_SPANISH}, {760, 30, ACT_LANG_MENU}};
  for (const Case &c : cases)
    EXPECT_EQ(hit_at(c.x, c.y), c.want) << "click (" << c.x << ", " << c.y << ")";
  // Under the mouse another row lights up too.
  g_shell.mx = 760, g_shell.my = 130;
  draw(DESIGN_W, DESIGN_H);
  EXPECT_PIXEL(cv, 828, 124, 0x1F3470FF, 8, "the hovered row");
  g_shell.mx = g_shell.my = -1;
  shell_reset();
}

TEST(PageMain, TallWindowKeepsTheDesignCentredAndTheLayersToTheEdges) {
  NEED_CANVAS();
  shell_reset();
  const int W = 1100, H = 1000;  // S 1, OY 163
  SDL_Texture *tall = SDL_CreateTexture(cv.ren, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, W, H);
  ASSERT_NE(tall, nullptr);
  ASSERT_EQ(SDL_SetRenderTarget(cv.ren, tall), 0);
  draw(W, H);
  EXPECT_FLOAT_EQ(OY, 163);
  EXPECT_EQ(hit_at(30, 532 + 163), ACT_VERIFY) << "VERIFY moves down with the design area";
  EXPECT_EQ(hit_at(30, 531), 0) << "nothing where VERIFY stands in a window of design height";
  uint32_t bottom = pixel(cv, 600, H - 1);
  EXPECT_TRUE(near_colour(bottom, 0x050916FF, 6)) << "the band reaches the bottom: " << hex(bottom);
  uint32_t line = pixel(cv, 1090, 492 + 163);
  EXPECT_TRUE(near_colour(line, over(0x070D22FF, 0xE8C46AFF, 0x55 / 255.0f), 12))
      << "the gold line at design y 492: " << hex(line);
  // The picture fills the window: the corners are not the clear colour.
  for (int y : {300, H / 2, 600})
    EXPECT_FALSE(near_colour(pixel(cv, W - 1, y), 0x050916FF, 3)) << "right edge at y " << y;
  SDL_SetRenderTarget(cv.ren, nullptr);
  SDL_DestroyTexture(tall);
  draw_forget();
}

namespace {

// Drawing at W x H on the design-size canvas: a target texture of that size
// for the scope, or the canvas itself at the design size.
struct SizedTarget {
  SDL_Renderer *ren;
  SDL_Texture *tex = nullptr;
  bool ready = true;
  SizedTarget(SDL_Renderer *r, int W, int H) : ren(r) {
    if (W == DESIGN_W && H == DESIGN_H) return;
    tex = SDL_CreateTexture(ren, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, W, H);
    ready = tex && SDL_SetRenderTarget(ren, tex) == 0;
  }
  ~SizedTarget() {
    if (!tex) return;
    SDL_SetRenderTarget(ren, nullptr);
    SDL_DestroyTexture(tex);
  }
  SizedTarget(const SizedTarget &) = delete;
  SizedTarget &operator=(const SizedTarget &) = delete;
};

// The whole current render target, W x H pixels as 0xRRGGBBAA.
std::vector<uint32_t> whole_frame(SDL_Renderer *ren, int W, int H) {
  std::vector<uint32_t> px((size_t)W * H);
  if (SDL_RenderReadPixels(ren, nullptr, SDL_PIXELFORMAT_RGBA8888, px.data(), W * 4) != 0)
    px.clear();
  return px;
}

}  // namespace

// The unchanging layers come from one composed picture per size; whatever
// the page, the bars, the menu or the mouse, the frame must be the one drawn
// layer by layer in its own order.
TEST(PageMain, ComposedLayersGiveTheSameFrameAsDrawingEveryLayer) {
  struct Scene {
    const char *what;
    int news, notes, options, keys, cap, menu, failed, mx, my;
  } scenes[] = {
      {"three entries, offline note, menu open", 3, 1, 0, 0, -1, 1, 0, 760, 130},
      {"no entries, failed bar", 0, 0, 0, 0, -1, 0, 1, 900, 600},
      {"options, a card under the mouse", 2, 0, 1, 0, -1, 0, 0, 600, 150},
      {"keyboard page capturing, menu open", 1, 0, 1, 1, 8, 1, 1, 500, 300},
      {"controller page", 0, 0, 1, 2, -1, 0, 0, -1, -1},
  };
  struct Size {
    int w, h;
  } sizes[] = {{DESIGN_W, DESIGN_H}, {1280, 900}, {1500, 700}};
  for (const Size &z : sizes) {
    NEED_CANVAS();
    SizedTarget target(cv.ren, z.w, z.h);
    ASSERT_TRUE(target.ready) << z.w << "x" << z.h;
    for (const Scene &s : scenes) {
      shell_reset();
      add_news(s.news);
      g_m.news_from_notes = s.notes;
      g_m.st.need_rom = 1;
      snprintf(g_m.st.version, sizeof g_m.st.version, "v3.2");
      snprintf(g_m.pack, sizeof g_m.pack, "hd-pack-2");
      if (s.failed) {
        bar_set(&g_m.dl, BAR_AS_IS, g_m.dl.detail, g_m.dl.frac, g_m.dl.state, "Download failed");
        snprintf(g_m.dl.detail, sizeof g_m.dl.detail, "44%%");
        g_m.dl.frac = 0.44f, g_m.dl.state = 2;
      }
      g_m.in.frac = 0.38f;
      g_shell.options = s.options, g_shell.keys = s.keys, g_shell.cap = s.cap, g_shell.cap_slot = 0;
      g_shell.lang_menu = s.menu;
      g_shell.mx = s.mx, g_shell.my = s.my;
      draw_forget();
      draw(z.w, z.h);  // composes the layers
      draw(z.w, z.h);  // and copies them again
      std::vector<uint32_t> composed = whole_frame(cv.ren, z.w, z.h);
      g_draw_direct = 1;
      draw(z.w, z.h);
      g_draw_direct = 0;
      std::vector<uint32_t> direct = whole_frame(cv.ren, z.w, z.h);
      ASSERT_EQ(composed.size(), (size_t)z.w * z.h) << s.what;
      ASSERT_EQ(direct.size(), composed.size()) << s.what;
      size_t differ = 0, first = 0;
      for (size_t i = 0; i < direct.size(); i++)
        if (!near_colour(direct[i], composed[i], 1) && !differ++) first = i;
      EXPECT_EQ(differ, 0u) << z.w << "x" << z.h << ", " << s.what
                            << ": pixels that differ, first at (" << first % z.w << ", "
                            << first / z.w << "): composed " << hex(composed[first])
                            << ", layer by layer " << hex(direct[first]);
    }
    g_shell.mx = g_shell.my = -1;
    draw_forget();
  }
  shell_reset();
}

// Going back to a launcher size drawn before composes nothing: its base is
// still there, so the frame comes out the same even once the picture can no
// longer be decoded.
TEST(PageMain, SizesSeenBeforeKeepTheirComposedLayers) {
  NEED_CANVAS();
  shell_reset();
  add_news(2);
  draw_forget();
  draw(DESIGN_W, DESIGN_H);
  std::vector<uint32_t> first = whole_frame(cv.ren, DESIGN_W, DESIGN_H);
  for (int percent : {125, 150}) {
    SizedTarget larger(cv.ren, DESIGN_W * percent / 100, DESIGN_H * percent / 100);
    ASSERT_TRUE(larger.ready) << percent << " %";
    draw(DESIGN_W * percent / 100, DESIGN_H * percent / 100);
  }
  static const unsigned char junk[] = "not a picture at all";
  g_back_src = junk, g_back_src_len = (int)sizeof junk;
  ASSERT_EQ(g_back, nullptr) << "the picture is let go once a base holds it";
  draw(DESIGN_W, DESIGN_H);
  std::vector<uint32_t> again = whole_frame(cv.ren, DESIGN_W, DESIGN_H);
  g_back_src = nullptr, g_back_src_len = 0;
  ASSERT_EQ(again.size(), first.size());
  size_t differ = 0;
  for (size_t i = 0; i < first.size(); i++) differ += first[i] != again[i];
  EXPECT_EQ(differ, 0u) << "pixels of the size drawn before that differ on coming back to it";
  draw_forget();
  shell_reset();
}

// The first frame of the main page, news and all, at the launcher's sizes,
// finds every atlas it draws packed ahead: none is packed while it draws.
TEST(PageMain, FirstFrameFindsItsAtlasesPackedAhead) {
  NEED_CANVAS();
  for (int percent : {100, 125, 150}) {
    const int W = DESIGN_W * percent / 100, H = DESIGN_H * percent / 100;
    SizedTarget target(cv.ren, W, H);
    ASSERT_TRUE(target.ready) << percent << " %";
    shell_reset();
    add_news(3);
    g_m.news_from_notes = 1;
    g_m.st.need_rom = 1;
    ui_forget_fonts();
    UiSize sizes[MAIN_TEXT_SIZES];
    int n = main_text_sizes(W, H, sizes);
    char here[4096];
    ASSERT_TRUE(getcwd(here, sizeof here));
    ASSERT_EQ(chdir(LMRK_BUILD_DIR), 0);
    EXPECT_EQ(ui_make_ahead(sizes, n), 1);
    ASSERT_EQ(ui_init(cv.ren), 1);
    ASSERT_EQ(chdir(here), 0);
    draw(W, H);
    int taken = ui_drop_ahead();
    EXPECT_EQ(taken, g_nfaces) << percent << " %: atlases the frame packed itself: "
                               << g_nfaces - taken;
    EXPECT_GE(taken, 9) << percent << " %";
  }
  draw_forget();
  shell_reset();
}

// Atlases keep only the rows their glyphs use; every page at every launcher
// size must come out as with whole 1024-row atlases of the same faces.
TEST(PageMain, LeanAtlasesDrawThePagesAsWholeOnes) {
  struct Scene {
    const char *what;
    int options, keys, menu, lang;
  } scenes[] = {
      {"main page, menu open", 0, 0, 1, 1},
      {"options in German", 1, 0, 0, 3},
      {"keyboard bindings", 1, 1, 0, 1},
      {"controller bindings in French", 1, 2, 0, 2},
  };
  struct Size {
    int w, h;
  } sizes[] = {{DESIGN_W, DESIGN_H}, {1375, 842}, {1650, 1011}};
  auto set_scene = [](const Scene &s) {
    shell_reset();
    add_news(3);
    bar_set(&g_m.dl, BAR_AS_IS, "44 %", 0.44f, 0, "Téléchargement… « œuvre » – ‹ Œ › “ok” ‘1’ • — → ▾");
    bar_set(&g_m.in, BAR_AS_IS, "v3.2", 1.0f, 1, "ÀÉÎÕÜ àéîõü ßñç ¿¡ ©®° ±×÷");
    g_shell.options = s.options, g_shell.keys = s.keys, g_shell.lang_menu = s.menu;
    g_lang = s.lang;
    tr_set_language(s.lang);
  };
  NEED_CANVAS();
  for (const Size &z : sizes) {
    SizedTarget target(cv.ren, z.w, z.h);
    ASSERT_TRUE(target.ready) << z.w << "x" << z.h;
    // A whole atlas holds every glyph of its face, whatever the page asked
    // for first, so one set of them draws all the scenes of a size; each
    // lean set starts afresh, from what its own scene asks for.
    std::vector<uint32_t> whole[std::size(scenes)];
    ui_forget_fonts();
    g_atlas_all_rows = 1;
    for (size_t k = 0; k < std::size(scenes); k++) {
      set_scene(scenes[k]);
      draw(z.w, z.h);
      whole[k] = whole_frame(cv.ren, z.w, z.h);
      for (int i = 0; i < g_nfaces; i++) EXPECT_EQ(g_faces[i].rows, ATLAS);
    }
    g_atlas_all_rows = 0;
    for (size_t k = 0; k < std::size(scenes); k++) {
      const Scene &s = scenes[k];
      set_scene(s);
      ui_forget_fonts();
      draw(z.w, z.h);
      std::vector<uint32_t> lean = whole_frame(cv.ren, z.w, z.h);
      for (int i = 0; i < g_nfaces; i++) {
        const Face &f = g_faces[i];
        EXPECT_LT(f.rows, ATLAS / 4) << "font " << f.font << " at " << f.pixel_height << " px";
      }
      ASSERT_EQ(lean.size(), (size_t)z.w * z.h) << s.what;
      ASSERT_EQ(whole[k].size(), lean.size()) << s.what;
      size_t differ = 0, first = 0;
      for (size_t i = 0; i < lean.size(); i++)
        if (lean[i] != whole[k][i] && !differ++) first = i;
      EXPECT_EQ(differ, 0u) << z.w << "x" << z.h << ", " << s.what << ": pixels that differ, first at ("
                            << first % z.w << ", " << first / z.w << "): lean " << hex(lean[first])
                            << ", whole " << hex(whole[k][first]);
    }
    draw_forget();
  }
  ui_forget_fonts();
  tr_set_language(1);
  shell_reset();
}

// Every area a frame records, in order, with its place in design units (the
// canvas is the design size, so units are pixels): the top bar, the page,
// the bottom area and the menu last, so the later ones win a click.
TEST(PageMain, EveryPageRecordsItsAreasInDrawingOrder) {
  struct Area {
    int id;
    float x, y, w, h;
  };
  const std::vector<Area> top = {{ACT_FOLDER, 1038, 14, 40, 34},
                                 {ACT_REPO, 948, 14, 82, 34},
                                 {ACT_CHAT, 846, 14, 94, 34},
                                 {ACT_LANG_MENU, 720, 14, 118, 34}};
  const std::vector<Area> bottom = {{ACT_VERIFY, 22, 532, 165, 42},
                                    {ACT_OPTIONS, 22, 588, 165, 42}};
  const std::vector<Area> retry = {{ACT_RETRY, 734, 534, 100, 22}, {ACT_RETRY, 734, 592, 100, 22}};
  const Area choose = {ACT_CHOOSE_ROM, 858, 546, 220, 74};
  std::vector<Area> menu;
  for (int n = 1; n <= 5; n++) menu.push_back({n + 1, 720, 56 + 32.0f * (n - 1), 118, 32});
  const std::vector<Area> options = {
      {ACT_CLOSE_OPTIONS, 1036, 80, 32, 30},  {ACT_MODE_CLASSIC, 40, 132, 504, 96},
      {ACT_MODE_ENHANCED, 556, 132, 504, 96}, {ACT_FULLSCREEN, 315, 240, 220, 36},
      {ACT_VOLUME, 832, 243, 186, 30},        {ACT_KEYS_PAD, 315, 281, 220, 36},
      {ACT_KEYS_KEYBOARD, 840, 281, 220, 36}, {ACT_SIZE, 315, 322, 220, 36},
      // The size switch's arrows, where the value's text puts them (x and
      // width -1: measured below).
      {ACT_SIZE_DOWN, -1, 322, -1, 36},       {ACT_SIZE_UP, -1, 322, -1, 36},
      {ACT_APP_MENU, 840, 322, 220, 36},      {ACT_HD_PACK, 315, 363, 220, 36},
      {ACT_UPDATES, 840, 363, 220, 36},       {ACT_RESET_OPTIONS, 860, 416, 200, 30}};
  auto keys = [](int page, int first) {
    std::vector<Area> v = {{ACT_CLOSE_KEYS, 1036, 80, 32, 30}};
    for (int r = 0; r < KEY_ROWS && first + r < CTL_COUNT; r++) {
      int a = first + r;
      float y = 148 + 30.0f * r + 3;
      if (page == 2) {
        v.push_back({ACT_KEY_SLOT + 3 * a + 2, 492, y, 540, 24});
      } else {
        v.push_back({ACT_KEY_SLOT + 3 * a, 492, y, 260, 24});
        v.push_back({ACT_KEY_SLOT + 3 * a + 1, 772, y, 260, 24});
      }
    }
    v.push_back({ACT_RESET_KEYS, 860, 416, 200, 30});
    return v;
  };
  auto join = [](std::initializer_list<std::vector<Area>> parts) {
    std::vector<Area> v;
    for (const auto &p : parts) v.insert(v.end(), p.begin(), p.end());
    return v;
  };
  struct Case {
    const char *what;
    int options, keys, top_row, menu, failed;
    std::vector<Area> want;
  } cases[] = {
      {"main page", 0, 0, 0, 0, 0,
       join({top, {{ACT_RELEASES, 290, 84, 140, 30}}, bottom, {choose}})},
      {"main page, menu open, both bars failed", 0, 0, 0, 1, 1,
       join({top, {{ACT_RELEASES, 290, 84, 140, 30}}, bottom, retry, {choose}, menu})},
      {"options page", 1, 0, 0, 0, 0, join({top, options, bottom, {choose}})},
      {"keyboard page at its last row, menu open, both bars failed (the busiest)", 1, 1, KEYS_TOP_MAX, 1, 1,
       join({top, keys(1, KEYS_TOP_MAX), bottom, retry, {choose}, menu})},
      {"controller page at row 0", 1, 2, 0, 0, 0, join({top, keys(2, 0), bottom, {choose}})},
  };
  for (const Case &c : cases) {
    NEED_CANVAS();
    shell_reset();
    add_news(3);
    g_m.st.need_rom = 1;
    if (c.failed) g_m.dl.state = g_m.in.state = 2;
    g_shell.options = c.options, g_shell.keys = c.keys, g_shell.keys_top = c.top_row, g_shell.lang_menu = c.menu;
    draw(DESIGN_W, DESIGN_H);
    ASSERT_EQ(g_nhits, (int)c.want.size()) << c.what << ": areas recorded";
    for (int i = 0; i < g_nhits; i++) {
      const Hit &got = g_hits[i];
      const Area &w = c.want[i];
      bool measured = w.w < 0;
      EXPECT_TRUE(got.id == w.id && (measured || fabsf(got.x - w.x) < 0.01f) &&
                  fabsf(got.y - w.y) < 0.01f && (measured || fabsf(got.w - w.w) < 0.01f) &&
                  fabsf(got.h - w.h) < 0.01f)
          << c.what << ", area " << i << ": expected id " << w.id << " (" << w.x << ", " << w.y
          << ", " << w.w << ", " << w.h << "), got id " << got.id << " (" << got.x << ", "
          << got.y << ", " << got.w << ", " << got.h << ")";
    }
  }
  g_shell.keys_top = 0;
  shell_reset();
}

// The size switch's arrows sit on its "‹" and "›", inside the value's area,
// at 100 % and at Full screen, whose text is wider.
TEST(PageMain, SizeSwitchArrowsSitOnTheArrows) {
  for (int size : {100, SIZE_FULL}) {
    NEED_CANVAS();
    shell_reset();
    g_size = size;
    g_shell.options = 1;
    draw(DESIGN_W, DESIGN_H);
    const Hit *down = nullptr, *up = nullptr;
    for (int i = 0; i < g_nhits; i++) {
      if (g_hits[i].id == ACT_SIZE_DOWN) down = &g_hits[i];
      if (g_hits[i].id == ACT_SIZE_UP) up = &g_hits[i];
    }
    ASSERT_TRUE(down && up) << "size " << size;
    // "›" ends at the row's right end, 535; "‹" begins where the value does.
    EXPECT_NEAR(up->x + up->w / 2, 532, 3) << "size " << size;
    EXPECT_LT(down->x + down->w, up->x) << "size " << size;
    EXPECT_GT(down->x, 315) << "size " << size;
    EXPECT_EQ(hit_at(425, 340), ACT_SIZE) << "left of the value, the row still cycles";
  }
  g_size = 0;
  g_shell.options = 0;
  shell_reset();
}

// What the mouse lights on the options and bindings pages, and what it must
// leave alone: the selected mode card and the cell being captured.
TEST(PageMain, HoverLooksOnTheOptionsAndBindingsPages) {
  struct Case {
    const char *what;
    int keys, mx, my;  // page (0 options, 1 keyboard) and mouse
    int x, y;          // probe
    uint32_t want;
  } cases[] = {
      {"Modern card hovered: its edge", 0, 800, 200, 557, 180, 0x6A80C0FF},
      {"Modern card not hovered: its edge", 0, 300, 200, 557, 180, 0x2F4277FF},
      {"selected Classic card hovered: gold edge", 0, 300, 200, 41, 180, 0xE8C46AFF},
      {"selected Classic card hovered: its body", 0, 300, 200, 500, 140, 0x1A2A5EFF},
      {"captured cell hovered: its body", 1, 600, 160, 497, 160, 0x3A2F10FF},
      {"captured cell hovered: gold edge", 1, 600, 160, 492, 163, 0xE8C46AFF},
      {"another cell hovered", 1, 900, 160, 777, 160, 0x1F3470FF},
      {"a cell not hovered", 1, 900, 160, 777, 190, 0x0E1A3DFF},
  };
  for (const Case &c : cases) {
    NEED_CANVAS();
    shell_reset();
    g_classic = 1;
    g_shell.options = 1, g_shell.keys = c.keys, g_shell.keys_top = 0;
    g_shell.cap = c.keys ? 0 : -1, g_shell.cap_slot = 0;
    g_shell.mx = c.mx, g_shell.my = c.my;
    draw(DESIGN_W, DESIGN_H);
    EXPECT_PIXEL(cv, c.x, c.y, c.want, 8, c.what);
  }
  g_shell.mx = g_shell.my = -1;
  g_classic = 0;
  shell_reset();
}

// The bindings pages' foot line speaks of what the page binds: keys on the
// keyboard page, buttons on the controller page, and the matching Esc hint
// while a capture runs. The four English texts differ in length by more than
// ten units, so the drawn line's right end tells which one the page chose.
TEST(PageMain, BindingsFootLineNamesKeysOrButtons) {
  struct Case {
    int keys, cap;
    const char *text_key;
  } cases[] = {{1, -1, "keys_help"},
               {1, 0, "keys_esc_cancels"},
               {2, -1, "keys_pad_help"},
               {2, 0, "keys_pad_esc_cancels"}};
  tr_set_language(1);
  for (const Case &c : cases) {
    NEED_CANVAS();
    shell_reset();
    g_shell.options = 1, g_shell.keys = c.keys, g_shell.keys_top = 0;
    g_shell.cap = c.cap, g_shell.cap_slot = c.keys == 2 ? 2 : 0;
    draw(DESIGN_W, DESIGN_H);
    // The foot line in MUTE (#9FB0D8) from x 40 to the reset button at 860.
    SDL_Rect r = {40, 418, 816, 26};
    std::vector<uint32_t> px((size_t)r.w * r.h);
    ASSERT_EQ(SDL_RenderReadPixels(cv.ren, &r, SDL_PIXELFORMAT_RGBA8888, px.data(), r.w * 4), 0);
    int right = -1;
    for (int y = 0; y < r.h; y++)
      for (int x = right + 1; x < r.w; x++)
        if (near_colour(px[(size_t)y * r.w + x], 0x9FB0D8FF, 48)) right = x;
    char shown[512];  // as the page fills it: the button that clears, named
    pad_text(shown, sizeof shown, c.text_key, SDL_CONTROLLER_BUTTON_X);
    float want = ui_text_width(FONT_BODY, shown, 13 * S) / S;
    // The last glyph's ink ends a few units before its advance does.
    EXPECT_TRUE(right <= want && right >= want - 10)
        << c.text_key << " on the " << (c.keys == 2 ? "controller" : "keyboard") << " page"
        << (c.cap >= 0 ? " during a capture" : "") << ": the line ends at " << right << ", the text at "
        << want;
  }
  shell_reset();
}

// At the smallest window a line of one design unit is thinner than a pixel:
// the Classic card's icon still shows its left edge.
TEST(PageMain, ThinLinesKeepTheirPixelsAtTheSmallestWindow) {
  NEED_CANVAS();
  shell_reset();
  g_shell.options = 1;
  draw(960, 588);
  // The upper screen's frame: design x 60, y 154 to 178.
  int x = (int)SDL_roundf(px_x(60)), lit = 0;
  for (int y = (int)px_y(156); y < (int)px_y(176); y++) lit += near_colour(pixel(cv, x, y), 0x9FD0FFFF, 60);
  EXPECT_GT(lit, 10) << "pixels of the icon's left edge in column " << x;
  shell_reset();
}
