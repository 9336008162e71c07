// lnch_news: the three newest releases for the main page. Online they come
// from the code-hosting service's release list, read by one forward scan that
// counts nesting and picks a few members out of each release object without
// allocating; offline, and for the titles in the player's language, from the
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
  MEMBER_SIZE = 32,      // member names and dates while scanning the release list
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

// Reads one JSON string whose opening quote is already behind *cursor and
// leaves *cursor past the closing quote, or on the text's NUL when the string
// is not closed. With dst, stores at most size - 1 bytes of the unescaped
// text, control bytes (below 0x20, and 0x7F) made spaces, and terminates it
// (nothing at all when size is 0); the rest of the string is consumed and
// dropped. With dst null the string is only skipped.
static void json_string(const char **cursor, char *dst, size_t size) {
  const char *p = *cursor;
  size_t cap = dst && size ? size - 1 : 0, len = 0;
  // Release bodies are long: find the runs of plain bytes with the C
  // library's vector searches rather than byte by byte. quote is the next
  // quote (or the text's NUL) at or after p, found again only once an escape
  // has carried p past it.
  const char *quote = nullptr;
  for (;;) {
    if (!quote || quote < p) quote = strchrnul(p, '"');
    const char *esc = (const char *)memchr(p, '\\', (size_t)(quote - p));
    const char *stop = esc ? esc : quote;
    if (len < cap) {
      size_t run = (size_t)(stop - p), k = run < cap - len ? run : cap - len;
      memcpy(dst + len, p, k);
      len += k;
    }
    p = stop;
    if (!esc) {
      if (*p == '"') p++;  // else the text ended inside the string
      break;
    }
    char out;
    char e = p[1];
    if (e == '\0') {  // a backslash that ends the text stands for itself
      out = '\\';
      p++;
    } else if (e == 'n' || e == 'r' || e == 't') {
      out = ' ';  // titles are one line
      p += 2;
    } else if (e == 'u') {
      out = '?';  // the fonts cannot be relied on beyond Latin-1 anyway
      p += 2;
      for (int i = 0; i < 4 && *p; i++) p++;
    } else {
      out = e;
      p += 2;
    }
    if (len < cap) dst[len++] = out;
  }
  if (dst && size) {
    dst[len] = '\0';
    // The list comes from the network and its texts end up in the report on
    // a terminal: cleaned by the rule every text of the list goes through.
    release_text(dst, size, dst);
  }
  *cursor = p;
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

// ----------------------------------------------------- [public functions] --

int news_from_github(const char *text, NewsItem *items, int n) {
  if (!text || !items || n <= 0) return 0;
  long depth = 0;
  int expect = 0, in_release = 0, draft = 0, prerelease = 0, count = 0;
  char member[MEMBER_SIZE] = "";
  char date[MEMBER_SIZE];
  NewsItem cur = {};
  const char *p = text;
  while (count < n && *p) {
    switch (*p) {
      case '"':
        p++;
        if (depth != 2) {
          json_string(&p, nullptr, 0);
        } else if (!expect) {
          json_string(&p, member, sizeof member);
        } else {
          if (strcmp(member, "tag_name") == 0) {
            json_string(&p, cur.tag, sizeof cur.tag);
          } else if (strcmp(member, "name") == 0) {
            json_string(&p, cur.title, sizeof cur.title);
          } else if (strcmp(member, "published_at") == 0) {
            json_string(&p, date, sizeof date);
            snprintf(cur.date, sizeof cur.date, "%.*s", (int)DATE_LEN, date);
          } else {
            json_string(&p, nullptr, 0);
          }
          expect = 0;
        }
        break;
      case '{':
      case '[':
        depth++;
        if (*p == '{' && depth == 2) {
          cur = NewsItem{};
          draft = prerelease = expect = 0;
          in_release = 1;
        } else if (depth == 3) {
          expect = 0;
        }
        p++;
        break;
      case '}':
      case ']':
        if (depth == 2) {
          if (*p == '}' && in_release && !draft && !prerelease && tag_ok(cur.tag)) {
            if (!cur.title[0]) snprintf(cur.title, sizeof cur.title, "%s", cur.tag);
            items[count++] = cur;
          }
          in_release = 0;
        }
        depth--;
        p++;
        break;
      case ':':
      case ',':
        if (depth == 2) expect = *p == ':';
        p++;
        break;
      case 't':
      case 'f':
      case 'n':
        if (depth == 2 && expect) {
          // A literal: true, false or null. Only the two flags care which.
          if (strcmp(member, "draft") == 0) draft = *p == 't';
          if (strcmp(member, "prerelease") == 0) prerelease = *p == 't';
          p += strcspn(p, ",}");
          expect = 0;
        } else {
          p++;
        }
        break;
      default:
        p++;
        break;
    }
  }
  return count;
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
