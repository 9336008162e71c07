// lnch_ini: settings.ini and launcher.ini as flat "key = value" text.
//
// The text functions (find_last, ini_get, ini_set, ini_int) are pure and may
// be called from any thread. ini_load and ini_save open, handle and close a
// file within one call; settings_update and settings_read are the main
// thread's (the work thread only loads). A new content reaches the disk only
// as a complete, flushed temporary file renamed over the old one, so a reader
// (the game, the work thread) sees either the old or the new file.
#include "lnch_ini.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <iterator>

#include "files.h"
#include "lnch_text.h"

// ------------------------------------------------------------ [constants] --

// The first line of every file that the launcher creates.
static constexpr char NEW_FILE_TEXT[] = "settings_version = 5\n";
// Value buffers of settings_read: 63 characters and the terminator.
static constexpr size_t VALUE_SIZE = 64;
// ini_int stops growing here: far beyond any setting, far below overflow.
static constexpr long long INT_LIMIT = 1000000000000000000LL;

// -------------------------------------------------------------- [globals] --

int g_lang = 1;
int g_classic;
int g_fullscreen;
int g_volume = 100;
int g_hd_pack = 1;
int g_update_check = 1;
int g_settings_unreadable;

// -------------------------------------------------------------- [helpers] --

static bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Inside the line [line, eol): when it sets key, the value's bounds.
static bool line_sets(const char *line, const char *eol, const char *key, size_t key_len,
                      const char **start, const char **end) {
  const char *p = line;
  while (p < eol && is_blank(*p)) p++;
  if ((size_t)(eol - p) < key_len || memcmp(p, key, key_len) != 0) return false;
  p += key_len;
  while (p < eol && is_blank(*p)) p++;
  if (p == eol || *p != '=') return false;
  p++;
  while (p < eol && is_blank(*p)) p++;
  const char *e = eol;
  while (e > p && (is_blank(e[-1]) || e[-1] == '\r')) e--;
  *start = p;
  *end = e;
  return true;
}

// A key that ini_set can store so that find_last finds it again and no other
// key is touched: not empty, no leading blank, no "=" and no line end.
static bool key_storable(const char *key) {
  if (!key || !*key || is_blank(*key)) return false;
  return strpbrk(key, "=\r\n") == nullptr;
}

// ----------------------------------------------------------------- [text] --

int find_last(const char *text, const char *key, const char **start, const char **end) {
  if (!text || !key || !*key) return 0;
  size_t key_len = strlen(key);
  int found = 0;
  for (const char *line = text; *line;) {
    const char *eol = strchr(line, '\n');
    if (!eol) eol = line + strlen(line);
    const char *s, *e;
    if (line_sets(line, eol, key, key_len, &s, &e)) {
      if (start) *start = s;
      if (end) *end = e;
      found = 1;
    }
    line = *eol ? eol + 1 : eol;
  }
  return found;
}

int ini_get(const char *text, const char *key, char *dst, size_t dst_size) {
  const char *s, *e;
  if (!find_last(text, key, &s, &e)) return 0;
  if (dst && dst_size > 0) snprintf(dst, dst_size, "%.*s", (int)(e - s), s);
  return 1;
}

char *ini_set(const char *text, const char *key, const char *value) {
  if (!text) text = "";
  if (!value) value = "";
  if (!key_storable(key) || strpbrk(value, "\r\n")) return nullptr;
  size_t text_len = strlen(text), key_len = strlen(key), value_len = strlen(value);
  const char *s, *e;
  if (find_last(text, key, &s, &e)) {
    size_t head = (size_t)(s - text), tail = text_len - (size_t)(e - text);
    char *out = (char *)malloc(head + value_len + tail + 1);
    if (!out) return nullptr;
    memcpy(out, text, head);
    memcpy(out + head, value, value_len);
    memcpy(out + head + value_len, e, tail + 1);
    return out;
  }
  bool need_lf = text_len > 0 && text[text_len - 1] != '\n';
  size_t len = text_len + (need_lf ? 1 : 0) + key_len + 3 + value_len + 1;
  char *out = (char *)malloc(len + 1);
  if (!out) return nullptr;
  snprintf(out, len + 1, "%s%s%s = %s\n", text, need_lf ? "\n" : "", key, value);
  return out;
}

long long ini_int(const char *s) {
  if (!s) return 0;
  while (is_blank(*s)) s++;
  bool negative = *s == '-';
  if (*s == '-' || *s == '+') s++;
  long long v = 0;
  for (; *s >= '0' && *s <= '9'; s++) {
    int digit = *s - '0';
    if (v > (INT_LIMIT - digit) / 10) {
      v = INT_LIMIT;
      break;
    }
    v = v * 10 + digit;
  }
  return negative ? -v : v;
}

// ---------------------------------------------------------------- [files] --

int ini_load(const char *path, char **text) {
  *text = nullptr;
  size_t len = 0;
  int r = file_read_all(path, INI_MAX_FILE, text, &len);
  // A NUL byte would end the text early, and a rewrite would cut the file
  // there: such a file is treated as unreadable and never replaced.
  if (r == 1 && memchr(*text, '\0', len)) r = -1;
  if (r != 1) {
    free(*text);
    *text = (char *)calloc(1, 1);
    if (!*text) r = -1;
  }
  return r;
}

int ini_save(const char *path, const char *text) {
  if (!path || !text) return 0;
  return file_write(path, text, strlen(text));
}

int settings_update(const char *path, const char *key, const char *value) {
  char *text = nullptr;
  int r = ini_load(path, &text);
  if (r < 0 || !text) {
    free(text);
    return 0;
  }
  if (r == 0) {
    free(text);
    text = strdup(NEW_FILE_TEXT);
    if (!text) return 0;
  }
  char *updated = ini_set(text, key, value);
  int ok = updated && ini_save(path, updated);
  free(updated);
  free(text);
  return ok;
}

// --------------------------------------------------------- [settings.ini] --

// The language number of a settings.ini word, 0 when it is none of the five.
static int language_number(const char *word) {
  for (int i = 1; i <= 5; i++)
    if (strcmp(word, LANGUAGE_KEY[i]) == 0) return i;
  return 0;
}

int ini_switch_on(const char *text, const char *key) {
  char v[32];
  return !ini_get(text, key, v, sizeof v) || ini_int(v) != 0;
}

void settings_read(void) {
  char *text = nullptr;
  g_settings_unreadable = ini_load("settings.ini", &text) < 0;
  char v[VALUE_SIZE];
  g_lang = 1;
  if (ini_get(text, "menu_language", v, sizeof v) && language_number(v)) g_lang = language_number(v);
  if (g_lang == 1 && ini_get(text, "language", v, sizeof v) && language_number(v))
    g_lang = language_number(v);
  g_classic = ini_get(text, "mode", v, sizeof v) && strcmp(v, "enhanced") != 0;
  g_fullscreen = ini_get(text, "fullscreen", v, sizeof v) && ini_int(v) != 0;
  g_volume = 100;
  if (ini_get(text, "volume", v, sizeof v)) {
    long long n = ini_int(v);
    if (n >= 0 && n <= 100) g_volume = (int)n;
  }
  g_hd_pack = ini_switch_on(text, "hd_pack_download");
  g_update_check = ini_switch_on(text, "update_check");
  free(text);
}

// --------------------------------------------------------- [launcher.ini] --

int size_read(const char *ini_text) {
  char value[16];
  if (!ini_text || !ini_get(ini_text, "size", value, sizeof value)) return 0;
  if (strcmp(value, SIZE_FULL_WORD) == 0) return SIZE_FULL;
  long v = strtol(value, nullptr, 10);
  for (int s : LAUNCHER_SIZES)
    if (v == s) return s;
  return 0;
}

int text_size_read(const char *ini_text) {
  char value[16];
  if (!ini_text || !ini_get(ini_text, "text_size", value, sizeof value)) return TEXT_AUTO;
  for (int t = TEXT_NORMAL; t <= TEXT_LARGE; t++)
    if (strcmp(value, TEXT_SIZE_WORDS[t]) == 0) return t;
  return TEXT_AUTO;
}

int size_pixels_read(const char *ini_text, int *w, int *h) {
  char value[32];
  if (!ini_text || !ini_get(ini_text, "size", value, sizeof value)) return 0;
  char *end = nullptr;
  long pw = strtol(value, &end, 10);
  if (end == value || *end != 'x') return 0;
  const char *second = end + 1;
  long ph = strtol(second, &end, 10);
  if (end == second || *end || pw < 64 || pw > 8192 || ph < 64 || ph > 8192) return 0;
  *w = (int)pw, *h = (int)ph;
  return 1;
}

int size_fit_in(int wanted, int usable_w, int usable_h) {
  // The largest first.
  for (int k = (int)std::size(LAUNCHER_SIZES) - 1; k >= 0; k--) {
    int s = LAUNCHER_SIZES[k];
    if (wanted != 0 && s > wanted) continue;
    // In hundredths, so that 85 % of 1920 (1632) is compared exactly.
    if ((long)s * LAUNCHER_W > 85L * usable_w || (long)s * LAUNCHER_H > 92L * usable_h) continue;
    return s;
  }
  return LAUNCHER_SIZES[0];
}
