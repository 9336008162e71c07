// The first frame after the window switches to a launcher size it had
// before (the options page's size button cycles through 100, 125 and 150 %),
// against a steady frame at that size, both measured in this run on the
// options page with the renderer the launcher uses; and the same for a bare
// window of the same renderer that presents only a cleared frame: what a
// size change costs the platform itself. The figure is the launcher's ratio
// over the bare window's (target <= 1.3): a size change should cost the
// launcher no more, for its frame, than it costs any window. Each visit is a
// round; the first visit to each size (which builds that size's atlases and
// layers) is shown apart. Times are the CPU time of the drawing thread, so
// that a present waiting for the display does not count.
//
// Usage, on an X display:
//   xvfb-run -a -s "-screen 0 1920x1080x24" bench/bench_resize [game folder]
// (default: ../stage/game beside this program, where the sample port's fonts
// are); SDL_RENDER_DRIVER=software for the software renderer.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "bench_port.h"
#include "launcher.h"
#include "lnch_ini.h"
#include "lnch_text.h"

// ------------------------------------------------------------ [constants] --

constexpr int ROUNDS = 5;  // visits to each size after the first, in each of two turns
constexpr int STEADY = 10;  // frames timed at a size after its first one

// -------------------------------------------------------------- [helpers] --

static long long now_ns(void) {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return (long long)t.tv_sec * 1000000000LL + t.tv_nsec;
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

  // In turns, so that a busy moment of the machine meets both.
  Times page, bare;
  for (int turn = 0; turn < 2; turn++) {
    Times p = cycle_sizes(false), b = cycle_sizes(true);
    for (Times *t : {&page, &bare}) {
      const Times &from = t == &page ? p : b;
      if (turn == 0) t->first_visit = from.first_visit;
      t->again.insert(t->again.end(), from.again.begin(), from.again.end());
      t->steady.insert(t->steady.end(), from.steady.begin(), from.steady.end());
    }
  }
  auto ms = [](const std::vector<long long> &v) {
    std::vector<double> out;
    for (long long x : v) out.push_back(x / 1e6);
    return bench_spread(out);
  };
  BenchSpread a = ms(page.again), st = ms(page.steady), ba = ms(bare.again), bst = ms(bare.steady);
  printf("renderer %s; options page, sizes 100, 125 and 150 %% in turn; CPU ms of a frame\n", info.name);
  printf("first visit to each size: %.1f / %.1f / %.1f ms\n", page.first_visit[0] / 1e6,
         page.first_visit[1] / 1e6, page.first_visit[2] / 1e6);
  printf("launcher: first frame at a size seen before %s; steady %s\n", bench_text(a).c_str(),
         bench_text(st).c_str());
  printf("bare window: first frame after a switch %s; steady %s\n", bench_text(ba).c_str(),
         bench_text(bst).c_str());
  double own = st.median > 0 ? a.median / st.median : 0, plat = bst.median > 0 ? ba.median / bst.median : 0;
  printf("first after a switch over steady: launcher %.2f, bare window %.2f; launcher over bare %.2f "
         "(target <= 1.3)\n",
         own, plat, plat > 0 ? own / plat : 0);
  return 0;
}
