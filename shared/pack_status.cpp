// pack_status: the reader of the HD pack tool's status lines. The tool is a
// child whose output is outside input: every number is range-checked as it
// is read, so a line can never overflow a field or claim more done than in
// all. Pure; any thread.
#include "pack_status.h"

#include <string.h>

// ------------------------------------------------------------ [constants] --

// Longest first word of a line that is looked at.
static constexpr size_t WORD_MAX = 15;

// -------------------------------------------------------------- [helpers] --

static bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// A signed decimal integer in [lo, hi] after optional white space, as a
// scanf "%lld"/"%d" would read it but refusing numbers out of range instead
// of overflowing. Advances *p past it; false when none or out of range.
static bool read_int(const char **p, long long lo, long long hi, long long *out) {
  const char *s = *p;
  while (is_space(*s)) s++;
  bool negative = *s == '-';
  if (*s == '-' || *s == '+') s++;
  if (*s < '0' || *s > '9') return false;
  // Accumulate towards the sign so that the most negative 64-bit value fits.
  long long v = 0;
  for (; *s >= '0' && *s <= '9'; s++) {
    int digit = *s - '0';
    if (negative) {
      if (v < (lo + digit) / 10) return false;
      v = v * 10 - digit;
    } else {
      if (v > (hi - digit) / 10) return false;
      v = v * 10 + digit;
    }
  }
  if (v < lo || v > hi) return false;
  *p = s;
  *out = v;
  return true;
}

// Reads the word and arguments that begin a failed line's text into *out
// (pack_status.h); leaves them empty when the text does not begin so.
static void read_failure_words(const char *text, PackStatus *out) {
  const char *p = text;
  while ((*p >= 'a' && *p <= 'z') || (*p >= '0' && *p <= '9') || *p == '_') p++;
  size_t n = (size_t)(p - text);
  if (n == 0 || n > PACK_WORD_MAX) return;
  char args[2][sizeof out->arg[0]] = {};
  int count = 0;
  while (*p == ' ') {
    const char *a = ++p;
    while (*p && *p != ' ' && *p != ':' && (unsigned char)*p >= 0x20 && *p != 0x7F) p++;
    size_t len = (size_t)(p - a);
    if (len == 0 || len > PACK_WORD_MAX || count == 2) return;
    memcpy(args[count++], a, len);
  }
  if (*p != ':' && *p != 0) return;
  memcpy(out->word, text, n);
  out->word[n] = 0;
  memcpy(out->arg, args, sizeof args);
}

// --------------------------------------------------------------- [public] --

int parse_pack_status(const char *line, PackStatus *out) {
  *out = PackStatus{};
  if (!line) return 0;
  const char *p = line;
  while (is_space(*p)) p++;
  const char *word = p;
  while (*p && !is_space(*p)) p++;
  size_t word_len = (size_t)(p - word);
  if (word_len == 0 || word_len > WORD_MAX) return 0;
  auto is = [&](const char *w) { return strlen(w) == word_len && memcmp(word, w, word_len) == 0; };

  PackStatus r{};
  long long a, b, c, d;
  if (is("download")) {
    if (!read_int(&p, INT64_MIN, INT64_MAX, &a) || !read_int(&p, INT64_MIN, INT64_MAX, &b) ||
        !read_int(&p, INT32_MIN, INT32_MAX, &c) || !read_int(&p, INT32_MIN, INT32_MAX, &d))
      return 0;
    r.kind = 'd';
    r.done = a;
    r.total = b;
    r.part = (int)c;
    r.parts = (int)d;
  } else if (is("install")) {
    if (!read_int(&p, INT64_MIN, INT64_MAX, &a) || !read_int(&p, INT64_MIN, INT64_MAX, &b))
      return 0;
    r.kind = 'i';
    r.done = a;
    r.total = b;
  } else if (is("uptodate") || is("done")) {
    out->kind = is("done") ? 'D' : 'u';
    return 1;
  } else if (is("failed")) {
    while (*p == ' ') p++;
    out->kind = 'f';
    // The text without the line end, cut to the field.
    size_t n = strlen(p);
    while (n > 0 && (p[n - 1] == '\r' || p[n - 1] == '\n')) n--;
    if (n > sizeof out->text - 1) n = sizeof out->text - 1;
    memcpy(out->text, p, n);
    read_failure_words(out->text, out);
    return 1;
  } else {
    return 0;
  }
  if (r.done < 0 || r.done > r.total) return 0;
  *out = r;
  return 1;
}

int pack_failure_network(const char *text) {
  return text && (strncmp(text, "offline", 7) == 0 || strncmp(text, "download", 8) == 0);
}
