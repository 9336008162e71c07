// Fuzzes the wrapping of bar texts. Input: one byte for the width, one for
// the most lines, then the text (it stops at a NUL byte). Always: 0, or at
// most that many lines, in order, inside the text, none starting or ending
// with a space, each as wide as the width at most; every byte between two
// lines is a space and nothing but spaces follows the last.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "fuzz_fonts.h"
#include "lnch_ui.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static int ready = fuzz_fonts_set_up();
  (void)ready;
  if (size < 2) return 0;
  const float max_w = (float)data[0] * 2;
  const int max_lines = data[1] % 5;
  std::string text((const char *)data + 2, size - 2);
  const char *t = text.c_str();
  const int len = (int)strlen(t);
  UiLine lines[4];
  int n = ui_wrap(FONT_BOLD, t, 14, max_w, lines, max_lines);
  if (n < 0 || n > max_lines) abort();
  int at = 0;
  for (int i = 0; i < n; i++) {
    const UiLine &l = lines[i];
    if (l.start < at || l.len < 0 || l.start + l.len > len) abort();
    for (int k = at; k < l.start; k++)
      if (t[k] != ' ') abort();
    if (l.len > 0 && (t[l.start] == ' ' || t[l.start + l.len - 1] == ' ')) abort();
    std::string piece(t + l.start, (size_t)l.len);
    if (ui_text_width(FONT_BOLD, piece.c_str(), 14) > max_w) abort();
    at = l.start + l.len;
  }
  if (n > 0)
    for (int k = at; k < len; k++)
      if (t[k] != ' ') abort();
  return 0;
}
