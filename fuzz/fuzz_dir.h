// For harnesses whose parser reads a file of the current folder: a folder of
// their own, entered only while one input runs, so that libFuzzer's relative
// corpus paths keep working.
#pragma once
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

// Makes the folder from a mkdtemp template (changed in place); aborts when
// it cannot.
inline void fuzz_dir_make(char *tmpl) {
  if (!mkdtemp(tmpl)) abort();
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
