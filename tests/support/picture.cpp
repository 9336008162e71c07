// Pictures of what the launcher drew, and colour comparisons.
#include "picture.h"

#include <stb_image.h>
#include <stb_image_write.h>
#include <stdio.h>
#include <stdlib.h>

#include "launcher.h"

// Every PNG file the test program writes (pictures kept for a person, each
// step of a window test) is for looking at: the quickest compression costs a
// fraction of the default's time for files a little larger.
[[maybe_unused]] const int g_png_level = stbi_write_png_compression_level = 1;

bool Picture::pixel_of(float x, float y, int *px_x, int *px_y) const {
  *px_x = (int)(x * s + ox), *px_y = (int)(y * s + oy);
  return *px_x >= 0 && *px_y >= 0 && *px_x < w && *px_y < h;
}

int Picture::at(float x, float y) const {
  int px_x, px_y;
  if (!pixel_of(x, y, &px_x, &px_y) || px.size() < (size_t)w * h * 4) return -1;
  const unsigned char *p = &px[((size_t)px_y * w + px_x) * 4];
  return p[0] << 16 | p[1] << 8 | p[2];
}

void picture_fit_design(Picture *p) {
  float sx = (float)p->w / DESIGN_W, sy = (float)p->h / DESIGN_H;
  p->s = sx < sy ? sx : sy;
  p->ox = (p->w - DESIGN_W * p->s) / 2;
  p->oy = (p->h - DESIGN_H * p->s) / 2;
}

Picture picture_load(const std::string &png) {
  Picture p;
  int n;
  unsigned char *data = stbi_load(png.c_str(), &p.w, &p.h, &n, 4);
  if (!data) {
    p.w = p.h = 0;
    return p;
  }
  p.px.assign(data, data + (size_t)p.w * p.h * 4);
  stbi_image_free(data);
  picture_fit_design(&p);
  return p;
}

int picture_save(const Picture &p, const std::string &png) {
  if (p.w <= 0 || p.h <= 0) return 0;
  return stbi_write_png(png.c_str(), p.w, p.h, 4, p.px.data(), p.w * 4) != 0;
}

int colour_distance(int got, unsigned want) {
  if (got < 0) return 256;
  int most = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    int d = abs((got >> shift & 255) - (int)(want >> shift & 255));
    if (d > most) most = d;
  }
  return most;
}

int colour_near(int got, unsigned want, int tol) { return colour_distance(got, want) <= tol; }

std::string colour_text(int rgb) {
  if (rgb < 0) return "outside";
  char s[16];
  snprintf(s, sizeof s, "#%06X", rgb & 0xFFFFFF);
  return s;
}

// Pixels of a design rectangle near colour, within tol.
int count_near(const Picture &p, int x0, int y0, int x1, int y1, unsigned colour, int tol) {
  int n = 0;
  for (int y = y0; y < y1; y++)
    for (int x = x0; x < x1; x++) n += colour_near(p.at(x, y), colour, tol);
  return n;
}

// Pixels of a design rectangle that differ between two pictures.
int count_changed(const Picture &a, const Picture &b, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = y0; y < y1; y++)
    for (int x = x0; x < x1; x++) n += a.at(x, y) != b.at(x, y);
  return n;
}

unsigned long long bar_row(const Picture &p, float y) {
  unsigned long long h = 1469598103934665603ull;  // FNV-1a over the row's pixels
  for (float at_y = y - 4; at_y < y + 18; at_y += 1)
    for (float x = 200; x < 840; x += 1) h = (h ^ (unsigned)p.at(x, at_y)) * 1099511628211ull;
  return h;
}

bool bar_offer_x(const Picture &p, float y, float *x) {
  // A plain button's edge (BUTTON_EDGE) crossed at the button's middle height.
  float left = -1, right = -1;
  for (float at = 300; at < 840; at += 1)
    if (colour_near(p.at(at, y + 7), 0x3A4F86, 12)) {
      if (left < 0) left = at;
      right = at;
    }
  *x = (left + right) / 2;
  return left >= 0 && right - left > 20;
}
