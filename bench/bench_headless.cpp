// bench_headless: a headless run of the launcher on a built port, with the
// release list from a local releases.json (LMRK_UPDATE_SOURCE), against a
// trivial program linked with SDL2 that only starts and exits: this very
// program run with "--trivial". The launcher's wall time, less the one 50 ms
// pause of its wait loop, is divided by the baseline's (target <= 2).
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
constexpr double WAIT_PAUSE = 0.050;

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
// to /dev/null. Returns the wall time, or -1 when it did not exit with want.
static double timed(const std::vector<std::string> &argv, const std::vector<std::string> &env,
                    int want) {
  double t0 = now();
  pid_t pid = bench_spawn(argv, ".", env);
  int status = 0;
  if (pid > 0) waitpid(pid, &status, 0);
  double t = now() - t0;
  return pid > 0 && WIFEXITED(status) && WEXITSTATUS(status) == want ? t : -1;
}

static double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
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
  std::string top = tmpl, game = top + "/game";
  mkdir(game.c_str(), 0755);
  mkdir((game + "/data").c_str(), 0755);
  mkdir((top + "/runtime").c_str(), 0755);
  mkdir((top + "/news").c_str(), 0755);
  if (timed({"cp", launcher, game + "/lmrk-launcher"}, {}, 0) < 0) {
    fprintf(stderr, "bench_headless: no launcher at %s\n", launcher.c_str());
    return 1;
  }
  int ok = put(top + "/BUILD.sh", "#!/bin/sh\nexit 1\n", 0755) &&
           put(top + "/runtime/version.h", "#define LMRK_VERSION \"v3.2\"\n") &&
           put(game + "/lmrk", "#!/bin/sh\n", 0755) &&
           put(game + "/data/lmrk.nds", std::string(32768, 'r')) &&
           put(top + "/news/releases.json", release_json());
  if (!ok) return 1;

  std::vector<std::string> env = {"LMRK_LAUNCHER_HEADLESS=1", "LMRK_UPDATE_SOURCE=" + top + "/news"};
  std::vector<double> runs, base;
  for (int i = 0; i < ROUNDS; i++) {
    double r = timed({game + "/lmrk-launcher"}, env, 0);
    double b = timed({me, "--trivial"}, {}, 0);
    if (r < 0 || b < 0) {
      fprintf(stderr, "bench_headless: a run failed\n");
      return 1;
    }
    runs.push_back(r);
    base.push_back(b);
  }
  std::string rm = "rm -rf '" + top + "'";
  if (system(rm.c_str()) != 0) fprintf(stderr, "bench_headless: %s left behind\n", top.c_str());
  double r = median(runs), b = median(base);
  printf("headless run:   %.1f ms (median of %d), %.1f ms less the 50 ms wait\n", r * 1e3, ROUNDS,
         (r - WAIT_PAUSE) * 1e3);
  printf("trivial SDL2 program: %.1f ms (median of %d)\n", b * 1e3, ROUNDS);
  printf("ratio: %.2f (target <= 2)\n", (r - WAIT_PAUSE) / b);
  return 0;
}
