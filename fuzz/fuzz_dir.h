// For harnesses whose parser reads a file of the current folder: a folder of
// their own, entered only while one input runs, so that libFuzzer's relative
// corpus paths keep working.
#pragma once
#include <fcntl.h>
#include <ftw.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

// What the harness made under /tmp, removed when it exits: a long fuzz run
// starts every harness many times, and each start would leave its own.
inline const char *g_fuzz_made_dir = nullptr;
inline const char *g_fuzz_made_file = nullptr;

inline int fuzz_remove_entry(const char *path, const struct stat *, int, struct FTW *) {
  remove(path);
  return 0;
}

inline void fuzz_remove_made(void) {
  if (g_fuzz_made_file) unlink(g_fuzz_made_file);
  if (g_fuzz_made_dir) nftw(g_fuzz_made_dir, fuzz_remove_entry, 16, FTW_DEPTH | FTW_PHYS);
}

inline void fuzz_remove_at_exit(void) {
  static bool registered = false;
  if (!registered && atexit(fuzz_remove_made) == 0) registered = true;
}

// Makes the folder from a mkdtemp template (changed in place) and removes it
// with all it holds at exit; aborts when it cannot make it.
inline void fuzz_dir_make(char *tmpl) {
  if (!mkdtemp(tmpl)) abort();
  g_fuzz_made_dir = tmpl;
  fuzz_remove_at_exit();
}

// Writes data to a file of this process's own, /tmp/<stem>_<pid>, kept in
// path (64 bytes, filled on the first call) and removed at exit. 1 when the
// file holds data.
inline int fuzz_file(const char *stem, char path[64], const uint8_t *data, size_t size) {
  if (!path[0]) {
    snprintf(path, 64, "/tmp/%s_%d", stem, (int)getpid());
    g_fuzz_made_file = path;
    fuzz_remove_at_exit();
  }
  FILE *f = fopen(path, "wb");
  if (!f) return 0;
  size_t wrote = fwrite(data, 1, size, f);
  return fclose(f) == 0 && wrote == size;
}

// Writes data to path inside dir and runs fn(data, size) there.
inline void fuzz_in_dir(const char *dir, const char *path, const uint8_t *data, size_t size,
                        void (*fn)(const uint8_t *, size_t)) {
  int here = open(".", O_RDONLY);
  if (here < 0 || chdir(dir) != 0) abort();
  FILE *f = fopen(path, "wb");
  if (!f) abort();
  fwrite(data, 1, size, f);
  fclose(f);
  fn(data, size);
  if (fchdir(here) != 0) abort();
  close(here);
}
