// Fuzz the title line of a notes file. The first byte picks the size of the
// destination (0..199, allocated exactly so an overflow is caught), the rest
// is the text. A blank text must leave dst untouched; otherwise the title must
// be terminated within size bytes. Replay: ./fuzz_news_title FILE...
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "lnch_news.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  size_t dst_size = data[0] % 200;
  char *text = (char *)malloc(size);
  memcpy(text, data + 1, size - 1);
  text[size - 1] = '\0';
  char *dst = (char *)malloc(dst_size ? dst_size : 1);
  memset(dst, 0x5A, dst_size ? dst_size : 1);
  int r = news_title_from_notes(text, dst, dst_size);
  if (r != 0 && r != 1) abort();
  if (r == 1 && !memchr(dst, 0, dst_size)) abort();
  if (r == 0)
    for (size_t i = 0; i < (dst_size ? dst_size : 1); i++)
      if (dst[i] != 0x5A) abort();
  free(dst);
  free(text);
  return 0;
}
