// bench_copy_rom: copy_rom of a 256 MiB ROM against `cp` of the same file on
// the same disk, the two in turns, five rounds. Prints both times and the
// speed ratio cp_time / copy_rom_time of each round (1.0: as fast as cp; the
// target is >= 0.9), each the median of the rounds with their spread.
// Usage: bench_copy_rom [folder to work in, default $TMPDIR or /tmp]
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "bench_port.h"
#include "lnch_rom.h"
#include "lnch_state.h"
#include "lnch_copy.h"

constexpr long ROM_BYTES = 256L << 20;
constexpr int ROUNDS = 5;

static double now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

static int make_rom(const char *path) {
  FILE *f = fopen(path, "wb");
  if (!f) return 0;
  static unsigned char block[1 << 20];
  unsigned x = 12345;
  int ok = 1;
  for (long done = 0; done < ROM_BYTES && ok; done += (long)sizeof block) {
    for (size_t i = 0; i < sizeof block; i++) block[i] = (unsigned char)((x = x * 1103515245u + 12345u) >> 24);
    if (done == 0) {  // a DS header that checks out, or the copy would refuse the file
      memcpy(block, "BENCH\0\0\0\0\0\0\0ZLMD", 16);
      unsigned crc = rom_crc16(block, ROM_HEADER_SIZE - 2);
      block[ROM_HEADER_SIZE - 2] = (unsigned char)crc;
      block[ROM_HEADER_SIZE - 1] = (unsigned char)(crc >> 8);
    }
    ok = fwrite(block, 1, sizeof block, f) == sizeof block;
  }
  return fclose(f) == 0 && ok;
}

static int run_cp(const char *src, const char *dst) {
  pid_t pid = fork();
  if (pid == 0) {
    execlp("cp", "cp", src, dst, (char *)nullptr);
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

int main(int argc, char **argv) {
  const char *base = argc > 1 ? argv[1] : getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp";
  std::string top = std::string(base) + "/lmrk-bench-copy-XXXXXX";
  if (!mkdtemp(top.data())) {
    perror("mkdtemp");
    return 1;
  }
  std::string game = top + "/game", src = top + "/Big ROM.nds";
  mkdir(game.c_str(), 0755);
  if (!make_rom(src.c_str()) || chdir(game.c_str()) != 0) {
    fprintf(stderr, "bench_copy_rom: cannot prepare %s\n", top.c_str());
    return 1;
  }
  g_m.lock = SDL_CreateMutex();
  snprintf(g_rom_src, sizeof g_rom_src, "%s", src.c_str());
  std::string cp_dst = top + "/rom/cp-copy.nds";

  std::vector<double> rom_s, cp_s, ratio;
  int failed = 0;
  for (int round = 0; round < ROUNDS; round++) {
    remove("../rom/lmk-rom.nds");
    remove(cp_dst.c_str());
    sync();
    char out[64];
    double t0 = now();
    failed |= copy_rom(out) != 1;
    double t1 = now();
    sync();
    double t2 = now();
    failed |= !run_cp(src.c_str(), cp_dst.c_str());
    double t3 = now();
    rom_s.push_back(t1 - t0), cp_s.push_back(t3 - t2);
    ratio.push_back((t3 - t2) / (t1 - t0));
  }
  remove("../rom/lmk-rom.nds");
  remove(cp_dst.c_str());
  remove(src.c_str());
  rmdir((top + "/rom").c_str());
  rmdir(game.c_str());
  rmdir(top.c_str());
  if (failed) {
    fprintf(stderr, "bench_copy_rom: a copy failed\n");
    return 1;
  }
  printf("copy_rom 256 MiB: %s s\n", bench_text(bench_spread(rom_s), "%.3f").c_str());
  printf("cp       256 MiB: %s s\n", bench_text(bench_spread(cp_s), "%.3f").c_str());
  printf("ratio cp/copy_rom: %s (target >= 0.9)\n", bench_text(bench_spread(ratio)).c_str());
  return 0;
}
