// launcher_page_log: the build log panel. After a failed build the install
// bar offers it: the last lines of build/build.log (as lnch_log keeps them)
// in a panel over the page, scrollable, with buttons that open the file and
// copy the lines. Main thread only.
#include "launcher.h"
#include "lnch_log.h"
#include "lnch_text.h"

// ------------------------------------------------------------ [constants] --

constexpr float LOG_Y = 76, LOG_W = 1056, LOG_H = 400;  // the panel, from x = 22
constexpr ListView LINES = {40, 126, 1020, 18, LOG_ROWS, 1066};  // the lines shown

// -------------------------------------------------------------- [helpers] --

// -------------------------------------------------------------- [globals] --

int g_log_rows = LOG_ROWS;       // lines the panel showed last
static ListView g_lines = LINES;  // where the frame being drawn puts them
static float g_line_size = 13;    // and their size

// The line that says why the build stopped stands out in the failure's red.
static void line(int i, float y) {
  const ListView &v = g_lines;
  int failed = log_line_failed(i);
  if (failed) box(col(0xC0453F38), v.x - 8, y - 2, v.w + 8, v.row_h, 4);
  text(failed ? FONT_BOLD : FONT_BODY, failed ? FAIL_INK : INK, log_line(i), ALIGN_LEFT, g_line_size, v.x, y,
       v.w);
}

// The panel laid out for large text over the whole window under the top
// bar: fewer lines, in body text, the buttons beside the title.
static void draw_log_large(void) {
  const float x = 12, y = 46, w = g_dw - 24, h = g_dh - 52, in = x + 14, iw = w - 28;
  const float size = LARGE_BODY;
  box(col(0x050916B0), 0, 0, g_dw, g_dh, 0);
  hit(ACT_LOG_PANEL, x, y, w, h);  // under the panel's own buttons
  frame_at(x, y, w, h);
  uint32_t c = control(ACT_LOG_CLOSE, x + w - 36, y + 2, 32, 28) ? GOLD : INK;
  text(FONT_BOLD, c, "×", ALIGN_CENTER, 20, x + w - 20, y + 3, 0);
  float copy_w = bold_width(tr("log_copy"), size) + 24, open_w = bold_width(tr("log_open_file"), size) + 24;
  float bx = x + w - 44 - copy_w;
  button_sized(tr("log_copy"), ACT_LOG_COPY, CELL_FILL, BUTTON_EDGE, INK, bx, y + 4, copy_w, 24, size);
  bx -= 8 + open_w;
  button_sized(tr("log_open_file"), ACT_LOG_OPEN_FILE, CELL_FILL, BUTTON_EDGE, INK, bx, y + 4, open_w, 24,
               size);
  text(FONT_TITLE, GOLD, tr("log_title"), ALIGN_LEFT, 17, in, y + 7, bx - in - 8);
  rule(col(0xFFFFFF22), x, y + 32, w, 1);
  text(FONT_BODY, MUTE, LOG_FILE + 3, ALIGN_LEFT, LARGE_SMALL + 1, in, y + 38, iw);
  const float top = y + 58, row = 18;
  // A panel scrolled to its end stays there when it shows fewer lines: the
  // end says why the build stopped.
  int at_end = g_shell.log_top >= log_lines() - g_log_rows;
  g_log_rows = (int)((y + h - 6 - top) / row);
  if (g_log_rows < 1) g_log_rows = 1;
  if (at_end) g_shell.log_top = log_lines();
  g_lines = ListView{in, top, iw - 10, row, g_log_rows, x + w - 9};
  g_line_size = size - 0.5f;
  g_shell.log_top = list_top(g_shell.log_top, log_lines(), g_log_rows);
  if (log_lines() == 0) text(FONT_BODY, MUTE, tr("log_empty"), ALIGN_LEFT, size, in, top, iw);
  list_rows(g_lines, g_shell.log_top, log_lines(), 0, line);
  scroll_bar(g_lines, g_shell.log_top, log_lines());
}

// --------------------------------------------------------------- [public] --

void draw_log(void) {
  if (g_large) {
    draw_log_large();
    return;
  }
  g_log_rows = LOG_ROWS, g_lines = LINES, g_line_size = 13;
  // Everything under the panel stays as it was, but dimmed.
  box(col(0x050916B0), 0, 0, DESIGN_W, 492, 0);
  hit(ACT_LOG_PANEL, 22, LOG_Y, LOG_W, LOG_H);  // under the panel's own buttons
  page_open(tr("log_title"), ACT_LOG_CLOSE, LOG_Y, LOG_H);
  // The file's path right after the title it belongs to.
  float title_w = ui_text_width(FONT_TITLE, tr("log_title"), 15 * S) / S;
  text(FONT_BODY, MUTE, LOG_FILE + 3, ALIGN_LEFT, 13, 40 + title_w + 14, 89, 0);
  if (log_lines() == 0) text(FONT_BODY, MUTE, tr("log_empty"), ALIGN_LEFT, 14, 40, LINES.y, 0);
  list_rows(LINES, g_shell.log_top, log_lines(), 0, line);
  scroll_bar(LINES, g_shell.log_top, log_lines());
  rule(col(0xFFFFFF18), 22, 430, 1056, 1);
  float copy_w = bold_width(tr("log_copy"), 13) + 32;
  float open_w = bold_width(tr("log_open_file"), 13) + 32;
  button(tr("log_copy"), ACT_LOG_COPY, CELL_FILL, BUTTON_EDGE, INK, 1060 - copy_w, 438, copy_w, 30);
  button(tr("log_open_file"), ACT_LOG_OPEN_FILE, CELL_FILL, BUTTON_EDGE, INK, 1060 - copy_w - 12 - open_w,
         438, open_w, 30);
}
