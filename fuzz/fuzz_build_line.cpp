// Fuzzes parse_build_line and parse_build_reason. Input: one byte for the
// text buffer's size, then the line. The buffer is allocated at exactly that
// size so the sanitizer sees any write past it. Checks: result 0..2, text
// terminated inside the buffer, the fraction written only on 1 and then
// within 0..1; a reason's word and argument terminated, the word never empty.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "lnch_state.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  size_t text_size = data[0];
  char *line = (char *)malloc(size);
  memcpy(line, data + 1, size - 1);
  line[size - 1] = '\0';
  char *text = (char *)malloc(text_size ? text_size : 1);
  float frac = -7.0f;
  int r = parse_build_line(line, &frac, text_size ? text : nullptr, text_size);
  if (r < 0 || r > 2) abort();
  if (text_size && !memchr(text, '\0', text_size)) abort();
  if (r == 1 && !(frac >= 0.0f && frac <= 1.0f)) abort();
  if (r != 1 && frac != -7.0f) abort();
  char word[BUILD_WORD_MAX + 1];
  int why = parse_build_reason(line, word, sizeof word, text_size ? text : nullptr, text_size);
  if (why < 0 || why > 1 || !memchr(word, '\0', sizeof word)) abort();
  if (text_size && !memchr(text, '\0', text_size)) abort();
  if (why == 1 && !word[0]) abort();
  if (why == 0 && (word[0] || (text_size && text[0]))) abort();
  free(text);
  free(line);
  return 0;
}
