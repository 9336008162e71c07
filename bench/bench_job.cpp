// The CPU a copy-and-build job of a 64 MiB ROM costs, against what the job
// needs without any launcher: `cp` of the ROM and `sh BUILD.sh --prepare`.
// The launcher is measured three ways: in a real window while the job runs
// (started, once the window has settled on a port without a ROM, by a click
// on VERIFY after the ROM was put in the rom folder: the job and the frames
// it shows, without the start-up); in a real window from its start with the
// ROM in place to its close after the job (start-up included); and headless.
// CPU is user and system time of the process and of the children it waited
// for (the build script and everything it ran). Every run takes a fresh copy
// of the sample port; the four are measured in turns, five times, and each
// figure is the median of the rounds with their spread.
//
// Usage, on an X display:
//   xvfb-run -a -s "-screen 0 1920x1080x24" bench/bench_job [stage]
// where stage is the sample port the build installs (default: ../stage
// beside this program).
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bench_port.h"

// ------------------------------------------------------------ [constants] --

constexpr long ROM_BYTES = 64L << 20;
constexpr int ROUNDS = 5;
constexpr int JOB_TIMEOUT_MS = 120000;
constexpr int TAIL_MS = 300;  // the launcher's last texts after the script's end
constexpr int SETTLE_MS = 4000;  // start-up and the first run of a port without a ROM

// -------------------------------------------------------------- [helpers] --

// A DS-format ROM of ROM_BYTES: the demo ROM's header, then varied bytes.
static int make_rom(const std::string &path) {
  if (bench_cpu_of_run({bench_dir() + "/../tools/make_demo_rom", path}, "/", {}) < 0) return 0;
  FILE *f = fopen(path.c_str(), "ab");
  if (!f) return 0;
  static unsigned char block[1 << 20];
  unsigned x = 12345;
  long size = ftell(f);
  int ok = 1;
  while (ok && size < ROM_BYTES) {
    for (unsigned char &b : block) b = (unsigned char)((x = x * 1103515245u + 12345u) >> 24);
    size_t n = (size_t)(ROM_BYTES - size) < sizeof block ? (size_t)(ROM_BYTES - size) : sizeof block;
    ok = fwrite(block, 1, n, f) == n;
    size += (long)n;
  }
  return fclose(f) == 0 && ok;
}

static int file_has(const std::string &path, const char *text) {
  FILE *f = fopen(path.c_str(), "r");
  if (!f) return 0;
  char line[512];
  int found = 0;
  while (!found && fgets(line, sizeof line, f)) found = strstr(line, text) != nullptr;
  fclose(f);
  return found;
}

// A fresh port, with the ROM in its rom folder unless rom is empty; "" on
// failure.
static std::string job_port(const std::string &stage, const std::string &rom) {
  std::string top = bench_port_copy(stage);
  if (top.empty()) return "";
  if ((!rom.empty() && bench_cpu_of_run({"cp", rom, top + "/rom/Game.nds"}, "/", {}) < 0) ||
      !bench_releases(top + "/releases")) {
    bench_remove(top);
    return "";
  }
  return top;
}

// Standard output of a shell command, trimmed.
static std::string output_of(const std::string &cmd) {
  std::string out;
  FILE *p = popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[256];
  while (fgets(buf, sizeof buf, p)) out += buf;
  pclose(p);
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

// Points the mouse at the VERIFY button of the launcher's window; with
// press, clicks it too. 1 when the window was found.
static int verify_button(int press) {
  std::string wid = output_of(
      "xdotool search --sync --onlyvisible --name '^Lumarka Modern$' 2>/dev/null | head -n 1");
  if (wid.empty()) return 0;
  int w = 0, h = 0;
  std::string g = output_of("xdotool getwindowgeometry --shell " + wid);
  const char *at = strstr(g.c_str(), "WIDTH=");
  if (at) sscanf(at, "WIDTH=%d\nHEIGHT=%d", &w, &h);
  if (w <= 0 || h <= 0) return 0;
  float s = std::min(w / 1100.0f, h / 674.0f);
  int x = (int)(104 * s + (w - 1100 * s) / 2), y = (int)(553 * s + (h - 674 * s) / 2);
  std::string cmd = "xdotool mousemove --window " + wid + " " + std::to_string(x) + " " +
                    std::to_string(y) + (press ? " click 1" : "");
  return system(cmd.c_str()) == 0;
}

// Waits until the build script has said it is done, and a little more for
// the launcher's last texts; 1 when it did.
static int job_done(const std::string &top) {
  int done = 0;
  for (int waited = 0; !done && waited < JOB_TIMEOUT_MS; waited += 50) {
    usleep(50 * 1000);
    done = file_has(top + "/build/build.log", "progress 1 Done");
  }
  usleep(TAIL_MS * 1000);
  return done && access((top + "/game/lmrk").c_str(), F_OK) == 0;
}

// The launcher settled in its window on a port without a ROM; then the ROM
// is put in place and VERIFY clicked. The CPU from the click to the job's end
// with the children's, or -1.
static double window_job_only(const std::string &top, const std::string &rom) {
  std::vector<std::string> env = {"LMRK_UPDATE_SOURCE=" + top + "/releases"};
  pid_t pid = bench_spawn({"./lmrk-launcher"}, top + "/game", env);
  if (pid < 0) return -1;
  usleep(SETTLE_MS * 1000);
  int ok = verify_button(0);  // the hover look is drawn before the count starts
  usleep(500 * 1000);
  ok = ok && bench_cpu_of_run({"cp", rom, top + "/rom/Game.nds"}, "/", {}) >= 0;
  double before = bench_cpu_ns(pid, true);
  ok = ok && verify_button(1) && job_done(top);
  double after = bench_cpu_ns(pid, true);
  bench_end(pid);
  return ok && before >= 0 && after >= 0 ? after - before : -1;
}

// The launcher in its window from its start, with the ROM in place, until
// the build script has said it is done, then closed. Its CPU with its
// children's, or -1.
static double window_job(const std::string &top) {
  std::vector<std::string> env = {"LMRK_UPDATE_SOURCE=" + top + "/releases"};
  pid_t pid = bench_spawn({"./lmrk-launcher"}, top + "/game", env);
  if (pid < 0) return -1;
  int done = job_done(top);
  kill(pid, SIGTERM);
  int status = 0;
  rusage ru;
  if (wait4(pid, &status, 0, &ru) != pid || !done) return -1;
  return (double)ru.ru_utime.tv_sec + ru.ru_utime.tv_usec / 1e6 + (double)ru.ru_stime.tv_sec +
         ru.ru_stime.tv_usec / 1e6;
}

// ----------------------------------------------------------------- [main] --

int main(int argc, char **argv) {
  if (!getenv("DISPLAY")) {
    fprintf(stderr, "bench_job: no X display (run it under xvfb-run)\n");
    return 1;
  }
  std::string stage = argc > 1 ? argv[1] : bench_dir() + "/../stage";
  char tmpl[] = "/tmp/lmrk-bench-rom-XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  std::string rom = std::string(tmpl) + "/Game.nds";
  if (!make_rom(rom)) {
    fprintf(stderr, "bench_job: can't make the ROM (is tools/make_demo_rom built?)\n");
    return 1;
  }
  printf("CPU of a copy and build of a 64 MiB ROM, seconds (user + system, children included)\n");
  std::vector<double> ratio[4];
  for (int round = 1; round <= ROUNDS; round++) {
    double t[4] = {-1, -1, -1, -1};
    std::string top = job_port(stage, rom);
    if (!top.empty())
      t[0] = bench_cpu_of_run({"sh", "-c",
                               "cp rom/Game.nds rom/lmk-rom.nds && sh ./BUILD.sh --prepare "
                               "rom/lmk-rom.nds"},
                              top, {"LMRK_NOPAUSE=1"});
    bench_remove(top);
    top = job_port(stage, rom);
    if (!top.empty()) t[1] = window_job(top);
    bench_remove(top);
    top = job_port(stage, "");
    if (!top.empty()) t[3] = window_job_only(top, rom);
    bench_remove(top);
    top = job_port(stage, rom);
    if (!top.empty())
      t[2] = bench_cpu_of_run({"./lmrk-launcher"}, top + "/game",
                              {"LMRK_LAUNCHER_HEADLESS=1", "LMRK_UPDATE_SOURCE=" + top + "/releases"});
    bench_remove(top);
    if (t[0] <= 0 || t[1] < 0 || t[2] < 0 || t[3] < 0) {
      fprintf(stderr,
              "bench_job: a run failed (cp + build %.3f, window %.3f, headless %.3f, job in the "
              "window %.3f)\n",
              t[0], t[1], t[2], t[3]);
      bench_remove(tmpl);
      return 1;
    }
    printf("round %d: cp + sh BUILD.sh %.3f s; job in the window %.3f s; window from its start "
           "%.3f s; headless %.3f s\n",
           round, t[0], t[3], t[1], t[2]);
    for (int i = 1; i < 4; i++) ratio[i].push_back(t[i] / t[0]);
  }
  printf("against the job without a launcher: job in the window %s (target <= 1.2)\n",
         bench_text(bench_spread(ratio[3])).c_str());
  printf("  window from its start %s, headless %s\n", bench_text(bench_spread(ratio[1])).c_str(),
         bench_text(bench_spread(ratio[2])).c_str());
  bench_remove(tmpl);
  return 0;
}
