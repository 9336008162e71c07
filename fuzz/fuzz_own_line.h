// For the harnesses of the update's one-line files (update/set-aside,
// update/download.tag), both read by update_own_line: the port's top folder
// with its game and update folders, and the whole harness around the
// reader. A harness defines LINE_PATH (the file, from the game folder) and
// read_line (its reader) before it includes this. Always: no crash, no read
// past the file, and the tag read is terminated within its 32 bytes and is
// exactly the file's data up to its first line end or NUL, cut to 31 bytes.
#pragma once
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include "fuzz_dir.h"

// The port's top folder; the harness runs in its game folder (fuzz_dir.h).
static char g_top[] = "/tmp/fuzz-own-line-XXXXXX";
static char g_game[64];

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzz_dir_make(g_top);
  snprintf(g_game, sizeof g_game, "%s/game", g_top);
  char update[64];
  snprintf(update, sizeof update, "%s/update", g_top);
  if (mkdir(g_game, 0755) != 0 || mkdir(update, 0755) != 0) abort();
  return 0;
}

static void run_in_dir(const uint8_t *data, size_t size) {
  char out[32];
  memset(out, 'x', sizeof out);
  read_line(out);
  if (!memchr(out, '\0', sizeof out)) abort();
  size_t n = 0;
  while (n < size && n < 31 && data[n] != '\n' && data[n] != '\r' && data[n] != 0) n++;
  if (strlen(out) != n || memcmp(out, data, n) != 0) abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz_in_dir(g_game, LINE_PATH, data, size, run_in_dir);
  return 0;
}
