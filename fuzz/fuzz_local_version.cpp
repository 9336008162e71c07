// Fuzzes local_version through a real ../runtime/version.h: no crash, no read
// past the file's text, and a version that is terminated within its 32 bytes,
// holds no double quote and no line feed, and is empty unless the file has
// the macro line.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include "fuzz_dir.h"
#include "lnch_scan.h"

// The port's top folder; the harness runs in its game folder (fuzz_dir.h).
static char g_top[] = "/tmp/fuzz-version-XXXXXX";
static char g_game[64];

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzz_dir_make(g_top);
  snprintf(g_game, sizeof g_game, "%s/game", g_top);
  char runtime[64];
  snprintf(runtime, sizeof runtime, "%s/runtime", g_top);
  if (mkdir(g_game, 0755) != 0 || mkdir(runtime, 0755) != 0) abort();
  return 0;
}

static void run_in_dir(const uint8_t *data, size_t size) {
  char out[32];
  memset(out, 'x', sizeof out);
  local_version(out);
  if (!memchr(out, '\0', sizeof out)) abort();
  if (strchr(out, '"') || strchr(out, '\n')) abort();
  static const char MACRO[] = "#define LMRK_VERSION \"";
  if (out[0] && !memmem(data, size, MACRO, sizeof MACRO - 1)) abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz_in_dir(g_game, "../runtime/version.h", data, size, run_in_dir);
  return 0;
}
