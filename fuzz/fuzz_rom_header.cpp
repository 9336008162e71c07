// Fuzzes the reading of a ROM's header: the input is the whole file, read
// once as a .nds and once as a .zip. Always: no crash, no read outside the
// file's bytes, a result in -4..ROM_HEADER_SIZE (-1 never: the file is there
// and readable; below -1 only for a zip). When the header parses, title and code are printable ASCII,
// the code four characters.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "files.h"
#include "fuzz_dir.h"
#include "lnch_rom.h"

static char g_path[64];  // the file the input is written to, one per process

static void printable(const char *s, size_t max) {
  size_t n = strnlen(s, max);
  if (n == max) abort();
  for (size_t i = 0; i < n; i++)
    if (s[i] < ' ' || s[i] > '~') abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (!fuzz_file("fuzz_rom_header", g_path, data, size)) return 0;
  Fd fd(file_open(g_path));
  if (fd.fd < 0) return 0;
  for (int zip = 0; zip <= 1; zip++) {
    unsigned char header[ROM_HEADER_SIZE];
    long got = rom_header_read(fd.fd, zip, header);
    if (got < (zip ? -4 : 0) || got == -1 || got > ROM_HEADER_SIZE) abort();
    if (!zip && got != (long)(size < ROM_HEADER_SIZE ? size : ROM_HEADER_SIZE)) abort();
    RomId id;
    if (got > 0 && rom_header_parse(header, (size_t)got, &id)) {
      printable(id.title, sizeof id.title);
      printable(id.code, sizeof id.code);
      if (strlen(id.code) != 4) abort();
    }
  }
  return 0;
}
