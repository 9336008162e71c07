// The window icon from the ROM's banner: reading the banner out of a ROM file
// and decoding its 4-bit tiles and 15-bit palette into a doubled picture.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "launcher.h"
#include "lnch_rom.h"
#include "support/port_tree.h"

namespace {

constexpr int BANNER = 0x240;

// A banner whose icon pixel (x, y) uses palette entry (x + y) % 16, and whose
// palette gives entry i the 15-bit colour of `colours[i]`.
std::vector<unsigned char> make_banner(const uint16_t colours[16]) {
  std::vector<unsigned char> b(BANNER, 0);
  for (int y = 0; y < 32; y++)
    for (int x = 0; x < 32; x++) {
      int at = 0x20 + 32 * ((y / 8) * 4 + x / 8) + 4 * (y % 8) + (x % 8) / 2;
      int v = (x + y) % 16;
      b[at] |= (unsigned char)(x % 2 == 0 ? v : v << 4);
    }
  for (int i = 0; i < 16; i++) {
    b[0x220 + 2 * i] = (unsigned char)(colours[i] & 0xFF);
    b[0x220 + 2 * i + 1] = (unsigned char)(colours[i] >> 8);
  }
  return b;
}

uint32_t argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
  return a << 24 | r << 16 | g << 8 | b;
}

std::string temp_path(const char *name) {
  char dir[] = "/tmp/lmrk-icon-XXXXXX";
  if (!mkdtemp(dir)) return "";
  return std::string(dir) + "/" + name;
}

}  // namespace

TEST(Icon, DecodesPaletteAndDoublesPixels) {
  uint16_t colours[16];
  for (int i = 0; i < 16; i++) colours[i] = (uint16_t)(i * 2 | (31 - i) << 5 | i << 10);
  colours[0] = 0x7FFF;           // white, yet entry 0 must stay see-through
  colours[1] = 0x001F;           // pure red
  colours[2] = 0x801F;           // red again with bit 15 set
  colours[3] = 0x7C00;           // pure blue
  std::vector<unsigned char> banner = make_banner(colours);
  static uint32_t px[64 * 64];
  rom_banner_icon(banner.data(), px);

  struct Case {
    int entry;
    uint32_t want;
  } cases[] = {
      {0, argb(0, 255, 255, 255)},
      {1, argb(255, 255, 0, 0)},
      {2, argb(255, 255, 0, 0)},
      {3, argb(255, 0, 0, 255)},
      // 8 red (c = 16 -> 128 | 4), 23 green (c = 23 -> 184 | 5), 8 blue
      {8, argb(255, 132, 189, 66)},
  };
  for (const Case &c : cases) {
    // The icon pixel at (c.entry, 0) uses palette entry c.entry.
    uint32_t got = px[0 * 64 + 2 * c.entry];
    EXPECT_EQ(got, c.want) << "palette entry " << c.entry << ": expected " << std::hex << c.want
                           << ", got " << got;
  }
  // Every source pixel is a 2 x 2 block of one colour, in tile order.
  for (int y = 0; y < 64; y++)
    for (int x = 0; x < 64; x++) {
      uint32_t want = px[(y & ~1) * 64 + (x & ~1)];
      ASSERT_EQ(px[y * 64 + x], want) << "pixel " << x << "," << y;
      int entry = (x / 2 + y / 2) % 16;
      uint32_t expect = px[0 * 64 + 2 * entry];
      ASSERT_EQ(px[y * 64 + x], expect) << "pixel " << x << "," << y << " wants entry " << entry;
    }
}

TEST(Icon, ReadsTheBannerOrNothing) {
  uint16_t colours[16] = {};
  std::vector<unsigned char> banner = make_banner(colours);
  std::string dir_file = temp_path("x");
  ASSERT_FALSE(dir_file.empty());
  std::string dir = dir_file.substr(0, dir_file.size() - 2);

  // A ROM: 0x200 bytes of header, banner offset 0x300, then the banner.
  auto rom = [&](uint32_t offset, size_t banner_bytes) {
    std::string s(0x300, '\0');
    s[0x68] = (char)(offset & 0xFF);
    s[0x69] = (char)(offset >> 8 & 0xFF);
    s[0x6A] = (char)(offset >> 16 & 0xFF);
    s[0x6B] = (char)(offset >> 24 & 0xFF);
    s.append((const char *)banner.data(), banner_bytes);
    return s;
  };
  struct Case {
    const char *name;
    std::string bytes;
    int want;
  } cases[] = {
      {"whole", rom(0x300, BANNER), 1},
      {"offset_zero", rom(0, BANNER), 0},
      {"banner_short", rom(0x300, BANNER - 1), 0},
      {"header_short", std::string(107, '\0'), 0},
      {"offset_past_end", rom(0x7FFFFFF0, BANNER), 0},
  };
  for (const Case &c : cases) {
    std::string path = dir + "/" + c.name + ".nds";
    ASSERT_TRUE(write_file(path, c.bytes));
    unsigned char got[BANNER];
    int r = rom_banner_read(path.c_str(), got);
    EXPECT_EQ(r, c.want) << c.name << ": expected " << c.want << ", got " << r;
    if (r == 1) {
      EXPECT_EQ(0, memcmp(got, banner.data(), BANNER)) << c.name;
    }
    unlink(path.c_str());
  }
  unsigned char got[BANNER];
  EXPECT_EQ(rom_banner_read((dir + "/missing.nds").c_str(), got), 0) << "missing file";
  rmdir(dir.c_str());
}
