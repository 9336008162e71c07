// The drawing kit on a real SDL software renderer drawing into a surface:
// atlas cache, UTF-8 walk, cutting, faux bold, glyph choice, file reading,
// shapes and pictures checked by reading the pixels back.
#include <gtest/gtest.h>

#include <ctype.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include <stb_image.h>
#include <stb_image_write.h>

#include "back_jpg.h"
#include "lnch_ui.h"
#include "support/port_tree.h"

namespace {

constexpr int TW = 320, TH = 200;  // the test target
const uint32_t BACKGROUND = col(0x000000FF);

std::string temp_dir() {
  char tmpl[] = "/tmp/lnch_ui_XXXXXX";
  const char *d = mkdtemp(tmpl);
  return d ? d : "";
}

void remove_tree(const std::string &dir) {
  if (run_prog({"rm", "-rf", dir}, "/").code != 0) ADD_FAILURE() << "could not remove " << dir;
}

// Hex #RRGGBBAA of a kit colour, for failure messages.
std::string kit_hex(uint32_t c) {
  char s[16];
  snprintf(s, sizeof s, "#%02X%02X%02X%02X", c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF, c >> 24);
  return s;
}

class LnchUi : public ::testing::Test {
 protected:
  static SDL_Surface *surface;
  static SDL_Renderer *ren;

  static void SetUpTestSuite() {
    surface = SDL_CreateRGBSurfaceWithFormat(0, TW, TH, 32, SDL_PIXELFORMAT_ABGR8888);
    ren = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
  }
  static void TearDownTestSuite() {
    ui_forget_fonts();
    if (ren) SDL_DestroyRenderer(ren);
    if (surface) SDL_FreeSurface(surface);
    ren = nullptr;
    surface = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(ren) << SDL_GetError();
    char here[4096];
    ASSERT_TRUE(getcwd(here, sizeof here));
    ASSERT_EQ(chdir(LMRK_BUILD_DIR), 0);
    int ok = ui_init(ren);
    ASSERT_EQ(chdir(here), 0);
    ASSERT_EQ(ok, 1) << "fonts missing from " LMRK_BUILD_DIR "/fonts";
    clear();
  }
  static void clear() {
    SDL_SetRenderDrawColor(ren, 0, 0, 0, 255);
    SDL_RenderClear(ren);
  }
  // The target's pixels in the kit's colour format (bytes R, G, B, A).
  static std::vector<uint32_t> pixels(SDL_Rect r = {0, 0, TW, TH}) {
    std::vector<uint32_t> px((size_t)r.w * r.h);
    EXPECT_EQ(SDL_RenderReadPixels(ren, &r, SDL_PIXELFORMAT_ABGR8888, px.data(), r.w * 4), 0);
    return px;
  }
  static uint32_t pixel(int x, int y) { return pixels({x, y, 1, 1})[0]; }
  // What a piece of text looks like drawn alone at (10, 10).
  static std::vector<uint32_t> drawn(int font, const char *text, float size) {
    clear();
    ui_text(font, col(0xFFFFFFFF), text, ALIGN_LEFT, size, 10, 10, 0);
    return pixels();
  }
  static bool has_ink(const std::vector<uint32_t> &px) {
    for (uint32_t p : px)
      if (p != BACKGROUND) return true;
    return false;
  }
};
SDL_Surface *LnchUi::surface;
SDL_Renderer *LnchUi::ren;

// ---------------------------------------------------------------------------
// Fonts and the atlas cache
// ---------------------------------------------------------------------------

TEST_F(LnchUi, FaceSizesRoundAndClamp) {
  struct Case {
    float size;
    int px;
  } cases[] = {{5.4f, 6}, {170, 160}, {13.4f, 13}, {13.6f, 14}, {13.5f, 14},
               {-3, 6},   {NAN, 6},  {1e30f, 160}, {160.4f, 160}, {6, 6}};
  for (const Case &c : cases) {
    Face *f = face(FONT_BODY, c.size);
    ASSERT_TRUE(f) << "size " << c.size;
    EXPECT_EQ(f->pixel_height, c.px) << "size " << c.size;
    EXPECT_EQ(f->font, FONT_BODY);
    EXPECT_TRUE(f->tex);
    EXPECT_GT(f->ascent, 0.5f * (float)c.px) << "size " << c.size;
    EXPECT_LT(f->ascent, (float)c.px) << "size " << c.size;
  }
  EXPECT_NE(face(FONT_BODY, 13.4f), face(FONT_BODY, 13.6f));
  EXPECT_EQ(face(FONT_BODY, 13.4f), face(FONT_BODY, 12.6f));
  // Bold shares Nunito's bytes but has atlases of its own.
  EXPECT_NE(face(FONT_BOLD, 13), face(FONT_BODY, 13));
  EXPECT_EQ(face(3, 13), nullptr);
  EXPECT_EQ(face(-1, 13), nullptr);
}

TEST_F(LnchUi, ThirtyThirdPairEmptiesTheCacheOnce) {
  ui_forget_fonts();
  ASSERT_EQ(g_nfaces, 0);
  // 32 distinct pairs: three fonts at small sizes.
  int asked = 0;
  for (int px = 6; asked < MAX_FACES; px++)
    for (int font = 0; font < 3 && asked < MAX_FACES; font++, asked++)
      ASSERT_EQ(face(font, (float)px), &g_faces[asked]) << "pair " << asked;
  EXPECT_EQ(g_nfaces, MAX_FACES);
  // Asking again for a cached pair builds nothing.
  EXPECT_EQ(face(FONT_TITLE, 6), &g_faces[0]);
  EXPECT_EQ(g_nfaces, MAX_FACES);

  Face *f = face(FONT_TITLE, 100);
  EXPECT_EQ(f, &g_faces[0]);
  EXPECT_EQ(g_nfaces, 1);
  EXPECT_EQ(f->pixel_height, 100);
  // The next new pairs are simply added: the cache was emptied only once.
  EXPECT_EQ(face(FONT_BODY, 6), &g_faces[1]);
  EXPECT_EQ(face(FONT_BOLD, 100), &g_faces[2]);
  EXPECT_EQ(g_nfaces, 3);

  ui_forget_fonts();
  EXPECT_EQ(g_nfaces, 0);
  EXPECT_EQ(face(FONT_BODY, 6), &g_faces[0]);
}

// Both fonts lack U+007F in the first range and U+2192 and U+25BE in the
// second: all three must get the font's own missing-glyph box, not a record
// read from somewhere else.
// An atlas packed ahead on another thread draws exactly as one packed on
// first use; a size asked twice is packed once, an unknown font not at all,
// and what no face() took is freed.
class LnchUiAhead : public LnchUi {};
TEST_F(LnchUiAhead, AtlasesPackedAheadDrawAsThosePackedOnUse) {
  const UiSize asked[] = {{FONT_TITLE, 24}, {FONT_BOLD, 13.2f}, {FONT_BOLD, 12.8f},
                          {FONT_BODY, 31}, {3, 13}, {FONT_BODY, 9}};
  const UiSize shown[] = {{FONT_TITLE, 24}, {FONT_BOLD, 13}, {FONT_BODY, 31}};
  const char *text = "Lumarka \xE2\x80\xA6 0123456789 \xC3\xA9";
  std::vector<uint32_t> on_use[std::size(shown)];
  for (size_t i = 0; i < std::size(shown); i++) on_use[i] = drawn(shown[i].font, text, shown[i].size);
  ui_forget_fonts();
  char here[4096];
  ASSERT_TRUE(getcwd(here, sizeof here));
  ASSERT_EQ(chdir(LMRK_BUILD_DIR), 0);
  SDL_Thread *t = SDL_CreateThread(
      [](void *p) { return ui_make_ahead((const UiSize *)p, 6); }, "ahead", (void *)asked);
  ASSERT_NE(t, nullptr);
  int fonts = 0;
  SDL_WaitThread(t, &fonts);
  EXPECT_EQ(fonts, 1);
  ASSERT_EQ(ui_init(ren), 1);
  ASSERT_EQ(chdir(here), 0);
  for (size_t i = 0; i < std::size(shown); i++)
    EXPECT_EQ(drawn(shown[i].font, text, shown[i].size), on_use[i])
        << "font " << shown[i].font << " at " << shown[i].size
        << ": the text differs when its atlas was packed ahead";
  EXPECT_EQ(g_nfaces, 3);
  EXPECT_EQ(ui_drop_ahead(), 3) << "the three drawn taken, 13 px bold once, size 9 left";
  EXPECT_EQ(ui_drop_ahead(), 0);
}

TEST_F(LnchUi, CodepointsTheFontLacksGetItsMissingGlyph) {
  for (int font = 0; font < 3; font++)
    for (float size : {6.0f, 13.0f, 39.0f, 40.0f, 100.0f}) {
      Face *f = face(font, size);
      ASSERT_TRUE(f);
      const stbtt_packedchar &del = f->latin_glyphs[0x7F - 32];
      ASSERT_GT(del.xadvance, 0) << "font " << font << " size " << size;
      for (int i : {1, 2}) {
        const stbtt_packedchar &g = f->extra_glyphs[i];
        EXPECT_EQ(g.xadvance, del.xadvance) << "U+" << std::hex << EXTRA[i] << " font " << font;
        EXPECT_EQ(g.x1 - g.x0, del.x1 - del.x0) << "U+" << std::hex << EXTRA[i] << " font " << font;
        EXPECT_EQ(g.y1 - g.y0, del.y1 - del.y0) << "U+" << std::hex << EXTRA[i] << " font " << font;
        EXPECT_TRUE(g.x0 >= 0 && g.x1 <= ATLAS && g.y0 >= 0 && g.y1 <= ATLAS);
      }
    }
}

TEST_F(LnchUi, InitReadsFontsFromHereOrTheFolderAbove) {
  std::string top = temp_dir();
  ASSERT_FALSE(top.empty());
  std::string game = top + "/game";
  ASSERT_EQ(mkdir(game.c_str(), 0755), 0);
  ASSERT_EQ(mkdir((game + "/fonts").c_str(), 0755), 0);
  ASSERT_EQ(mkdir((top + "/fonts").c_str(), 0755), 0);
  char here[4096];
  ASSERT_TRUE(getcwd(here, sizeof here));
  auto copy_font = [](const std::string &name, const std::string &to) {
    return run_prog({"cp", LMRK_BUILD_DIR "/fonts/" + name, to}, "/").code == 0;
  };
  auto init_in = [&](const std::string &dir) {
    EXPECT_EQ(chdir(dir.c_str()), 0);
    int r = ui_init(LnchUi::ren);
    EXPECT_EQ(chdir(here), 0);
    return r;
  };

  EXPECT_EQ(init_in(game), 0) << "no fonts at all";
  EXPECT_EQ(face(FONT_TITLE, 20), nullptr);
  ASSERT_TRUE(copy_font("Marcellus.ttf", game + "/fonts/"));
  EXPECT_EQ(init_in(game), 0) << "Nunito missing";
  EXPECT_EQ(face(FONT_BODY, 20), nullptr);
  EXPECT_EQ(face(FONT_BOLD, 20), nullptr);
  // An empty file counts as missing, so the copy in ../fonts is taken.
  FILE *empty = fopen((game + "/fonts/Nunito.ttf").c_str(), "wb");
  ASSERT_TRUE(empty);
  fclose(empty);
  ASSERT_TRUE(copy_font("Nunito.ttf", top + "/fonts/"));
  EXPECT_EQ(init_in(game), 1);
  EXPECT_TRUE(face(FONT_BOLD, 20));
  remove_tree(top);
}

// ---------------------------------------------------------------------------
// UTF-8
// ---------------------------------------------------------------------------

TEST(LnchUiUtf8, DecodesAndRecovers) {
  struct Case {
    const char *name;
    const char *bytes;
    std::vector<int> expected;
  } cases[] = {
      {"ASCII", "Az", {'A', 'z'}},
      {"two bytes", "\xC3\xA9", {0xE9}},
      {"three bytes", "\xE2\x80\xA6", {0x2026}},
      {"four bytes", "\xF0\x9F\x98\x80!", {0x1F600, '!'}},
      {"lead then ASCII", "\xC3\x41", {'?', 'A'}},
      {"cut short by the end", "a\xE2\x80", {'a', '?'}},
      {"three-byte lead then two-byte", "\xE2\xC3\xA9", {'?', 0xE9}},
      {"stray continuation", "\x80\x41", {'?', 'A'}},
      {"0xF8 and 0xFF", "\xF8\xFF", {'?', '?'}},
      {"control characters", "\t\n", {9, 10}},
      {"overlong slash kept as is", "\xC0\xAF", {0x2F}},
  };
  for (const Case &c : cases) {
    std::vector<int> got;
    const char *p = c.bytes;
    while (*p && got.size() < 16) got.push_back(utf8_next(&p));
    EXPECT_EQ(got, c.expected) << c.name;
    EXPECT_EQ(p, c.bytes + strlen(c.bytes)) << c.name << ": the walk ends on the NUL";
  }
}

// ---------------------------------------------------------------------------
// Measuring, cutting and drawing text
// ---------------------------------------------------------------------------

TEST_F(LnchUi, CutsWithTheEllipsis) {
  const float size = 16;
  auto width = [&](const std::string &s) { return ui_text_width(FONT_BODY, s.c_str(), size); };
  const float e = width("\xE2\x80\xA6");
  ASSERT_GT(e, 0);
  std::string i600(600, 'i'), e300;
  for (int k = 0; k < 300; k++) e300 += "\xC3\xA9";

  struct Case {
    const char *name;
    std::string text;
    float max_w;
    std::string shown;
  } cases[] = {
      {"exactly max_w is not cut", "Hello world", width("Hello world"), "Hello world"},
      {"no limit", "Hello world", 0, "Hello world"},
      {"negative is no limit", "Hello world", -5, "Hello world"},
      {"trailing spaces dropped", "Hello   world", width("Hello   ") + e, "Hello\xE2\x80\xA6"},
      {"nothing fits", "Hello", e - 0.5f, "\xE2\x80\xA6"},
      {"first character alone", "Hello", width("H") + e, "H\xE2\x80\xA6"},
      {"at most 507 bytes kept", i600, width(i600) - 1, std::string(507, 'i') + "\xE2\x80\xA6"},
      {"no character split at the byte limit", e300, width(e300) - 1,
       e300.substr(0, 506) + "\xE2\x80\xA6"},
  };
  for (const Case &c : cases) {
    float got = ui_text(FONT_BODY, col(0xFFFFFFFF), c.text.c_str(), ALIGN_LEFT, size, 0, 0, c.max_w);
    EXPECT_FLOAT_EQ(got, width(c.shown)) << c.name;
  }

  // One pixel less than the text: cut, and what is shown is some start of
  // the text followed by the ellipsis, drawn exactly like that string.
  const char *text = "Hello world";
  const float w = width(text);
  clear();
  float got = ui_text(FONT_BODY, col(0xFFFFFFFF), text, ALIGN_LEFT, size, 10, 10, w - 1);
  std::vector<uint32_t> cut = pixels();
  EXPECT_LE(got, w - 1);
  bool matched = false;
  for (size_t n = 0; n <= strlen(text) && !matched; n++) {
    std::string shown = std::string(text, n) + "\xE2\x80\xA6";
    if (width(shown) == got) matched = drawn(FONT_BODY, shown.c_str(), size) == cut;
  }
  EXPECT_TRUE(matched) << "drawn width " << got << " matches no start of the text plus the ellipsis";
}

TEST_F(LnchUi, BoldShiftAndAlignment) {
  struct Case {
    int font;
    float size;
    float shift;
  } cases[] = {{FONT_BOLD, 13, 0.6f}, {FONT_BOLD, 52, 2}, {FONT_BOLD, 78, 3},
               {FONT_BODY, 52, 0},    {FONT_TITLE, 52, 0}};
  for (const Case &c : cases) {
    float w = ui_text_width(c.font, "Bold", c.size);
    ASSERT_GT(w, 0);
    float got = ui_text(c.font, col(0xFFFFFFFF), "Bold", ALIGN_LEFT, c.size, 0, 0, 0);
    EXPECT_FLOAT_EQ(got, w + c.shift) << "font " << c.font << " size " << c.size;
  }
  // Alignment moves by the measured width only, not by the shift.
  const float w = ui_text_width(FONT_BOLD, "Mid", 26);
  clear();
  ui_text(FONT_BOLD, col(0xFFFFFFFF), "Mid", ALIGN_LEFT, 26, 100 - w, 20, 0);
  std::vector<uint32_t> left = pixels();
  clear();
  ui_text(FONT_BOLD, col(0xFFFFFFFF), "Mid", ALIGN_RIGHT, 26, 100, 20, 0);
  EXPECT_TRUE(pixels() == left) << "right-aligned";
  clear();
  ui_text(FONT_BOLD, col(0xFFFFFFFF), "Mid", ALIGN_CENTER, 26, 100 - w / 2, 20, 0);
  EXPECT_TRUE(pixels() == left) << "centred";
  clear();
  ui_text(FONT_BOLD, col(0xFFFFFFFF), "Mid", 7, 26, 100 - w, 20, 0);
  EXPECT_TRUE(pixels() == left) << "an unknown alignment acts as left";
}

TEST_F(LnchUi, GlyphChoice) {
  const std::vector<uint32_t> question = drawn(FONT_BODY, "?", 24);
  ASSERT_TRUE(has_ink(question));
  struct Case {
    const char *text;
    bool own_glyph;
  } cases[] = {
      {"\xC5\x92", true},       // Œ
      {"\xC5\x93", true},       // œ
      {"\xE2\x80\xB9", true},   // ‹
      {"\xE2\x80\xBA", true},   // ›
      {"\xE2\x80\xA6", true},   // …
      {"\xC3\xA9", true},       // é
      {"\xE2\x9C\x93", false},  // ✓
      {"\t", false},
      {"\n", false},
      {"\x1F", false},
  };
  for (const Case &c : cases) {
    std::vector<uint32_t> px = drawn(FONT_BODY, c.text, 24);
    EXPECT_TRUE(has_ink(px)) << c.text;
    EXPECT_EQ(px == question, !c.own_glyph) << "U+" << std::hex << [&] {
      const char *p = c.text;
      return utf8_next(&p);
    }();
    if (!c.own_glyph) {
      EXPECT_FLOAT_EQ(ui_text_width(FONT_BODY, c.text, 24), ui_text_width(FONT_BODY, "?", 24));
    }
  }
  EXPECT_EQ(ui_text_width(FONT_BODY, nullptr, 24), 0);
  EXPECT_EQ(ui_text(FONT_BODY, col(0xFFFFFFFF), nullptr, ALIGN_LEFT, 24, 0, 0, 0), 0);
  EXPECT_EQ(ui_text(9, col(0xFFFFFFFF), "x", ALIGN_LEFT, 24, 0, 0, 0), 0);
  // A space advances without ink.
  EXPECT_GT(ui_text_width(FONT_BODY, " ", 24), 0);
  EXPECT_FALSE(has_ink(drawn(FONT_BODY, " ", 24)));
}

// Digits: Nunito's all have the advance of "0", so a "1" stood in a wide
// cell, apart from its neighbours ("6 10 MB", "3 8%"); the kit spaces them by
// their ink. Each character is drawn alone where the measured width of the
// text before it puts it, and its ink columns are read back.
class LnchUiDigits : public LnchUi {
 protected:
  // The first and last columns of the target holding at least a quarter
  // of coverage (the faint rim of the filtered glyphs aside); false when
  // none does.
  static bool ink_columns(int *left, int *right) {
    std::vector<uint32_t> px = pixels();
    *left = TW, *right = -1;
    for (int column = 0; column < TW; column++)
      for (int row = 0; row < TH; row++)
        if ((px[(size_t)row * TW + column] & 0xFF) >= 64) {
          *left = std::min(*left, column);
          *right = std::max(*right, column);
          break;
        }
    return *right >= 0;
  }
  // The ink of text[i] drawn alone where it stands in text drawn at x.
  static bool ink_of_char(int font, const std::string &text, size_t i, float size, float x,
                          int *left, int *right) {
    clear();
    ui_text(font, col(0xFFFFFFFF), text.substr(i, 1).c_str(), ALIGN_LEFT, size,
            x + ui_text_width(font, text.substr(0, i).c_str(), size), 10, 0);
    return ink_columns(left, right);
  }
  // The blank columns between the ink of text[i] and of text[i + 1],
  // averaged over eight placements an eighth of a pixel apart: the software
  // renderer puts each glyph on whole pixels, which alone moves a gap by one.
  static float gap_after(int font, const std::string &text, size_t i, float size) {
    float sum = 0;
    for (int k = 0; k < 8; k++) {
      int l0, r0, l1, r1;
      const float x = 10 + (float)k / 8;
      if (!ink_of_char(font, text, i, size, x, &l0, &r0) ||
          !ink_of_char(font, text, i + 1, size, x, &l1, &r1))
        return NAN;
      sum += (float)(l1 - r0 - 1);
    }
    return sum / 8;
  }
};

// Every two neighbouring digits keep the gap of "00" between their ink, to
// the precision that the shapes' edges allow: a bowl and a thin rounded
// stroke end do not fill their last column alike, which moves a gap by up to
// a pixel and a half at any size. So this is checked where the wide cells
// did more than that: near the size of the news dates in a full-screen
// window on a 4K screen (21 units of 3.2 pixels), where they left a "1"
// three to four pixels further from its neighbours than two zeros are.
TEST_F(LnchUiDigits, NeighboursKeepTheGapOfZeros) {
  const char *const texts[] = {"610 MB", "41%", "1710", "2026-11-22", "100%"};
  for (int font : {FONT_BODY, FONT_BOLD})
    for (float size : {56.0f, 64.0f}) {
      const float zeros = gap_after(font, "00", 0, size);
      ASSERT_FALSE(isnan(zeros));
      for (const char *text : texts) {
        float lo = zeros, hi = zeros;
        std::string gaps;
        for (size_t i = 0; text[i + 1]; i++) {
          if (!isdigit((unsigned char)text[i]) || !isdigit((unsigned char)text[i + 1])) continue;
          const float g = gap_after(font, text, i, size);
          ASSERT_FALSE(isnan(g)) << "\"" << text << "\" size " << size << ": a digit without ink";
          lo = fminf(lo, g);
          hi = fmaxf(hi, g);
          char one[32];
          snprintf(one, sizeof one, " %.2s %.2f", text + i, g);
          gaps += one;
        }
        EXPECT_LE(hi - lo, 2.0f) << "\"" << text << "\" font " << font << " size " << size
                                 << ": gaps" << gaps << ", between zeros " << zeros;
      }
    }
}

// Drawing the whole text puts its ink over the pieces that measuring places
// (its first ink where the first character's is, its last where the last
// character's is), and all of it within the width ui_text returns: what
// centring, cutting, wrapping and the focus ring count on.
TEST_F(LnchUiDigits, TextIsDrawnWhereItIsMeasured) {
  const char *const texts[] = {"610 MB", "38%", "41%", "1710", "2026-11-22", "v3.1 19"};
  const float x = 10.25f;
  for (int font : {FONT_BODY, FONT_BOLD})
    for (float size : {13.0f, 16.0f, 20.0f, 26.0f, 40.0f})
      for (const char *text : texts) {
        const std::string t = text;
        const std::string where =
            "\"" + t + "\" font " + std::to_string(font) + " size " + std::to_string((int)size);
        int first = -1, last = -1, left, right;
        for (size_t i = 0; i < t.size(); i++)
          if (ink_of_char(font, t, i, size, x, &left, &right)) {
            if (first < 0) first = left;
            last = right;
          }
        clear();
        const float w = ui_text(font, col(0xFFFFFFFF), text, ALIGN_LEFT, size, x, 10, 0);
        ASSERT_TRUE(ink_columns(&left, &right)) << where;
        // A pixel either way: the pen adds the advances one by one, the
        // measure adds them first, and the renderer cuts to whole pixels.
        EXPECT_NEAR(left, first, 1) << where;
        EXPECT_NEAR(right, last, 1) << where;
        EXPECT_GE(left, (int)x) << where;
        EXPECT_LT(right, (int)ceilf(x + w)) << where << ": measured width " << w;
      }
}

TEST_F(LnchUi, TextTakesItsColourFromModulation) {
  clear();
  ui_text(FONT_BOLD, col(0xE8C46AFF), "MMMM", ALIGN_LEFT, 40, 10, 10, 0);
  std::vector<uint32_t> px = pixels();
  uint32_t brightest = 0;
  for (uint32_t p : px)
    if ((p & 0xFF) > (brightest & 0xFF)) brightest = p;
  EXPECT_EQ(brightest, col(0xE8C46AFF)) << kit_hex(brightest);
}

// ---------------------------------------------------------------------------
// read_all
// ---------------------------------------------------------------------------

TEST(LnchUiReadAll, SizeLimits) {
  std::string dir = temp_dir();
  ASSERT_FALSE(dir.empty());
  struct Case {
    const char *name;
    long size;  // -1: no file
    bool read;
  } cases[] = {{"missing", -1, false},
               {"empty", 0, false},
               {"one byte", 1, true},
               {"32 MiB less one byte", READ_ALL_MAX, true},
               {"32 MiB", READ_ALL_MAX + 1L, false}};
  for (const Case &c : cases) {
    std::string path = dir + "/" + c.name;
    if (c.size >= 0) {
      FILE *f = fopen(path.c_str(), "wb");
      ASSERT_TRUE(f);
      if (c.size > 0) {
        fseek(f, c.size - 1, SEEK_SET);
        fputc('z', f);
      }
      fclose(f);
    }
    unsigned char *bytes = read_all(path.c_str());
    EXPECT_EQ(bytes != nullptr, c.read) << c.name;
    if (bytes) {
      EXPECT_EQ(bytes[c.size - 1], 'z') << c.name;
    }
    free(bytes);
  }
  EXPECT_EQ(read_all(dir.c_str()), nullptr) << "a folder";
  EXPECT_EQ(read_all(nullptr), nullptr);
  remove_tree(dir);
}

// ---------------------------------------------------------------------------
// Shapes
// ---------------------------------------------------------------------------

TEST_F(LnchUi, FillsAndGradients) {
  const uint32_t red = col(0xFF0000FF), blue = col(0x0000FFFF);
  ui_fill(red, 10, 10, 20, 20);
  EXPECT_EQ(pixel(10, 10), red);
  EXPECT_EQ(pixel(29, 29), red);
  EXPECT_EQ(pixel(30, 30), BACKGROUND);
  EXPECT_EQ(pixel(9, 20), BACKGROUND);

  ui_hgrad(red, blue, 50, 10, 100, 20);
  uint32_t l = pixel(51, 20), r = pixel(148, 20);
  EXPECT_GT(l & 0xFF, 240u) << kit_hex(l);
  EXPECT_GT((r >> 16) & 0xFF, 240u) << kit_hex(r);
  EXPECT_EQ(pixel(100, 12), pixel(100, 28)) << "no change along a column";

  ui_vgrad(red, blue, 50, 40, 20, 100);
  uint32_t t = pixel(60, 41), b = pixel(60, 138);
  EXPECT_GT(t & 0xFF, 240u) << kit_hex(t);
  EXPECT_GT((b >> 16) & 0xFF, 240u) << kit_hex(b);
  EXPECT_EQ(pixel(52, 90), pixel(68, 90)) << "no change along a row";

  // Half-transparent white over black blends.
  ui_fill(col(0xFFFFFF80), 200, 10, 10, 10);
  uint32_t half = pixel(205, 15);
  EXPECT_NEAR((int)(half & 0xFF), 128, 2) << kit_hex(half);

  ui_triangle(red, 200, 100, 260, 100, 230, 160);
  EXPECT_EQ(pixel(230, 120), red);
  EXPECT_EQ(pixel(202, 158), BACKGROUND);
}

TEST_F(LnchUi, RoundRectangles) {
  const uint32_t c = col(0x336699FF);
  // A 100 x 20 box asking for radius 50 gets radius 10: a pill.
  ui_round_rect(c, c, 20, 20, 100, 20, 50);
  struct Probe {
    int x, y;
    bool filled;
  } pill[] = {{21, 21, false}, {29, 21, true},  {21, 29, true},  {70, 20, true},
              {70, 39, true},  {118, 21, false}, {110, 21, true}, {118, 38, false},
              {20, 30, true},  {118, 30, true},  {70, 41, false}, {18, 30, false}};
  for (const Probe &p : pill)
    EXPECT_EQ(pixel(p.x, p.y) == c, p.filled) << "pill at " << p.x << "," << p.y << " "
                                              << kit_hex(pixel(p.x, p.y));
  // Equal colours: every pixel inside is that colour, the centre too.
  clear();
  ui_round_rect(c, c, 10, 10, 120, 80, 12);
  std::vector<uint32_t> inside = pixels({16, 16, 108, 68});
  for (uint32_t p : inside) ASSERT_EQ(p, c) << kit_hex(p);
  // Two colours: shaded from top to bottom.
  clear();
  ui_round_rect(col(0xFF0000FF), col(0x0000FFFF), 10, 10, 120, 80, 12);
  uint32_t top = pixel(70, 11), mid = pixel(70, 50), bottom = pixel(70, 88);
  EXPECT_GT(top & 0xFF, 230u) << kit_hex(top);
  EXPECT_NEAR((int)(mid & 0xFF), 127, 6) << kit_hex(mid);
  EXPECT_NEAR((int)((mid >> 16) & 0xFF), 127, 6) << kit_hex(mid);
  EXPECT_GT((bottom >> 16) & 0xFF, 230u) << kit_hex(bottom);
}

TEST_F(LnchUi, RoundBorderInnerCorners) {
  const uint32_t c = col(0xFFFFFFFF);
  struct Case {
    float radius, thickness;
    int x, y;  // a probe, the box being (10, 10, 60, 40)
    bool filled;
  } cases[] = {
      {2, 2, 12, 12, false},   // inner corner square: the corner pixel is inside the hole
      {1, 2, 12, 12, false},
      {2, 3, 13, 13, false},
      {8, 2, 12, 12, true},    // inner corner rounded: the ring fills the corner
      {8, 2, 11, 30, true},    // left side of the ring
      {8, 2, 40, 11, true},    // top side
      {8, 2, 40, 30, false},   // the hole
      {8, 2, 10, 10, false},   // outside the outer corner
      {2, 2, 68, 48, true},    // bottom-right ring
  };
  for (const Case &k : cases) {
    clear();
    ui_round_border(c, 10, 10, 60, 40, k.radius, k.thickness);
    EXPECT_EQ(pixel(k.x, k.y) == c, k.filled)
        << "radius " << k.radius << " thickness " << k.thickness << " at " << k.x << "," << k.y;
  }
}

// ---------------------------------------------------------------------------
// Star sky
// ---------------------------------------------------------------------------

TEST_F(LnchUi, StarSky) {
  ui_stars(0, 0, TW, TH);
  std::vector<uint32_t> first = pixels();
  clear();
  ui_stars(0, 0, TW, TH);
  EXPECT_TRUE(pixels() == first) << "the same sky twice";

  // The first two values of the generator give 0.4438 and 0.5575: a white
  // star at (142.0, 89.2) on this target, 1.2 pixels square.
  EXPECT_GT(first[89 * TW + 142] & 0xFF, 150u) << kit_hex(first[89 * TW + 142]);
  EXPECT_LT(first[89 * TW + 141] & 0xFF, 0x30u) << kit_hex(first[89 * TW + 141]);
  EXPECT_LT(first[91 * TW + 142] & 0xFF, 0x30u) << kit_hex(first[91 * TW + 142]);

  // The generator, step by step: x, y, then kind (0 mod 7 is warm).
  uint32_t state = 12345;
  auto step = [&state] {
    state = state * 1103515245u + 12345u;
    return state >> 8;
  };
  int warm = 0, white = 0;
  for (int i = 0; i < 140; i++) {
    float fx = (float)(step() % 10000) / 10000.0f;
    float fy = (float)(step() % 10000) / 10000.0f;
    bool is_warm = step() % 7 == 0;
    // The pixel whose centre the square covers for sure.
    int px = (int)ceilf(fx * TW - 0.5f), py = (int)ceilf(fy * TH * 0.8f - 0.5f);
    if (px >= TW || py >= TH) continue;
    uint32_t p = first[(size_t)py * TW + px];
    int r = p & 0xFF, b = (p >> 16) & 0xFF;
    if (is_warm && warm < 5) {
      EXPECT_GT(r - b, 50) << "warm star " << i << " " << kit_hex(p);
      warm++;
    } else if (!is_warm && white < 5) {
      EXPECT_GT(r, 150) << "white star " << i << " " << kit_hex(p);
      EXPECT_LT(abs(r - b), 30) << "white star " << i << " " << kit_hex(p);
      white++;
    }
  }
  EXPECT_EQ(warm, 5);
  EXPECT_EQ(white, 5);
  // The sky without stars: the bottom-left corner (stars stay in the top 80 %).
  const uint32_t corner = first[(size_t)(TH - 1) * TW];
  for (int shift : {0, 8, 16})
    EXPECT_NEAR((int)((corner >> shift) & 0xFF), (int)((col(0x2B4C8AFF) >> shift) & 0xFF), 2)
        << kit_hex(corner);
}

// ---------------------------------------------------------------------------
// Pictures
// ---------------------------------------------------------------------------

TEST(LnchUiCover, SourceRectangle) {
  struct Case {
    int tw, th;
    float w, h;
    SDL_Rect src;
  } cases[] = {
      {1376, 768, 1100, 674, {61, 0, 1253, 768}},
      {1376, 768, 1920, 1080, {5, 0, 1365, 768}},
      {1376, 768, 688, 384, {0, 0, 1376, 768}},
      {1376, 768, 400, 800, {496, 0, 384, 768}},
      {100, 400, 200, 100, {0, 175, 100, 50}},
  };
  for (const Case &c : cases) {
    SDL_Rect got = {-1, -1, -1, -1};
    ASSERT_EQ(ui_cover_source(c.tw, c.th, c.w, c.h, &got), 1);
    EXPECT_TRUE(got.x == c.src.x && got.y == c.src.y && got.w == c.src.w && got.h == c.src.h)
        << c.tw << "x" << c.th << " over " << c.w << "x" << c.h << ": expected " << c.src.x << ","
        << c.src.y << " " << c.src.w << "x" << c.src.h << ", got " << got.x << "," << got.y << " "
        << got.w << "x" << got.h;
  }
  SDL_Rect r;
  EXPECT_EQ(ui_cover_source(0, 768, 100, 100, &r), 0);
  EXPECT_EQ(ui_cover_source(1376, 768, 0, 100, &r), 0);
  EXPECT_EQ(ui_cover_source(1376, 768, 100, NAN, &r), 0);
}

static void put_bytes(void *ctx, void *data, int size) {
  auto *out = (std::vector<unsigned char> *)ctx;
  out->insert(out->end(), (unsigned char *)data, (unsigned char *)data + size);
}

TEST_F(LnchUi, PictureLoadsAndCovers) {
  // A 4 x 2 picture: columns red, green, blue, white.
  const uint32_t colours[4] = {col(0xFF0000FF), col(0x00FF00FF), col(0x0000FFFF), col(0xFFFFFFFF)};
  uint32_t px[8];
  for (int i = 0; i < 8; i++) px[i] = colours[i % 4];
  std::vector<unsigned char> png;
  ASSERT_TRUE(stbi_write_png_to_func(put_bytes, &png, 4, 2, 4, px, 16));
  int w = 0, h = 0;
  SDL_Texture *tex = ui_load_picture_mem(png.data(), (int)png.size(), &w, &h);
  ASSERT_TRUE(tex);
  EXPECT_EQ(w, 4);
  EXPECT_EQ(h, 2);
  // Over a square area the middle two columns are kept.
  SDL_SetTextureScaleMode(tex, SDL_ScaleModeNearest);
  ui_picture_cover(tex, w, h, 10, 10, 40, 40);
  EXPECT_EQ(pixel(15, 30), colours[1]) << kit_hex(pixel(15, 30));
  EXPECT_EQ(pixel(45, 30), colours[2]) << kit_hex(pixel(45, 30));
  EXPECT_EQ(pixel(9, 30), BACKGROUND);
  EXPECT_EQ(pixel(50, 30), BACKGROUND);
  SDL_DestroyTexture(tex);

  struct Junk {
    const char *name;
    const unsigned char *bytes;
    int len;
  } junk[] = {{"text", (const unsigned char *)"not a picture at all", 20},
              {"truncated PNG", png.data(), 20},
              {"no bytes", png.data(), 0},
              {"null", nullptr, 10}};
  for (const Junk &j : junk) {
    w = h = 7;
    EXPECT_EQ(ui_load_picture_mem(j.bytes, j.len, &w, &h), nullptr) << j.name;
    EXPECT_EQ(w, 0) << j.name;
    EXPECT_EQ(h, 0) << j.name;
  }
}

TEST(LnchUiBackPicture, IsABaselineJpegOfTheRightSize) {
  int w = 0, h = 0, comp = 0;
  ASSERT_TRUE(stbi_info_from_memory(LAUNCHER_BACK, (int)LAUNCHER_BACK_SIZE, &w, &h, &comp));
  EXPECT_EQ(w, 1376);
  EXPECT_EQ(h, 768);
  EXPECT_EQ(comp, 3);
  // Baseline: a start-of-frame 0 marker and no progressive one.
  std::string bytes((const char *)LAUNCHER_BACK, LAUNCHER_BACK_SIZE);
  EXPECT_NE(bytes.find("\xFF\xC0"), std::string::npos);
  EXPECT_EQ(bytes.find("\xFF\xC2"), std::string::npos);
}

TEST_F(LnchUi, SavePngRoundTrip) {
  ui_vgrad(col(0x102030FF), col(0xF0E0D0FF), 0, 0, TW, TH);
  ui_round_rect(col(0xE8C46AFF), col(0xB8892FFF), 40, 40, 120, 60, 14);
  ui_text(FONT_TITLE, col(0x1B1204FF), "PLAY", ALIGN_CENTER, 30, 100, 50, 0);
  std::vector<uint32_t> want = pixels();
  std::string dir = temp_dir();
  ASSERT_FALSE(dir.empty());
  std::string path = dir + "/shot.png";
  ASSERT_EQ(ui_save_png(path.c_str(), TW, TH), 1);
  int w = 0, h = 0, n = 0;
  unsigned char *back = stbi_load(path.c_str(), &w, &h, &n, 4);
  ASSERT_TRUE(back);
  EXPECT_EQ(w, TW);
  EXPECT_EQ(h, TH);
  EXPECT_EQ(memcmp(back, want.data(), want.size() * 4), 0);
  stbi_image_free(back);
  EXPECT_EQ(ui_save_png((dir + "/no/such/folder.png").c_str(), TW, TH), 0);
  EXPECT_EQ(ui_save_png(path.c_str(), 0, TH), 0);
  remove_tree(dir);
}

}  // namespace

// Where a text breaks: widths are measured with the kit itself, so each
// case says which pieces must share a line.
TEST_F(LnchUi, WrapBreaksAtSpacesAfterSlashesAndInsideLongWordsOnly) {
  const float size = 14;
  auto w = [&](const char *s) { return ui_text_width(FONT_BOLD, s, size); };
  struct Case {
    const char *text;
    float max_w;
    int max_lines;
    std::vector<std::string> lines;  // empty: does not fit
  } cases[] = {
      {"fits on one line", w("fits on one line"), 3, {"fits on one line"}},
      {"aaa bbb ccc", w("aaa bbb"), 3, {"aaa bbb", "ccc"}},
      {"aaa   bbb", w("aaa "), 3, {"aaa", "bbb"}},  // the spaces at a break belong to no line
      {"in /home/player/rom now", w("in /home/player/"), 3, {"in /home/player/", "rom now"}},
      {"abcdefgh", w("abcd"), 3, {"abcd", "efgh"}},
      {"aaa bbb ccc ddd", w("aaa bbb"), 1, {}},  // needs two lines
      {"é", w("é") - 1, 3, {}},                  // not one character fits
      {"", 10, 1, {""}},
      {"  /q", w("/q"), 1, {"/q"}},  // nor do those before the text
      {"   ", 10, 1, {""}},
  };
  for (const Case &c : cases) {
    UiLine lines[3];
    int n = ui_wrap(FONT_BOLD, c.text, size, c.max_w, lines, c.max_lines);
    ASSERT_EQ(n, (int)c.lines.size()) << "\"" << c.text << "\"";
    for (int i = 0; i < n; i++)
      EXPECT_EQ(std::string(c.text + lines[i].start, lines[i].len), c.lines[i])
          << "\"" << c.text << "\", line " << i;
  }
}
