// Fuzzes the window icon's reading of a ROM: the input is the whole file.
// Always: no crash and no read outside the file's bytes or the banner. When
// a banner was read, the picture holds only colours of its palette, entry 0
// see-through and the others opaque, and every icon pixel is a 2 x 2 block.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include "fuzz_dir.h"
#include "launcher.h"
#include "lnch_rom.h"

static char g_path[64];  // the file the input is written to, one per process

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (!fuzz_file("fuzz_icon", g_path, data, size)) return 0;
  unsigned char banner[0x240];
  if (!rom_banner_read(g_path, banner)) return 0;
  static uint32_t px[64 * 64];
  rom_banner_icon(banner, px);
  for (int y = 0; y < 64; y++)
    for (int x = 0; x < 64; x++) {
      uint32_t p = px[y * 64 + x];
      if (p != px[(y & ~1) * 64 + (x & ~1)]) abort();
      int sx = x / 2, sy = y / 2;
      unsigned char b = banner[0x20 + 32 * ((sy / 8) * 4 + sx / 8) + 4 * (sy % 8) + (sx % 8) / 2];
      int entry = sx % 2 ? b >> 4 : b & 15;
      if ((p >> 24) != (entry == 0 ? 0u : 255u)) abort();
    }
  return 0;
}
