// launcher_page_keys: the bindings page (keyboard or controller) that
// replaces the options page while g_shell.keys is set. It lists the game's
// 29 actions KEY_ROWS rows at a time from g_shell.keys_top, one cell per
// binding, and the prompt of a running capture; opening, scrolling and
// capturing are launcher_input's. Main thread.
#include <stdio.h>

#include "controls.h"
#include "launcher.h"
#include "lnch_text.h"
#include "uitext.h"

// ------------------------------------------------------------ [constants] --

static constexpr float CELL_X[2] = {492, 772};
static constexpr ListView LIST = {36, 148, 1028, 30, KEY_ROWS, 1066};
static constexpr const char NONE[] = "—";

// Where a row puts its parts: the action's name, the two key cells or the
// one controller cell, and their text size.
struct Columns {
  float name_x, name_w, cell_x[2], key_w, pad_w, size;
};
static constexpr Columns DESIGN_COLUMNS = {40, 440, {CELL_X[0], CELL_X[1]}, 260, 540, 14};

// -------------------------------------------------------------- [globals] --

static Columns g_cols = DESIGN_COLUMNS;  // the columns of the frame being drawn

// -------------------------------------------------------------- [helpers] --

// One binding cell of action a, slot s, with its box at (x, y + 3).
static void cell(int a, int s, float x, float y, float w, float h) {
  float top = y + 3;
  const char *label;
  char name[64];
  int font = FONT_BODY;
  uint32_t colour = INK;
  if (a == g_shell.cap && s == g_shell.cap_slot) {
    hit(key_cell_id(a, s), x, top, w, h);  // a captured cell's look has no hover
    box(col(0x3A2F10FF), x, top, w, h, 6);
    edge(GOLD, x, top, w, h, 6, 1);
    label = s < 2 ? tr("keys_press_key") : g_shell.pad ? tr("keys_press_button") : tr("keys_no_pad");
    font = FONT_BOLD;
    colour = GOLD;
  } else {
    box(control(key_cell_id(a, s), x, top, w, h) ? CELL_LIT : CELL_FILL, x, top, w, h, 6);
    edge(CELL_EDGE, x, top, w, h, 6, 1);
    int bound = s < 2 ? g_ctl_key[a][s] != 0 : g_ctl_pad[a] != -1;
    if (!bound) {
      label = NONE;
      colour = MUTE;
    } else {
      if (s < 2)
        controls_key_label(g_ctl_key[a][s], name, sizeof name);
      else
        controls_pad_name(g_ctl_pad[a], name, sizeof name);
      label = name;
    }
  }
  float size = g_cols.size - 0.5f;
  text(font, colour, ui_tr(label), ALIGN_CENTER, size, x + w / 2, top + h / 2 - size * 8 / 13.5f, w - 12);
}

// One game action's row: its name and its cells, one wide controller cell
// or two key cells.
static float g_row_h = 30;  // the rows' height in this frame

static void row(int a, float y) {
  const Columns &c = g_cols;
  const float h = g_row_h - 6;
  // Large text: a long action name steps down to the smallest body type
  // rather than lose its end, which often says what sets it apart.
  const char *name = ui_tr(g_ctl[a].label);
  float size = c.size;
  while (g_large && size > LARGE_SMALL + 0.5f && ui_text_width(FONT_BODY, name, px_len(size)) > px_len(c.name_w))
    size -= 0.5f;
  text(FONT_BODY, INK, name, ALIGN_LEFT, size, c.name_x, y + 3 + h / 2 - size * 9 / 14, c.name_w);
  if (g_shell.keys == 2) {
    cell(a, 2, c.cell_x[0], y, c.pad_w, h);
  } else if (g_large && g_shell.cap == a) {
    // Large text has no room for the prompt in one key's cell: the cell
    // being captured takes both while it waits.
    cell(a, g_shell.cap_slot, c.cell_x[0], y, c.pad_w, h);
  } else {
    cell(a, 0, c.cell_x[0], y, c.key_w, h);
    cell(a, 1, c.cell_x[1], y, c.key_w, h);
  }
}

// The page's help, the buttons that act on it named, into help.
static void keys_help(char *help, size_t size, int pad) {
  // Each page speaks of what it binds, keys or buttons; a running capture shows the Esc hint.
  static constexpr const char *HELP[2][2] = {{"keys_help", "keys_esc_cancels"},
                                             {"keys_pad_help", "keys_pad_esc_cancels"}};
  // The button that clears is named as the controller in hand labels it.
  pad_text(help, size, HELP[pad][g_shell.cap >= 0], SDL_CONTROLLER_BUTTON_X);
}

// The bindings laid out for large text over the whole window under the top
// bar: each action's name in one column and its cells in the other, the
// same KEY_ROWS rows at a time, the help (or the note) on two lines under
// them.
static void draw_keys_large(void) {
  int pad = g_shell.keys == 2;
  const float x = 12, y = 46, w = g_dw - 24, h = g_dh - 52, in = x + 14, iw = w - 28;
  const float size = LARGE_BODY;
  frame_at(x, y, w, h);
  float rw = bold_width(tr("reset_defaults"), size) + 24;
  text(FONT_TITLE, GOLD, tr(pad ? "keys_pad" : "keys_keyboard"), ALIGN_LEFT, 17, in, y + 7,
       iw - rw - 50);
  uint32_t c = control(ACT_CLOSE_KEYS, x + w - 36, y + 2, 32, 28) ? GOLD : INK;
  text(FONT_BOLD, c, "×", ALIGN_CENTER, 20, x + w - 20, y + 3, 0);
  button_sized(tr("reset_defaults"), ACT_RESET_KEYS, CELL_FILL, BUTTON_EDGE, INK, x + w - 44 - rw, y + 4, rw,
               24, size);
  rule(col(0xFFFFFF22), x, y + 32, w, 1);
  const float name_w = iw * 0.46f, cells_x = in + name_w + 8, cells_w = in + iw - 10 - cells_x;
  g_cols = Columns{in, name_w, {cells_x, cells_x + cells_w / 2 + 3}, cells_w / 2 - 3, cells_w, size};
  float head = y + 38;
  if (pad) {
    const char *said = g_shell.pad ? g_ctl_pad_label : tr("keys_no_pad");
    text(FONT_BODY, g_shell.pad ? MUTE : FAIL_INK, said, ALIGN_LEFT, LARGE_SMALL + 1, in, head, iw);
    head += 18;
  }
  text(FONT_BOLD, MUTE, tr("keys_action"), ALIGN_LEFT, LARGE_SMALL + 1, in, head, name_w);
  if (pad) {
    text(FONT_BOLD, MUTE, tr("keys_button"), ALIGN_LEFT, LARGE_SMALL + 1, cells_x, head, cells_w);
  } else {
    text(FONT_BOLD, MUTE, tr("keys_key"), ALIGN_LEFT, LARGE_SMALL + 1, g_cols.cell_x[0], head, g_cols.key_w);
    text(FONT_BOLD, MUTE, tr("keys_key2"), ALIGN_LEFT, LARGE_SMALL + 1, g_cols.cell_x[1], head, g_cols.key_w);
  }
  const float foot = 2 * 16 + 8, top = head + 18;
  float row_h = (y + h - foot - top) / KEY_ROWS;
  if (row_h > 34) row_h = 34;
  g_row_h = row_h;
  const ListView list = {in - 4, top, iw - 2, row_h, KEY_ROWS, x + w - 9};
  list_rows(list, g_shell.keys_top, CTL_COUNT, 1, row);
  scroll_bar(list, g_shell.keys_top, CTL_COUNT);
  // The page covers the bars and their note: a note of this page's (a key
  // the game cannot do without, cleared) takes the help's place.
  if (g_note.key[0]) {
    draw_note_large(&g_note, in, y + h - foot + 4, iw);
    return;
  }
  char help[512];
  keys_help(help, sizeof help, pad);
  UiLine lines[2];
  float hs = size;
  int n = ui_wrap(FONT_BODY, help, px_len(hs), px_len(iw), lines, 2);
  if (n == 0) hs = LARGE_SMALL + 1, n = ui_wrap(FONT_BODY, help, px_len(hs), px_len(iw), lines, 2);
  for (int i = 0; i < n; i++) {
    char line[512];
    snprintf(line, sizeof line, "%.*s", lines[i].len, help + lines[i].start);
    text(FONT_BODY, MUTE, line, ALIGN_LEFT, hs, in, y + h - foot + 4 + i * 16, 0);
  }
  if (n == 0) text(FONT_BODY, MUTE, help, ALIGN_LEFT, hs, in, y + h - foot + 4, iw);
}

// --------------------------------------------------------------- [public] --

void draw_keys(void) {
  if (g_large) {
    draw_keys_large();
    return;
  }
  g_cols = DESIGN_COLUMNS;
  g_row_h = LIST.row_h;
  int pad = g_shell.keys == 2;
  page_open(tr(pad ? "keys_pad" : "keys_keyboard"), ACT_CLOSE_KEYS);
  if (pad) {
    if (g_shell.pad)
      text(FONT_BODY, MUTE, g_ctl_pad_label, ALIGN_RIGHT, 13, 1026, 88, 420);
    else
      text(FONT_BODY, FAIL_INK, tr("keys_no_pad"), ALIGN_RIGHT, 13, 1026, 88, 420);
  }

  text(FONT_BOLD, MUTE, tr("keys_action"), ALIGN_LEFT, 12, 40, 126, 0);
  if (pad) {
    text(FONT_BOLD, MUTE, tr("keys_button"), ALIGN_LEFT, 12, CELL_X[0], 126, 0);
  } else {
    text(FONT_BOLD, MUTE, tr("keys_key"), ALIGN_LEFT, 12, CELL_X[0], 126, 0);
    text(FONT_BOLD, MUTE, tr("keys_key2"), ALIGN_LEFT, 12, CELL_X[1], 126, 0);
  }
  list_rows(LIST, g_shell.keys_top, CTL_COUNT, 1, row);
  scroll_bar(LIST, g_shell.keys_top, CTL_COUNT);

  char help[512];
  keys_help(help, sizeof help, pad);
  page_foot(help, ACT_RESET_KEYS);
}
