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

// The line that says why the build stopped stands out in the failure's red.
static void line(int i, float y) {
  int failed = log_line_failed(i);
  if (failed) box(col(0xC0453F38), LINES.x - 8, y - 2, LINES.w + 8, LINES.row_h, 4);
  text(failed ? FONT_BOLD : FONT_BODY, failed ? FAIL_INK : INK, log_line(i), ALIGN_LEFT, 13, LINES.x, y,
       LINES.w);
}

// --------------------------------------------------------------- [public] --

void draw_log(void) {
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
