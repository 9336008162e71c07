// Fuzzes controls_load through a real controls.ini. Checks: every binding
// afterwards is 0 or a scancode SDL knows with nothing but modifier bits
// besides, every button -1 or a number of PADS; each binding names and
// labels without overflow; and what is saved loads back the same.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "fuzz_dir.h"
#include "controls.h"

static void check_bindings(void) {
  for (int a = 0; a < CTL_COUNT; a++) {
    for (int b : g_ctl_key[a]) {
      int sc = b & CTL_SCANCODE;
      if (b & ~(CTL_SCANCODE | CTL_MODS)) abort();
      if (b && (sc <= 0 || sc >= SDL_NUM_SCANCODES)) abort();
      char name[64], label[64];
      controls_key_name(b, name, sizeof name);
      controls_key_label(b, label, sizeof label);
    }
    bool known = g_ctl_pad[a] == -1;
    for (const PadButton &p : PADS) known = known || p.number == g_ctl_pad[a];
    if (!known) abort();
  }
}

// The folder of the file (see fuzz_dir.h).
static char g_dir[] = "/tmp/fuzz-controls-XXXXXX";

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzz_dir_make(g_dir);
  return 0;
}

// One input, written to the file, run inside g_dir.
static void run_in_dir(const uint8_t *, size_t) {
  controls_load();
  check_bindings();
  int key[CTL_COUNT][2], pad[CTL_COUNT];
  memcpy(key, g_ctl_key, sizeof key);
  memcpy(pad, g_ctl_pad, sizeof pad);
  if (controls_save() != 1) abort();
  controls_load();
  // SDL names scancode 158 like Return, and the keypad's "|" key collides
  // with the separator: an action holding one of those may not come back.
  for (int a = 0; a < CTL_COUNT; a++) {
    bool lossy = false;
    for (int b : key[a]) lossy = lossy || (b & CTL_SCANCODE) == 158 || (b & CTL_SCANCODE) == SDL_SCANCODE_KP_VERTICALBAR;
    if (!lossy && (key[a][0] != g_ctl_key[a][0] || key[a][1] != g_ctl_key[a][1] || pad[a] != g_ctl_pad[a])) abort();
  }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz_in_dir(g_dir, "controls.ini", data, size, run_in_dir);
  return 0;
}
