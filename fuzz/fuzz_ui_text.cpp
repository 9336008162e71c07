// Fuzzes the text walk that every outside text (news titles, notes, menu
// texts) goes through. Input: one byte for the width limit, one for the font
// and alignment, then the text (it stops at a NUL byte).
//
// Always: utf8_next advances 1 to 4 bytes and never past the terminating NUL;
// a cut text fits its limit (or is the ellipsis alone); an uncut one is drawn
// at its measured width plus the bold shift. The fonts are read from the
// build folder (../fonts beside this program's folder).
#include <math.h>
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
  const float max_w = (float)data[0] - 16;  // some inputs ask for no limit
  const int font = data[1] % 3, align = (data[1] / 3) % 4;
  std::string text((const char *)data + 2, size - 2);
  const char *t = text.c_str();
  const size_t len = strlen(t);

  for (const char *p = t; *p;) {
    const char *before = p;
    int c = utf8_next(&p);
    if (p - before < 1 || p - before > 4 || p > t + len || c < 0) abort();
  }

  const float size_px = 14;
  const float w = ui_text_width(font, t, size_px);
  const float e = ui_text_width(font, "\xE2\x80\xA6", size_px);
  const float shift = font == FONT_BOLD ? 0.6f : 0;  // 14 / 26 is below 0.6
  if (w < 0 || e <= 0) abort();
  const float drawn = ui_text(font, col(0xFFFFFFFF), t, align, size_px, 40, 4, max_w) - shift;
  const float slack = 0.001f;  // the shift was added and taken off again
  if (max_w <= 0 || w <= max_w) {
    if (fabsf(drawn - w) > slack) abort();
  } else if (drawn > max_w + slack && fabsf(drawn - e) > slack) {
    abort();
  }
  return 0;
}
