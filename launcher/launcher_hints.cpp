// launcher_hints: the buttons as the player's hands know them. A help text
// that names a controller button names it as the controller in hand labels
// it (the face buttons sit in the same places on every family, but Nintendo
// swaps the letters of Xbox's A and B, X and Y, and PlayStation prints
// shapes), and the hint bar shows, once the player has moved the focus with
// keys or a controller, the buttons that act on the page shown. Main thread.
//
// Index: [names] the face buttons' names, [glyphs] the small pictures of
// buttons and keys, [pages] what acts where, [public].
#include <SDL.h>
#include <stdio.h>

#include <iterator>

#include "controls.h"
#include "launcher.h"
#include "lnch_text.h"

// ------------------------------------------------------------ [constants] --

constexpr float HINT_SIZE = 12.5f;   // the hint bar's type
constexpr float GLYPH_H = 18;        // a glyph's height, design units
constexpr float GLYPH_GAP = 6;       // between a glyph and its word
constexpr float ITEM_GAP = 20;       // between one hint and the next
constexpr uint32_t GLYPH_FILL = col(0xDDE4F7FF);
constexpr uint32_t GLYPH_INK = col(0x0B1430FF);
constexpr uint32_t KEY_CAP = col(0x1A2547FF);

// ---------------------------------------------------------------- [names] --

// The four face buttons by SDL's button number (A, B, X, Y: south, east,
// west, north) and family: a letter, or a text key for PlayStation's shapes.
static const char *const FACE[4][4] = {
    {"A", "B", "X", "Y"},                                         // generic: Xbox's layout
    {"pad_cross", "pad_circle", "pad_square", "pad_triangle"},    // PlayStation
    {"A", "B", "X", "Y"},                                         // Xbox
    {"B", "A", "Y", "X"},                                         // Nintendo: letters swapped
};

static int family(void) {
  return g_ctl_pad_style >= 0 && g_ctl_pad_style < 4 ? g_ctl_pad_style : PAD_STYLE_GENERIC;
}

// --------------------------------------------------------------- [glyphs] --

enum Glyph {
  G_NONE,
  G_DPAD,    // the controller's direction pad
  G_OK,      // the face button that chooses
  G_BACK,    // the one that goes back
  G_X,       // the face buttons, by SDL's number
  G_Y,
  G_START,
  G_ARROWS,  // the keyboard's four arrows
  G_UPDOWN,  // its up and down arrows
  G_TAB,
  G_RETURN,
  G_ESC,
  G_DELETE,
};

static float cap_width(const char *word) {
  float w = bold_width(word, 11) + 12;
  return w < GLYPH_H + 4 ? GLYPH_H + 4 : w;
}

// The cap of a keyboard key: a rounded box as wide as its word; its width.
static float key_cap(const char *word, float x, float y) {
  float w = cap_width(word);
  box(KEY_CAP, x, y, w, GLYPH_H, 4);
  edge(MUTE, x, y, w, GLYPH_H, 4, 1);
  text(FONT_BOLD, INK, word, ALIGN_CENTER, 11, x + w / 2, y + 2, 0);
  return w;
}

// A small arrow head in design units, pointing by (dx, dy), centred at (cx, cy).
static void arrow(float cx, float cy, int dx, int dy, uint32_t c) {
  float a = 3.2f;
  float tx = cx + dx * a, ty = cy + dy * a;             // the tip
  float bx = cx - dx * a, by = cy - dy * a;             // the middle of the base
  float ox = dy * a, oy = dx * a;                       // half the base, across
  ui_triangle(c, px_x(tx), px_y(ty), px_x(bx + ox), px_y(by + oy), px_x(bx - ox), px_y(by - oy));
}

// A bar of thickness t from (x1, y1) to (x2, y2), as two triangles.
static void stroke(float x1, float y1, float x2, float y2, float t, uint32_t c) {
  float dx = x2 - x1, dy = y2 - y1, len = SDL_sqrtf(dx * dx + dy * dy);
  if (len <= 0) return;
  float ox = -dy / len * t / 2, oy = dx / len * t / 2;
  ui_triangle(c, px_x(x1 + ox), px_y(y1 + oy), px_x(x2 + ox), px_y(y2 + oy), px_x(x2 - ox), px_y(y2 - oy));
  ui_triangle(c, px_x(x1 + ox), px_y(y1 + oy), px_x(x2 - ox), px_y(y2 - oy), px_x(x1 - ox), px_y(y1 - oy));
}

// A face button: a light disc with its letter, or with its shape on a
// PlayStation controller.
static float face(int button, float x, float y) {
  float d = GLYPH_H, cx = x + d / 2, cy = y + d / 2;
  box(GLYPH_FILL, x, y, d, d, d / 2);
  const char *name = FACE[family()][button];
  if (family() != PAD_STYLE_PLAYSTATION) {
    text(FONT_BOLD, GLYPH_INK, name, ALIGN_CENTER, 11, cx, y + 2, 0);
    return d;
  }
  float r = 4.5f;
  switch (button) {
    case SDL_CONTROLLER_BUTTON_A:
      stroke(cx - r, cy - r, cx + r, cy + r, 1.8f, GLYPH_INK);
      stroke(cx - r, cy + r, cx + r, cy - r, 1.8f, GLYPH_INK);
      break;
    case SDL_CONTROLLER_BUTTON_B: edge(GLYPH_INK, cx - r, cy - r, 2 * r, 2 * r, r, 1.6f); break;
    case SDL_CONTROLLER_BUTTON_X: edge(GLYPH_INK, cx - r, cy - r, 2 * r, 2 * r, 0.5f, 1.6f); break;
    default:
      stroke(cx, cy - r, cx + r, cy + r * 0.8f, 1.6f, GLYPH_INK);
      stroke(cx + r, cy + r * 0.8f, cx - r, cy + r * 0.8f, 1.6f, GLYPH_INK);
      stroke(cx - r, cy + r * 0.8f, cx, cy - r, 1.6f, GLYPH_INK);
      break;
  }
  return d;
}

// Draws glyph g with its left edge at x, its top at y; returns its width.
static float glyph(int g, float x, float y) {
  float d = GLYPH_H, cx = x + d / 2, cy = y + d / 2;
  switch (g) {
    case G_DPAD:
      box(GLYPH_FILL, cx - 3, y, 6, d, 1.5f);
      box(GLYPH_FILL, x, cy - 3, d, 6, 1.5f);
      return d;
    case G_OK: return face(pad_ok_button(), x, y);
    case G_BACK: return face(pad_back_button(), x, y);
    case G_X: return face(SDL_CONTROLLER_BUTTON_X, x, y);
    case G_Y: return face(SDL_CONTROLLER_BUTTON_Y, x, y);
    case G_START: {
      char name[64];
      controls_pad_name(SDL_CONTROLLER_BUTTON_START, name, sizeof name);
      return key_cap(name, x, y);
    }
    case G_ARROWS:
    case G_UPDOWN: {
      float w = g == G_ARROWS ? 34 : 22;
      box(KEY_CAP, x, y, w, d, 4);
      edge(MUTE, x, y, w, d, 4, 1);
      float mx = x + w / 2;
      if (g == G_ARROWS) {
        arrow(mx - 9, cy, -1, 0, INK);
        arrow(mx + 9, cy, 1, 0, INK);
        arrow(mx, cy - 4, 0, -1, INK);
        arrow(mx, cy + 4, 0, 1, INK);
      } else {
        arrow(mx, cy - 4, 0, -1, INK);
        arrow(mx, cy + 4, 0, 1, INK);
      }
      return w;
    }
    case G_TAB: return key_cap("Tab", x, y);
    case G_RETURN: return key_cap(tr("key_return"), x, y);
    case G_ESC: return key_cap(tr("key_esc"), x, y);
    case G_DELETE: return key_cap(tr("key_delete"), x, y);
    default: return 0;
  }
}

// The width glyph g takes, as glyph() draws it.
static float glyph_width(int g) {
  switch (g) {
    case G_START: {
      char name[64];
      controls_pad_name(SDL_CONTROLLER_BUTTON_START, name, sizeof name);
      return cap_width(name);
    }
    case G_ARROWS: return 34;
    case G_UPDOWN: return 22;
    case G_TAB: return cap_width("Tab");
    case G_RETURN: return cap_width(tr("key_return"));
    case G_ESC: return cap_width(tr("key_esc"));
    case G_DELETE: return cap_width(tr("key_delete"));
    default: return GLYPH_H;
  }
}

// ---------------------------------------------------------------- [pages] --

// One hint: what the controller and the keyboard press for it (G_NONE where
// one of them has nothing for it) and what it does.
struct Hint {
  int pad, key;
  const char *word;
};

static const Hint MAIN_HINTS[] = {{G_DPAD, G_ARROWS, "hint_move"},
                                  {G_OK, G_RETURN, "hint_choose"},
                                  {G_START, G_NONE, "hint_play"},
                                  {G_Y, G_NONE, "hint_options"}};
// While a download goes on: the button that stops it for later.
static const Hint DOWNLOAD_HINTS[] = {{G_DPAD, G_ARROWS, "hint_move"},
                                      {G_OK, G_RETURN, "hint_choose"},
                                      {G_START, G_NONE, "hint_play"},
                                      {G_X, G_NONE, "hint_later"},
                                      {G_Y, G_NONE, "hint_options"}};
static const Hint PAGE_HINTS[] = {{G_DPAD, G_ARROWS, "hint_move"},
                                  {G_OK, G_RETURN, "hint_choose"},
                                  {G_BACK, G_ESC, "hint_back"}};
static const Hint OPTIONS_HINTS[] = {{G_DPAD, G_ARROWS, "hint_move"},
                                     {G_OK, G_RETURN, "hint_choose"},
                                     {G_BACK, G_ESC, "hint_back"},
                                     {G_Y, G_NONE, "hint_close_options"}};
static const Hint BINDINGS_HINTS[] = {{G_DPAD, G_TAB, "hint_move"},
                                      {G_NONE, G_UPDOWN, "hint_scroll"},
                                      {G_OK, G_RETURN, "hint_change"},
                                      {G_X, G_DELETE, "hint_clear"},
                                      {G_BACK, G_ESC, "hint_back"}};
static const Hint CAPTURE_HINTS[] = {{G_NONE, G_ESC, "hint_cancel"}};
static const Hint LOG_HINTS[] = {{G_DPAD, G_UPDOWN, "hint_scroll"},
                                 {G_OK, G_RETURN, "hint_choose"},
                                 {G_BACK, G_ESC, "hint_close"}};

// The hints of the page shown, and how many.
static const Hint *page_hints(int later, int *count) {
#define HINTS(table) (*count = (int)std::size(table), table)
  if (g_shell.log) return HINTS(LOG_HINTS);
  if (g_shell.options && g_shell.keys) return g_shell.cap >= 0 ? HINTS(CAPTURE_HINTS) : HINTS(BINDINGS_HINTS);
  if (g_shell.options) return HINTS(OPTIONS_HINTS);
  if (g_shell.roms || g_shell.lang_menu) return HINTS(PAGE_HINTS);
  return later ? HINTS(DOWNLOAD_HINTS) : HINTS(MAIN_HINTS);
#undef HINTS
}

// --------------------------------------------------------------- [public] --

int pad_ok_button(void) {
  return family() == PAD_STYLE_NINTENDO ? SDL_CONTROLLER_BUTTON_B : SDL_CONTROLLER_BUTTON_A;
}

int pad_back_button(void) {
  return family() == PAD_STYLE_NINTENDO ? SDL_CONTROLLER_BUTTON_A : SDL_CONTROLLER_BUTTON_B;
}

const char *pad_face_name(int button) {
  if (button < SDL_CONTROLLER_BUTTON_A || button > SDL_CONTROLLER_BUTTON_Y) return "";
  return tr(FACE[family()][button]);
}

void pad_text(char *dst, size_t size, const char *key, int button_a, int button_b) {
  tr_fill(dst, size, tr(key), pad_face_name(button_a), button_b >= 0 ? pad_face_name(button_b) : nullptr);
}

float draw_hint_bar(float x, float y, float max_x, int later) {
  if (!g_shell.hints) return 0;
  int pad = g_shell.hints == 2, count = 0;
  const Hint *hints = page_hints(later, &count);
  float at = x;
  for (int i = 0; i < count; i++) {
    int g = pad ? hints[i].pad : hints[i].key;
    if (g == G_NONE) continue;
    const char *word = tr(hints[i].word);
    // A hint that would not fit whole is left out with the ones after it.
    float need = ui_text_width(FONT_BODY, word, px_len(HINT_SIZE)) / S + glyph_width(g) + GLYPH_GAP;
    if (at + need > max_x) break;
    at += glyph(g, at, y) + GLYPH_GAP;
    at += text(FONT_BODY, INK, word, ALIGN_LEFT, HINT_SIZE, at, y + 1, 0) + ITEM_GAP;
  }
  return at - x;
}
