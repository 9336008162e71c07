// Fuzzes the line splitter of child processes: the input (after one byte
// that picks the caller's buffer size) is what a child printed, fed through
// a real pipe. Checks: every line is terminated within the buffer, the
// output ends with -1 after at most one line per byte (plus one), and bytes
// are only ever dropped, never invented.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "fuzz_proc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  size_t dst_size = data[0] ? (size_t)data[0] * 64 : 1;  // 1 .. 16320 bytes
  size_t n = size - 1 > FUZZ_PIPE_MAX ? FUZZ_PIPE_MAX : size - 1;
  Proc *p = fuzz_proc(data + 1, n);
  char *dst = (char *)malloc(dst_size);
  size_t lines = 0, kept = 0;
  int r;
  while ((r = proc_read_line(p, dst, dst_size)) == 1) {
    if (!memchr(dst, 0, dst_size)) abort();
    kept += strlen(dst);
    if (++lines > n + 1) abort();
  }
  if (r != -1 || kept > n) abort();
  free(dst);
  proc_free(p);
  return 0;
}
