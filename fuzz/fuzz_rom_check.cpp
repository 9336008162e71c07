// Fuzzes the whole check of a zip the player chose: the input is the file,
// judged as "x.zip" against a list. Always: no crash, no read outside the
// file's bytes, a verdict of the RomVerdict values (never a failed read: the
// file is there), and a refusal line for every refused verdict.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "files.h"
#include "fuzz_dir.h"
#include "lnch_rom.h"

static char g_path[64];  // the file the input is written to, one per process

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (!fuzz_file("fuzz_rom_check", g_path, data, size)) return 0;
  Fd fd(file_open(g_path));
  if (fd.fd < 0) return 0;
  RomList list;
  const char text[] = "ZLMD demo\n";
  rom_list_parse(text, sizeof text - 1, &list);
  RomCheck c;
  int v = rom_check_fd(fd.fd, "x.zip", &list, &c);
  if (v < ROM_ACCEPTED || v > ROM_BAD_NAME || v != c.verdict) abort();
  char a[ROM_FILE_NAME], b[64];
  const char *key = rom_refusal(&c, a, sizeof a, b, sizeof b);
  if ((key == nullptr) != (v == ROM_ACCEPTED || v == ROM_UNKNOWN)) abort();
  if (strcmp(a, "x.zip") != 0) abort();
  return 0;
}
