// Idle CPU and peak memory of the launcher in a real window with nothing
// happening, on the main page of a built port, on the options page and on
// the keyboard bindings page, against two bare SDL programs with the same
// window size and renderer measured in the same run: one that waits for
// events (the floor) and one that presents a cleared frame every 15 ms (the
// pace of a loop that draws every frame). Each program runs in a process of
// its own, is left to settle, then its CPU time over 10 s is read from /proc
// (each thread's run time in nanoseconds, so that a few hundredths of a per
// cent show); its peak resident memory is read at the end. The five are
// measured in turns, five times, and each figure is the median of the
// rounds with their spread.
//
// Usage, on an X display (the figures of the project are taken on a virtual
// one):  xvfb-run -a -s "-screen 0 1920x1080x24" bench/bench_idle [stage]
// where stage is the sample port the build installs (default: ../stage
// beside this program).
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "bench_port.h"
#include "launcher.h"

// ------------------------------------------------------------ [constants] --

constexpr int SETTLE_MS = 4000;   // start-up, the work's run, the first frames
constexpr int MEASURE_MS = 10000;
constexpr int ROUNDS = 5;
constexpr Uint32 PACE_MS = 15;

// -------------------------------------------------------- [bare programs] --

// A window of the launcher's size for this display with the renderer the
// launcher asks for, one cleared frame presented; then either waits for
// events or presents a cleared frame every 15 ms until it is asked to quit.
static int bare(int pace) {
  SDL_SetMainReady();
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS) != 0) return 2;
  int s = size_fit(0);
  SDL_Window *w = SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 11 * s,
                                   s * DESIGN_H / 100, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!w) return 2;
  SDL_Renderer *r = SDL_CreateRenderer(w, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
  if (!r) r = SDL_CreateRenderer(w, -1, SDL_RENDERER_SOFTWARE);
  if (!r) return 2;
  for (;;) {
    SDL_SetRenderDrawColor(r, 5, 9, 22, 255);
    SDL_RenderClear(r);
    SDL_RenderPresent(r);
    SDL_Event e;
    if (pace) {
      Uint32 began = SDL_GetTicks();
      while (SDL_PollEvent(&e))
        if (e.type == SDL_QUIT) return 0;
      Uint32 spent = SDL_GetTicks() - began;
      if (spent < PACE_MS) SDL_Delay(PACE_MS - spent);
    } else {
      do {
        if (!SDL_WaitEvent(&e) || e.type == SDL_QUIT) return 0;
      } while (e.type != SDL_WINDOWEVENT);
    }
  }
}

// -------------------------------------------------------------- [helpers] --

struct Figure {
  double cpu_percent;  // of one core, over MEASURE_MS
  long peak_kb;
};

static int measure(const std::vector<std::string> &argv, const std::string &cwd,
                   const std::vector<std::string> &env, Figure *out) {
  pid_t pid = bench_spawn(argv, cwd, env);
  if (pid < 0) return 0;
  usleep(SETTLE_MS * 1000);
  double before = bench_cpu_ns(pid);
  usleep(MEASURE_MS * 1000);
  double after = bench_cpu_ns(pid);
  out->peak_kb = bench_peak_kb(pid);
  bench_end(pid);
  if (before < 0 || after < 0) return 0;
  out->cpu_percent = (after - before) * 100000.0 / MEASURE_MS;
  return 1;
}

// ----------------------------------------------------------------- [main] --

int main(int argc, char **argv) {
  if (argc == 2 && strcmp(argv[1], "--wait") == 0) return bare(0);
  if (argc == 2 && strcmp(argv[1], "--pace") == 0) return bare(1);
  if (!getenv("DISPLAY")) {
    fprintf(stderr, "bench_idle: no X display (run it under xvfb-run)\n");
    return 1;
  }
  std::string stage = argc > 1 ? argv[1] : bench_dir() + "/../stage";
  std::string top = bench_port_copy(stage);
  if (top.empty()) {
    fprintf(stderr, "bench_idle: can't copy the sample port from %s\n", stage.c_str());
    return 1;
  }
  // A built game (the demo ROM's copy passes the header check), and
  // releases from a file: the work's run ends at once.
  std::string game = top + "/game";
  mkdir((game + "/data").c_str(), 0755);
  int ok = bench_cpu_of_run({"cp", top + "/runtime/lmrk", game + "/lmrk"}, "/", {}) >= 0 &&
           bench_cpu_of_run({bench_dir() + "/../tools/make_demo_rom", "data/lmrk.nds"}, game, {}) >= 0 &&
           bench_releases(top + "/releases");
  if (!ok) {
    fprintf(stderr, "bench_idle: can't prepare the port in %s\n", top.c_str());
    return 1;
  }
  std::string self = bench_dir() + "/bench_idle";
  std::vector<std::string> env = {"LMRK_UPDATE_SOURCE=" + top + "/releases"};
  struct Run {
    const char *name;
    std::vector<std::string> argv;
    const char *demo;
  } runs[] = {
      {"waiting SDL window", {self, "--wait"}, nullptr},
      {"SDL window presenting every 15 ms", {self, "--pace"}, nullptr},
      {"launcher, main page", {"./lmrk-launcher"}, nullptr},
      {"launcher, options page", {"./lmrk-launcher"}, "options"},
      {"launcher, keyboard bindings page", {"./lmrk-launcher"}, "keys"},
  };
  printf("idle, %d s each after %d s to settle, the five in turns, %d rounds\n", MEASURE_MS / 1000,
         SETTLE_MS / 1000, ROUNDS);
  std::vector<double> cpu[5], over[5], extra_mib;
  for (int round = 1; round <= ROUNDS; round++) {
    Figure f[5];
    for (int i = 0; i < 5; i++) {
      std::vector<std::string> e = env;
      if (runs[i].demo) e.push_back(std::string("LMRK_LAUNCHER_DEMO=") + runs[i].demo);
      if (!measure(runs[i].argv, game, e, &f[i])) {
        fprintf(stderr, "bench_idle: %s did not run\n", runs[i].name);
        bench_remove(top);
        return 1;
      }
    }
    for (int i = 0; i < 5; i++) {
      cpu[i].push_back(f[i].cpu_percent);
      over[i].push_back(f[i].cpu_percent - f[0].cpu_percent);
    }
    extra_mib.push_back((f[2].peak_kb - f[0].peak_kb) / 1024.0);
  }
  for (int i = 0; i < 5; i++)
    printf("  %-36s %s %% of a core\n", runs[i].name, bench_text(bench_spread(cpu[i]), "%.3f").c_str());
  for (int i = 2; i < 5; i++)
    printf("  %-36s %s points over the waiting window (target: within 0.05)\n", runs[i].name,
           bench_text(bench_spread(over[i]), "%+.3f").c_str());
  printf("  peak memory, main page over the waiting window: %s MiB (target <= +10 MiB)\n",
         bench_text(bench_spread(extra_mib), "%+.1f").c_str());
  bench_remove(top);
  return 0;
}
