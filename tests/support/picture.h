// Pictures of what the launcher drew, read at design points: a screenshot
// PNG (LMRK_LAUNCHER_SHOT) or a real window (desktop.h). Colours are
// 0xRRGGBB throughout. Below, the places of the pages that the tests click
// or look at and the colours drawn there, named once for every test.
#pragma once
#include <string>
#include <vector>

// ---------------------------------------------------------- [page places] --

// Design points of the elements a person clicks.
constexpr float PLAY_X = 968, PLAY_Y = 583;
constexpr float OPTIONS_X = 104, OPTIONS_Y = 609;
constexpr float LANG_X = 766, LANG_Y = 31;          // the language menu's button
constexpr float CLASSIC_X = 292, MODERN_X = 808, CARD_Y = 180;
constexpr float DISPLAY_X = 425, DISPLAY_Y = 258;
constexpr float SIZE_X = 425, SIZE_Y = 340;
constexpr float KEYBOARD_X = 950, KEYBOARD_Y = 299;
constexpr float APP_MENU_X = 950, APP_MENU_Y = 340;
constexpr float HD_PACK_X = 425, UPDATES_X = 950, SWITCHES_Y = 381;  // the two switches' row
constexpr float RESET_X = 960, RESET_Y = 431;       // on the options and bindings pages
constexpr float VOLUME_Y = 258;                     // the slider's track runs from x 840 to 1010
constexpr float PLAY_PROBE_X = 862, PLAY_PROBE_Y = 556;  // inside PLAY's body, near its top
constexpr float CARD_PROBE_Y = 140;                      // inside both mode cards
constexpr float CLASSIC_PROBE_X = 520, MODERN_PROBE_X = 1036;
constexpr float MENU_PROBE_X = 830;  // inside the language menu's rows

constexpr float UPPER_BAR_Y = 538, LOWER_BAR_Y = 596;  // the bars' row tops (design layout)

// The middle of row n (1 English .. 5 Spanish) of the open language menu.
constexpr float language_row(int n) { return 56 + 32 * (n - 1) + 16; }
// The middle of row n (from 0) of the bindings page's cells.
constexpr float key_cell(int row) { return 148 + 30 * row + 15; }

// --------------------------------------------------------- [page colours] --

constexpr unsigned PLAY_TOP = 0xF5DB93;       // the active PLAY body near its top
constexpr unsigned PLAY_OFF = 0x141C36;       // the unavailable PLAY body
constexpr unsigned CARD_ON = 0x1A2A5E;        // selected mode card
constexpr unsigned CARD_OFF = 0x0B1638;       // the other card
constexpr unsigned KNOB = 0xEEF2FF;           // the volume knob (INK)
constexpr unsigned VOLUME_TRACK = 0x38446B;   // the volume track past the knob
constexpr unsigned VOLUME_FILL = 0xE8C46A;    // the volume track up to the knob (GOLD)
constexpr unsigned CELL = 0x0E1A3D;           // a binding cell
constexpr unsigned CELL_HOVER = 0x1F3470;     // a binding cell under the mouse
constexpr unsigned CELL_CAPTURED = 0x3A2F10;  // a binding cell waiting for a key
constexpr unsigned THUMB = 0x6A80C0;          // the bindings scrollbar's thumb
constexpr unsigned SCROLL_TRACK = 0x1A2547;   // and its track
constexpr unsigned GOLD_FILL = 0xB8892F;      // left end of the upper bar's fill
constexpr unsigned BLUE_FILL = 0x2B7FD0;      // left end of the lower bar's fill
constexpr unsigned FAILED_FILL = 0xC0453F;    // a failed bar's fill
constexpr unsigned ALERT = 0xFF9A8F;          // RETRY, a failed bar's message, the no-controller note
constexpr unsigned BAR_TRACK = 0x1A2547;      // an empty bar
constexpr unsigned MENU_ROW = 0x1F3470;       // the language menu's chosen row
constexpr unsigned PANEL_EDGE = 0xC9D6FF;     // the options panel's edge

// ------------------------------------------------------------- [pictures] --

struct Picture {
  int w = 0, h = 0;                // 0 x 0: no picture could be had
  std::vector<unsigned char> px;   // red, green, blue, alpha; row after row
  float s = 1, ox = 0, oy = 0;     // design point (x, y) is pixel (x*s+ox, y*s+oy)
  // The pixel at design point (x, y) as 0xRRGGBB, or -1 outside the picture.
  int at(float x, float y) const;
  // Where design point (x, y) falls, in pixels; false outside the picture.
  bool pixel_of(float x, float y, int *px_x, int *px_y) const;
};

// Sets p's design frame the way the launcher fits its 1100 x 674 design
// space into a window of p's size: scaled to fit, centred.
void picture_fit_design(Picture *p);
// A PNG file as a picture with its design frame; 0 x 0 when unreadable.
Picture picture_load(const std::string &png);
// Writes p as a PNG file, for a person to look at; 1 on success.
int picture_save(const Picture &p, const std::string &png);

// -------------------------------------------------------------- [colours] --

// The largest difference of red, green or blue between got and want; 256
// when got is -1 (outside a picture).
int colour_distance(int got, unsigned want);
// 1 when got is within tol of want in each of red, green and blue.
int colour_near(int got, unsigned want, int tol);
// ---------------------------------------------------------------- [bars] --

// The row of a bar of the design layout at row top y (its label, the
// button it offers and its figures) as one number, which changes when any
// of them is drawn otherwise.
unsigned long long bar_row(const Picture &p, float y);
// The design x of the middle of the button a bar at row top y offers beside
// its label (Later, say: edged as a plain button); false when it offers none.
bool bar_offer_x(const Picture &p, float y, float *x);

// "#RRGGBB" (or "outside" for -1), for failure messages.
std::string colour_text(int rgb);
// Pixels of the design rectangle [x0, x1) x [y0, y1) near colour, within tol.
int count_near(const Picture &p, int x0, int y0, int x1, int y1, unsigned colour, int tol);
// Pixels of the design rectangle [x0, x1) x [y0, y1) that differ between a and b.
int count_changed(const Picture &a, const Picture &b, int x0, int y0, int x1, int y1);
