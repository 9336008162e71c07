// One frame of the main page while the bars move (three news entries, the
// lower bar a little further every frame, software renderer, 1100 x 674,
// glyph atlases already built) against the least a frame can cost on the
// same renderer: one full-window copy of the background picture and a
// present. Both are timed in turns in this run, in blocks; each figure is
// the median of the blocks with their spread.
//
// Usage: bench_frame [game folder]   (default: ../stage/game beside this
// program, where the fonts of the sample port are)
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "back_jpg.h"
#include "bench_port.h"
#include "launcher.h"
#include "lnch_ini.h"
#include "lnch_text.h"

// ------------------------------------------------------------ [constants] --

constexpr int WARM = 20;     // frames drawn before timing: atlases, caches
constexpr int BLOCKS = 15;   // timed blocks of each kind, in turns
constexpr int FRAMES = 20;   // frames per block

// -------------------------------------------------------------- [helpers] --

static long long now_ns(void) {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (long long)t.tv_sec * 1000000000LL + t.tv_nsec;
}

static void fill_model(void) {
  static const NewsItem items[3] = {
      {"v3.2", "2026-11-22", "Installing and updating work again"},
      {"v3.1", "2026-11-21", "Install fixes: the build tools checked first"},
      {"v3", "2026-11-20", "The HD pack: textures and movies downloaded"},
  };
  for (int i = 0; i < 3; i++) g_m.news[i] = items[i];
  g_m.news_count = 3;
  g_m.st.need_rom = 0;
  g_m.st.built = 1;
  snprintf(g_m.st.version, sizeof g_m.st.version, "v3.2");
  snprintf(g_m.pack, sizeof g_m.pack, "hd-pack-2");
  bar_set(&g_m.dl, BAR_AS_IS, g_m.dl.detail, g_m.dl.frac, g_m.dl.state, "Downloading the HD pack (part 2 of 3)");
  snprintf(g_m.dl.detail, sizeof g_m.dl.detail, "610 MB / 1.4 GB · 8 MB/s · 1 min 40");
  g_m.dl.frac = 0.44f;
  bar_set(&g_m.in, BAR_AS_IS, g_m.in.detail, g_m.in.frac, g_m.in.state, "Building the game: compiling");
  snprintf(g_m.in.detail, sizeof g_m.in.detail, "38%%");
  g_m.in.frac = 0.38f;
}

// ----------------------------------------------------------------- [main] --

int main(int argc, char **argv) {
  char exe[4096];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  std::string self = n > 0 ? std::string(exe, (size_t)n) : ".";
  std::string game = argc > 1 ? argv[1] : self.substr(0, self.rfind('/')) + "/../stage/game";
  if (chdir(game.c_str()) != 0) {
    fprintf(stderr, "bench_frame: can't enter %s\n", game.c_str());
    return 1;
  }
  setenv("SDL_VIDEODRIVER", getenv("SDL_VIDEODRIVER") ? getenv("SDL_VIDEODRIVER") : "offscreen", 1);
  SDL_SetMainReady();
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
  g_win = SDL_CreateWindow("Lumarka Modern", 0, 0, DESIGN_W, DESIGN_H, SDL_WINDOW_HIDDEN);
  g_ren = g_win ? SDL_CreateRenderer(g_win, -1, SDL_RENDERER_SOFTWARE) : nullptr;
  if (!g_ren || !ui_init(g_ren)) {
    fprintf(stderr, "bench_frame: no software renderer or no fonts in %s\n", game.c_str());
    return 1;
  }
  settings_read();
  tr_set_language(g_lang);
  g_m.lock = SDL_CreateMutex();
  fill_model();

  for (int i = 0; i < WARM; i++) {
    draw(DESIGN_W, DESIGN_H);
    SDL_RenderPresent(g_ren);
  }
  // The frame keeps no picture once its base is composed: the baseline has
  // its own.
  int back_w = 0, back_h = 0;
  SDL_Texture *back = ui_load_picture_mem(LAUNCHER_BACK, (int)LAUNCHER_BACK_SIZE, &back_w, &back_h);
  if (!back) {
    fprintf(stderr, "bench_frame: the background picture did not decode\n");
    return 1;
  }
  std::vector<long long> page, copy;
  for (int b = 0; b < BLOCKS; b++) {
    long long t = now_ns();
    for (int i = 0; i < FRAMES; i++) {
      {
        ModelLock l;
        g_m.in.frac = g_m.in.frac < 0.95f ? g_m.in.frac + 0.002f : 0.05f;
      }
      draw(DESIGN_W, DESIGN_H);
      SDL_RenderPresent(g_ren);
    }
    page.push_back((now_ns() - t) / FRAMES);
    t = now_ns();
    for (int i = 0; i < FRAMES; i++) {
      ui_picture_cover(back, back_w, back_h, 0, 0, DESIGN_W, DESIGN_H);
      SDL_RenderPresent(g_ren);
    }
    copy.push_back((now_ns() - t) / FRAMES);
  }
  auto us = [](const std::vector<long long> &v) {
    std::vector<double> out;
    for (long long x : v) out.push_back(x / 1e3);
    return bench_spread(out);
  };
  std::vector<double> ratio;
  for (size_t i = 0; i < page.size(); i++) ratio.push_back((double)page[i] / (double)copy[i]);
  printf("frame of the main page, us: background copy %s, page %s\n", bench_text(us(copy), "%.0f").c_str(),
         bench_text(us(page), "%.0f").c_str());
  printf("  ratio page / copy: %s (target <= 1.25)\n", bench_text(bench_spread(ratio)).c_str());
  return 0;
}
