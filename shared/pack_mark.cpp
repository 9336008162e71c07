// pack_mark: the HD pack's mark. The mark is read by the game and the launcher
// at every start and written once by the tool, so its reader is lenient
// about blanks and strict about the number: a sign, a zero or a number no
// int holds names no pack. Any thread.
#include "pack_mark.h"

#include <ctype.h>
#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include "files.h"
#include "pack_plan.h"

// ------------------------------------------------------------ [constants] --

static constexpr char MARK_NAME[] = "hd-pack.txt";
static constexpr char WORD[] = "hd-pack";

// -------------------------------------------------------------- [helpers] --

// folder/hd-pack.txt into path (size bytes). 1 it fits.
static int mark_path(const char *folder, char *path, size_t size) {
  int n = snprintf(path, size, "%s/%s", folder, MARK_NAME);
  if (n < 0 || (size_t)n >= size) return (errno = ENAMETOOLONG), 0;
  return 1;
}

// --------------------------------------------------------------- [public] --

int pack_number(const char *text) {
  if (!text || strncmp(text, WORD, sizeof WORD - 1) != 0) return 0;
  const char *p = text + sizeof WORD - 1;
  while (isspace((unsigned char)*p)) p++;
  int negative = *p == '-';
  if (*p == '-' || *p == '+') p++;
  if (!isdigit((unsigned char)*p)) return 0;
  long long n = 0;
  for (; isdigit((unsigned char)*p); p++) {
    n = n * 10 + (*p - '0');
    if (n > INT_MAX) return 0;  // a number no int holds names no pack
  }
  return negative ? 0 : (int)n;
}

int pack_parts(const char *text) {
  if (pack_number(text) == 0) return 0;
  const char *p = text + sizeof WORD - 1;
  while (isspace((unsigned char)*p)) p++;
  if (*p == '+') p++;
  while (isdigit((unsigned char)*p)) p++;
  if (*p != ' ' && *p != '\t') return 0;
  while (*p == ' ' || *p == '\t') p++;
  if (*p < '1' || *p > '9') return 0;
  int n = 0;
  for (; isdigit((unsigned char)*p); p++)
    if ((n = n * 10 + (*p - '0')) > PACK_PARTS_MAX) return 0;
  return (*p == '\0' || isspace((unsigned char)*p)) ? n : 0;
}

// The start of the mark in folder into text (size bytes). 1 read.
static int mark_text(const char *folder, char *text, size_t size) {
  char path[4096];
  return mark_path(folder, path, sizeof path) && file_read_start(path, text, size) >= 0;
}

int pack_mark_read(const char *folder) {
  char text[64];
  return mark_text(folder, text, sizeof text) ? pack_number(text) : 0;
}

int pack_mark_parts(const char *folder) {
  char text[64];
  return mark_text(folder, text, sizeof text) ? pack_parts(text) : 0;
}

int pack_mark_write(const char *folder, int number, int parts) {
  char path[4096], text[48];
  if (!mark_path(folder, path, sizeof path)) return 0;
  int n = snprintf(text, sizeof text, "%s %d %d\n", WORD, number, parts);
  return file_write(path, text, (size_t)n);
}

int pack_mark_wants(const char *folder, int number, int parts) {
  char text[64];
  if (!mark_text(folder, text, sizeof text)) return 1;
  int there = pack_number(text);
  return there < number || (there == number && pack_parts(text) != parts);
}

void pack_mark_remove(const char *folder) {
  char path[4096];
  if (mark_path(folder, path, sizeof path)) unlink(path);
}
