// The HD pack, 512 MiB in two parts served from a local HTTP server:
// 1. the port's tool lmrk-hdpack (download, signature check, unpack and the
//    exchange of folders) against `curl -o` of both parts and `unzip` of
//    them, the median and spread of interleaved rounds;
// 2. the main page's frame on the main thread while the launcher's work
//    thread runs that install, against the same frame with no run going.
// Each figure is a ratio of two times measured in this run. The key is made
// now by minisign; nothing private is kept.
//
// Usage: bench_pack   (the sample port of ../stage beside this program)
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bench_port.h"
#include "launcher.h"
#include "lnch_ini.h"
#include "lnch_text.h"
#include "lnch_work.h"

namespace {

constexpr int PORT = 47804;   // a port no test tree uses
constexpr int PART_MB = 256;  // two parts of this many MiB of incompressible files
constexpr int ROUNDS = 5;     // interleaved rounds of each side: their median and spread
constexpr int FRAMES = 20;    // frames per timed block

double now_s(void) {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec + t.tv_nsec / 1e9;
}

int run(const std::vector<std::string> &argv, const std::string &cwd,
        const std::vector<std::string> &env = {}) {
  pid_t pid = bench_spawn(argv, cwd, env);
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

long long size_of(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? (long long)st.st_size : -1;
}

bool write_text(const std::string &path, const std::string &text) {
  FILE *f = fopen(path.c_str(), "w");
  if (!f) return false;
  fputs(text.c_str(), f);
  return fclose(f) == 0;
}

// Median per frame, in microseconds, of blocks of FRAMES frames of the main
// page, for as long as keep_going says (at least min_blocks blocks).
double frames_us(int min_blocks, bool (*keep_going)(void)) {
  std::vector<double> blocks;
  while ((int)blocks.size() < min_blocks || keep_going()) {
    double t = now_s();
    for (int i = 0; i < FRAMES; i++) {
      draw(DESIGN_W, DESIGN_H);
      SDL_RenderPresent(g_ren);
    }
    blocks.push_back((now_s() - t) / FRAMES * 1e6);
    if (blocks.size() > 5000) break;
  }
  std::sort(blocks.begin(), blocks.end());
  return blocks[blocks.size() / 2];
}

bool busy(void) {
  ModelLock l;
  return g_m.busy != 0;
}
bool never(void) { return false; }

}  // namespace

int main(void) {
  std::string top = bench_port_copy(bench_dir() + "/../stage");
  if (top.empty()) {
    fprintf(stderr, "bench_pack: no sample port in %s/../stage (install the build first)\n",
            bench_dir().c_str());
    return 1;
  }
  std::string game = top + "/game", served = top + "/served";
  mkdir(served.c_str(), 0755);
  // Two parts of files that deflate cannot shrink, as pictures are.
  for (int k = 1; k <= 2; k++) {
    std::string zip = served + "/hd-pack-3-" + std::to_string(k) + ".zip";
    if (run({"python3", "-c",
             "import os,sys,zipfile\n"
             "with zipfile.ZipFile(sys.argv[1],'w',zipfile.ZIP_DEFLATED,compresslevel=1) as z:\n"
             "  for i in range(" + std::to_string(PART_MB / 16) + "):\n"
             "    z.writestr('tex/part" + std::to_string(k) + "/%d.png' % i, os.urandom(16<<20))\n",
             zip},
            top) != 0)
      return 1;
  }
  if (run({"minisign", "-G", "-W", "-p", top + "/runtime/update.pub", "-s", top + "/key"}, top) != 0)
    return 1;
  std::string plan = "hd-pack 3\n", assets;
  std::string base = "http://127.0.0.1:" + std::to_string(PORT) + "/";
  for (int k = 1; k <= 2; k++) {
    std::string name = "hd-pack-3-" + std::to_string(k) + ".zip", zip = served + "/" + name;
    if (run({"minisign", "-S", "-s", top + "/key", "-m", zip, "-t",
             "hd-pack:3 part:" + std::to_string(k) + "/2"}, top) != 0) return 1;
    std::string size = std::to_string(size_of(zip)), sig = std::to_string(size_of(zip + ".minisig"));
    plan += "part " + size + " - " + base + name + " " + sig + " " + base + name + ".minisig\n";
    assets += std::string(k > 1 ? "," : "") + "{\"name\":\"" + name + "\",\"size\":" + size +
              ",\"browser_download_url\":\"" + base + name + "\"},{\"name\":\"" + name +
              ".minisig\",\"size\":" + sig + ",\"browser_download_url\":\"" + base + name + ".minisig\"}";
  }
  std::string releases = top + "/releases";
  mkdir(releases.c_str(), 0755);
  if (!write_text(game + "/bench.plan", plan) ||
      !write_text(releases + "/releases.json",
                  "[{\"tag_name\":\"v3.2\",\"name\":\"Textures\",\"draft\":false,\"prerelease\":false,"
                  "\"published_at\":\"2026-12-01T12:00:00Z\",\"assets\":[" + assets + "]}]"))
    return 1;
  pid_t server = bench_spawn({"python3", "-m", "http.server", std::to_string(PORT), "--bind",
                              "127.0.0.1", "--directory", served},
                             top, {});
  for (int i = 0; i < 200 && run({"curl", "-fs", "-o", "/dev/null", base + "hd-pack-3-1.zip.minisig"}, top) != 0; i++)
    usleep(50000);

  // 1. The tool against curl and unzip.
  std::vector<double> tool_s, plain_s, ratio;
  std::string plain = top + "/plain";
  for (int round = 0; round < ROUNDS; round++) {
    run({"rm", "-rf", plain, game + "/textures"}, "/");
    mkdir(plain.c_str(), 0755);
    double t0 = now_s();
    for (int k = 1; k <= 2; k++) {
      std::string name = "hd-pack-3-" + std::to_string(k) + ".zip";
      if (run({"curl", "-fsL", "-o", plain + "/" + name, base + name}, plain) != 0 ||
          run({"unzip", "-q", "-o", plain + "/" + name, "-d", plain + "/out"}, plain) != 0) {
        fprintf(stderr, "bench_pack: curl or unzip of %s failed (is port %d free?)\n", name.c_str(), PORT);
        return 1;
      }
    }
    plain_s.push_back(now_s() - t0);
    run({"rm", "-rf", plain}, "/");
    t0 = now_s();
    if (run({"./lmrk-hdpack", "bench.plan"}, game) != 0) {
      fprintf(stderr, "bench_pack: the tool failed; see %s/hd-pack.log\n", game.c_str());
      return 1;
    }
    tool_s.push_back(now_s() - t0);
    ratio.push_back(tool_s.back() / plain_s.back());
  }
  printf("HD pack of %d MiB in 2 parts: lmrk-hdpack %s s (download hashed as written, signature, "
         "unpack, exchange), curl -o + unzip %s s: ratio %s (goal <= 1.0)\n",
         2 * PART_MB, bench_text(bench_spread(tool_s)).c_str(),
         bench_text(bench_spread(plain_s)).c_str(), bench_text(bench_spread(ratio)).c_str());

  // 2. The main thread's frame while the work thread installs the pack.
  run({"rm", "-rf", game + "/textures"}, "/");
  mkdir((game + "/data").c_str(), 0755);
  if (run({bench_dir() + "/../tools/make_demo_rom", game + "/data/lmrk.nds"}, "/") != 0 ||
      run({"cp", top + "/runtime/lmrk", game + "/lmrk"}, "/") != 0 || chdir(game.c_str()) != 0)
    return 1;
  setenv("LMRK_UPDATE_SOURCE", releases.c_str(), 1);
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  SDL_SetMainReady();
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
  g_win = SDL_CreateWindow("Lumarka Modern", 0, 0, DESIGN_W, DESIGN_H, SDL_WINDOW_HIDDEN);
  g_ren = g_win ? SDL_CreateRenderer(g_win, -1, SDL_RENDERER_SOFTWARE) : nullptr;
  if (!g_ren || !ui_init(g_ren)) return 1;
  settings_read();
  tr_set_language(g_lang);
  g_m.lock = SDL_CreateMutex();
  work_init("");
  frames_us(20, never);  // glyph atlases and caches
  double idle = frames_us(30, never);
  work_start();
  double during = frames_us(10, busy);
  work_stop();
  Model m = model_copy();
  if (m.st.pack_job != JOB_DONE) {
    fprintf(stderr, "bench_pack: the launcher's run did not install the pack (job %d)\n", m.st.pack_job);
    return 1;
  }
  double after = frames_us(30, never);
  idle = std::min(idle, after);
  printf("main page's frame, median: idle %.0f us, while the pack installs %.0f us: ratio %.2f "
         "(goal <= 1.25)\n",
         idle, during, during / idle);
  bench_end(server);
  bench_remove(top);
  return 0;
}
