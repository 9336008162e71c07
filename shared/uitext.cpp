// uitext: the game's menu texts, loaded from lang/<language>.txt into an
// open-addressing hash table (FNV-1a, linear probing, never more than half
// full) keyed by the English text. A file pairs an "en = " line with the
// translation line after it; translations whose printf conversions differ
// from the English are refused, so the game can pass them the same
// arguments. One thread only.
#include "uitext.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "files.h"

// ------------------------------------------------------------ [constants] --

const char *const UI_LANG_KEY[6] = {"", "english", "french", "german", "italian", "spanish"};

static const unsigned FIRST_CAP = 1024;  // capacity of a new table
static const size_t SIG_MAX = 64;        // a conversion signature, NUL included
static const size_t UITEXT_FILE_MAX = 8u << 20;  // far above any language file
static const char SKIPPED_IN_CONVERSION[] = "-+ #0123456789.*hlLzjt";

// ---------------------------------------------------------------- [types] --

struct Entry {
  char *en;  // English text (the key); null marks an empty slot
  char *tr;  // its translation
};

// ---------------------------------------------------------------- [state] --

static Entry *g_tab;          // the slots, null when the table is empty
static unsigned g_cap;        // number of slots: 0 or a power of two
static unsigned g_n;          // entries stored
static int g_lang = 1;        // language of the last load
static char g_line[16384];    // one line (or piece of a longer one) of the loader
static const size_t LINE_PIECE = sizeof g_line - 1;
// -------------------------------------------------------------- [helpers] --

static unsigned fnv1a(const char *text) {
  unsigned h = 0x811C9DC5u;
  for (const unsigned char *p = (const unsigned char *)text; *p; p++) h = (h ^ *p) * 16777619u;
  return h;
}

// The slot holding en, or the empty slot where it would go.
static Entry *slot_for(Entry *tab, unsigned cap, const char *en) {
  unsigned i = fnv1a(en) & (cap - 1);
  while (tab[i].en && strcmp(tab[i].en, en) != 0) i = (i + 1) & (cap - 1);
  return &tab[i];
}

static void table_free(void) {
  for (unsigned i = 0; i < g_cap; i++) {
    free(g_tab[i].en);
    free(g_tab[i].tr);
  }
  free(g_tab);
  g_tab = nullptr;
  g_cap = 0;
  g_n = 0;
}

// Makes room for one more entry; 0 when memory ran out (table unchanged).
static int table_grow(void) {
  if (2 * (g_n + 1) <= g_cap) return 1;
  unsigned cap = g_cap ? 2 * g_cap : FIRST_CAP;
  Entry *tab = (Entry *)calloc(cap, sizeof *tab);
  if (!tab) return 0;
  for (unsigned i = 0; i < g_cap; i++)
    if (g_tab[i].en) *slot_for(tab, cap, g_tab[i].en) = g_tab[i];
  free(g_tab);
  g_tab = tab;
  g_cap = cap;
  return 1;
}

// Stores a copy of the pair; a later pair for the same English wins.
static void table_put(const char *en, const char *tr) {
  if (!table_grow()) return;
  char *tr_copy = strdup(tr);
  if (!tr_copy) return;
  Entry *e = slot_for(g_tab, g_cap, en);
  if (e->en) {
    free(e->tr);
    e->tr = tr_copy;
    return;
  }
  char *en_copy = strdup(en);
  if (!en_copy) {
    free(tr_copy);
    return;
  }
  e->en = en_copy;
  e->tr = tr_copy;
  g_n++;
}

// Resolves the backslash escapes of text in place: \n, \t, and a backslash
// before anything else stands for that character; one at the end stays.
static void unescape(char *text) {
  char *out = text;
  for (const char *p = text; *p; p++) {
    if (*p == '\\' && p[1]) {
      p++;
      *out++ = *p == 'n' ? '\n' : *p == 't' ? '\t' : *p;
    } else {
      *out++ = *p;
    }
  }
  *out = 0;
}

// The text of a line of the shape "<prefix> = <text>" when prefix is given,
// or of a translation line ("xy = ", xy neither "en" nor starting with "#")
// when it is null; null when the line has another shape.
static char *value(char *line, const char *prefix) {
  if (!line[0] || !line[1] || strncmp(line + 2, " = ", 3) != 0) return nullptr;
  if (prefix) return strncmp(line, prefix, 2) == 0 ? line + 5 : nullptr;
  if (line[0] == '#' || strncmp(line, "en", 2) == 0) return nullptr;
  return line + 5;
}

// The sequence of printf conversions of text (the conversion characters,
// with a "*" for each star) into out, at most SIG_MAX - 1 characters.
static void conversions(const char *text, char out[SIG_MAX]) {
  size_t n = 0;
  for (const char *p = text; *p; p++) {
    if (*p != '%') continue;
    if (p[1] == '%') {
      p++;
      continue;
    }
    p++;
    while (*p && strchr(SKIPPED_IN_CONVERSION, *p)) {
      if (*p == '*' && n < SIG_MAX - 1) out[n++] = '*';
      p++;
    }
    if (!*p) break;
    if (n < SIG_MAX - 1) out[n++] = *p;
  }
  out[n] = 0;
}

// --------------------------------------------------------------- [public] --

void ui_lang_load(int language) {
  if (language < 1 || language > 5) language = 1;
  table_free();
  g_lang = language;
  if (language == 1) return;
  char path[64];
  snprintf(path, sizeof path, "lang/%s.txt", UI_LANG_KEY[language]);
  char *text = nullptr;
  size_t len = 0;
  if (file_read_all(path, UITEXT_FILE_MAX, &text, &len) != 1) {
    fprintf(stderr, "uitext: no %s, the menus stay in English\n", path);
    return;
  }
  char *pending = nullptr;  // English line waiting for its translation
  int line_no = 0;
  bool skipped = false;
  for (size_t at = 0; at < len;) {
    // Lines longer than LINE_PIECE bytes arrive in pieces, each a line.
    size_t piece = len - at < LINE_PIECE ? len - at : LINE_PIECE;
    const char *nl = (const char *)memchr(text + at, '\n', piece);
    if (nl) piece = (size_t)(nl - (text + at)) + 1;
    memcpy(g_line, text + at, piece);
    g_line[piece] = 0;
    at += piece;
    char *line = g_line;
    line_no++;
    if (line_no == 1 && strncmp(line, "\xEF\xBB\xBF", 3) == 0) line += 3;
    size_t n = strlen(line);
    while (n > 0 && (line[n - 1] == '\r' || line[n - 1] == '\n')) line[--n] = 0;
    if (char *en = value(line, "en")) {
      free(pending);
      unescape(en);
      pending = strdup(en);
      continue;
    }
    char *tr = pending ? value(line, nullptr) : nullptr;
    if (!tr) continue;
    unescape(tr);
    char sig_en[SIG_MAX], sig_tr[SIG_MAX];
    conversions(pending, sig_en);
    conversions(tr, sig_tr);
    if (!tr[0]) {
      // An empty translation leaves the English on screen.
    } else if (strcmp(sig_en, sig_tr) != 0) {
      fprintf(stderr, "uitext: %s line %d: not the same %%-conversions as the English, skipped\n", path,
              line_no);
      skipped = true;
    } else {
      table_put(pending, tr);
    }
    free(pending);
    pending = nullptr;
  }
  free(pending);
  free(text);
  fprintf(stderr, "uitext: %s, %u texts%s\n", path, g_n, skipped ? " (some skipped)" : "");
}

const char *ui_tr(const char *text) {
  if (!g_n || !text) return text;
  const Entry *e = slot_for(g_tab, g_cap, text);
  return e->en ? e->tr : text;
}

int ui_lang(void) { return g_lang; }
