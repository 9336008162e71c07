// Fuzzes the reassembly of curl's reply: the input is what curl printed, fed
// through a real pipe into a child handle, taken apart into lines and pieces
// and joined again by reply_read. Checks: without carriage returns or NUL
// bytes the text is the input itself, or the input and a final line feed;
// with them, never longer than the input and one line feed per byte.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "fuzz_proc.h"
#include "lnch_releases.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  size_t n = size > FUZZ_PIPE_MAX ? FUZZ_PIPE_MAX : size;
  Proc *p = fuzz_proc(data, n);
  char *text = reply_read(p);
  if (!text) abort();  // far below the limit
  size_t len = strlen(text);
  bool plain = !memchr(data, '\r', n) && !memchr(data, '\0', n);
  if (plain) {
    bool same = len == n && memcmp(text, data, n) == 0;
    bool with_end = len == n + 1 && memcmp(text, data, n) == 0 && text[n] == '\n' && n > 0 &&
                    data[n - 1] != '\n';
    if (!same && !with_end) abort();
  } else if (len > 2 * n + 1) {
    abort();
  }
  free(text);
  proc_free(p);
  return 0;
}
