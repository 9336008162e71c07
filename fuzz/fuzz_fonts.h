// The drawing kit for the harnesses that measure text: a software renderer
// on a small surface and the fonts read from the build folder (../fonts
// beside the harness's own folder). The harness's folder is entered only
// while the fonts are read, so that relative corpus paths keep working.
// Aborts when either is missing: there is nothing to fuzz then.
#pragma once
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include "lnch_ui.h"

inline int fuzz_fonts_set_up(void) {
  int here = open(".", O_RDONLY | O_CLOEXEC);
  char *base = SDL_GetBasePath();
  if (here < 0 || (base && chdir(base) != 0)) abort();
  SDL_free(base);
  SDL_Surface *s = SDL_CreateRGBSurfaceWithFormat(0, 96, 32, 32, SDL_PIXELFORMAT_ABGR8888);
  SDL_Renderer *r = s ? SDL_CreateSoftwareRenderer(s) : nullptr;
  if (!r || !ui_init(r)) abort();
  if (fchdir(here) != 0) abort();
  close(here);
  return 1;
}
