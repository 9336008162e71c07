// bench_headless: a headless run of the launcher on a built port, with the
// release list from a local releases.json (LMRK_UPDATE_SOURCE), against a
// trivial program linked with SDL2 that only starts and exits: this very
// program run with "--trivial". The two run in turns; the figures are the
// median of the rounds and their spread: the launcher's wall time over the
// baseline's (target <= 2), and the launcher's wall time over its own CPU
// time with its children's, which shows any wait that is not for the work
// (target <= 1.5: the run waits only for its children and its thread).
// Usage: bench_headless [path of lmrk-launcher, default ../lmrk-launcher
// beside this program's folder]
#include <SDL.h>
#include <fcntl.h>
#include <libgen.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bench_port.h"

constexpr int ROUNDS = 21;

static double now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

static int put(const std::string &path, const std::string &text, int mode = 0644) {
  FILE *f = fopen(path.c_str(), "wb");
  if (!f) return 0;
  fwrite(text.data(), 1, text.size(), f);
  fclose(f);
  return chmod(path.c_str(), (mode_t)mode) == 0;
}

// Runs argv (searched on PATH) with the environment entries added, output
// to /dev/null. Returns the wall time, with the CPU time it and its children
// used in *cpu, or -1 when it did not exit with want.
static double timed(const std::vector<std::string> &argv, const std::vector<std::string> &env,
                    int want, double *cpu = nullptr) {
  double t0 = now();
  pid_t pid = bench_spawn(argv, ".", env);
  int status = 0;
  rusage ru;
  if (pid > 0) wait4(pid, &status, 0, &ru);
  double t = now() - t0;
  if (cpu && pid > 0)
    *cpu = (double)ru.ru_utime.tv_sec + ru.ru_utime.tv_usec / 1e6 + (double)ru.ru_stime.tv_sec +
           ru.ru_stime.tv_usec / 1e6;
  return pid > 0 && WIFEXITED(status) && WEXITSTATUS(status) == want ? t : -1;
}

static std::string release_json(void) {
  std::string s = "[";
  for (int i = 0; i < 10; i++) {
    char one[512];
    snprintf(one, sizeof one,
             "%s{\"tag_name\":\"v3.%d\",\"name\":\"Release %d\",\"draft\":false,\"prerelease\":false,"
             "\"published_at\":\"2026-0%d-01T10:00:00Z\",\"body\":\"## Notes\\r\\n- things\"}",
             i ? "," : "", 9 - i, 9 - i, 1 + i % 9);
    s += one;
  }
  return s + "]";
}

// The rounds in a port laid out in top; 0 when they ran.
static int run(const std::string &me, const std::string &launcher, const std::string &top) {
  std::string game = top + "/game";
  mkdir(game.c_str(), 0755);
  mkdir((game + "/data").c_str(), 0755);
  mkdir((top + "/runtime").c_str(), 0755);
  mkdir((top + "/news").c_str(), 0755);
  if (timed({"cp", launcher, game + "/lmrk-launcher"}, {}, 0) < 0) {
    fprintf(stderr, "bench_headless: no launcher at %s\n", launcher.c_str());
    return 1;
  }
  // The game's copy of the ROM must pass the header check, or every run
  // would remove it and build again: the demo ROM's does.
  std::string rom_tool = me.substr(0, me.rfind('/')) + "/../tools/make_demo_rom";
  int ok = put(top + "/BUILD.sh", "#!/bin/sh\nexit 1\n", 0755) &&
           put(top + "/runtime/version.h", "#define LMRK_VERSION \"v3.2\"\n") &&
           put(game + "/lmrk", "#!/bin/sh\n", 0755) &&
           timed({rom_tool, game + "/data/lmrk.nds"}, {}, 0) >= 0 &&
           put(top + "/news/releases.json", release_json());
  if (!ok) {
    fprintf(stderr, "bench_headless: can't lay out the port in %s\n", top.c_str());
    return 1;
  }
  std::vector<std::string> env = {"LMRK_LAUNCHER_HEADLESS=1", "LMRK_UPDATE_SOURCE=" + top + "/news"};
  std::vector<double> runs, base, ratio, waiting;
  for (int i = 0; i < ROUNDS; i++) {
    double cpu = 0;
    double r = timed({game + "/lmrk-launcher"}, env, 0, &cpu);
    double b = timed({me, "--trivial"}, {}, 0);
    if (r < 0 || b < 0) {
      fprintf(stderr, "bench_headless: a run failed (launcher %.3f s, trivial %.3f s)\n", r, b);
      return 1;
    }
    runs.push_back(r * 1e3), base.push_back(b * 1e3);
    ratio.push_back(r / b);
    waiting.push_back(cpu > 0 ? r / cpu : 0);
  }
  printf("headless run, ms: %s; trivial SDL2 program %s\n", bench_text(bench_spread(runs), "%.1f").c_str(),
         bench_text(bench_spread(base), "%.1f").c_str());
  printf("  ratio to the trivial program: %s (target <= 2)\n", bench_text(bench_spread(ratio)).c_str());
  printf("  wall time over its CPU time: %s (target <= 1.5: no wait but for the work)\n",
         bench_text(bench_spread(waiting)).c_str());
  return 0;
}

int main(int argc, char **argv) {
  if (argc > 1 && strcmp(argv[1], "--trivial") == 0) {
    SDL_SetMainReady();  // the baseline: linked with SDL2, starts, exits
    return 0;
  }
  char self[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return 1;
  self[n] = 0;
  std::string me = self;
  std::string launcher = argc > 1 ? argv[1] : std::string(dirname(dirname(self))) + "/lmrk-launcher";

  char tmpl[] = "/tmp/lmrk-bench-headless-XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  int code = run(me, launcher, tmpl);
  std::string rm = "rm -rf '" + std::string(tmpl) + "'";
  if (system(rm.c_str()) != 0) fprintf(stderr, "bench_headless: %s left behind\n", tmpl);
  return code;
}
