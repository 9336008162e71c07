// Fuzzes ui_lang_load on any file as lang/french.txt. Checks: no crash or
// stray access while loading and looking up; every English text of the file
// gives back a string; null stays null. The loader reports every file on
// standard error: run with -close_fd_mask=2 to keep only libFuzzer's lines.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "fuzz_dir.h"
#include "uitext.h"

// The folder of the file (see fuzz_dir.h).
static char g_dir[] = "/tmp/fuzz-lang-load-XXXXXX";

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzz_dir_make(g_dir);
  if (mkdir((std::string(g_dir) + "/lang").c_str(), 0755) != 0) abort();
  return 0;
}

// One input, written to the file, run inside g_dir.
static void run_in_dir(const uint8_t *data, size_t size) {
  ui_lang_load(2);
  if (ui_lang() != 2 || ui_tr(nullptr) != nullptr) abort();
  // Look up every line's text after its first five bytes, as a key would be.
  char *text = (char *)malloc(size + 1);
  memcpy(text, data, size);
  text[size] = 0;
  for (char *line = strtok(text, "\n"); line; line = strtok(nullptr, "\n")) {
    const char *tr = ui_tr(strlen(line) > 5 ? line + 5 : line);
    if (!tr) abort();
    (void)strlen(tr);
  }
  free(text);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz_in_dir(g_dir, "lang/french.txt", data, size, run_in_dir);
  return 0;
}
