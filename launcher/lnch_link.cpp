// lnch_link: file: URLs, dropped items and Exec lines, written and read
// back. Pure functions, any thread.
#include "lnch_link.h"

#include <limits.h>
#include <stdio.h>
#include <string.h>

// ------------------------------------------------------------ [constants] --

static constexpr char HEX[] = "0123456789ABCDEF";
// Bytes a URL path may hold as they are; everything else goes as %XX.
static constexpr char URL_PLAIN[] = "-._~!$&'()*+,;=:@/";

// -------------------------------------------------------------- [helpers] --

static int is_alnum(unsigned char b) {
  return (b >= '0' && b <= '9') || ((b | 0x20) >= 'a' && (b | 0x20) <= 'z');
}

// 1 when s starts with prefix in any letter case (prefix is lower case).
// Only letters fold: 0x1A is no ':'.
static int starts_nocase(const char *s, const char *prefix) {
  for (; *prefix; s++, prefix++) {
    unsigned char c = (unsigned char)*s;
    if ((c >= 'A' && c <= 'Z' ? c | 0x20 : c) != (unsigned char)*prefix) return 0;
  }
  return 1;
}

static int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if ((c | 0x20) >= 'a' && (c | 0x20) <= 'f') return (c | 0x20) - 'a' + 10;
  return -1;
}

// 1 when s is whole UTF-8 without control bytes other than tab, line feed
// and carriage return (which an entry's value holds as escapes).
static int entry_text_ok(const unsigned char *s) {
  while (*s) {
    unsigned c = *s;
    int more = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
    if (more < 0 || (c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7F) return 0;
    s++;
    for (; more > 0; more--, s++)
      if ((*s & 0xC0) != 0x80) return 0;
  }
  return 1;
}

// Appends what to out[*n], keeping room for the NUL; 0 when it does not fit.
static int put(char *out, size_t size, size_t *n, const char *what, size_t len) {
  if (*n + len >= size) return 0;
  memcpy(out + *n, what, len);
  *n += len;
  return 1;
}

// Empties out (when it has room) and returns result: the one way out of a
// function that refuses.
static int refuse(char *out, size_t size, int result) {
  if (size) out[0] = 0;
  return result;
}

// --------------------------------------------------------------- [public] --

int link_file_url(const char *path, char *url, size_t size) {
  if (!path || path[0] != '/') return refuse(url, size, 0);
  size_t n = 0;
  if (!put(url, size, &n, "file://", 7)) return refuse(url, size, 0);
  for (const unsigned char *c = (const unsigned char *)path; *c; c++) {
    char one[3] = {(char)*c, 0, 0};
    size_t len = 1;
    if (!is_alnum(*c) && !strchr(URL_PLAIN, *c)) {
      one[0] = '%', one[1] = HEX[*c >> 4], one[2] = HEX[*c & 15];
      len = 3;
    }
    if (!put(url, size, &n, one, len)) return refuse(url, size, 0);
  }
  url[n] = 0;
  return 1;
}

int link_url_path(const char *url, char *path, size_t size) {
  if (!url || !starts_nocase(url, "file:")) return refuse(path, size, 0);
  const char *p = url + 5;
  if (p[0] == '/' && p[1] == '/') {  // an authority: only this computer's
    const char *host = p + 2;
    size_t host_len = strcspn(host, "/?#");
    if (host_len != 0 && !(host_len == 9 && starts_nocase(host, "localhost")))
      return refuse(path, size, 0);
    p = host + host_len;
  }
  if (p[0] != '/') return refuse(path, size, 0);
  size_t n = 0;
  // A query or a fragment is no part of the file's path.
  for (; *p && *p != '?' && *p != '#'; p++) {
    char b = *p;
    if (b == '%') {
      int hi = hex_value(p[1]), lo = hi < 0 ? -1 : hex_value(p[2]);
      if (lo < 0 || (hi == 0 && lo == 0)) return refuse(path, size, -1);
      b = (char)(hi * 16 + lo);
      p += 2;
    }
    if (!put(path, size, &n, &b, 1)) return refuse(path, size, -1);
  }
  path[n] = 0;
  return 1;
}

int link_drop_path(const char *dropped, char *path, size_t size) {
  if (dropped && dropped[0] == '/') {
    size_t n = 0;
    if (!put(path, size, &n, dropped, strlen(dropped))) return refuse(path, size, 0);
    path[n] = 0;
    return 1;
  }
  return link_url_path(dropped, path, size) == 1 ? 1 : refuse(path, size, 0);
}

int link_exec_arg(const char *path, char *out, size_t size) {
  if (!path || path[0] != '/' || strchr(path, '%') || !entry_text_ok((const unsigned char *)path))
    return refuse(out, size, -1);
  // The string reading turns "\\" into one backslash; the argument reading
  // then takes a backslash before '"', '`', '$' or '\' as an escape. So each
  // of those four gets "\\" before it, and a backslash itself "\\\\".
  size_t n = 0;
  int ok = put(out, size, &n, "\"", 1);
  for (const char *c = path; ok && *c; c++) {
    switch (*c) {
      case '"': ok = put(out, size, &n, "\\\\\"", 3); break;
      case '`': ok = put(out, size, &n, "\\\\`", 3); break;
      case '$': ok = put(out, size, &n, "\\\\$", 3); break;
      case '\\': ok = put(out, size, &n, "\\\\\\\\", 4); break;
      case '\t': ok = put(out, size, &n, "\\t", 2); break;
      case '\n': ok = put(out, size, &n, "\\n", 2); break;
      case '\r': ok = put(out, size, &n, "\\r", 2); break;
      default: ok = put(out, size, &n, c, 1); break;
    }
  }
  if (!ok || !put(out, size, &n, "\"", 1)) return refuse(out, size, 0);
  out[n] = 0;
  return 1;
}

int link_exec_program(const char *value, char *out, size_t size) {
  if (!value) return refuse(out, size, 0);
  // The string reading.
  size_t len = strlen(value);
  char s[8192];
  size_t k = 0;
  for (size_t i = 0; i < len; i++) {
    char c = value[i];
    if (c == '\\') {
      char e = value[++i];  // the NUL at the end reads as a broken escape
      c = e == 's' ? ' ' : e == 'n' ? '\n' : e == 't' ? '\t' : e == 'r' ? '\r' : e == '\\' ? '\\' : 0;
      if (!c) return refuse(out, size, 0);
    }
    if (k + 1 >= sizeof s) return refuse(out, size, 0);
    s[k++] = c;
  }
  s[k] = 0;
  // The argument reading: exactly one argument, in double quotes.
  if (k < 2 || s[0] != '"' || s[k - 1] != '"') return refuse(out, size, 0);
  size_t n = 0;
  for (size_t i = 1; i + 1 < k; i++) {
    char c = s[i];
    if (c == '\\') {
      c = s[++i];
      if (i + 1 >= k || !strchr("\"`$\\", c)) return refuse(out, size, 0);
    } else if (c == '"' || c == '`' || c == '$') {
      return refuse(out, size, 0);  // ends the argument early, or must be escaped
    } else if (c == '%') {
      // A field code, or "%%": the desktop checks the program with "%%" in
      // its name and starts it with "%", two different files.
      return refuse(out, size, 0);
    }
    if (!put(out, size, &n, &c, 1)) return refuse(out, size, 0);
  }
  if (n == 0) return refuse(out, size, 0);
  out[n] = 0;
  return 1;
}

void link_answer_line(LinkAnswer *a, const char *line) {
  if (!line) return;
  size_t have = strlen(a->path), more = strlen(line);
  if (a->lines < 0 || have + (a->lines > 0) + more >= sizeof a->path) {
    a->lines = -1;
    a->path[0] = 0;
    return;
  }
  if (a->lines++ > 0) a->path[have++] = '\n';
  memcpy(a->path + have, line, more + 1);
}

int link_answer_end(const LinkAnswer *a, int code) {
  if (code == 127) return 127;
  if (code != 0 && code != 1) return -1;
  return code == 0 && a->lines > 0 && a->path[0] == '/' && strlen(a->path) < PATH_MAX ? 1 : 0;
}

void link_folder_id(const char *path, char out[9]) {
  uint32_t h = 2166136261u;
  for (const unsigned char *c = (const unsigned char *)path; c && *c; c++) h = (h ^ *c) * 16777619u;
  snprintf(out, 9, "%08x", (unsigned)h);
}
