// The design space, the hit areas with their matching rules, hover, and the
// progress row drawn for real on a software renderer.
#include <gtest/gtest.h>
#include <math.h>
#include <string.h>

#include <vector>

#include "support/draw_canvas.h"
#include "launcher.h"
#include "lnch_text.h"

TEST(Widgets, DesignSpaceScalesAndCentres) {
  struct Case {
    int w, h;
    float s, ox, oy;
  } cases[] = {
      {1100, 674, 1, 0, 0},     {2200, 1348, 2, 0, 0},  {1600, 674, 1, 250, 0},
      {1100, 1000, 1, 0, 163},  {960, 588, 588.0f / 674, (960 - 1100 * 588.0f / 674) / 2, 0},
  };
  for (const Case &c : cases) {
    design_space(c.w, c.h);
    EXPECT_FLOAT_EQ(S, c.s) << c.w << "x" << c.h << ": S expected " << c.s << ", got " << S;
    EXPECT_NEAR(OX, c.ox, 1e-3) << c.w << "x" << c.h << ": OX expected " << c.ox << ", got " << OX;
    EXPECT_NEAR(OY, c.oy, 1e-3) << c.w << "x" << c.h << ": OY expected " << c.oy << ", got " << OY;
  }
  design_space(DESIGN_W, DESIGN_H);
}

TEST(Widgets, ClicksMatchTheLastRecordedAreaWithoutRightAndBottomEdges) {
  design_space(2200, 1348);  // S 2: the areas land in pixels twice their size
  g_nhits = 0;
  hit(ACT_VERIFY, 10, 10, 50, 20);   // pixels 20..120 x 20..60
  hit(ACT_OPTIONS, 40, 20, 50, 20);  // pixels 80..180 x 40..80, over the first
  struct Case {
    float x, y;
    int want;
  } cases[] = {
      {20, 20, ACT_VERIFY},     // top-left corner is inside
      {119.9f, 30, ACT_VERIFY}, {120, 30, 0},  // right edge is outside
      {30, 59.9f, ACT_VERIFY},  {30, 60, 0},   // bottom edge is outside
      {100, 50, ACT_OPTIONS},   // the overlap: the later area wins
      {179, 79, ACT_OPTIONS},   {180, 79, 0}, {19.9f, 20, 0},
  };
  for (const Case &c : cases) {
    int got = hit_at(c.x, c.y);
    EXPECT_EQ(got, c.want) << "click (" << c.x << ", " << c.y << "): expected " << c.want
                           << ", got " << got;
  }

  design_space(DESIGN_W, DESIGN_H);
  g_nhits = 0;
  for (int i = 0; i < MAX_HITS; i++) hit(ACT_KEY_SLOT + i, 0, 10.0f * i, 10, 10);
  hit(ACT_PLAY, 500, 500, 10, 10);  // the 65th area of the frame
  EXPECT_EQ(g_nhits, MAX_HITS);
  EXPECT_EQ(hit_at(505, 505), 0) << "the 65th area must not be clickable";
  EXPECT_EQ(hit_at(5, 635), ACT_KEY_SLOT + 63) << "the 64th area is kept";
  g_nhits = 0;
}

TEST(Widgets, HoverIncludesLeftAndTopEdgesOnly) {
  design_space(1600, 674);  // OX 250
  struct Case {
    int mx, my, want;
  } cases[] = {
      {250 + 100, 50, 1},  // left and top edges
      {250 + 149, 69, 1},  {250 + 150, 60, 0},  // right edge
      {250 + 120, 70, 0},                       // bottom edge
      {100, 50, 0},                             // design x -150
      {-1, -1, 0},                              // the mouse never moved
  };
  for (const Case &c : cases) {
    g_shell.mx = c.mx, g_shell.my = c.my;
    int got = hover(100, 50, 50, 20);
    EXPECT_EQ(got, c.want) << "mouse (" << c.mx << ", " << c.my << "): expected " << c.want
                           << ", got " << got;
  }
  g_shell.mx = g_shell.my = -1;
  design_space(DESIGN_W, DESIGN_H);
}

namespace {

Bar make_bar(float frac, int state, const char *detail) {
  Bar b;
  memset(&b, 0, sizeof b);
  bar_set(&b, BAR_AS_IS, detail, frac, state, state == 2 ? "Something went wrong" : "Working");
  return b;
}

constexpr uint32_t TRACK = 0x1A2547FF;

}  // namespace

TEST(Widgets, BarFillFollowsTheFraction) {
  struct Case {
    const char *what;
    float frac;
    int style;
    int filled_to;    // last pixel of the fill, or 0 for none
    uint32_t left, right;
  } cases[] = {
      {"half, gold", 0.5f, 0, 594, 0xB8892FFF, 0xFFF3C4FF},
      {"half, blue", 0.5f, 1, 594, 0x2B7FD0FF, 0xCFE9FFFF},
      {"over full", 1.5f, 1, 831, 0x2B7FD0FF, 0xCFE9FFFF},
      {"zero", 0.0f, 0, 0, 0, 0},
      {"negative", -0.2f, 1, 0, 0, 0},
      {"not a number", NAN, 1, 0, 0, 0},
  };
  for (const Case &c : cases) {
    NEED_CANVAS();
    Bar b = make_bar(c.frac, 0, "");
    draw_bar("install", &b, c.style, 596);
    int y = 596 + 28;
    if (!c.filled_to) {
      EXPECT_PIXEL(cv, 400, y, TRACK, 6, c.what << ": empty track");
      EXPECT_PIXEL(cv, 820, y, TRACK, 6, c.what << ": empty track");
      continue;
    }
    EXPECT_PIXEL(cv, 362, y, c.left, 10, c.what << ": gradient's left end");
    EXPECT_PIXEL(cv, c.filled_to, y, c.right, 10, c.what << ": gradient's right end");
    if (c.filled_to < 800) EXPECT_PIXEL(cv, c.filled_to + 2, y, TRACK, 6, c.what << ": past the fill");
  }
}

TEST(Widgets, FailedBarShowsRedFillAndRetryLeftOfTheDetail) {
  struct Case {
    const char *detail;
  } cases[] = {{"38%"}, {""}};
  for (const Case &c : cases) {
    NEED_CANVAS();
    Bar b = make_bar(0.44f, 2, c.detail);
    draw_bar("download", &b, 0, 538);
    int y = 538 + 28;
    EXPECT_PIXEL(cv, 500, y, 0xC0453FFF, 6, "red fill, detail '" << c.detail << "'");
    EXPECT_PIXEL(cv, 600, y, TRACK, 6, "track after the red fill");

    float d = c.detail[0] ? ui_text_width(FONT_BODY, c.detail, 12.5f) + 12 : 0;
    ASSERT_GE(g_nhits, 1);
    const Hit &retry = g_hits[g_nhits - 1];
    EXPECT_EQ(retry.id, ACT_RETRY);
    EXPECT_NEAR(retry.x, 734 - d, 0.01) << "RETRY's left edge, detail '" << c.detail << "'";
    EXPECT_NEAR(retry.x + retry.w, 834 - d, 0.01) << "RETRY's right edge";
    EXPECT_NEAR(retry.y, 534, 0.01);
    EXPECT_NEAR(retry.h, 22, 0.01);
    EXPECT_PIXEL(cv, (int)(retry.x + 12), 537, 0xFF9A8FFF, 6, "RETRY's body");

    // The label is drawn in the failed colour somewhere between the title's
    // column and the button.
    int red = 0;
    for (int py = 538; py < 556; py++)
      for (int px = 210; px < (int)retry.x - 10; px += 1)
        red += near_colour(pixel(cv, px, py), 0xFF9A8FFF, 40);
    EXPECT_GT(red, 10) << "red label pixels, detail '" << c.detail << "'";
  }
}

// A button under the pointer keeps its kind of look: RETRY, light, grows
// lighter with its dark words; a dark button lights to the hover navy.
TEST(Widgets, HoveredRetryStaysALightButton) {
  struct Case {
    const char *what;
    uint32_t fill, text;
    bool hovered;
    uint32_t want;
  } cases[] = {
      {"RETRY", 0xFF9A8FFF, 0x0B1430FF, false, 0xFF9A8FFF},
      {"RETRY hovered", 0xFF9A8FFF, 0x0B1430FF, true, 0xFFC2BBFF},
      {"a dark button hovered", 0x0E1A3DFF, 0xDFE7FFFF, true, 0x1A2B5EFF},
  };
  for (const Case &c : cases) {
    NEED_CANVAS();
    g_shell.mx = c.hovered ? 50 : -1, g_shell.my = c.hovered ? 20 : -1;
    button("RETRY", ACT_RETRY, col(c.fill), col(c.fill), col(c.text), 10, 10, 100, 22);
    EXPECT_PIXEL(cv, 18, 20, c.want, 8, c.what);
  }
  g_shell.mx = g_shell.my = -1;
}

// A failure's words start at one x, the title's column, whether they fit
// on one line or wrap onto three; a bar at work keeps its label over the
// track.
TEST(Widgets, FailureLabelsStartAtOneXWhateverTheirLength) {
  const std::string long_words =
      "The build needs the program unzip, which is not installed on this computer: install it with "
      "your package manager, then press RETRY to build the game again from your ROM";
  struct Case {
    std::string label;
    int state;
    float x;  // where its first letter's ink starts, within a few units
  } cases[] = {
      {"No ROM", 2, 210}, {"Download failed: GitHub didn't answer", 2, 210}, {long_words, 2, 210},
      {"Checking your ROM", 0, 360},
  };
  for (const Case &c : cases) {
    NEED_CANVAS();
    Bar b = make_bar(0.3f, c.state, "");
    bar_set(&b, BAR_AS_IS, "", 0.3f, c.state, c.label.c_str());
    draw_bar("install", &b, 1, 596);
    unsigned ink = c.state == 2 ? 0xFF9A8FFF : 0xEEF2FFFF;
    int left = -1;
    for (int px = 150; px < 700 && left < 0; px++)
      for (int py = 540; py < 612 && left < 0; py++)
        if (near_colour(pixel(cv, px, py), ink, 60)) left = px;
    EXPECT_GE(left, c.x) << c.label;
    EXPECT_LE(left, c.x + 4) << c.label;
  }
}

// The gradient starts 2 units in from the track's left end and is 4 units
// shorter than the fill; a fill of 4 units or less must not turn into a
// sliver drawn backwards, out of the track.
TEST(Widgets, TinyFillStaysInsideTheTrack) {
  struct Case {
    float frac;
    int style;
  } cases[] = {{0.001f, 0}, {0.004f, 1}, {0.008f, 0}};
  for (const Case &c : cases) {
    NEED_CANVAS();
    Bar b = make_bar(c.frac, 0, "");
    draw_bar("download", &b, c.style, 538);
    for (int x : {355, 358, 359})
      EXPECT_PIXEL(cv, x, 538 + 28, 0x000000FF, 4,
                   "left of the track, frac " << c.frac << " style " << c.style);
  }
}

// Every text of the table, in every language, fits its bar whole at the
// smallest window: as a failed line with RETRY and the wider of the two
// offered buttons, with a long rom folder path or build-script line in it.
TEST(Widgets, EveryTextFitsItsBarWholeInEveryLanguage) {
  const char *const path = "/home/a-player-with-a-long-name/Games/Lumarka Modern/rom";
  // The build script's longest reasons, as its failure line gives them.
  const char *const failures[] = {
      "BUILD FAILED: the ROM inside the .zip file is protected by a password; unpack it yourself "
      "and use the .nds file",
      "BUILD FAILED: your ROM file can't be read (check its permissions): "
      "/home/a-player-with-a-long-name/Downloads/Lumarka (Europe) (En,Fr,De,Es,It).nds",
  };
  for (int lang = 1; lang <= 5; lang++) {
    tr_set_language(lang);
    for (int offer : {OFFER_LOG, OFFER_ROM_FOLDER}) {
      std::vector<Bar> bars;
      for (int row = 0; row < TEXT_ROWS; row++) {
        Bar b;
        bar_set(&b, tr_key(row), "", 0.4f, 2, path, "3");
        bars.push_back(b);
      }
      for (const char *f : failures) {
        Bar b;
        bar_set(&b, "err_build_rollback", "", 0.4f, 2, f);
        bars.push_back(b);
      }
      for (Bar &b : bars) {
        NEED_CANVAS();
        design_space(960, 588);  // the smallest window
        b.offer = offer;
        char shown[1024];
        bar_label(&b, shown, sizeof shown);
        EXPECT_EQ(draw_bar("install", &b, 1, 596), 1)
            << "cut in language " << lang << ", offer " << offer << ": " << shown;
      }
    }
  }
  tr_set_language(1);
  design_space(DESIGN_W, DESIGN_H);
}
