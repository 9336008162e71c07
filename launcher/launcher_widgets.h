// launcher_widgets: the design space and its scale, the hit areas every
// clickable thing asks about its rectangle, the widgets and the list drawer
// every list page is made of. Main thread only. Its code is
// launcher_widgets.cpp.
#pragma once
#include <SDL.h>
#include <stddef.h>
#include <stdint.h>

#include "controls.h"
#include "lnch_state.h"
#include "lnch_ui.h"

struct Note;  // the note under the bars (launcher.h), drawn by draw_note

extern float S, OX, OY;  // pixels per design unit and the centring margins
// The frame's design space in units: DESIGN_W x DESIGN_H for the design
// layout; for the large-text layout as wide and as tall as the window, so
// that it uses the whole of it whatever its shape.
extern float g_dw, g_dh;
extern int g_text_size;  // launcher.ini's text_size: TEXT_AUTO, TEXT_NORMAL or TEXT_LARGE
extern int g_large;      // the last frame was laid out for large text
// The large-text layout's least design height and width: a window of any
// shape shows at least this much, and its scale comes from them, so that
// body text of 14 units is read at a cap height of 9 pixels on 640 x 480.
constexpr float LARGE_H = 358, LARGE_MIN_W = 477;
// The largest handheld screen the automatic text size reads as one.
constexpr int HANDHELD_W = 1280, HANDHELD_H = 800;
// 1 when a window of W x H output pixels (window units times g_px_per_x,
// g_px_per_y) is laid out for large text: text_size large, or automatic and
// the window smaller than the design size in either dimension, or at most
// HANDHELD_W x HANDHELD_H and of no size of the launcher's own (a
// handheld's full screen). Sets g_text_switch for the frame.
int text_large(int W, int H);
// 1 when the last frame's window has no size of the launcher's own (100,
// 125 or 150 %): a full screen, or a size the player dragged. The options
// page offers the text-size switch there; at the launcher's own sizes the
// page stays as it always was.
extern int g_text_switch;
// Stores the text size (TEXT_NORMAL or TEXT_LARGE) in launcher.ini; on
// failure the install bar says so and nothing changes.
void text_size_set(int size);

// A design x, y or length in window pixels for the current frame.
inline float px_x(float x) { return x * S + OX; }
inline float px_y(float y) { return y * S + OY; }
inline float px_len(float l) { return l * S; }

constexpr uint32_t INK = col(0xEEF2FFFF);
constexpr uint32_t GOLD = col(0xE8C46AFF);
constexpr uint32_t MUTE = col(0x9FB0D8FF);
// The colours every page shares, named once.
constexpr uint32_t FAIL_INK = col(0xFF9A8FFF);     // a failure's words, the failed bar's buttons
constexpr uint32_t CELL_FILL = col(0x0E1A3DFF);    // a list cell or a plain button at rest
constexpr uint32_t CELL_LIT = col(0x1F3470FF);     // a list cell under the mouse
constexpr uint32_t CELL_EDGE = col(0x2F4277FF);    // a list cell's outline
constexpr uint32_t BUTTON_EDGE = col(0x3A4F86FF);  // a plain button's outline

constexpr int KEY_SLOTS = 3;  // binding cells per game action

enum {
  ACT_LANG_MENU = 1,
  ACT_LANG_ENGLISH = 2,
  ACT_LANG_FRENCH = 3,
  ACT_LANG_GERMAN = 4,
  ACT_LANG_ITALIAN = 5,
  ACT_LANG_SPANISH = 6,
  ACT_CHAT = 7,
  ACT_REPO = 8,
  ACT_FOLDER = 9,
  ACT_RELEASES = 10,
  ACT_VERIFY = 11,
  ACT_OPTIONS = 12,
  ACT_PLAY = 13,
  ACT_RETRY = 14,
  ACT_MODE_CLASSIC = 15,
  ACT_MODE_ENHANCED = 16,
  ACT_FULLSCREEN = 17,
  ACT_VOLUME = 18,
  ACT_KEYS_PAD = 19,
  ACT_KEYS_KEYBOARD = 20,
  ACT_RESET_OPTIONS = 21,
  ACT_CLOSE_OPTIONS = 22,
  ACT_CHOOSE_ROM = 23,
  ACT_SIZE = 24,
  ACT_CLOSE_KEYS = 25,
  ACT_RESET_KEYS = 26,
  ACT_APP_MENU = 27,
  ACT_TEXT_SIZE = 28,  // the text-size switch: Normal or Large
  ACT_LATER = 33,      // the download going on stops, its part kept for the next start
  ACT_SKIP_PACK = 34,  // Modern plays without the HD pack: its download stops, the setting off
  ACT_HD_PACK = 29,    // the HD pack's download switch: hd_pack_download
  ACT_UPDATES = 35,    // the updates' switch: update_check
  // The messages' own buttons and the build log panel.
  ACT_OPEN_ROM_FOLDER = 40,
  ACT_SHOW_LOG = 41,
  ACT_LOG_OPEN_FILE = 42,
  ACT_LOG_COPY = 43,
  ACT_LOG_PANEL = 44,  // the panel's body: a click there keeps it open
  ACT_LOG_CLOSE = 45,
  ACT_KEY_SLOT = 1000,  // + KEY_SLOTS x action + slot, see key_cell_id
  ACT_KEY_SLOT_END = ACT_KEY_SLOT + KEY_SLOTS * CTL_COUNT,  // one past the last cell
};

// A binding cell's id: slot 0 and 1 the two keys, 2 the controller button of
// game action a.
constexpr int key_cell_id(int a, int slot) { return ACT_KEY_SLOT + KEY_SLOTS * a + slot; }
// The action and slot of a binding cell's id: 1, or 0 when id is no cell
// (a and slot untouched).
inline int key_cell_of(int id, int *a, int *slot) {
  if (id < ACT_KEY_SLOT || id >= ACT_KEY_SLOT_END) return 0;
  *a = (id - ACT_KEY_SLOT) / KEY_SLOTS;
  *slot = (id - ACT_KEY_SLOT) % KEY_SLOTS;
  return 1;
}

// The areas of the size switch's arrows and of the ROM browser.
enum {
  ACT_SIZE_DOWN = 30,     // "‹" of the size switch: one size smaller
  ACT_SIZE_UP = 31,       // "›": one size larger, Full screen last
  ACT_ROMS_CLOSE = 32,    // "×" of the ROM browser
  ACT_ROM_PLACE = 50,     // + place index, up to ACT_ROM_PLACE_END - 1
  ACT_ROM_PLACE_END = 58,
  ACT_ROM_ENTRY = 2000,   // + index of the entry in the browser's list
  ACT_ROM_ENTRY_END = 3000,
};

struct Hit {
  float x, y, w, h;      // window pixels
  int id;                // action id, never 0
  float rx, ry, rw, rh;  // what the focus ring hugs, window pixels: the area
                         // itself unless the element looks smaller (ring_box)
};
constexpr int MAX_HITS = 64;
extern Hit g_hits[MAX_HITS];
extern int g_nhits;
// The smaller of W / 1100 and H / 674: output pixels per design unit for an
// output of W x H pixels. Pure.
float design_scale(int W, int H);
// Sets S (design_scale's), OX and OY (the margins that
// centre the design area) for an output of W x H pixels: the start of a
// frame, so the hover questions of the frame before are forgotten.
void design_space(int W, int H);
// The same for the large-text layout: S from LARGE_H and LARGE_MIN_W, no
// margins, and g_dw x g_dh the whole window.
void design_space_large(int W, int H);
// Records a clickable area given in design units, in window pixels. When a
// frame already holds MAX_HITS areas the new one is dropped.
void hit(int id, float x, float y, float w, float h);
// Narrows the focus ring of the area recorded last to the design-unit box
// the element really shows (a link or a switch whose text is narrower than
// the row that takes its click). Nothing when no area was recorded.
void ring_box(float x, float y, float w, float h);
// A clickable element: records its area with id (as hit) and answers whether
// the mouse is over it (as hover). The one call for anything that is both.
int control(int id, float x, float y, float w, float h);
// The id of the last recorded area holding window pixel (x, y), or 0. Left
// and top edges are inside, right and bottom edges outside.
int hit_at(float x, float y);
// 1 when the mouse (g_shell.mx, my) is inside the design-unit area, with the same
// edge rule as hit_at; 0 before the mouse has moved. The question and its
// answer are kept for hover_moved.
int hover(float x, float y, float w, float h);
// 1 when the mouse where it is now would change the answer of a hover
// question asked since the last design_space (or when more were asked than
// could be kept): the frame on screen no longer shows the mouse. 0 when a
// frame drawn now would look the same.
int hover_moved(void);
// ui_text in design units (max_w 0 or less: no limit); returns the drawn
// width in design units.
float text(int font, uint32_t colour, const char *s, int align, float size, float x, float y,
           float max_w);
// The drawn width of a bold text as ui_text reports it, the sideways shift
// of the second pass included, in design units.
float bold_width(const char *s, float size);
// A rounded button with a centred bold label (none when label is empty);
// hovered it turns dark blue with a gold border. Records its area with id.
void button(const char *label, int id, uint32_t fill, uint32_t border, uint32_t text_colour,
            float x, float y, float w, float h);
// The same button with its label at size units.
void button_sized(const char *label, int id, uint32_t fill, uint32_t border, uint32_t text_colour,
                  float x, float y, float w, float h, float size);
// A panel with shadow, body and edge whose left edge is at x = 22.
void frame(float y, float w, float h);
// The same panel with its left edge at x.
void frame_at(float x, float y, float w, float h);
// Shapes in design units: a rounded box of one colour, its outline, a plain
// rectangle.
void box(uint32_t c, float x, float y, float w, float h, float radius);
void edge(uint32_t c, float x, float y, float w, float h, float radius, float thickness);
void rule(uint32_t c, float x, float y, float w, float h);
// The opening of a page: its frame (from y, h high), its title in gold, the
// close mark "×" carrying close_id and the rule under the heading.
void page_open(const char *title, int close_id, float y = 72, float h = 382);
// The foot of a page: rule, help line and the reset button carrying reset_id.
void page_foot(const char *help, int reset_id);
// One progress row at row top y from b (a frame's copy, never g_m itself):
// label, detail, title, track, fill (style 0 gold, 1 blue, red when failed)
// and, when b->state is 2, the RETRY button recorded as ACT_RETRY; the
// button of b->offer (ACT_OPEN_ROM_FOLDER, ACT_SHOW_LOG) left of it. A label
// too long for its line wraps onto two or three lines in smaller type, from
// the title's column to the detail and buttons. 1 when the whole label was
// drawn, 0 when even three lines of the smallest type had to cut its end.
int draw_bar(const char *title, const Bar *b, int style, float y);
// The length of a bar's fill in design units: its share of the track, 0 for
// none (a NaN included), the whole track beyond 1. Pure.
float bar_fill(const Bar *b);

// The large-text layout's progress row, w wide from (x, y): title and detail
// on its first line with RETRY and the offered button at its right end, the
// label on up to two lines under it, the track under the label's room.
// BAR_LARGE_H units high. 1 when the whole label was drawn, else 0.
constexpr float BAR_LARGE_H = 68;
constexpr float LARGE_BODY = 14, LARGE_SMALL = 11;  // body text and the smallest, units
int draw_bar_large(const char *title, const Bar *b, int style, float x, float y, float w);
// The note in the large-text layout, w wide from (x, y), on up to two lines.
void draw_note_large(const Note *n, float x, float y, float w);

// The note (g_note's copy) under the bars from row top y: one line of its
// text, or two in smaller type, in the failure or the confirmation colour;
// nothing when there is no note.
void draw_note(const Note *n, float y);
// A scrolling list on a page: rows of row_h design units from (x, y), w
// wide, rows of them shown at once, and its scroll bar's track at bar_x,
// beside the rows and as tall as they are.
struct ListView {
  float x, y, w, row_h;
  int rows;
  float bar_x;
};
// The first shown row of a list of count rows, rows at a time, for a wanted
// top: kept in 0..count - rows (0 when all fit).
int list_top(long long top, int count, int rows);
// The shown rows of a list of count from top: row(i, y) paints row i whose
// top is at y, and a faint rule parts two rows when ruled is 1. Returns how
// many rows were painted.
int list_rows(const ListView &v, int top, int count, int ruled, void (*row)(int i, float y));
// The list's scroll bar when count rows do not fit: a track, and a thumb as
// long as the share shown (never shorter than 12 units) at top's place.
void scroll_bar(const ListView &v, int top, int count);
