// launcher_page_options: the options page that replaces the news panel while
// g_shell.options is set and no bindings page is open. It draws the settings as
// the shell holds them (mode cards, the setting rows, the applications-menu
// entry, the switches of the HD pack and the updates with the space their
// downloads need, reset) and records one area per setting; what a click
// does is action()'s. Main thread.
#include <stdio.h>

#include "launcher.h"
#include "lnch_ini.h"
#include "lnch_speed.h"
#include "lnch_text.h"
#include "update.h"

// ------------------------------------------------------------ [constants] --

static constexpr float CARD_Y = 132, CARD_W = 504, CARD_H = 96;
// Four lines of two rows between the cards and the foot's rule at 408.
static constexpr float ROW_W = 495, ROW_H = 36, ROW_Y = 240, ROW_PITCH = 41;
// The rows in the order they are drawn: the design layout has all but the
// last, whose switch stands in its heading.
enum {
  ROW_WINDOW, ROW_VOLUME, ROW_KEYS_PAD, ROW_KEYS_KEYBOARD, ROW_SIZE, ROW_APP_MENU,
  ROW_HD_PACK, ROW_UPDATES, ROW_TEXT_SIZE, ROWS
};
static constexpr uint32_t ICON = col(0x9FD0FFFF);
static constexpr float ARROW_PAD = 10;  // room around an arrow of the size switch that takes its click

// -------------------------------------------------------------- [helpers] --

static void mode_card(int card) {
  float c = card == 0 ? 40 : 556;
  int selected = card == 0 ? g_classic : !g_classic;
  int hovered = control(card == 0 ? ACT_MODE_CLASSIC : ACT_MODE_ENHANCED, c, CARD_Y, CARD_W, CARD_H);
  uint32_t border = selected ? GOLD : hovered ? col(0x6A80C0FF) : CELL_EDGE;
  box(selected ? col(0x1A2A5EFF) : col(0x0B1638FF), c, CARD_Y, CARD_W, CARD_H, 10);
  edge(border, c, CARD_Y, CARD_W, CARD_H, 10, 2);
  if (card == 0) {
    edge(ICON, c + 20, 154, 44, 24, 2, 1);  // the two screens
    edge(ICON, c + 20, 182, 44, 24, 2, 1);
  } else {
    edge(ICON, c + 14, 158, 56, 44, 2, 1);
  }
  text(FONT_TITLE, GOLD, tr(card == 0 ? "mode_classic" : "mode_modern"), ALIGN_LEFT, 20, c + 88,
       154, 0);
  text(FONT_BODY, MUTE, tr(card == 0 ? "mode_classic_help" : "mode_modern_help"), ALIGN_LEFT, 13,
       c + 88, 186, 404);
}

// Where a setting row stands: from (x, y), w x h, its caption and value at
// size units, the value's click area hit_w wide at the right end.
struct RowBox {
  float x, y, w, h, size, hit_w;
};

static void volume_slider(const RowBox &b) {
  const float r = b.x + b.w, mid = b.y + b.h / 2;
  g_volume_x = r - b.hit_w, g_volume_w = b.hit_w - 50;
  const float t = g_volume_x;
  float fill = g_volume * g_volume_w / 100;
  box(col(0x38446BFF), t, mid - 3, g_volume_w, 6, 3);
  box(GOLD, t, mid - 3, fill, 6, 3);
  box(INK, t + fill - 7, mid - 7, 14, 14, 7);  // the knob, centred on the fill's end
  char number[16];
  snprintf(number, sizeof number, "%d", g_volume);
  text(FONT_BOLD, GOLD, number, ALIGN_RIGHT, b.size - 1, r, mid - 9, 0);
  float hh = b.h < 30 ? b.h : 30;
  hit(ACT_VOLUME, t - 8, mid - hh / 2, g_volume_w + 16, hh);
}

// The scale the window really has, in percent of the design size: the size
// chosen, or whatever a drag of the window's edge made of it.
static int shown_scale(void) {
  // The window's size in design frames: S itself in the design layout, the
  // same for the large one, whose units are larger.
  float sx = g_dw * S / DESIGN_W, sy = g_dh * S / DESIGN_H, fit = sx < sy ? sx : sy;
  float window_units = g_px_per_x > 0 ? fit / g_px_per_x : fit;
  return (int)(window_units * 100 + 0.5f);
}

// The ring of a row's value hugs its text, w wide at the row's right end r:
// the row's whole right half takes the click, but the player sees the text.
static void value_ring(const RowBox &b, float w) {
  // Never lower than the type: the rows of large text stand closer than
  // the design layout's.
  float h = b.h - 10 < b.size * 1.25f ? b.size * 1.25f : b.h - 10;
  ring_box(b.x + b.w - w - 4, b.y + (b.h - h) / 2, w + 8, h);
}

// A selector of two values, "‹  value  ›" at the row's right end, whose
// whole right part takes the click. Returns the value's width.
static float switch_value(const RowBox &b, int id, const char *value_key, float ty) {
  char value[64];
  snprintf(value, sizeof value, "‹  %s  ›", tr(value_key));
  hit(id, b.x + b.w - b.hit_w, b.y, b.hit_w, b.h);
  float w = text(FONT_BOLD, GOLD, value, ALIGN_RIGHT, b.size, b.x + b.w, ty, 0);
  value_ring(b, w);
  return w;
}

// What a download the switch of row j governs asks of the disk, into out:
// the space it needs and the space free, once the release list offers one
// (the HD pack not installed yet in Modern, which alone uses it, a release
// newer than the version installed). "" when there is none to speak of. 1
// when the space is short.
static int download_room(int j, const Lstate *st, char *out, size_t size) {
  out[0] = 0;
  long long need = 0, room = -1;
  if (j == ROW_HD_PACK && st->pack_need > 0 && !st->pack_installed && !g_classic)
    need = st->pack_need, room = st->pack_room;
  if (j == ROW_UPDATES && st->update_need > 0 && st->latest[0] && update_newer(st->latest, st->version))
    need = st->update_need, room = st->update_room;
  if (need <= 0) return 0;
  speed_room_text(need, room, out, size);
  return room >= 0 && room < need;
}

static void setting_row(int j, const RowBox &b, const Lstate *st) {
  const float x = b.x, y = b.y, r = x + b.w, ty = y + b.h / 2 - b.size * 10 / 14, hw = b.hit_w;
  static constexpr const char *CAPTIONS[ROWS] = {"window",   "volume",      "keys_pad",    "keys_keyboard",
                                                 "launcher_size", "app_menu", "opt_hd_pack", "opt_updates",
                                                 "text_size"};
  rule(col(0xFFFFFF10), x, y + b.h, b.w, 1);
  float caption = text(FONT_BODY, INK, tr(CAPTIONS[j]), ALIGN_LEFT, b.size, x, ty, b.w - hw);
  switch (j) {
    case ROW_WINDOW: switch_value(b, ACT_FULLSCREEN, g_fullscreen ? "fullscreen" : "windowed", ty); break;
    case ROW_VOLUME: volume_slider(b); break;
    case ROW_KEYS_PAD:
    case ROW_KEYS_KEYBOARD:
    case ROW_APP_MENU: {
      // Links: the bindings pages, and the menu entry whose link says what
      // a click will do.
      int id = j == ROW_KEYS_PAD ? ACT_KEYS_PAD : j == ROW_KEYS_KEYBOARD ? ACT_KEYS_KEYBOARD : ACT_APP_MENU;
      const char *label = j != ROW_APP_MENU ? "configure" : app_menu_present() ? "app_menu_remove" : "app_menu_add";
      uint32_t c = control(id, r - hw, y, hw, b.h) ? INK : GOLD;
      value_ring(b, text(FONT_BOLD, c, tr(label), ALIGN_RIGHT, b.size, r, ty, 0));
      break;
    }
    case ROW_HD_PACK:
    case ROW_UPDATES: {
      int on = j == ROW_HD_PACK ? g_hd_pack : g_update_check;
      float w = switch_value(b, j == ROW_HD_PACK ? ACT_HD_PACK : ACT_UPDATES, on ? "switch_on" : "switch_off", ty);
      // The space the download needs, between the caption and the value,
      // in smaller type; left out where the two leave no room for it.
      char room[96];
      int short_of = download_room(j, st, room, sizeof room);
      if (!room[0]) break;
      // Clear of the value's focus ring.
      const float size = b.size - 2, right = r - w - 18, left = x + caption + 12;
      if (ui_text_width(FONT_BODY, room, px_len(size)) / S <= right - left)
        text(FONT_BODY, short_of ? FAIL_INK : MUTE, room, ALIGN_RIGHT, size, right, ty + 2, 0);
      break;
    }
    case ROW_SIZE: {
      char size[64];
      if (g_size == SIZE_FULL) snprintf(size, sizeof size, "‹  %s  ›", tr("fullscreen"));
      else snprintf(size, sizeof size, "‹  %d %%  ›", shown_scale());
      float w = text(FONT_BOLD, GOLD, size, ALIGN_RIGHT, b.size, r, ty, 0);
      hit(ACT_SIZE, r - hw, y, hw, b.h);
      value_ring(b, w);
      // The arrows step down and up; a click on the value itself cycles.
      float arrow = ui_text_width(FONT_BOLD, "‹", px_len(b.size)) / S;
      hit(ACT_SIZE_DOWN, r - w - ARROW_PAD, y, arrow + 2 * ARROW_PAD, b.h);
      hit(ACT_SIZE_UP, r - arrow - ARROW_PAD, y, arrow + 2 * ARROW_PAD, b.h);
      break;
    }
    case ROW_TEXT_SIZE: text_size_switch(r, ty, b.size); break;
  }
}

// The options page laid out for large text over the whole window under the
// top bar: the mode as two cards with the chosen one's help under them, the
// settings one to a row, reset beside the close mark.
static void draw_options_large(const Lstate *st) {
  const float x = 12, y = 46, w = g_dw - 24, h = g_dh - 52, in = x + 14, iw = w - 28;
  const float size = LARGE_BODY;
  frame_at(x, y, w, h);
  text(FONT_TITLE, GOLD, tr("options_title"), ALIGN_LEFT, 17, in, y + 7, 0);
  uint32_t c = control(ACT_CLOSE_OPTIONS, x + w - 36, y + 2, 32, 28) ? GOLD : INK;
  text(FONT_BOLD, c, "×", ALIGN_CENTER, 20, x + w - 20, y + 3, 0);
  float rw = bold_width(tr("reset_defaults"), size) + 24;
  button_sized(tr("reset_defaults"), ACT_RESET_OPTIONS, CELL_FILL, BUTTON_EDGE, INK, x + w - 44 - rw,
               y + 4, rw, 24, size);
  rule(col(0xFFFFFF22), x, y + 32, w, 1);
  const float cw = (iw - 10) / 2, cy = y + 38, ch = 34;
  for (int card = 0; card < 2; card++) {
    float cx = in + card * (cw + 10);
    int selected = card == 0 ? g_classic : !g_classic;
    int hovered = control(card == 0 ? ACT_MODE_CLASSIC : ACT_MODE_ENHANCED, cx, cy, cw, ch);
    box(selected ? col(0x1A2A5EFF) : col(0x0B1638FF), cx, cy, cw, ch, 8);
    edge(selected ? GOLD : hovered ? col(0x6A80C0FF) : CELL_EDGE, cx, cy, cw, ch, 8, 2);
    text(FONT_TITLE, GOLD, tr(card == 0 ? "mode_classic" : "mode_modern"), ALIGN_CENTER, 17,
         cx + cw / 2, cy + 7, cw - 12);
  }
  // The chosen mode's help, on two lines at most.
  const char *help = tr(g_classic ? "mode_classic_help" : "mode_modern_help");
  UiLine lines[2];
  int n = ui_wrap(FONT_BODY, help, px_len(size), px_len(iw), lines, 2);
  for (int i = 0; i < n; i++) {
    char line[512];
    snprintf(line, sizeof line, "%.*s", lines[i].len, help + lines[i].start);
    text(FONT_BODY, MUTE, line, ALIGN_LEFT, size, in, cy + ch + 5 + i * 17, 0);
  }
  if (n == 0) text(FONT_BODY, MUTE, help, ALIGN_LEFT, size, in, cy + ch + 5, iw);
  const float ry = cy + ch + 4 + 17 * (n > 0 ? n : 1) + 4, rh = (y + h - 4 - ry) / (float)ROWS;
  for (int j = 0; j < ROWS; j++) setting_row(j, RowBox{in, ry + rh * j, iw, rh, size, iw * 0.45f}, st);
}

// --------------------------------------------------------------- [public] --

float text_size_switch(float r, float y, float size) {
  char value[64];
  snprintf(value, sizeof value, "‹  %s  ›", tr(g_large ? "text_large" : "text_normal"));
  float w = bold_width(value, size);
  int over = control(ACT_TEXT_SIZE, r - w - 8, y - 4, w + 16, size * 2);
  ring_box(r - w - 4, y - 2, w + 8, size * 1.7f);
  text(FONT_BOLD, over ? INK : GOLD, value, ALIGN_RIGHT, size, r, y, 0);
  return w;
}

void draw_options(const Model *m) {
  if (g_large) {
    draw_options_large(&m->st);
    return;
  }
  page_open(tr("options_title"), ACT_CLOSE_OPTIONS);
  // A full screen or a dragged size may want large text: the switch takes
  // the note's place there, where no row is free; the launcher's own sizes
  // keep the page as it always was.
  if (g_text_switch) {
    float w = text_size_switch(1026, 87, 14);
    text(FONT_BODY, INK, tr("text_size"), ALIGN_RIGHT, 14, 1026 - w - 14, 87, 0);
  } else {
    text(FONT_BODY, MUTE, tr("options_note"), ALIGN_RIGHT, 13, 1026, 88, 0);
  }
  mode_card(0);
  mode_card(1);
  for (int j = 0; j < ROW_TEXT_SIZE; j++)
    setting_row(j, RowBox{40 + 525.0f * (j % 2), ROW_Y + ROW_PITCH * (j / 2), ROW_W, ROW_H, 14, 220}, &m->st);
  page_foot(tr("mode_note"), ACT_RESET_OPTIONS);
}
