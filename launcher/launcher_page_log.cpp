// launcher_page_log: the build log panel. After a failed build the install
// bar offers it: the last lines of build/build.log in a panel over the page,
// scrollable, with buttons that open the file and copy the lines. The lines
// are read once when the panel opens, not each frame. Main thread only.
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "files.h"
#include "launcher.h"
#include "lnch_text.h"

// -------------------------------------------------------------- constants --

constexpr float LOG_Y = 76, LOG_W = 1056, LOG_H = 400;  // the panel, from x = 22
constexpr float LINE_H = 18;                            // one log line, design units
constexpr float LINES_TOP = 126;                        // the first shown line's top

// ---------------------------------------------------------------- globals --

static char g_log[LOG_TAIL + 1];      // the lines shown, NUL-separated in place
static int g_log_len;                 // bytes of g_log in use
static int g_line_at[LOG_MAX_LINES];  // where each line starts in g_log
static int g_lines;                   // lines kept, 0..LOG_MAX_LINES
static char g_copy[LOG_TAIL + 1];     // the same lines joined by line feeds, for Copy

// ---------------------------------------------------------------- helpers --

// Splits g_log into lines: the last LOG_MAX_LINES of them, tabs as spaces,
// carriage returns dropped, for Copy joined again by line feeds.
static void split_lines(void) {
  g_lines = 0;
  int starts[LOG_MAX_LINES];
  int kept = 0, total = 0;
  int start = 0;
  for (int i = 0; i <= g_log_len; i++) {
    if (i < g_log_len && g_log[i] != '\n') {
      if (g_log[i] == '\t') g_log[i] = ' ';
      if (g_log[i] == '\r') g_log[i] = ' ';
      continue;
    }
    if (i == g_log_len && start == i) break;  // no line after the last line feed
    g_log[i] = 0;
    starts[total % LOG_MAX_LINES] = start;
    total++;
    start = i + 1;
  }
  kept = total < LOG_MAX_LINES ? total : LOG_MAX_LINES;
  for (int k = 0; k < kept; k++) g_line_at[k] = starts[(total - kept + k) % LOG_MAX_LINES];
  g_lines = kept;
  size_t n = 0;
  for (int k = 0; k < g_lines; k++) {
    n += (size_t)snprintf(g_copy + n, sizeof g_copy - n, "%s\n", g_log + g_line_at[k]);
    if (n >= sizeof g_copy) {
      n = sizeof g_copy - 1;
      break;
    }
  }
  g_copy[n] = 0;
}

// ----------------------------------------------------------------- public --

void log_set_text(const char *text, size_t len) {
  if (len > LOG_TAIL) {  // the end is what says why
    text += len - LOG_TAIL;
    len = LOG_TAIL;
  }
  memcpy(g_log, text, len);
  g_log[len] = 0;
  g_log_len = (int)len;
  split_lines();
}

int log_read(const char *path) {
  Fd f(file_open(path));
  g_log_len = 0;
  g_lines = 0;
  g_copy[0] = 0;
  if (f.fd < 0) return 0;
  struct stat st;
  if (fstat(f.fd, &st) != 0) return 0;
  off_t from = st.st_size > (off_t)LOG_TAIL ? st.st_size - (off_t)LOG_TAIL : 0;
  char buf[LOG_TAIL];
  ssize_t got = pread(f.fd, buf, sizeof buf, from);
  if (got < 0) return 0;
  size_t len = (size_t)got, skip = 0;
  // A tail that starts inside a line shows from the next whole one.
  if (from > 0) {
    while (skip < len && buf[skip] != '\n') skip++;
    if (skip < len) skip++;
  }
  log_set_text(buf + skip, len - skip);
  return 1;
}

int log_lines(void) { return g_lines; }

const char *log_line(int i) { return i >= 0 && i < g_lines ? g_log + g_line_at[i] : nullptr; }

const char *log_copy_text(void) { return g_copy; }

void draw_log(void) {
  // Everything under the panel stays as it was, but dimmed.
  box(col(0x050916B0), 0, 0, DESIGN_W, 492, 0);
  frame(LOG_Y, LOG_W, LOG_H);
  hit(ACT_LOG_PANEL, 22, LOG_Y, LOG_W, LOG_H);
  text(FONT_TITLE, GOLD, tr("log_title"), ALIGN_LEFT, 15, 40, 86, 0);
  text(FONT_BODY, MUTE, LOG_FILE + 3, ALIGN_LEFT, 13, 300, 89, 0);
  page_close(ACT_LOG_CLOSE);
  if (g_lines == 0) text(FONT_BODY, MUTE, tr("log_empty"), ALIGN_LEFT, 14, 40, LINES_TOP, 0);
  int top = g_shell.log_top;
  for (int r = 0; r < LOG_ROWS && top + r < g_lines; r++)
    text(FONT_BODY, INK, log_line(top + r), ALIGN_LEFT, 13, 40, LINES_TOP + r * LINE_H, 1020);
  // Where the view is in the log: a thin bar at the right edge.
  if (g_lines > LOG_ROWS) {
    float track = LOG_ROWS * LINE_H, h = track * LOG_ROWS / g_lines;
    float at = (track - h) * top / (g_lines - LOG_ROWS);
    rule(col(0xFFFFFF18), 1066, LINES_TOP, 4, track);
    rule(GOLD, 1066, LINES_TOP + at, 4, h);
  }
  rule(col(0xFFFFFF18), 22, 430, 1056, 1);
  float copy_w = bold_width(tr("log_copy"), 13) + 32;
  float open_w = bold_width(tr("log_open_file"), 13) + 32;
  button(tr("log_copy"), ACT_LOG_COPY, col(0x0E1A3DFF), col(0x3A4F86FF), INK, 1060 - copy_w, 438,
         copy_w, 30);
  button(tr("log_open_file"), ACT_LOG_OPEN_FILE, col(0x0E1A3DFF), col(0x3A4F86FF), INK,
         1060 - copy_w - 12 - open_w, 438, open_w, 30);
}
