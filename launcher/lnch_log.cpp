// lnch_log: the build log's last lines, read once when the log panel opens
// and never while a frame is drawn.
#include "lnch_log.h"

#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "files.h"
#include "lnch_state.h"

// -------------------------------------------------------------- [globals] --

static char g_log[LOG_TAIL + 1];      // the lines kept, NUL-separated in place
static int g_log_len;                 // bytes of g_log in use
static int g_line_at[LOG_MAX_LINES];  // where each kept line starts in g_log
static int g_lines;                   // lines kept, 0..LOG_MAX_LINES
static char g_copy[LOG_TAIL + 1];     // the same lines joined by line feeds, for Copy
static char g_read[LOG_TAIL];         // log_read's tail of the file

// -------------------------------------------------------------- [helpers] --

// 1 when the line is the build script's talk to the launcher (a progress or
// reason line): the player reads the steps in the bar, and the reason again
// in the "BUILD FAILED" line.
static int protocol_line(const char *line) {
  float frac;
  char word[BUILD_WORD_MAX + 1];
  return parse_build_line(line, &frac, nullptr, 0) == 1 ||
         parse_build_reason(line, word, sizeof word, nullptr, 0) == 1;
}

// Splits g_log into lines: the last LOG_MAX_LINES of them, tabs and carriage
// returns as spaces, without the script's protocol lines, and joins them
// again by line feeds for Copy.
static void split_lines(void) {
  int starts[LOG_MAX_LINES];
  int total = 0, start = 0;
  for (int i = 0; i <= g_log_len; i++) {
    if (i < g_log_len && g_log[i] != '\n') {
      if (g_log[i] == '\t' || g_log[i] == '\r') g_log[i] = ' ';
      continue;
    }
    if (i == g_log_len && start == i) break;  // no line after the last line feed
    g_log[i] = 0;
    if (!protocol_line(g_log + start)) starts[total++ % LOG_MAX_LINES] = start;
    start = i + 1;
  }
  int kept = total < LOG_MAX_LINES ? total : LOG_MAX_LINES;
  for (int k = 0; k < kept; k++) g_line_at[k] = starts[(total - kept + k) % LOG_MAX_LINES];
  g_lines = kept;
  size_t n = 0;
  for (int k = 0; k < g_lines && n < sizeof g_copy - 1; k++) {
    int w = snprintf(g_copy + n, sizeof g_copy - n, "%s\n", g_log + g_line_at[k]);
    n = w < 0 || (size_t)w >= sizeof g_copy - n ? sizeof g_copy - 1 : n + (size_t)w;
  }
  g_copy[n] = 0;
}

// --------------------------------------------------------------- [public] --

void log_set_text(const char *text, size_t len) {
  if (!text) len = 0;
  if (len > LOG_TAIL) {  // the end is what says why
    text += len - LOG_TAIL;
    len = LOG_TAIL;
  }
  if (len) memcpy(g_log, text, len);
  g_log[len] = 0;
  g_log_len = (int)len;
  split_lines();
}

int log_read(const char *path) {
  Fd f(file_open(path));
  log_set_text(nullptr, 0);
  if (f.fd < 0) return 0;
  struct stat st;
  if (fstat(f.fd, &st) != 0) return 0;
  off_t from = st.st_size > (off_t)LOG_TAIL ? st.st_size - (off_t)LOG_TAIL : 0;
  ssize_t got = pread(f.fd, g_read, sizeof g_read, from);
  if (got < 0) return 0;
  size_t len = (size_t)got, skip = 0;
  // A tail that starts inside a line shows from the next whole one, unless
  // that line is all there is: then its end is still worth reading.
  if (from > 0) {
    const char *feed = (const char *)memchr(g_read, '\n', len);
    if (feed && (size_t)(feed - g_read) + 1 < len) skip = (size_t)(feed - g_read) + 1;
  }
  log_set_text(g_read + skip, len - skip);
  return 1;
}

int log_lines(void) { return g_lines; }

const char *log_line(int i) { return i >= 0 && i < g_lines ? g_log + g_line_at[i] : nullptr; }

const char *log_copy_text(void) { return g_copy; }

int log_line_failed(int i) {
  const char *line = log_line(i);
  return line && strncmp(line, "BUILD FAILED", 12) == 0;
}
