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

int pack_mark_read(const char *folder) {
  char path[4096], text[64];
  if (!mark_path(folder, path, sizeof path) || file_read_start(path, text, sizeof text) < 0)
    return 0;
  return pack_number(text);
}

int pack_mark_write(const char *folder, int number) {
  char path[4096], text[32];
  if (!mark_path(folder, path, sizeof path)) return 0;
  int n = snprintf(text, sizeof text, "%s %d\n", WORD, number);
  return file_write(path, text, (size_t)n);
}

void pack_mark_remove(const char *folder) {
  char path[4096];
  if (mark_path(folder, path, sizeof path)) unlink(path);
}
