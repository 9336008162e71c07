// launcher_page_options: the options page that replaces the news panel while
// g_shell.options is set and no bindings page is open. It draws the settings as
// the shell holds them (mode cards, five setting rows, the applications-menu
// entry, reset) and records
// one area per setting; what a click does is action()'s. Main thread.
#include <stdio.h>

#include "launcher.h"
#include "lnch_ini.h"
#include "lnch_text.h"

// ------------------------------------------------------------ [constants] --

static constexpr float CARD_Y = 132, CARD_W = 504, CARD_H = 96;
static constexpr float ROW_W = 495, ROW_H = 40;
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

static void volume_slider(float y, float r) {
  const float t = VOLUME_X;
  float fill = g_volume * VOLUME_W / 100;
  box(col(0x38446BFF), t, y + 17, VOLUME_W, 6, 3);
  box(GOLD, t, y + 17, fill, 6, 3);
  box(INK, t + fill - 7, y + 13, 14, 14, 7);  // the knob, centred on the fill's end
  char number[16];
  snprintf(number, sizeof number, "%d", g_volume);
  text(FONT_BOLD, GOLD, number, ALIGN_RIGHT, 13, r, y + 11, 0);
  hit(ACT_VOLUME, r - 228, y + 5, 186, 30);
}

// The scale the window really has, in percent of the design size: the size
// chosen, or whatever a drag of the window's edge made of it.
static int shown_scale(void) {
  float window_units = g_px_per_x > 0 ? S / g_px_per_x : S;
  return (int)(window_units * 100 + 0.5f);
}

// The ring of a row's value hugs its text, w wide at the row's right end r:
// the row's whole right half takes the click, but the player sees the text.
static void value_ring(float r, float y, float w) { ring_box(r - w - 4, y + 5, w + 8, ROW_H - 10); }

static void setting_row(int j) {
  float x = 40 + 525 * (j % 2);
  float y = 248 + 46 * (j / 2);
  float r = x + ROW_W;
  static constexpr const char *CAPTIONS[6] = {"window", "volume", "keys_pad", "keys_keyboard",
                                              "launcher_size", "app_menu"};
  rule(col(0xFFFFFF10), x, y + ROW_H, ROW_W, 1);
  text(FONT_BODY, INK, tr(CAPTIONS[j]), ALIGN_LEFT, 14, x, y + 10, 0);
  char value[64];
  switch (j) {
    case 0:
      snprintf(value, sizeof value, "‹  %s  ›", tr(g_fullscreen ? "fullscreen" : "windowed"));
      hit(ACT_FULLSCREEN, r - 220, y, 220, ROW_H);
      value_ring(r, y, text(FONT_BOLD, GOLD, value, ALIGN_RIGHT, 14, r, y + 10, 0));
      break;
    case 1: volume_slider(y, r); break;  // the track starts at r - 220 = VOLUME_X
    case 2:
    case 3:
    case 5: {
      // Links: the bindings pages, and the menu entry whose link says what
      // a click will do.
      static constexpr int IDS[6] = {0, 0, ACT_KEYS_PAD, ACT_KEYS_KEYBOARD, 0, ACT_APP_MENU};
      const char *label = j != 5 ? "configure" : app_menu_present() ? "app_menu_remove" : "app_menu_add";
      uint32_t c = control(IDS[j], r - 220, y, 220, ROW_H) ? INK : GOLD;
      value_ring(r, y, text(FONT_BOLD, c, tr(label), ALIGN_RIGHT, 14, r, y + 10, 0));
      break;
    }
    case 4: {
      char size[64];
      if (g_size == SIZE_FULL) snprintf(size, sizeof size, "‹  %s  ›", tr("fullscreen"));
      else snprintf(size, sizeof size, "‹  %d %%  ›", shown_scale());
      float w = text(FONT_BOLD, GOLD, size, ALIGN_RIGHT, 14, r, y + 10, 0);
      hit(ACT_SIZE, r - 220, y, 220, ROW_H);
      value_ring(r, y, w);
      // The arrows step down and up; a click on the value itself cycles.
      float arrow = ui_text_width(FONT_BOLD, "‹", px_len(14)) / S;
      hit(ACT_SIZE_DOWN, r - w - ARROW_PAD, y, arrow + 2 * ARROW_PAD, ROW_H);
      hit(ACT_SIZE_UP, r - arrow - ARROW_PAD, y, arrow + 2 * ARROW_PAD, ROW_H);
      break;
    }
  }
}

// --------------------------------------------------------------- [public] --

void draw_options(void) {
  page_open(tr("options_title"), ACT_CLOSE_OPTIONS);
  text(FONT_BODY, MUTE, tr("options_note"), ALIGN_RIGHT, 13, 1026, 88, 0);
  mode_card(0);
  mode_card(1);
  for (int j = 0; j < 6; j++) setting_row(j);
  page_foot(tr("mode_note"), ACT_RESET_OPTIONS);
}
