// make_demo_rom: writes a small file in the DS cartridge format that passes
// the standard header check, for the sample port's demo and the tests. It is
// not a game: a header, a banner with a painted 32 x 32 lantern icon and its
// titles, and some padding. Usage: make_demo_rom <out.nds> [code [title]]:
// the game code (4 characters, "ZLMD" by default) and the header's title (up
// to 12 characters, "LMRK DEMO") let the tests make the ROMs of other games
// and regions.
#include <stdint.h>
#include <stdio.h>
#include <string.h>

// ------------------------------------------------------------ [constants] --

constexpr int ROM_SIZE = 0x8000;
constexpr int BANNER_AT = 0x4000;
constexpr int BANNER_SIZE = 0x840;  // version 1: icon, palette, six titles
constexpr const char *TITLE = "Lumarka demo\nA lantern, not a game\nLumarka Modern";

// Palette, BGR555 from RGB; entry 0 is transparent on the DS.
struct Rgb {
  int r, g, b;
};
constexpr Rgb PALETTE[16] = {
    {0, 0, 0},       {14, 20, 48},    {30, 42, 86},    {58, 74, 130},  // night blues
    {92, 60, 22},    {150, 104, 40},  {214, 160, 64},  {246, 210, 110},  // brass
    {255, 244, 200}, {255, 220, 130}, {255, 184, 72},  {232, 128, 40},  // flame, glow
    {120, 40, 20},   {40, 30, 30},    {200, 220, 255}, {255, 255, 255}};

// -------------------------------------------------------------- [helpers] --

static uint16_t crc16(const uint8_t *p, size_t n) {
  uint16_t crc = 0xFFFF;
  for (size_t i = 0; i < n; i++) {
    crc ^= p[i];
    for (int b = 0; b < 8; b++) crc = (crc & 1) ? (uint16_t)((crc >> 1) ^ 0xA001) : (uint16_t)(crc >> 1);
  }
  return crc;
}

static void put16(uint8_t *p, unsigned v) {
  p[0] = (uint8_t)v;
  p[1] = (uint8_t)(v >> 8);
}
static void put32(uint8_t *p, unsigned v) {
  put16(p, v & 0xFFFF);
  put16(p + 2, v >> 16);
}

// Palette index of icon pixel (x, y): a brass lantern with a warm flame on a
// round night-blue tile.
static int lantern(int x, int y) {
  float cx = 15.5f, dx = x - cx, dy = y - 16.5f;
  int c = 0;
  if (dx * dx + dy * dy < 15.5f * 15.5f) c = (dx * dx + (dy + 6) * (dy + 6) < 120) ? 3 : 2;
  if (dx * dx + dy * dy > 14.5f * 14.5f && c) c = 1;
  int ax = x < 16 ? 15 - x : x - 16;  // distance from the middle line
  // handle: a ring above the cap
  float hr = dx * dx + (y - 6.0f) * (y - 6.0f);
  if (y <= 6 && hr >= 9 && hr <= 17) c = 6;
  if (y == 8 && ax <= 4) c = 7;
  if (y == 9 && ax <= 6) c = 6;
  if (y == 10 && ax <= 7) c = 5;
  // glass with its glow, framed by brass posts
  if (y >= 11 && y <= 23 && ax <= 6) {
    float fy = (y - 18.0f) / 5.0f, fx = ax / 3.0f;
    float flame = fx * fx + fy * fy * (y < 18 ? 0.45f : 1.0f);
    c = flame < 0.35f ? 8 : flame < 0.8f ? 9 : flame < 1.5f ? 10 : 11;
    if (ax == 6) c = 5;
    if (ax == 0 && (y == 11 || y == 23)) c = 6;
  }
  if (y == 24 && ax <= 7) c = 5;
  if (y == 25 && ax <= 6) c = 6;
  if (y == 26 && ax <= 4) c = 4;
  return c;
}

// The 32 x 32 icon as 4 x 4 tiles of 8 x 8 pixels, two pixels a byte, the
// left one in the low half.
static void paint_icon(uint8_t *icon) {
  for (int y = 0; y < 32; y++)
    for (int x = 0; x < 32; x++) {
      int tile = (y / 8) * 4 + x / 8;
      int at = tile * 32 + (y % 8) * 4 + (x % 8) / 2;
      int v = lantern(x, y) & 15;
      icon[at] |= (uint8_t)((x & 1) ? v << 4 : v);
    }
}

static void put_title(uint8_t *dst, const char *s) {
  for (int i = 0; s[i] && i < 127; i++) put16(dst + 2 * i, (unsigned char)s[i]);
}

// -------------------------------------------------------------- [program] --

int main(int argc, char **argv) {
  const char *code = argc > 2 ? argv[2] : "ZLMD";
  const char *title = argc > 3 ? argv[3] : "LMRK DEMO";
  if (argc < 2 || argc > 4 || strlen(code) != 4 || strlen(title) > 12) {
    fprintf(stderr, "usage: make_demo_rom <out.nds> [code (4 characters) [title (up to 12)]]\n");
    return 2;
  }
  static uint8_t rom[ROM_SIZE];
  memcpy(rom + 0x000, title, strlen(title));  // game title, 12 bytes
  memcpy(rom + 0x00C, code, 4);               // game code, its last letter the region
  memcpy(rom + 0x010, "01", 2);         // maker code
  put32(rom + 0x068, BANNER_AT);
  put32(rom + 0x080, ROM_SIZE);  // used size
  put32(rom + 0x084, 0x4000);    // header size
  put16(rom + 0x15C, crc16(rom + 0xC0, 0x9C));
  put16(rom + 0x15E, crc16(rom, 0x15E));

  uint8_t *banner = rom + BANNER_AT;
  put16(banner, 1);
  paint_icon(banner + 0x20);
  for (int i = 0; i < 16; i++) {
    const Rgb &c = PALETTE[i];
    put16(banner + 0x220 + 2 * i, (unsigned)((c.r >> 3) | ((c.g >> 3) << 5) | ((c.b >> 3) << 10)));
  }
  for (int lang = 0; lang < 6; lang++) put_title(banner + 0x240 + lang * 0x100, TITLE);
  put16(banner + 2, crc16(banner + 0x20, BANNER_SIZE - 0x20));
  for (int i = BANNER_AT + BANNER_SIZE; i < ROM_SIZE; i++) rom[i] = 0xFF;

  FILE *f = fopen(argv[1], "wb");
  if (!f) {
    perror(argv[1]);
    return 1;
  }
  size_t n = fwrite(rom, 1, sizeof rom, f);
  if (fclose(f) != 0 || n != sizeof rom) {
    perror(argv[1]);
    remove(argv[1]);
    return 1;
  }
  return 0;
}
