// lnch_news: the three newest releases for the main page. Online they come
// from the code-hosting service's release list, read by the list's one
// reader (releases_each), so the news and the update never read one list
// two ways; offline, and for the titles in the player's language, from the
// release notes in the game folder (notes/<tag>.md, notes/<code>/<tag>.md),
// whose first line is the title.
//
// news_local keeps its tag list and text buffer in the module and runs on the
// main thread only; news_from_github, news_titles_from_notes and
// news_title_from_notes use nothing but their arguments and their own stack,
// so the work thread may call them.
//
// A release tag ends up in the path of a notes file. Only tags that start with
// "v" and hold no "/", "\\", ":" or ".." are ever put into a path, so a release
// list cannot make the launcher open a file outside the notes folder.
#include "lnch_news.h"

#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "files.h"
#include "lnch_assets.h"
#include "lnch_text.h"
#include "update.h"

// ------------------------------------------------------------ [constants] --

enum {
  MAX_TAGS = 128,        // notes files news_local looks at
  TAG_SIZE = 24,         // as NewsItem::tag
  LOCAL_TEXT = 16384,    // news_local reads this much of a notes file
  TITLES_TEXT = 4096,    // news_titles_from_notes reads this much
  TITLES_PATH = 128,     // path buffer of news_titles_from_notes
  LOCAL_PATH = 1024,     // path buffer of news_local ("%.900s/%.8s/%.23s.md")
  DATE_LEN = 10,         // year-month-day of "published_at"
  NOTES_NAME_MIN = 5,          // "vX.md"
  NOTES_NAME_MAX = 23,         // so the tag fits TAG_SIZE with room to spare
};

static const char TITLE_PREFIX[] = "Lumarka Modern ";

// --------------------------------------- [module state (news_local only)] --

// Tags found in the notes folder, sorted newest first.
static char g_tags[MAX_TAGS][TAG_SIZE];
// The notes file news_local is reading, NUL-terminated.
static char g_text[LOCAL_TEXT];

// -------------------------------------------------------------- [helpers] --

// 1 when tag may name a notes file: starts with a lower-case v and holds no
// slash, backslash, colon or two dots in a row.
static int tag_ok(const char *tag) {
  if (tag[0] != 'v') return 0;
  if (strpbrk(tag, "/\\:")) return 0;
  return strstr(tag, "..") == nullptr;
}

// 1 when the language code may name a subfolder of notes (empty counts too).
static int lang_ok(const char *lang) {
  return !strpbrk(lang, "/\\:") && !strstr(lang, "..") && strcmp(lang, ".") != 0;
}

// Reads path into the module's text buffer. 1 read, 0 cannot be opened.
static int read_text(const char *path) { return file_read_start(path, g_text, sizeof g_text) >= 0; }

// 1 when a folder entry is a version's notes file: "v*.md", 5..23 bytes.
static int notes_name(const char *name) {
  size_t len = strlen(name);
  return name[0] == 'v' && len >= NOTES_NAME_MIN && len <= NOTES_NAME_MAX && strcmp(name + len - 3, ".md") == 0;
}

// The title from the notes file at path into title, when the file exists and
// is not blank. buf is the caller's text buffer. 1 title written, 0 not.
static int title_from_file(const char *path, char *buf, size_t buf_size, char *title, size_t title_size) {
  return file_read_start(path, buf, buf_size) >= 0 && news_title_from_notes(buf, title, title_size);
}

// The news being read from the release list.
struct NewsScan {
  NewsItem *items;
  int n, count;
};

// One release into the news, when it is published and its tag may name a
// notes file; 0 once the n-th is in, which ends the reading.
static int news_of(const cJSON *rel, void *ctx) {
  NewsScan *s = (NewsScan *)ctx;
  if (release_true(rel, "draft") || release_true(rel, "prerelease")) return 1;
  const char *tag = release_string(rel, "tag_name");
  if (!tag) return 1;
  NewsItem cur = {};
  release_text(cur.tag, sizeof cur.tag, tag);
  if (!tag_ok(cur.tag)) return 1;
  if (const char *date = release_string(rel, "published_at"))
    release_text(cur.date, DATE_LEN + 1, date);
  if (const char *name = release_string(rel, "name")) release_text(cur.title, sizeof cur.title, name);
  if (!cur.title[0]) snprintf(cur.title, sizeof cur.title, "%s", cur.tag);
  s->items[s->count++] = cur;
  return s->count < s->n;
}

// ----------------------------------------------------- [public functions] --

int news_from_github(const char *text, size_t len, NewsItem *items, int n) {
  if (!text || !items || n <= 0) return 0;
  NewsScan scan{items, n, 0};
  releases_each(text, len, news_of, &scan);
  return scan.count;
}

int news_local(const char *dir, const char *lang, NewsItem *items, int n) {
  if (!dir || !items || n <= 0) return 0;
  DIR *d = opendir(dir);
  if (!d) return 0;
  int count = 0;
  while (count < MAX_TAGS) {
    struct dirent *e = readdir(d);
    if (!e) break;
    if (!notes_name(e->d_name)) continue;
    snprintf(g_tags[count++], TAG_SIZE, "%.*s", (int)(strlen(e->d_name) - 3), e->d_name);
  }
  closedir(d);

  // Newest first; a tag moves forward only past strictly older ones, so tags
  // of the same version keep the folder's order.
  for (int i = 1; i < count; i++)
    for (int j = i; j > 0 && update_newer(g_tags[j], g_tags[j - 1]); j--) {
      char t[TAG_SIZE];
      memcpy(t, g_tags[j], TAG_SIZE);
      memcpy(g_tags[j], g_tags[j - 1], TAG_SIZE);
      memcpy(g_tags[j - 1], t, TAG_SIZE);
    }

  int m = count < n ? count : n;
  int use_lang = lang && lang[0] && lang_ok(lang);
  for (int i = 0; i < m; i++) {
    char path[LOCAL_PATH];
    int got = 0;
    if (use_lang) {
      snprintf(path, sizeof path, "%.900s/%.8s/%.23s.md", dir, lang, g_tags[i]);
      got = read_text(path);
    }
    if (!got) {
      snprintf(path, sizeof path, "%.900s/%.23s.md", dir, g_tags[i]);
      got = read_text(path);
    }
    items[i] = NewsItem{};
    snprintf(items[i].tag, sizeof items[i].tag, "%.23s", g_tags[i]);
    if (!got || !news_title_from_notes(g_text, items[i].title, sizeof items[i].title))
      snprintf(items[i].title, sizeof items[i].title, "%.23s", g_tags[i]);
  }
  return m;
}

void news_titles_from_notes(NewsItem *items, int count, const char *lang) {
  if (!items || count < 1) return;
  int use_lang = lang && lang[0] && lang_ok(lang);
  char text[TITLES_TEXT];
  char path[TITLES_PATH];
  for (int i = 0; i < count; i++) {
    NewsItem &it = items[i];
    // The entries may come straight from the network: a tag that could
    // leave the notes folder is never put into a path.
    if (!tag_ok(it.tag)) continue;
    if (use_lang) {
      snprintf(path, sizeof path, "notes/%.8s/%.23s.md", lang, it.tag);
      if (title_from_file(path, text, sizeof text, it.title, sizeof it.title)) continue;
    }
    snprintf(path, sizeof path, "notes/%.23s.md", it.tag);
    title_from_file(path, text, sizeof text, it.title, sizeof it.title);
  }
}

int news_title_from_notes(const char *text, char *dst, size_t size) {
  if (!text || !dst || size == 0) return 0;
  const char *s = text + strspn(text, " \t\r\n");
  if (!*s) return 0;
  const char *nl = strchr(s, '\n');
  const char *e = nl ? nl : s + strlen(s);
  while (e > s && (e[-1] == '\r' || e[-1] == ' ')) e--;

  const size_t plen = sizeof TITLE_PREFIX - 1;
  if ((size_t)(e - s) >= plen && memcmp(s, TITLE_PREFIX, plen) == 0) {
    const char *colon = (const char *)memchr(s, ':', (size_t)(e - s));
    if (colon) {
      s = colon + 1;
      while (s < e && *s == ' ') s++;
    }
  }

  size_t len = (size_t)(e - s);
  if (len > size - 1) len = size - 1;
  memcpy(dst, s, len);
  dst[len] = '\0';

  unsigned char *u = (unsigned char *)dst;
  if (u[0] >= 'a' && u[0] <= 'z') {
    u[0] = (unsigned char)(u[0] - 0x20);
  } else if (u[0] == 0xC3 && u[1] >= 0xA0 && u[1] <= 0xBE && u[1] != 0xB7) {
    u[1] = (unsigned char)(u[1] - 0x20);  // à..þ to À..Þ, but not ÷
  }
  return 1;
}

void news_month(const char *date, char out[8]) {
  out[0] = 0;
  // The field may fill its 11 bytes without an ending: read a terminated copy.
  char whole[sizeof NewsItem{}.date + 1];
  size_t len = strnlen(date, sizeof NewsItem{}.date);
  memcpy(whole, date, len);
  whole[len] = 0;
  int m = len > 5 ? atoi(whole + 5) : 0;
  const char *word = tr("month");
  for (int n = 1; n < m && word; n++) {  // m of 1 or less takes the first word
    word = strchr(word, ' ');
    if (word) word++;
  }
  if (!word) return;
  size_t k = 0;
  while (k < 7 && word[k] && word[k] != ' ') {
    out[k] = word[k];
    k++;
  }
  out[k] = 0;
}

void news_put_first(NewsItem *items, int count, const char *tag) {
  if (!tag || !tag[0]) return;
  for (int i = 1; i < count; i++) {
    if (strncmp(items[i].tag, tag, sizeof items[i].tag) != 0) continue;
    NewsItem first = items[i];
    memmove(items + 1, items, sizeof *items * (size_t)i);
    items[0] = first;
    return;
  }
}
