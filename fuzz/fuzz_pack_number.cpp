// Fuzzes pack_number and pack_parts, the HD pack's mark (hd-pack.txt): no
// crash, no read past the text, never below 0, the number "hd-pack %d" reads
// wherever that format can read it without overflowing, and a count of parts
// only after a number that names a pack, within PACK_PARTS_MAX.
#include <ctype.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "pack_mark.h"
#include "pack_plan.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  char *text = (char *)malloc(size + 1);
  memcpy(text, data, size);
  text[size] = '\0';
  int n = pack_number(text);
  if (n < 0 || (n > 0 && strncmp(text, "hd-pack", 7) != 0)) abort();
  // Where the scan format itself is safe (nine characters at most for the
  // number, and no digit after them), both must agree.
  int v = 0, end = 0;
  if (sscanf(text, "hd-pack %9d%n", &v, &end) == 1 && !isdigit((unsigned char)text[end]) &&
      n != (v > 0 ? v : 0))
    abort();
  int parts = pack_parts(text);
  if (parts < 0 || parts > PACK_PARTS_MAX || (parts > 0 && n == 0)) abort();
  free(text);
  return 0;
}
