// Fuzzes read_size through a real launcher.ini: no crash, and a size that is
// 0 (automatic), one of the three sizes the launcher knows, or Full screen.
// The same text's other readers: text_size one of its three, and a
// screenshot's size in pixels within its range or untouched.
#include <stdint.h>
#include <stdlib.h>

#include "fuzz_dir.h"
#include "launcher.h"
#include "lnch_ini.h"

static char g_dir[] = "/tmp/fuzz-size-XXXXXX";

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzz_dir_make(g_dir);
  return 0;
}

static void run_in_dir(const uint8_t *, size_t) {
  int size = read_size();
  if (size != 0 && size != 100 && size != 125 && size != 150 && size != SIZE_FULL) abort();
  char *ini = nullptr;
  (void)ini_load("launcher.ini", &ini);
  int text_size = text_size_read(ini);
  if (text_size != TEXT_AUTO && text_size != TEXT_NORMAL && text_size != TEXT_LARGE) abort();
  int w = -1, h = -1;
  if (size_pixels_read(ini, &w, &h)) {
    if (w < 64 || w > 8192 || h < 64 || h > 8192 || size != 0) abort();
  } else if (w != -1 || h != -1) {
    abort();
  }
  free(ini);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz_in_dir(g_dir, "launcher.ini", data, size, run_in_dir);
  return 0;
}
