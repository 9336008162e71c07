// launcher_widgets: the 1100 x 674 design space the pages are laid out in,
// the hit areas a frame records for the next click, and the few widgets the
// pages are built from (text, button, panel, progress row). hit() and hover()
// are the only places that turn design units into pixels for clicks; a page
// never repeats that maths. Main thread only.
#include <stdio.h>

#include <iterator>

#include "launcher.h"
#include "launcher_hooks.h"
#include "lnch_text.h"

// ------------------------------------------------------------ [constants] --

constexpr uint32_t HOVER_FILL = col(0x1A2B5EFF);
constexpr uint32_t LABEL_DONE = col(0x9FF0B5FF);
constexpr float TRACK_X = 360, TRACK_W = 474;  // the progress track of a row
constexpr float BAR_TEXT_X = 210;  // a wrapped label starts in the title's column
constexpr int MAX_HOVERS = 64;                 // hover questions one frame may ask
constexpr float THUMB_MIN = 12;                // a scroll bar's shortest thumb
constexpr uint32_t SCROLL_TRACK = col(0x1A2547FF);
constexpr uint32_t SCROLL_THUMB = col(0x6A80C0FF);
constexpr uint32_t ROW_RULE = col(0xFFFFFF0E);  // between two rows of a list

// -------------------------------------------------------------- [globals] --

float S = 1, OX = 0, OY = 0;  // pixels per unit and margins; set each frame
float g_dw = DESIGN_W, g_dh = DESIGN_H;  // the frame's design space, set each frame
int g_text_size;              // launcher.ini's text_size
int g_large;                  // the frame is laid out for large text
void (*g_text_drawn)(const TextDrawn *t);  // set by tests only
float g_volume_x = VOLUME_X, g_volume_w = VOLUME_W;  // the slider's track as last drawn
int g_text_switch;            // the options page offers the text-size switch
Hit g_hits[MAX_HITS];         // the areas of the last drawn frame
int g_nhits;                  // how many of g_hits the frame recorded

// The hover questions the frame on screen asked, with their answers: a mouse
// move that changes none of them changes nothing on screen.
struct HoverAsked {
  float x, y, w, h;  // design units
  int over;
};
static HoverAsked g_hovers[MAX_HOVERS];
static int g_nhovers;          // entries in use
static bool g_hovers_lost;     // the frame asked more than MAX_HOVERS

// -------------------------------------------------------------- [helpers] --

// While keys or a controller move the focus, the pointer lights nothing: two
// highlights at once would leave the player guessing which one acts.
static int mouse_in(float x, float y, float w, float h) {
  if (g_shell.focus_shown) return 0;
  float mx = (g_shell.mx - OX) / S, my = (g_shell.my - OY) / S;
  return mx >= x && mx < x + w && my >= y && my < y + h;
}

// --------------------------------------------------------------- [public] --

float design_scale(int W, int H) {
  float sx = (float)W / DESIGN_W, sy = (float)H / DESIGN_H;
  return sx < sy ? sx : sy;
}

void design_space(int W, int H) {
  S = design_scale(W, H);
  OX = (W - DESIGN_W * S) / 2;
  OY = (H - DESIGN_H * S) / 2;
  g_dw = DESIGN_W, g_dh = DESIGN_H;
  g_large = 0;
  g_nhovers = 0;
  g_hovers_lost = false;
}

void design_space_large(int W, int H) {
  float sx = (float)W / LARGE_MIN_W, sy = (float)H / LARGE_H;
  S = sx < sy ? sx : sy;
  if (!(S > 0)) S = 1;
  OX = OY = 0;
  g_dw = W / S, g_dh = H / S;
  g_large = 1;
  g_nhovers = 0;
  g_hovers_lost = false;
}

int text_large(int W, int H) {
  // Compared in window units: a high-density display's extra pixels make
  // the window no larger to the eye.
  float w = g_px_per_x > 0 ? W / g_px_per_x : W, h = g_px_per_y > 0 ? H / g_px_per_y : H;
  int own = 0;
  for (int s : LAUNCHER_SIZES)
    own |= (int)(w + 0.5f) == DESIGN_W * s / 100 && (int)(h + 0.5f) == DESIGN_H * s / 100;
  g_text_switch = !own;
  int small = w < DESIGN_W || h < DESIGN_H;
  // A handheld's screen in full screen, 1280 x 800 on seven inches, is
  // larger than the design frame in pixels but not to the eye: scaled up,
  // body text would stand 8 pixels high. A window of the launcher's own
  // sizes is a desktop's and keeps the design layout.
  int handheld = !own && w <= HANDHELD_W + 0.5f && h <= HANDHELD_H + 0.5f;
  return g_text_size == TEXT_LARGE || (g_text_size == TEXT_AUTO && (small || handheld));
}

// The drawing kit works in pixels; these take design units like text() and
// button() do, for every page.

void box(uint32_t c, float x, float y, float w, float h, float radius) {
  ui_round_rect(c, c, px_x(x), px_y(y), px_len(w), px_len(h), px_len(radius));
}

void edge(uint32_t c, float x, float y, float w, float h, float radius, float thickness) {
  float px = px_x(x), py = px_y(y), pw = px_len(w), ph = px_len(h), t = px_len(thickness);
  // A line thinner than a pixel, drawn between pixels, may light none of
  // them: on a small window such a line becomes a whole pixel on whole pixels.
  if (t < 1) {
    float x1 = SDL_roundf(px + pw), y1 = SDL_roundf(py + ph);
    px = SDL_roundf(px), py = SDL_roundf(py), pw = x1 - px, ph = y1 - py, t = 1;
  }
  ui_round_border(c, px, py, pw, ph, px_len(radius), t);
}

void rule(uint32_t c, float x, float y, float w, float h) {
  ui_fill(c, px_x(x), px_y(y), px_len(w), px_len(h));
}

void hit(int id, float x, float y, float w, float h) {
  if (g_nhits >= MAX_HITS) return;  // the busiest frame records about half this
  float px = px_x(x), py = px_y(y), pw = px_len(w), ph = px_len(h);
  g_hits[g_nhits++] = Hit{px, py, pw, ph, id, px, py, pw, ph};
}

void ring_box(float x, float y, float w, float h) {
  if (g_nhits == 0) return;
  Hit &a = g_hits[g_nhits - 1];
  a.rx = px_x(x), a.ry = px_y(y), a.rw = px_len(w), a.rh = px_len(h);
}

int hit_at(float x, float y) {
  // Later areas are drawn on top, so they win.
  for (int i = g_nhits - 1; i >= 0; i--) {
    const Hit &a = g_hits[i];
    if (x >= a.x && x < a.x + a.w && y >= a.y && y < a.y + a.h) return a.id;
  }
  return 0;
}

int hover(float x, float y, float w, float h) {
  int over = mouse_in(x, y, w, h);
  if (g_nhovers < MAX_HOVERS) g_hovers[g_nhovers++] = HoverAsked{x, y, w, h, over};
  else g_hovers_lost = true;
  return over;
}

int control(int id, float x, float y, float w, float h) {
  hit(id, x, y, w, h);
  return hover(x, y, w, h);
}

int hover_moved(void) {
  if (g_hovers_lost) return 1;
  for (int i = 0; i < g_nhovers; i++) {
    const HoverAsked &a = g_hovers[i];
    if (mouse_in(a.x, a.y, a.w, a.h) != a.over) return 1;
  }
  return 0;
}

float bold_width(const char *s, float size) {
  Face *f = face(FONT_BOLD, px_len(size));
  if (!f) return 0;
  float shift = f->pixel_height / 26.0f;
  if (shift < 0.6f) shift = 0.6f;
  return (ui_text_width(FONT_BOLD, s, px_len(size)) + shift) / S;
}

float text(int font, uint32_t colour, const char *s, int align, float size, float x, float y,
           float max_w) {
  float drawn = ui_text(font, colour, s, align, px_len(size), px_x(x), px_y(y),
                        max_w > 0 ? px_len(max_w) : 0);
  if (g_text_drawn && s && s[0]) {
    float left = px_x(x) - (align == ALIGN_CENTER ? drawn / 2 : align == ALIGN_RIGHT ? drawn : 0);
    int cut = max_w > 0 && ui_text_width(font, s, px_len(size)) > px_len(max_w);
    TextDrawn t = {s, font, px_len(size), left, px_y(y), drawn, px_len(size), cut};
    g_text_drawn(&t);
  }
  return drawn / S;
}

// The fill of a button under the pointer: a dark one lights to the hover
// navy, a light one (RETRY's) grows lighter still, so that it keeps its
// colour and its dark words stay readable; navy there would read as a
// button that cannot be pressed.
static uint32_t hover_fill(uint32_t fill) {
  unsigned r = fill & 0xFF, g = fill >> 8 & 0xFF, b = fill >> 16 & 0xFF;
  if (r * 3 + g * 6 + b < 128 * 10) return HOVER_FILL;
  auto lift = [](unsigned c) { return c + (255 - c) * 2 / 5; };
  return lift(r) | lift(g) << 8 | lift(b) << 16 | (fill & 0xFF000000u);
}

void button_sized(const char *label, int id, uint32_t fill, uint32_t border, uint32_t text_colour,
                  float x, float y, float w, float h, float size) {
  int over = control(id, x, y, w, h);
  box(over ? hover_fill(fill) : fill, x, y, w, h, 10);
  edge(over ? GOLD : border, x, y, w, h, 10, 1);
  // The label's top sits 9/13 of its size above the middle: its capitals
  // centred.
  if (label && label[0])
    text(FONT_BOLD, text_colour, label, ALIGN_CENTER, size, x + w / 2, y + h / 2 - size * 9 / 13,
         w - 12);
}

void button(const char *label, int id, uint32_t fill, uint32_t border, uint32_t text_colour,
            float x, float y, float w, float h) {
  button_sized(label, id, fill, border, text_colour, x, y, w, h, 13);
}

void frame_at(float x, float y, float w, float h) {
  const uint32_t shadow = col(0x0B1430E6);
  box(shadow, x - 2, y - 2, w + 4, h + 4, 14);
  ui_round_rect(col(0x14275AD7), col(0x0B1638EE), px_x(x), px_y(y), px_len(w), px_len(h),
                px_len(12));
  edge(col(0xC9D6FFFF), x, y, w, h, 12, 2);
}

void frame(float y, float w, float h) { frame_at(22, y, w, h); }

void page_open(const char *title, int close_id, float y, float h) {
  frame(y, 1056, h);
  text(FONT_TITLE, GOLD, title, ALIGN_LEFT, 15, 40, 86, 0);
  uint32_t c = control(close_id, 1036, 80, 32, 30) ? GOLD : INK;
  text(FONT_BOLD, c, "×", ALIGN_CENTER, 18, 1052, 81, 0);
  rule(col(0xFFFFFF22), 22, 117, 1056, 1);
}

void page_foot(const char *help, int reset_id) {
  rule(col(0xFFFFFF18), 22, 408, 1056, 1);
  text(FONT_BODY, MUTE, help, ALIGN_LEFT, 13, 40, 423, 796);
  button(tr("reset_defaults"), reset_id, CELL_FILL, BUTTON_EDGE, INK, 860, 416, 200, 30);
}

int list_top(long long top, int count, int rows) {
  long long most = count > rows ? count - rows : 0;
  return top < 0 ? 0 : top > most ? (int)most : (int)top;
}

int list_rows(const ListView &v, int top, int count, int ruled, void (*row)(int i, float y)) {
  int shown = 0;
  for (int r = 0; r < v.rows && top + r < count; r++) {
    float y = v.y + v.row_h * r;
    if (ruled && r > 0) rule(ROW_RULE, v.x, y, v.w, 1);
    row(top + r, y);
    shown++;
  }
  return shown;
}

void scroll_bar(const ListView &v, int top, int count) {
  if (count <= v.rows) return;
  float track = v.row_h * v.rows;
  float thumb = track * v.rows / count;
  if (thumb < THUMB_MIN) thumb = THUMB_MIN;
  float at = (track - thumb) * top / (count - v.rows);
  box(SCROLL_TRACK, v.bar_x, v.y, 4, track, 2);
  box(SCROLL_THUMB, v.bar_x, v.y + at, 4, thumb, 2);
}

// Lines [0, n) of a wrapped bold text, lh apart from (x, y).
static void draw_lines(uint32_t colour, const char *s, const UiLine *lines, int n, float size,
                       float x, float y, float lh) {
  for (int i = 0; i < n; i++) {
    char line[1024];
    snprintf(line, sizeof line, "%.*s", lines[i].len, s + lines[i].start);
    text(FONT_BOLD, colour, line, ALIGN_LEFT, size, x, y + i * lh, 0);
  }
}

// Wraps a bold text into w units in the first of fits that holds it whole
// and draws it from (x, y); what holds in none loses the end of its last
// line of the last fit to "…". 1 when it was drawn whole.
struct WrapFit {
  float size;
  int lines;
};
static int draw_wrapped(uint32_t colour, const char *s, const WrapFit *fits, int nfits, float x,
                        float y, float w) {
  UiLine lines[3];
  for (int k = 0; k < nfits; k++) {
    int n = ui_wrap(FONT_BOLD, s, px_len(fits[k].size), px_len(w), lines, fits[k].lines);
    if (n <= 0) continue;
    draw_lines(colour, s, lines, n, fits[k].size, x, y, fits[k].size * 1.15f);
    return 1;
  }
  const WrapFit &last = fits[nfits - 1];
  float lh = last.size * 1.15f;
  int n = ui_wrap(FONT_BOLD, s, px_len(last.size), px_len(w), lines, last.lines - 1);
  if (n <= 0) n = 0;
  draw_lines(colour, s, lines, n, last.size, x, y, lh);
  const char *rest = n > 0 ? s + lines[n - 1].start + lines[n - 1].len : s;
  while (*rest == ' ') rest++;
  text(FONT_BOLD, colour, rest, ALIGN_LEFT, last.size, x, y + n * lh, w);
  return 0;
}

// The label of a bar row in the room left of its detail and buttons: one
// line at the usual size when it fits; else, from the title's column on, two
// or three lines in smaller type above the track. Only a text that fits in no
// such way loses its end to "…". A failure starts in the title's column
// whatever its length: failures of one bar, short and long, then read from
// one edge. 1 when the whole text was drawn, else 0.
static int draw_bar_label(const char *label, uint32_t colour, float y, float right, int failed) {
  float x = failed ? BAR_TEXT_X : TRACK_X;
  if (ui_text_width(FONT_BOLD, label, px_len(13.5f)) <= px_len(right - x)) {
    text(FONT_BOLD, colour, label, ALIGN_LEFT, 13.5f, x, y, 0);
    return 1;
  }
  struct Fit {
    float size;
    int lines;
  };
  static constexpr Fit FITS[] = {{12, 2}, {11, 2}, {11, 3}, {10, 3}, {9, 3}};
  UiLine lines[3];
  int n = 0;
  Fit fit = FITS[std::size(FITS) - 1];
  for (const Fit &f : FITS) {
    n = ui_wrap(FONT_BOLD, label, px_len(f.size), px_len(right - BAR_TEXT_X), lines, f.lines);
    if (n > 0) {
      fit = f;
      break;
    }
  }
  // The block ends just above the title beside the track.
  float lh = fit.size * 1.15f, top = y + 14 - (n > 0 ? n : fit.lines) * lh;
  if (n == 0) {  // too long even so: the third line takes the rest, cut
    ui_wrap(FONT_BOLD, label, px_len(fit.size), px_len(right - BAR_TEXT_X), lines, 2);
    draw_lines(colour, label, lines, 2, fit.size, BAR_TEXT_X, top, lh);
    const char *rest = label + lines[1].start + lines[1].len;
    while (*rest == ' ') rest++;
    text(FONT_BOLD, colour, rest, ALIGN_LEFT, fit.size, BAR_TEXT_X, top + 2 * lh, right - BAR_TEXT_X);
    return 0;
  }
  draw_lines(colour, label, lines, n, fit.size, BAR_TEXT_X, top, lh);
  return 1;
}

// The filled length of a track w long for the bar's share; a NaN fails
// both tests and fills nothing.
static float fill_of(const Bar *b, float w) {
  float f = b->frac;
  if (f > 1) return w;
  return f > 0 ? w * f : 0;
}

float bar_fill(const Bar *b) { return fill_of(b, TRACK_W); }

// The button a bar offers beside its text, by Bar::offer.
// A failure's offer is edged in its red, a download's in a plain button's.
static constexpr struct {
  const char *caption;
  int id;
  uint32_t edge;
} OFFERS[] = {{"", 0, 0},
              {"open_folder", ACT_OPEN_ROM_FOLDER, FAIL_INK},
              {"show_log", ACT_SHOW_LOG, FAIL_INK},
              {"choose_rom", ACT_CHOOSE_ROM, FAIL_INK},
              {"later", ACT_LATER, BUTTON_EDGE},
              {"skip_pack", ACT_SKIP_PACK, BUTTON_EDGE}};
static int bar_offers(const Bar *b) { return b->offer > 0 && b->offer < (int)std::size(OFFERS); }

// The bar's colour for its label, by its state.
static uint32_t bar_label_colour(const Bar *b) {
  return b->state == 1 ? LABEL_DONE : b->state == 2 ? FAIL_INK : INK;
}

// A bar's track from (x, y), w x h, filled to its share in its style's
// colours, red when it failed.
static void bar_track(const Bar *b, int style, float x, float y, float w, float h) {
  float tx = px_x(x), ty = px_y(y);
  const uint32_t track = col(0x1A2547FF);
  ui_round_rect(track, track, tx, ty, px_len(w), px_len(h), px_len(5));
  const float fill = fill_of(b, w);
  if (fill > 0) {
    if (b->state == 2) {
      const uint32_t red = col(0xC0453FFF);
      ui_round_rect(red, red, tx, ty, px_len(fill), px_len(h), px_len(5));
    } else if (fill > 4) {  // the gradient sits 2 units inside each end; less would run backwards
      uint32_t left = style == 0 ? col(0xB8892FFF) : col(0x2B7FD0FF);
      uint32_t right = style == 0 ? col(0xFFF3C4FF) : col(0xCFE9FFFF);
      ui_hgrad(left, right, px_x(x + 2), ty, px_len(fill - 4), px_len(h));
    }
  }
  ui_round_border(col(0x2C3B6AFF), tx, ty, px_len(w), px_len(h), px_len(5), S);
}

int draw_bar_large(const char *title, const Bar *b, int style, float x, float y, float w) {
  const float size = LARGE_BODY, bh = 24;
  float right = x + w;
  // A failure's two buttons beside a long title on a narrow window: both
  // step down to the smallest body type and tighter margins, so that all
  // three stay whole on the line.
  const char *offer = bar_offers(b) ? tr(OFFERS[b->offer].caption) : "";
  float pad = 24, title_size = size, need = bold_width(title, size) + 8;
  if (b->state == 2) need += bold_width(tr("retry"), size) + pad + 8;
  if (offer[0]) need += bold_width(offer, size) + pad + 8;
  if (need > w) pad = 14, title_size = size - 1;
  if (b->state == 2) {
    float bw = bold_width(tr("retry"), size) + pad;
    right -= bw;
    button_sized(tr("retry"), ACT_RETRY, FAIL_INK, FAIL_INK, col(0x0B1430FF), right, y, bw, bh, size);
    right -= 8;
  }
  if (offer[0]) {
    float bw = bold_width(offer, size) + pad;
    right -= bw;
    button_sized(offer, OFFERS[b->offer].id, CELL_FILL, OFFERS[b->offer].edge, INK, right, y, bw,
                 bh, size);
    right -= 8;
  }
  // A download's figures beside its Later on a narrow window say more than
  // the bar's title, which gives way to them.
  float detail_w = b->detail[0] ? ui_text_width(FONT_BODY, b->detail, px_len(size)) / S : 0;
  int titled = !(detail_w > 0 && bold_width(title, title_size) + 12 + detail_w > right - x);
  float title_w =
      titled ? text(FONT_BOLD, GOLD, title, ALIGN_LEFT, title_size, x, y + 3, right - x) : -12;
  if (b->detail[0])
    text(FONT_BODY, MUTE, b->detail, ALIGN_RIGHT, size, right, y + 3, right - x - title_w - 12);
  char label[512];
  bar_label(b, label, sizeof label);
  // Two lines at most: a third would reach the track.
  static constexpr WrapFit FITS[] = {{LARGE_BODY, 2}, {13, 2}, {12, 2}, {LARGE_SMALL + 0.5f, 2}};
  int whole = draw_wrapped(bar_label_colour(b), label, FITS, 4, x, y + 25, w);
  bar_track(b, style, x, y + BAR_LARGE_H - 6, w, 6);
  return whole;
}

void draw_note_large(const Note *n, float x, float y, float w) {
  if (!n->key[0]) return;
  char note[1024];
  tr_fill(note, sizeof note, tr(n->key), n->arg[0] ? tr(n->arg) : nullptr);
  static constexpr WrapFit FITS[] = {{13, 1}, {LARGE_SMALL + 0.5f, 2}};
  draw_wrapped(n->failed ? FAIL_INK : LABEL_DONE, note, FITS, 2, x, y, w);
}

int draw_bar(const char *title, const Bar *b, int style, float y) {
  uint32_t label_colour = bar_label_colour(b);
  float d = 0;  // room the detail takes at the label_end end of the row
  if (b->detail[0]) d = ui_text_width(FONT_BODY, b->detail, 12.5f * S) / S + 12;
  float label_end = TRACK_X + TRACK_W - d;  // the label's label_end end
  if (b->state == 2) {
    button(tr("retry"), ACT_RETRY, FAIL_INK, FAIL_INK, col(0x0B1430FF), 734 - d, y - 4,
           100, 22);
    label_end -= 110;
  }
  if (bar_offers(b)) {
    const char *caption = tr(OFFERS[b->offer].caption);
    float w = bold_width(caption, 13) + 24;
    label_end -= w;
    button(caption, OFFERS[b->offer].id, CELL_FILL, OFFERS[b->offer].edge, INK, label_end, y - 4, w,
           22);
    label_end -= 10;
  }
  char label[512];
  bar_label(b, label, sizeof label);
  int whole = draw_bar_label(label, label_colour, y, label_end, b->state == 2);
  if (b->detail[0]) text(FONT_BODY, MUTE, b->detail, ALIGN_RIGHT, 12.5f, 834, y + 1, 0);
  text(FONT_BOLD, GOLD, title, ALIGN_LEFT, 12, 210, y + 18, 142);

  bar_track(b, style, TRACK_X, y + 24, TRACK_W, 9);
  return whole;
}

void draw_note(const Note *n, float y) {
  if (!n->key[0]) return;
  char note[1024];
  tr_fill(note, sizeof note, tr(n->key), n->arg[0] ? tr(n->arg) : nullptr);
  uint32_t colour = n->failed ? FAIL_INK : LABEL_DONE;
  const float right = TRACK_X + TRACK_W;
  // One line, else two in smaller type; only what fits in neither loses its end.
  static constexpr float SIZES[] = {12, 11, 10};
  UiLine lines[2];
  for (float size : SIZES) {
    int count = ui_wrap(FONT_BOLD, note, px_len(size), px_len(right - BAR_TEXT_X), lines, 2);
    if (count <= 0) continue;
    draw_lines(colour, note, lines, count, size, BAR_TEXT_X, y, size * 1.15f);
    return;
  }
  text(FONT_BOLD, colour, note, ALIGN_LEFT, 10, BAR_TEXT_X, y, right - BAR_TEXT_X);
}
