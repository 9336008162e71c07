// launcher_window: the window and its main loop. Brings up the window and
// the renderer, sizes the window from launcher.ini and the display, starts
// the background work (or a demo scene), then runs one frame about every
// 15 ms: every pending event, work_poll, draw, present. The window's own
// events are handled here; every input event goes to launcher_input.
// Screenshot mode draws two frames into a hidden window and saves the second
// as a PNG. Everything here runs on the main thread.
//
// Index: [size] launcher sizes, [events] event dispatch, [run] start-up,
// loop and shutdown.
#include <stdio.h>
#include <stdlib.h>

#include "launcher.h"
#include "launcher_hooks.h"
#include "lnch_ini.h"
#include "lnch_text.h"
#include "lnch_work.h"

// -------------------------------------------------------------- constants --

constexpr int SZ[] = {150, 125, 100};  // launcher sizes, largest first
constexpr int MIN_W = 960, MIN_H = 588;
constexpr Uint32 FRAME_MS = 15;
constexpr const char *CANT_DRAW =
    "launcher: can't draw (fonts/Marcellus.ttf and fonts/Nunito.ttf needed)\n";

// ---------------------------------------------------------------- globals --

SDL_Window *g_win;                  // the window
SDL_Renderer *g_ren;                // its renderer
int g_size;                         // launcher.ini size, 0 automatic
float g_px_per_x = 1, g_px_per_y = 1;  // output pixels per window unit
void (*g_presented)(void);             // benchmark hook after a present

// ----------------------------------------------------------------- [size] --

int size_fit_in(int wanted, int usable_w, int usable_h) {
  for (int s : SZ) {
    if (wanted != 0 && s > wanted) continue;
    // In hundredths, so that 85 % of 1920 (1632) is compared exactly.
    if ((long)s * DESIGN_W > 85L * usable_w || (long)s * DESIGN_H > 92L * usable_h) continue;
    return s;
  }
  return 100;
}

static int window_display(void) {
  int d = g_win ? SDL_GetWindowDisplayIndex(g_win) : 0;
  return d < 0 ? 0 : d;
}

int size_fit(int wanted) {
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(window_display(), &usable) != 0) return wanted ? wanted : 100;
  return size_fit_in(wanted, usable.w, usable.h);
}

void size_apply(void) {
  Uint32 flags = SDL_GetWindowFlags(g_win);
  if (flags & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_MAXIMIZED)) return;
  int s = size_fit(g_size);
  SDL_SetWindowSize(g_win, 11 * s, s * DESIGN_H / 100);
  int d = window_display();
  SDL_SetWindowPosition(g_win, SDL_WINDOWPOS_CENTERED_DISPLAY(d), SDL_WINDOWPOS_CENTERED_DISPLAY(d));
}

// --------------------------------------------------------------- [events] --

int window_event(const SDL_Event *e) {
  switch (e->type) {
    case SDL_QUIT:
      return 1;
    case SDL_WINDOWEVENT:
      if (e->window.event == SDL_WINDOWEVENT_SIZE_CHANGED) ui_forget_fonts();
      break;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
      draw_forget();  // the composed layers may be gone with the targets
      break;
    default:
      input_event(e);
      break;
  }
  return 0;
}

void window_close(void) {
  SDL_Event quit;
  SDL_zero(quit);
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
}

// ------------------------------------------------------------------ [run] --

// launcher.ini's size counts only when its decimal reading is 100, 125 or
// 150; anything else means automatic.
int read_size(void) {
  char *ini = nullptr;
  (void)ini_load("launcher.ini", &ini);  // missing or unreadable: no key
  char value[16];
  int size = 0;
  if (ini && ini_get(ini, "size", value, sizeof value)) {
    long v = strtol(value, nullptr, 10);
    if (v == 100 || v == 125 || v == 150) size = (int)v;
  }
  free(ini);
  return size;
}

// Mouse events come in window units, hit areas in output pixels; on a
// high-density display the two differ by the ratio noted here.
static void note_pixel_ratio(int out_w, int out_h) {
  int win_w = 0, win_h = 0;
  SDL_GetWindowSize(g_win, &win_w, &win_h);
  g_px_per_x = win_w > 0 ? (float)out_w / win_w : 1;
  g_px_per_y = win_h > 0 ? (float)out_h / win_h : 1;
}

static int start_window(int shot) {
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | (shot ? SDL_WINDOW_HIDDEN : 0);
  g_win = SDL_CreateWindow("Lumarka Modern", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                           DESIGN_W, DESIGN_H, flags);
  if (!g_win) {
    fprintf(stderr, "launcher: window: %s\n", SDL_GetError());
    return 0;
  }
  SDL_SetWindowMinimumSize(g_win, MIN_W, MIN_H);
  window_icon();
  g_size = read_size();
  Uint32 ren_flags = SDL_RENDERER_SOFTWARE;
  if (!shot) {
    size_apply();
    ren_flags = SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC;
  }
  g_ren = SDL_CreateRenderer(g_win, -1, ren_flags);
  if (!g_ren) g_ren = SDL_CreateRenderer(g_win, -1, SDL_RENDERER_SOFTWARE);
  if (!g_ren || !ui_init(g_ren)) {
    fputs(CANT_DRAW, stderr);
    if (g_ren) SDL_DestroyRenderer(g_ren);
    SDL_DestroyWindow(g_win);
    g_ren = nullptr, g_win = nullptr;
    return 0;
  }
  return 1;
}

static void start_work(const char *demo) {
  if (demo) {
    demo_setup(demo);
    return;
  }
  work_init(NOTES_LANG[lang_number(g_lang)]);
  work_start();
  if (g_settings_unreadable) show_install_error(tr("err_settings_read"));
}

int window_run(void) {
  const char *demo = getenv("LMRK_LAUNCHER_DEMO");
  const char *shot = getenv("LMRK_LAUNCHER_SHOT");
  if (!start_window(shot != nullptr)) return -1;
  start_work(demo);

  int w = DESIGN_W, h = DESIGN_H;
  for (int frame_no = 1, quit = 0; !quit; frame_no++) {
    Uint32 began = SDL_GetTicks();
    SDL_Event e;
    while (SDL_PollEvent(&e)) quit |= window_event(&e);  // events behind a quit still count
    if (!demo && work_poll()) quit = 1;  // a new launcher took over
    int ow, oh;
    if (SDL_GetRendererOutputSize(g_ren, &ow, &oh) == 0) w = ow, h = oh;
    note_pixel_ratio(w, h);
    draw(w, h);
    if (shot && frame_no >= 2) {
      if (!ui_save_png(shot, w, h)) {
        fprintf(stderr, "launcher: can't save %s\n", shot);
        return 1;
      }
      break;
    }
    SDL_RenderPresent(g_ren);
    if (g_presented) g_presented();
    if (shot) continue;
    Uint32 spent = SDL_GetTicks() - began;
    if (spent < FRAME_MS) SDL_Delay(FRAME_MS - spent);
  }
  work_stop();
  SDL_Quit();
  return 0;
}
