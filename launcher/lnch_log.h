// lnch_log: the end of the build log as the launcher shows it. The log of a
// build can be large and its last lines say why the build stopped: this
// module keeps the last LOG_MAX_LINES lines of the last LOG_TAIL bytes,
// split into lines to draw, and the same lines joined for the clipboard.
// Module state, main thread (the log panel reads it while it draws).
#pragma once
#include <stddef.h>

constexpr size_t LOG_TAIL = 64 * 1024;  // bytes read from the end of the file
constexpr int LOG_MAX_LINES = 400;      // lines kept of them, the last ones

// Keeps the last lines of the file at path: the last LOG_TAIL bytes, from
// the first whole line in them (a tail that begins inside a line starts at
// the next one; when the tail holds no line feed at all, the cut line is
// shown from where the tail begins). 1 when it was read; 0 when it cannot
// be opened or read (then no lines).
int log_read(const char *path);
// The same for len bytes of text (need not end in a NUL; null reads as
// empty): its last LOG_TAIL bytes as they are.
void log_set_text(const char *text, size_t len);
// How many lines are kept, 0..LOG_MAX_LINES. A last line without a line
// feed counts; tabs and carriage returns show as spaces; the build script's
// progress and reason lines (parse_build_line, parse_build_reason) are left
// out.
int log_lines(void);
// Line i (0 the oldest kept), without its line feed; null outside
// 0..log_lines() - 1. Valid until the next log_read or log_set_text.
const char *log_line(int i);
// 1 when line i is the build script's "BUILD FAILED" line, the one that says
// why the build stopped; 0 otherwise (outside the lines included).
int log_line_failed(int i);
// All kept lines, each followed by a line feed, for the clipboard (never
// longer than LOG_TAIL bytes: a last line that would not fit loses its end).
const char *log_copy_text(void);
