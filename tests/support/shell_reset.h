// The launcher's shell as it starts, for the tests that drive it in the test
// process: g_m empty (its lock made once and kept), the shell at rest (the
// main page, nothing open, focused or captured), and the settings' globals
// at their start values: automatic size, modern mode, a window, volume 100,
// the texts in lang (1 English).
#pragma once
#include "launcher.h"
#include "lnch_ini.h"
#include "lnch_text.h"

inline void shell_reset(int lang = 1) {
  if (!g_m.lock) g_m.lock = SDL_CreateMutex();
  shell_rest();
  g_size = 0;
  // The design layout unless a test asks for large text: most tests pin
  // its geometry, at small sizes too.
  g_text_size = TEXT_NORMAL;
  g_classic = g_fullscreen = 0;
  g_volume = 100;
  g_lang = lang;
  tr_set_language(lang);
}
