// launcher_page_keys: the bindings page (keyboard or controller) that
// replaces the options page while g_shell.keys is set. It lists the game's
// 29 actions KEY_ROWS rows at a time from g_shell.keys_top, one cell per
// binding, and the prompt of a running capture; opening, scrolling and
// capturing are launcher_input's. Main thread.
#include "controls.h"
#include "launcher.h"
#include "lnch_text.h"
#include "uitext.h"

// ------------------------------------------------------------ [constants] --

static constexpr float CELL_X[2] = {492, 772};
static constexpr ListView LIST = {36, 148, 1028, 30, KEY_ROWS, 1066};
static constexpr const char NONE[] = "—";

// -------------------------------------------------------------- [helpers] --

// One binding cell of action a, slot s, with its box at (x, y + 3).
static void cell(int a, int s, float x, float y, float w) {
  float top = y + 3, h = 24;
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
  text(font, colour, ui_tr(label), ALIGN_CENTER, 13.5f, x + w / 2, y + 7, w - 12);
}

// One game action's row: its name and its cells, one wide controller cell
// or two key cells.
static void row(int a, float y) {
  text(FONT_BODY, INK, ui_tr(g_ctl[a].label), ALIGN_LEFT, 14, 40, y + 6, 440);
  if (g_shell.keys == 2) {
    cell(a, 2, CELL_X[0], y, 540);
  } else {
    cell(a, 0, CELL_X[0], y, 260);
    cell(a, 1, CELL_X[1], y, 260);
  }
}

// --------------------------------------------------------------- [public] --

void draw_keys(void) {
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

  // Each page speaks of what it binds, keys or buttons; a running capture shows the Esc hint.
  static constexpr const char *HELP[2][2] = {{"keys_help", "keys_esc_cancels"},
                                             {"keys_pad_help", "keys_pad_esc_cancels"}};
  // The button that clears is named as the controller in hand labels it.
  char help[512];
  pad_text(help, sizeof help, HELP[pad][g_shell.cap >= 0], SDL_CONTROLLER_BUTTON_X);
  page_foot(help, ACT_RESET_KEYS);
}
