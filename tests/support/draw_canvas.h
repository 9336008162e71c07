// One software renderer on a 1100 x 674 surface for the drawing tests of the
// widgets and pages, with the drawing kit started on the sample port's fonts.
// It lives for the whole test program because the kit's glyph atlases and the
// background texture belong to it.
#pragma once
#include <gtest/gtest.h>
#include <limits.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "launcher.h"
#include "picture.h"
#include "port_tree.h"

struct Canvas {
  SDL_Surface *surface = nullptr;
  SDL_Renderer *ren = nullptr;
  int ready = 0;  // 1 when the kit started with its fonts
};

// The shared canvas; the kit reads the fonts from the staged game folder.
inline Canvas &canvas(void) {
  static Canvas c;
  static int made = 0;
  if (made) return c;
  made = 1;
  c.surface = SDL_CreateRGBSurfaceWithFormat(0, DESIGN_W, DESIGN_H, 32, SDL_PIXELFORMAT_ARGB8888);
  if (c.surface) c.ren = SDL_CreateSoftwareRenderer(c.surface);
  if (!c.ren) return c;
  char here[PATH_MAX];
  if (!getcwd(here, sizeof here)) return c;
  std::string game = stage_dir() + "/game";
  if (chdir(game.c_str()) != 0) return c;
  c.ready = ui_init(c.ren);
  if (chdir(here) != 0) c.ready = 0;
  g_ren = c.ren;
  if (!g_m.lock) g_m.lock = SDL_CreateMutex();
  return c;
}

// Starts a drawing test: the canvas cleared black, the design space of the
// whole canvas, no hit areas, the mouse nowhere.
#define NEED_CANVAS()                                                               \
  Canvas &cv = canvas();                                                            \
  ASSERT_TRUE(cv.ready) << "the drawing kit did not start on " << stage_dir()       \
                        << "/game/fonts (run the stage fixture first)";             \
  SDL_SetRenderDrawColor(cv.ren, 0, 0, 0, 255);                                     \
  SDL_RenderClear(cv.ren);                                                          \
  design_space(DESIGN_W, DESIGN_H);                                                 \
  g_nhits = 0;                                                                      \
  g_shell.mx = -1, g_shell.my = -1

// The pixel at window (x, y) as 0xRRGGBBAA.
inline uint32_t pixel(const Canvas &c, int x, int y) {
  SDL_Rect r = {x, y, 1, 1};
  uint32_t v = 0;
  if (SDL_RenderReadPixels(c.ren, &r, SDL_PIXELFORMAT_RGBA8888, &v, 4) != 0) return 0;
  return v;
}

// 1 when red, green and blue of two 0xRRGGBBAA colours differ by at most tol.
inline int near_colour(uint32_t a, uint32_t b, int tol) { return colour_near((int)(a >> 8), b >> 8, tol); }

// A colour as 0xRRGGBB text for failure messages.
inline std::string hex(uint32_t rrggbbaa) { return colour_text((int)(rrggbbaa >> 8)); }

// Expects the pixel at (x, y) to be near want (0xRRGGBBAA).
#define EXPECT_PIXEL(cv, x, y, want, tol, what)                                           \
  do {                                                                                    \
    uint32_t got_ = pixel(cv, x, y);                                                      \
    EXPECT_TRUE(near_colour(got_, want, tol))                                             \
        << what << " at (" << (x) << ", " << (y) << "): expected " << hex(want) << ", got " \
        << hex(got_);                                                                     \
  } while (0)
