// launcher_icon: the window takes the game's own icon from the banner of the
// player's ROM once it sits in the game folder as data/lmrk.nds. The 32 x 32
// four-bit icon is doubled to 64 x 64 so it stays crisp in task bars. Any
// failure keeps the platform's default icon and is not reported: the icon is
// a nicety. Main thread, once at window start-up.
#include "files.h"
#include "launcher.h"

// -------------------------------------------------------------- constants --

constexpr int HEADER_SIZE = 108;       // enough to reach the banner offset
constexpr long BANNER_AT = 0x68;       // header field: file offset of the banner
constexpr int BANNER_SIZE = 0x240;     // icon bitmap and palette, no titles
constexpr int BITMAP_AT = 0x20;        // 4 x 4 tiles of 8 x 8 pixels, 4 bits each
constexpr int PALETTE_AT = 0x220;      // 16 colours of 15 bits
constexpr int ICON_SIDE = 64;

// ---------------------------------------------------------------- globals --

// The picture handed to SDL; static so it outlives the call, as SDL's
// surface only wraps it.
static uint32_t g_icon_px[ICON_SIDE * ICON_SIDE];

// ---------------------------------------------------------------- helpers --

// A 5-bit colour component stretched to 8 bits: 0 stays 0, 31 becomes 255.
static uint32_t widen(uint32_t c) { return (c * 8) | (c / 4); }

static uint32_t read_le32(const unsigned char *p) {
  return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

// Reads exactly len bytes at offset; 1 when they were all there.
static int read_at(int fd, unsigned char *buf, size_t len, long long offset) {
  return file_read_at(fd, buf, len, offset) == (long)len;
}

// ----------------------------------------------------------------- public --

int icon_banner_read(const char *path, unsigned char banner[BANNER_SIZE]) {
  Fd file(file_open(path));
  if (file.fd < 0) return 0;
  unsigned char header[HEADER_SIZE];
  if (!read_at(file.fd, header, sizeof header, 0)) return 0;
  uint32_t offset = read_le32(header + BANNER_AT);
  if (offset == 0) return 0;
  return read_at(file.fd, banner, BANNER_SIZE, offset);
}

void icon_from_banner(const unsigned char *banner, uint32_t px[ICON_SIDE * ICON_SIDE]) {
  uint32_t table[16];
  for (int i = 0; i < 16; i++) {
    uint32_t word = banner[PALETTE_AT + 2 * i] | (uint32_t)banner[PALETTE_AT + 2 * i + 1] << 8;
    uint32_t r = widen(word & 31), g = widen(word >> 5 & 31), b = widen(word >> 10 & 31);
    uint32_t alpha = i == 0 ? 0u : 255u;  // entry 0 is the see-through one
    table[i] = alpha << 24 | r << 16 | g << 8 | b;
  }
  for (int y = 0; y < ICON_SIDE; y++) {
    for (int x = 0; x < ICON_SIDE; x++) {
      int sx = x / 2, sy = y / 2;
      int tile = (sy / 8) * 4 + sx / 8;
      unsigned char byte = banner[BITMAP_AT + 32 * tile + 4 * (sy % 8) + (sx % 8) / 2];
      int nibble = sx % 2 == 0 ? byte & 15 : byte >> 4;
      px[y * ICON_SIDE + x] = table[nibble];
    }
  }
}

void window_icon(void) {
  unsigned char banner[BANNER_SIZE];
  if (!icon_banner_read("data/lmrk.nds", banner)) return;
  icon_from_banner(banner, g_icon_px);
  SDL_Surface *surface = SDL_CreateRGBSurfaceWithFormatFrom(
      g_icon_px, ICON_SIDE, ICON_SIDE, 32, ICON_SIDE * 4, SDL_PIXELFORMAT_ARGB8888);
  if (!surface) return;
  SDL_SetWindowIcon(g_win, surface);
  SDL_FreeSurface(surface);
}
