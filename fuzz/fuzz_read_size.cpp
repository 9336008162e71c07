// Fuzzes read_size through a real launcher.ini: no crash, and a size that is
// 0 (automatic), one of the three sizes the launcher knows, or Full screen.
#include <stdint.h>
#include <stdlib.h>

#include "fuzz_dir.h"
#include "launcher.h"

static char g_dir[] = "/tmp/fuzz-size-XXXXXX";

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzz_dir_make(g_dir);
  return 0;
}

static void run_in_dir(const uint8_t *, size_t) {
  int size = read_size();
  if (size != 0 && size != 100 && size != 125 && size != 150 && size != SIZE_FULL) abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz_in_dir(g_dir, "launcher.ini", data, size, run_in_dir);
  return 0;
}
