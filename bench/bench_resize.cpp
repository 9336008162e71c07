// The first frame after the window switches to a launcher size it had
// before (the options page's size button cycles through 100, 125 and 150 %),
// against a steady frame at that size, both measured in this run on the
// options page with the renderer the launcher uses. The first visit to each
// size is shown too: it builds the glyph atlases of that size. For scale,
// the same window and renderer presenting only a cleared frame is measured
// the same way: what a size change costs the platform itself.
//
// Usage, on an X display:
//   xvfb-run -a -s "-screen 0 1920x1080x24" bench/bench_resize [game folder]
// (default: ../stage/game beside this program, where the sample port's fonts
// are).
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bench_port.h"
#include "launcher.h"
#include "lnch_ini.h"
#include "lnch_text.h"

// ------------------------------------------------------------ [constants] --

constexpr int ROUNDS = 10;  // visits to each size after the first
constexpr int STEADY = 10;  // frames timed at a size after its first one

// -------------------------------------------------------------- [helpers] --

static long long now_ns(void) {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (long long)t.tv_sec * 1000000000LL + t.tv_nsec;
}

static double median_ms(std::vector<long long> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2] / 1e6;
}

// Resizes the window as the size button does and lets the loop's event
// handling see the change.
static void switch_to(int percent) {
  SDL_SetWindowSize(g_win, 11 * percent, percent * DESIGN_H / 100);
  SDL_Event e;
  while (SDL_PollEvent(&e)) window_event(&e);
}

// One frame as the loop draws it, or only a cleared one; its time in ns.
static long long frame(bool cleared_only) {
  long long t = now_ns();
  if (cleared_only) {
    SDL_SetRenderDrawColor(g_ren, 5, 9, 22, 255);
    SDL_RenderClear(g_ren);
  } else {
    int w = DESIGN_W, h = DESIGN_H;
    SDL_GetRendererOutputSize(g_ren, &w, &h);
    draw(w, h);
  }
  SDL_RenderPresent(g_ren);
  return now_ns() - t;
}

struct Times {
  std::vector<long long> first_visit, again, steady;
};

// Visits the three sizes in turn, ROUNDS times after the first visits.
static Times cycle_sizes(bool cleared_only) {
  const int sizes[] = {100, 125, 150};
  Times t;
  for (int round = 0; round <= ROUNDS; round++)
    for (int s : sizes) {
      switch_to(s);
      (round == 0 ? t.first_visit : t.again).push_back(frame(cleared_only));
      for (int i = 0; i < STEADY; i++) {
        long long f = frame(cleared_only);
        if (round > 0) t.steady.push_back(f);
      }
    }
  return t;
}

// ----------------------------------------------------------------- [main] --

int main(int argc, char **argv) {
  if (!getenv("DISPLAY")) {
    fprintf(stderr, "bench_resize: no X display (run it under xvfb-run)\n");
    return 1;
  }
  std::string game = argc > 1 ? argv[1] : bench_dir() + "/../stage/game";
  if (chdir(game.c_str()) != 0) {
    fprintf(stderr, "bench_resize: can't enter %s\n", game.c_str());
    return 1;
  }
  SDL_SetMainReady();
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
  g_win = SDL_CreateWindow("Lumarka Modern", 0, 0, DESIGN_W, DESIGN_H, SDL_WINDOW_RESIZABLE);
  g_ren = g_win ? SDL_CreateRenderer(g_win, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC)
                : nullptr;
  if (!g_ren && g_win) g_ren = SDL_CreateRenderer(g_win, -1, SDL_RENDERER_SOFTWARE);
  if (!g_ren || !ui_init(g_ren)) {
    fprintf(stderr, "bench_resize: no renderer or no fonts in %s\n", game.c_str());
    return 1;
  }
  SDL_RendererInfo info;
  SDL_GetRendererInfo(g_ren, &info);
  settings_read();
  tr_set_language(g_lang);
  g_m.lock = SDL_CreateMutex();
  bar_set(&g_m.in, BAR_AS_IS, g_m.in.detail, g_m.in.frac, g_m.in.state, "Building the game: compiling");
  g_m.in.frac = 0.38f;
  g_shell.options = 1;

  Times page = cycle_sizes(false), bare = cycle_sizes(true);
  double a = median_ms(page.again), st = median_ms(page.steady);
  double ba = median_ms(bare.again), bst = median_ms(bare.steady);
  printf("renderer %s; options page, sizes 100, 125 and 150 %% in turn\n", info.name);
  printf("first visit to each size: %.1f / %.1f / %.1f ms\n", page.first_visit[0] / 1e6,
         page.first_visit[1] / 1e6, page.first_visit[2] / 1e6);
  printf("first frame at a size seen before: %.2f ms (median of %zu); steady frame %.2f ms; "
         "ratio %.2f (target <= 2)\n",
         a, page.again.size(), st, st > 0 ? a / st : 0);
  printf("a cleared frame in the same window: first after a switch %.2f ms, steady %.2f ms, "
         "ratio %.2f\n",
         ba, bst, bst > 0 ? ba / bst : 0);
  return 0;
}
