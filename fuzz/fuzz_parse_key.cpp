// Fuzzes parse_key on any text. Checks: the result is 0 or a scancode SDL
// knows with only modifier bits besides; and naming it and parsing the name
// gives the same binding again.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "controls.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  char *text = (char *)malloc(size + 1);
  memcpy(text, data, size);
  text[size] = 0;
  int b = parse_key(text);
  free(text);
  if (b == 0) return 0;
  int sc = b & CTL_SCANCODE;
  if ((b & ~(CTL_SCANCODE | CTL_MODS)) || sc <= 0 || sc >= SDL_NUM_SCANCODES) abort();
  char name[64];
  controls_key_name(b, name, sizeof name);
  if (parse_key(name) != b) abort();
  return 0;
}
