// Start-up to the first presented frame of the main page, against a bare SDL
// program that creates a window of the same size with the same renderer and
// presents one cleared frame, both measured in this run. Each sample is a new process
// (this program run again in a child mode) timed from just before fork to the
// return of its first SDL_RenderPresent, so exec, loading, SDL start, fonts,
// the background picture, the scan of the installation and the first frame
// all count. Also prints the resident memory of each at that moment. The
// two are sampled in turns; each figure is the median of the rounds with
// their spread.
//
// Usage: bench_first_frame [game folder]   (default: a copy of ../stage beside
// this program, the sample port the tests install). Without SDL_VIDEODRIVER
// both draw with the software renderer on the offscreen driver; with
// SDL_VIDEODRIVER=x11 on an X display (xvfb-run) both use the renderer the
// launcher takes there.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "bench_port.h"
#include "launcher.h"
#include "launcher_hooks.h"
#include "lnch_ini.h"
#include "lnch_text.h"

// ------------------------------------------------------------ [constants] --

constexpr int ROUNDS = 15;  // samples of each, taken in turns

// -------------------------------------------------------------- [globals] --

static int g_report_fd = -1;  // where a child writes "<ns> <rss kB>"

// -------------------------------------------------------------- [helpers] --

static long long now_ns(void) {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (long long)t.tv_sec * 1000000000LL + t.tv_nsec;
}

static long rss_kb(void) {
  FILE *f = fopen("/proc/self/status", "r");
  if (!f) return -1;
  char line[256];
  long kb = -1;
  while (fgets(line, sizeof line, f))
    if (sscanf(line, "VmRSS: %ld", &kb) == 1) break;
  fclose(f);
  return kb;
}

// In a child: report the time since the parent's fork and the memory, then
// leave at once (no shutdown is timed).
static void report_and_leave(void) {
  const char *t0 = getenv("BENCH_T0");
  long long spent = now_ns() - (t0 ? atoll(t0) : 0);
  char line[64];
  int n = snprintf(line, sizeof line, "%lld %ld\n", spent, rss_kb());
  if (write(g_report_fd, line, (size_t)n) != n) _exit(3);
  _exit(0);
}

static int child_launcher(const char *game) {
  if (chdir(game) != 0) return 2;
  g_presented = report_and_leave;
  SDL_SetMainReady();
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS) != 0) return 2;
  settings_read();
  tr_set_language(g_lang);
  g_m.lock = SDL_CreateMutex();
  window_run();
  return 2;  // the hook never fired
}

static int child_bare(void) {
  SDL_SetMainReady();
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS) != 0) return 2;
  int s = size_fit(0);  // the size the launcher takes on this display
  SDL_Window *w = SDL_CreateWindow("Lumarka Modern", SDL_WINDOWPOS_CENTERED,
                                   SDL_WINDOWPOS_CENTERED, 11 * s, s * DESIGN_H / 100,
                                   SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!w) return 2;
  SDL_Renderer *r = SDL_CreateRenderer(w, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
  if (!r) r = SDL_CreateRenderer(w, -1, SDL_RENDERER_SOFTWARE);
  if (!r) return 2;
  SDL_SetRenderDrawColor(r, 5, 9, 22, 255);
  SDL_RenderClear(r);
  SDL_RenderPresent(r);
  report_and_leave();
  return 2;
}

// One sample: this program again in the given mode; 0 when it failed.
static int sample(const char *self, const char *mode, const char *game, long long *ns, long *kb) {
  int fds[2];
  if (pipe(fds) != 0) return 0;
  char t0[32];
  snprintf(t0, sizeof t0, "%lld", now_ns());
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    setenv("BENCH_T0", t0, 1);
    char fd[16];
    snprintf(fd, sizeof fd, "%d", fds[1]);
    execl(self, self, "--child", mode, fd, game, (char *)nullptr);
    _exit(127);
  }
  close(fds[1]);
  char buf[128] = {0};
  ssize_t got = pid > 0 ? read(fds[0], buf, sizeof buf - 1) : -1;
  close(fds[0]);
  int status = 0;
  if (pid > 0) waitpid(pid, &status, 0);
  return got > 0 && sscanf(buf, "%lld %ld", ns, kb) == 2;
}

// ----------------------------------------------------------------- [main] --

int main(int argc, char **argv) {
  if (argc == 5 && strcmp(argv[1], "--child") == 0) {
    g_report_fd = atoi(argv[3]);
    return strcmp(argv[2], "bare") == 0 ? child_bare() : child_launcher(argv[4]);
  }
  std::string self = "/proc/self/exe";
  char exe[4096];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n > 0) exe[n] = 0, self = exe;
  // A copy of the installed port unless a game folder is named: the
  // launcher's runs leave their lock and settings behind, and the stage is
  // the tests' too.
  std::string top, game;
  if (argc > 1) {
    game = argv[1];
  } else {
    top = bench_port_copy(self.substr(0, self.rfind('/')) + "/../stage");
    if (top.empty()) {
      fprintf(stderr, "bench_first_frame: cannot copy the installed port\n");
      return 1;
    }
    game = top + "/game";
  }

  // By default both draw with the software renderer on a window that shows
  // nowhere.
  if (!getenv("SDL_VIDEODRIVER")) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_RENDER_DRIVER", "software", 1);
  }
  std::vector<double> bare_ms, launcher_ms, ratios, bare_mib, launcher_mib, extra_mib;
  for (int i = 0; i < ROUNDS; i++) {
    long long bare_ns, launcher_ns;
    long bare_kb, launcher_kb;
    if (!sample(self.c_str(), "bare", game.c_str(), &bare_ns, &bare_kb)) {
      fprintf(stderr, "bench_first_frame: the bare program failed\n");
      bench_remove(top);
      return 1;
    }
    if (!sample(self.c_str(), "launcher", game.c_str(), &launcher_ns, &launcher_kb)) {
      fprintf(stderr, "bench_first_frame: the launcher did not present a frame in %s\n",
              game.c_str());
      bench_remove(top);
      return 1;
    }
    bare_ms.push_back(bare_ns / 1e6), launcher_ms.push_back(launcher_ns / 1e6);
    ratios.push_back((double)launcher_ns / (double)bare_ns);
    bare_mib.push_back(bare_kb / 1024.0), launcher_mib.push_back(launcher_kb / 1024.0);
    extra_mib.push_back((launcher_kb - bare_kb) / 1024.0);
  }
  printf("start to the first presented frame, ms: bare SDL %s, launcher %s\n",
         bench_text(bench_spread(bare_ms), "%.1f").c_str(),
         bench_text(bench_spread(launcher_ms), "%.1f").c_str());
  printf("  ratio launcher / bare SDL: %s (target <= 1.2)\n", bench_text(bench_spread(ratios)).c_str());
  printf("resident memory after the first frame, MiB: bare SDL %s, launcher %s\n",
         bench_text(bench_spread(bare_mib), "%.1f").c_str(),
         bench_text(bench_spread(launcher_mib), "%.1f").c_str());
  printf("  launcher over bare SDL: %s MiB (target <= +10 MiB; on GL the driver's code\n"
         "  compiled for the launcher's drawing counts in it)\n",
         bench_text(bench_spread(extra_mib), "%+.1f").c_str());
  bench_remove(top);
  return 0;
}
