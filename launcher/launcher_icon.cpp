// launcher_icon: the window takes the game's own icon from the banner of the
// player's ROM once it sits in the game folder as data/lmrk.nds. Any failure
// keeps the platform's default icon and is not reported: the icon is a
// nicety. Main thread, once at window start-up.
#include "launcher.h"
#include "lnch_rom.h"

// -------------------------------------------------------------- [globals] --

// The picture handed to SDL; static so it outlives the call, as SDL's
// surface only wraps it.
static uint32_t g_icon_px[ROM_ICON_SIDE * ROM_ICON_SIDE];

// --------------------------------------------------------------- [public] --

void window_icon(void) {
  unsigned char banner[ROM_BANNER_SIZE];
  if (!rom_banner_read("data/lmrk.nds", banner)) return;
  rom_banner_icon(banner, g_icon_px);
  SDL_Surface *surface = SDL_CreateRGBSurfaceWithFormatFrom(
      g_icon_px, ROM_ICON_SIDE, ROM_ICON_SIDE, 32, ROM_ICON_SIDE * 4, SDL_PIXELFORMAT_ARGB8888);
  if (!surface) return;
  SDL_SetWindowIcon(g_win, surface);
  SDL_FreeSurface(surface);
}
