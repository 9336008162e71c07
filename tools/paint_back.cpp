// paint_back: paints the launcher's background picture at build time, a
// moonlit lake below layered mountains, and writes it twice: as a baseline
// JPEG and as a C++ file holding those bytes as LAUNCHER_BACK.
//
//   paint_back OUT.jpg OUT.cpp
//
// The left of the picture sits under the news panel and a dark gradient and
// its bottom quarter under the button band, so the detail lives in the upper
// right: the moon, its reflection, a village on the far shore and a lantern.
// Everything comes from fixed seeds, so every build paints the same picture.
//
// Index: [CANVAS] the float picture and blending; [NOISE] ridgelines and
// mist; [SKY] gradient, stars, clouds, moon; [LAND] mountains, trees, village,
// lantern; [WATER] the lake; [OUTPUT] dithering, JPEG and the byte array.
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <memory>
#include <vector>

#include <stb_image_write.h>
#include <stb_perlin.h>

// ------------------------------------------------------------ [constants] --

constexpr int W = 1376, H = 768;
constexpr float SHORE = 470;                 // the waterline
constexpr float MOON_X = 1046, MOON_Y = 168;  // right of the darkened side, below the top bar
constexpr float MOON_R = 31;
constexpr int JPEG_QUALITY = 92;

struct Rgb {
  float r, g, b;
};
static Rgb operator+(Rgb a, Rgb b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
static Rgb operator*(Rgb a, float k) { return {a.r * k, a.g * k, a.b * k}; }

static constexpr Rgb rgb(uint32_t hex) {
  return {(float)((hex >> 16) & 0xFF), (float)((hex >> 8) & 0xFF), (float)(hex & 0xFF)};
}

// The palette: a deep blue night, blue haze, and the UI's gold for the lights.
constexpr Rgb SKY_TOP = rgb(0x040816), SKY_MID = rgb(0x0C1838), SKY_LOW = rgb(0x2A4272);
constexpr Rgb HORIZON_GLOW = rgb(0x3C5488);
constexpr Rgb MOON = rgb(0xFBF5E2), MOON_HALO = rgb(0x8FA8E0);
constexpr Rgb HAZE = rgb(0x4A6498);
constexpr Rgb GOLD = rgb(0xE8C46A), WARM = rgb(0xFFD890);
constexpr Rgb WATER = rgb(0x060C20);

// --------------------------------------------------------------- [canvas] --

// The picture being painted, 0..255 per channel, row after row.
static std::vector<Rgb> g_px((size_t)W * H);

static float clampf(float v, float lo, float hi) { return v < lo ? lo : v > hi ? hi : v; }
static float smooth(float e0, float e1, float v) {
  float t = clampf((v - e0) / (e1 - e0), 0, 1);
  return t * t * (3 - 2 * t);
}
static Rgb lerp(Rgb a, Rgb b, float t) { return a + (b + a * -1) * t; }

static Rgb &at(int x, int y) { return g_px[(size_t)y * W + x]; }
static void blend(int x, int y, Rgb c, float a) {
  if (x < 0 || y < 0 || x >= W || y >= H || a <= 0) return;
  Rgb &p = at(x, y);
  p = lerp(p, c, clampf(a, 0, 1));
}
static void add(int x, int y, Rgb c) {
  if (x < 0 || y < 0 || x >= W || y >= H) return;
  at(x, y) = at(x, y) + c;
}

// A soft round light: colour falling off as a Gaussian of the given radius.
static void glow(float cx, float cy, float radius, Rgb c) {
  int reach = (int)(radius * 3.5f) + 1;
  for (int y = (int)cy - reach; y <= (int)cy + reach; y++)
    for (int x = (int)cx - reach; x <= (int)cx + reach; x++) {
      float dx = (float)x + 0.5f - cx, dy = (float)y + 0.5f - cy;
      add(x, y, c * expf(-(dx * dx + dy * dy) / (2 * radius * radius)));
    }
}

// A small fixed-seed generator for the scattered things (stars, windows).
struct Rng {
  uint32_t state;
  uint32_t next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
  }
  float unit() { return (float)(next() >> 8) / 16777216.0f; }
};

// ---------------------------------------------------------------- [noise] --

static float fbm(float x, float y, float seed, int octaves) {
  return stb_perlin_fbm_noise3(x, y, seed, 2.0f, 0.5f, octaves);
}

// A ridgeline: for each column the height above the base, 0..1, sharp-peaked
// (ridged noise) or rolling (plain fbm), normalised over the picture.
static std::vector<float> ridgeline(float freq, float seed, bool sharp, int octaves) {
  std::vector<float> h(W);
  float lo = 1e9f, hi = -1e9f;
  for (int x = 0; x < W; x++) {
    float u = (float)x * freq;
    h[x] = fbm(u, 0.37f, seed, octaves);
    if (sharp) h[x] = 0.35f * h[x] + 0.65f * stb_perlin_ridge_noise3(u, 0.37f, seed, 2.0f, 0.5f, 1.0f, octaves);
    lo = fminf(lo, h[x]);
    hi = fmaxf(hi, h[x]);
  }
  for (float &v : h) v = (v - lo) / (hi - lo);
  return h;
}

// ------------------------------------------------------------------ [sky] --

static float moon_distance(float x, float y) { return hypotf(x - MOON_X, y - MOON_Y); }

static void paint_sky(void) {
  for (int y = 0; y < H; y++) {
    float t = (float)y / SHORE;
    Rgb base = t < 0.55f ? lerp(SKY_TOP, SKY_MID, smooth(0, 0.55f, t))
                         : lerp(SKY_MID, SKY_LOW, smooth(0.55f, 1.0f, t));
    Rgb horizon = HORIZON_GLOW * (0.45f * expf(-fabsf(SHORE - (float)y) / 70.0f));
    for (int x = 0; x < W; x++) {
      float d = moon_distance((float)x, (float)y);
      float halo = 0.55f * expf(-d / 45.0f) + 0.30f * expf(-d / 150.0f) + 0.16f * expf(-d / 480.0f);
      // The horizon brightens toward the moon's side.
      float side = 0.6f + 0.4f * expf(-fabsf((float)x - MOON_X) / 500.0f);
      at(x, y) = base + horizon * side + MOON_HALO * (halo * 0.55f);
    }
  }
  // A faint band of the galaxy rising from the left, broken by noise.
  for (int y = 0; y < (int)SHORE; y++)
    for (int x = 0; x < W; x++) {
      float along = ((float)x * 0.42f + (float)y * 0.9f);
      float across = ((float)x * 0.9f - (float)y * 0.42f) - 260.0f;
      float band = expf(-across * across / (2 * 150.0f * 150.0f));
      float n = 0.5f + 0.5f * fbm((float)x * 0.006f, (float)y * 0.006f, 3.1f, 5);
      float dust = smooth(0.35f, 0.9f, n) * band * smooth(0, 500, along);
      add(x, y, rgb(0x2A3760) * (0.38f * dust));
    }
}

static void paint_stars(void) {
  Rng rng{0x5EEDu};
  const Rgb tints[4] = {rgb(0xC8D8FF), rgb(0xFFFFFF), rgb(0xFFF0D8), rgb(0xFFDCA8)};
  for (int i = 0; i < 1700; i++) {
    float x = rng.unit() * W, y = rng.unit() * (SHORE - 10);
    float u = rng.unit();
    Rgb tint = tints[rng.next() % 4];
    // Mostly faint, a few bright: a steep power law.
    float bright = 0.25f + 3.6f * powf(u, 6.0f);
    // Stars fade into the haze low in the sky and into the moon's glare.
    float fade = smooth(SHORE - 10, SHORE - 170, y) * smooth(70, 240, moon_distance(x, y));
    float twinkle = 0.7f + 0.3f * rng.unit();
    float size = 0.45f + 0.55f * powf(u, 4.0f);
    // The star's light spread over a tiny Gaussian, so it lands between pixels smoothly.
    glow(x, y, size, tint * (bright * fade * twinkle / (size * size * 6.28f)));
    if (u > 0.993f) glow(x, y, 2.2f, tint * (0.05f * fade));  // a soft halo for the brightest
  }
}

static void paint_clouds(void) {
  // Thin bands of cloud, stretched sideways, lit from below near the moon.
  for (int y = 40; y < (int)SHORE; y++)
    for (int x = 0; x < W; x++) {
      float fx = (float)x * 0.0022f, fy = (float)y * 0.0105f;
      float warp = fbm(fx * 2.0f, fy, 11.0f, 3);
      float n = fbm(fx + warp * 0.6f, fy, 7.5f, 6);
      float band = expf(-powf(((float)y - 290.0f) / 70.0f, 2)) * 0.9f +
                   expf(-powf(((float)y - 110.0f) / 40.0f, 2)) * 0.45f;
      float density = smooth(0.02f, 0.45f, n) * band;
      if (density <= 0.002f) continue;
      float d = moon_distance((float)x, (float)y);
      float lit = 0.16f + 0.9f * expf(-d / 180.0f);
      Rgb c = lerp(rgb(0x1A2548), rgb(0xB8C4E8), clampf(lit, 0, 1));
      blend(x, y, c, density * 0.55f);
    }
}

static void paint_moon(void) {
  glow(MOON_X, MOON_Y, MOON_R * 1.3f, MOON_HALO * 0.22f);
  for (int y = (int)(MOON_Y - MOON_R - 2); y <= (int)(MOON_Y + MOON_R + 2); y++)
    for (int x = (int)(MOON_X - MOON_R - 2); x <= (int)(MOON_X + MOON_R + 2); x++) {
      float px = (float)x + 0.5f, py = (float)y + 0.5f;
      float d = moon_distance(px, py);
      float cover = clampf(MOON_R - d + 0.5f, 0, 1);
      if (cover <= 0) continue;
      float rim = sqrtf(fmaxf(0, 1 - (d / MOON_R) * (d / MOON_R)));
      float maria = smooth(0.0f, 0.5f, fbm(px * 0.05f, py * 0.05f, 21.0f, 5));
      float craters = 0.5f + 0.5f * fbm(px * 0.2f, py * 0.2f, 23.0f, 3);
      float light = (0.80f + 0.18f * rim) * (1.0f - 0.12f * maria) * (0.96f + 0.05f * craters);
      Rgb c = MOON * light + rgb(0x202840) * (0.08f * maria);
      blend(x, y, c, cover);
    }
}

// ----------------------------------------------------------------- [land] --

// One range of hills: the ridge height per column over a base, its colour
// fading into mist toward its foot, moonlight on the crest.
struct Range {
  float base;       // the lowest the ridge comes
  float height;     // how far its peaks rise above base
  float freq, seed;
  bool sharp;
  Rgb colour;
  float mist;       // how much haze gathers at its foot, 0..1
  float rim;        // moonlight on the crest
};

// Heights of the ranges, kept to place the village and trees on them.
static std::vector<float> g_ridge[4];

static void paint_range(int n, const Range &r, float (*shape)(float x)) {
  std::vector<float> h = ridgeline(r.freq, r.seed, r.sharp, 6);
  std::vector<float> &top = g_ridge[n];
  top.assign(W, 0);
  for (int x = 0; x < W; x++) top[x] = r.base - r.height * h[x] * shape((float)x);
  // Running sums of the ridge, to read it blurred at any width.
  std::vector<double> sum(W + 1, 0);
  for (int x = 0; x < W; x++) sum[x + 1] = sum[x] + top[x];
  auto blurred_top = [&](int x, int radius) {
    x = x < 0 ? 0 : x >= W ? W - 1 : x;
    int a = x - radius < 0 ? 0 : x - radius, b = x + radius + 1 > W ? W : x + radius + 1;
    return (float)((sum[b] - sum[a]) / (b - a));
  };
  for (int x = 0; x < W; x++) {
    float near_moon = expf(-fabsf((float)x - MOON_X) / 380.0f);
    for (int y = (int)top[x] - 1; y < (int)SHORE + 1 && y < H; y++) {
      float py = (float)y + 0.5f;
      float cover = clampf(py - top[x] + 0.5f, 0, 1);
      if (cover <= 0) continue;
      float depth = py - top[x];
      // The faces of the slopes: the ridge's slope, smoothed more the further
      // down we are, so the facets widen from each peak toward the foot. A
      // face turned toward the moon is lit, one turned away is in shade.
      int radius = 1 + (int)(depth * 0.8f);
      float slope = (blurred_top(x + 3, radius) - blurred_top(x - 3, radius)) / 6;
      // Left of the moon the light comes from the right, and the other way
      // round; the change is gradual right under it.
      float towards = tanhf((MOON_X - (float)x) / 120.0f);
      float facing = clampf(slope * towards * 2.5f, -1, 1);
      float fade = expf(-depth / 90.0f);
      float rock = 0.5f + 0.5f * fbm((float)x * 0.03f, py * 0.03f, r.seed + 40, 4);
      Rgb c = r.colour * ((0.92f + 0.16f * rock) * (1.0f + 0.22f * facing * fade * (0.6f + near_moon)));
      float foot = smooth(top[x], SHORE, py);
      c = lerp(c, HAZE, r.mist * foot * foot);
      float crest = expf(-depth / 3.0f) * r.rim * (0.5f + near_moon) * (0.6f + 0.4f * facing);
      c = c + MOON_HALO * (crest * 0.3f);
      blend(x, y, c, cover);
    }
  }
}

// Ground mist drifting in front of a range's foot.
static void paint_mist(float centre, float spread, float amount, float seed) {
  for (int y = (int)(centre - 3 * spread); y < (int)SHORE; y++)
    for (int x = 0; x < W; x++) {
      float v = expf(-powf(((float)y - centre) / spread, 2));
      float n = 0.5f + 0.5f * fbm((float)x * 0.004f, (float)y * 0.03f, seed, 5);
      float a = v * smooth(0.3f, 0.8f, n) * amount;
      if (a > 0.002f) blend(x, y, HAZE * 1.05f, a);
    }
}

// A fir: a narrow, tiered cone on a short trunk.
static void paint_fir(float cx, float base, float height, float width, Rgb c) {
  const int tiers = 5;
  for (int y = (int)(base - height) - 1; y <= (int)base; y++) {
    float py = (float)y + 0.5f;
    float t = (py - (base - height)) / height;  // 0 at the tip, 1 at the foot
    if (t < 0 || t > 1) continue;
    float tier = fmodf(t * tiers, 1.0f);
    float half = width * 0.5f * t * (0.62f + 0.38f * tier);
    if (t > 0.93f) half = fmaxf(width * 0.07f, 0.8f);  // trunk
    for (int x = (int)(cx - half) - 1; x <= (int)(cx + half) + 1; x++) {
      float cover = clampf(half - fabsf((float)x + 0.5f - cx) + 0.5f, 0, 1);
      blend(x, y, c, cover);
    }
  }
}

// Shapes of each range over the picture (multiplying the noise height).
static float far_shape(float x) { return 0.55f + 0.45f * expf(-powf((x - 620) / 420, 2)) + 0.2f * smooth(1100, 1376, x); }
static float mid_shape(float x) { return 0.6f + 0.4f * expf(-powf((x - 300) / 380, 2)); }
static float hill_shape(float x) { return 0.35f + 0.65f * smooth(300, 0, x) + 0.5f * expf(-powf((x - 860) / 120, 2)); }

// The near shores: a dark wooded hill on the left, a low point on the right.
static float shore_top(float x) {
  float left = SHORE - 150 * smooth(560, 0, x) - 16 * fbm(x * 0.02f, 1.3f, 33.0f, 4);
  float right = SHORE - 62 * smooth(1150, 1376, x) - 6 * fbm(x * 0.03f, 2.1f, 35.0f, 3);
  return fminf(fminf(left, right), SHORE + 2);
}

static void paint_shores(void) {
  const Rgb near = rgb(0x050912);
  g_ridge[3].assign(W, 0);
  for (int x = 0; x < W; x++) {
    float top = shore_top((float)x);
    g_ridge[3][x] = top;
    for (int y = (int)top - 1; y <= (int)SHORE; y++) {
      float cover = clampf((float)y + 0.5f - top + 0.5f, 0, 1);
      blend(x, y, near, cover);
    }
  }
  // Firs along the left hill, thinning toward the water; a few on the right.
  Rng rng{0xF1F5u};
  for (int i = 0; i < 70; i++) {
    float x = powf(rng.unit(), 1.3f) * 560;
    float top = shore_top(x);
    if (top > SHORE - 4) continue;
    float h = 26 + 44 * rng.unit() * (1 - x / 700);
    paint_fir(x, top + 4, h, h * (0.36f + 0.1f * rng.unit()), near);
  }
  for (int i = 0; i < 9; i++) {
    float x = 1235 + rng.unit() * 141;
    float h = 22 + 26 * rng.unit();
    paint_fir(x, shore_top(x) + 3, h, h * 0.38f, near);
  }
}

// A village on the far shore under the moon's left: roofs, a steeple, and a
// few warm windows, which are added as light so they glow.
static void paint_village(void) {
  const Rgb house = rgb(0x0E1630);
  Rng rng{0xC0FFEEu};
  struct Lit {
    float x, y;
  } lights[40];
  int nlights = 0;
  const float xs[] = {792, 806, 818, 833, 851, 866, 880, 897, 912, 928, 943};
  for (float x0 : xs) {
    float w = 9 + 6 * rng.unit(), hgt = 6 + 5 * rng.unit();
    float ground = fmaxf(g_ridge[2][(int)x0], g_ridge[2][(int)(x0 + w)]) + 2;
    float roof = 3 + 3 * rng.unit();
    for (int y = (int)(ground - hgt - roof); y <= (int)ground; y++)
      for (int x = (int)x0; x <= (int)(x0 + w); x++) {
        float py = (float)y + 0.5f, px = (float)x + 0.5f;
        float wall_top = ground - hgt;
        float inset = (wall_top - py) / roof * (w * 0.5f);  // the roof narrows upward
        bool in = py >= wall_top || fabsf(px - (x0 + w / 2)) <= w / 2 - inset;
        if (in) blend(x, y, house, 1);
      }
    int windows = 1 + (int)(rng.unit() * 2.2f);
    for (int k = 0; k < windows && nlights < 40; k++)
      lights[nlights++] = {x0 + 2 + rng.unit() * (w - 4), ground - hgt * (0.35f + 0.3f * rng.unit())};
  }
  // The steeple.
  float sx = 872, sg = g_ridge[2][872] + 2;
  for (int y = (int)(sg - 34); y <= (int)sg; y++)
    for (int x = (int)sx - 4; x <= (int)sx + 4; x++) {
      float py = (float)y + 0.5f, px = (float)x + 0.5f;
      float half = py < sg - 22 ? (py - (sg - 34)) / 12 * 3.5f : 3.5f;
      blend(x, y, house, clampf(half - fabsf(px - sx) + 0.5f, 0, 1));
    }
  lights[nlights++] = {sx, sg - 16};
  for (int i = 0; i < nlights; i++) {
    float bright = 0.75f + 0.25f * rng.unit();
    for (int y = (int)lights[i].y - 1; y <= (int)lights[i].y; y++)
      for (int x = (int)lights[i].x - 1; x <= (int)lights[i].x; x++) blend(x, y, WARM * bright, 1);
    glow(lights[i].x, lights[i].y, 2.2f, GOLD * (0.55f * bright));
    glow(lights[i].x, lights[i].y, 9.0f, GOLD * (0.05f * bright));
  }
}

// A lantern on a post at the right-hand shore: the picture's touch of gold.
static const float LANTERN_X = 1262;
static void paint_lantern(void) {
  const Rgb post = rgb(0x04070F);
  float ground = shore_top(LANTERN_X) + 2;
  float top = ground - 58;
  for (int y = (int)top; y <= (int)ground; y++)
    for (int x = (int)LANTERN_X - 2; x <= (int)LANTERN_X + 2; x++)
      blend(x, y, post, clampf(1.6f - fabsf((float)x + 0.5f - LANTERN_X) + 0.5f, 0, 1));
  // The arm and the lamp hanging from it.
  for (int x = (int)LANTERN_X; x <= (int)LANTERN_X + 14; x++)
    for (int y = (int)top; y <= (int)top + 1; y++) blend(x, y, post, 1);
  float lx = LANTERN_X + 12, ly = top + 12;
  for (int y = (int)ly - 7; y <= (int)ly + 6; y++) {  // cap, frame and base
    // The two rows of the cap narrow upward by two pixels a row.
    float half = 4.5f - 2.0f * (float)((int)ly - 5 - y > 0 ? (int)ly - 5 - y : 0);
    for (int x = (int)lx - 4; x <= (int)lx + 4; x++)
      blend(x, y, post, clampf(half - fabsf((float)x + 0.5f - lx), 0, 1));
  }
  blend((int)lx, (int)ly - 9, post, 1);  // hook
  blend((int)lx, (int)ly - 8, post, 1);
  for (int y = (int)ly - 4; y <= (int)ly + 4; y++)
    for (int x = (int)lx - 3; x <= (int)lx + 2; x++) blend(x, y, WARM, 1);
  glow(lx, ly + 0.5f, 4.0f, GOLD * 0.9f);
  glow(lx, ly + 0.5f, 16.0f, GOLD * 0.18f);
  glow(lx, ly + 0.5f, 55.0f, GOLD * 0.04f);
}

// ---------------------------------------------------------------- [water] --

// Bilinear read of the picture painted so far.
static Rgb sample(const std::vector<Rgb> &src, float x, float y) {
  x = clampf(x, 0, W - 1.001f);
  y = clampf(y, 0, H - 1.001f);
  int x0 = (int)x, y0 = (int)y;
  float fx = x - (float)x0, fy = y - (float)y0;
  const Rgb *r0 = &src[(size_t)y0 * W], *r1 = &src[(size_t)(y0 + 1) * W];
  return lerp(lerp(r0[x0], r0[x0 + 1], fx), lerp(r1[x0], r1[x0 + 1], fx), fy);
}

// A box blur of the picture, three passes per axis (nearly Gaussian).
static std::vector<Rgb> blurred(const std::vector<Rgb> &src, int radius) {
  std::vector<Rgb> a = src, b(src.size());
  for (int pass = 0; pass < 6; pass++) {
    bool across = pass % 2 == 0;
    int n = across ? W : H, lines = across ? H : W;
    for (int l = 0; l < lines; l++) {
      auto idx = [&](int i) { return across ? (size_t)l * W + i : (size_t)i * W + l; };
      Rgb sum = {0, 0, 0};
      for (int i = -radius; i <= radius; i++) sum = sum + a[idx(i < 0 ? 0 : i >= n ? n - 1 : i)];
      for (int i = 0; i < n; i++) {
        b[idx(i)] = sum * (1.0f / (float)(2 * radius + 1));
        int out = i - radius, in = i + radius + 1;
        sum = sum + a[idx(in >= n ? n - 1 : in)] + a[idx(out < 0 ? 0 : out)] * -1;
      }
    }
    a.swap(b);
  }
  return a;
}

static void paint_lake(void) {
  const std::vector<Rgb> above = g_px;
  const std::vector<Rgb> soft = blurred(g_px, 3);
  const int top = (int)SHORE;
  for (int y = top; y < H; y++) {
    float depth = (float)y - SHORE;  // distance below the waterline
    float k = depth / (float)(H - top);
    for (int x = 0; x < W; x++) {
      float px = (float)x + 0.5f;
      // Ripples: sideways wobble growing toward the viewer, and a vertical
      // smear that stretches lights into streaks.
      float wob = fbm(px * 0.012f, depth * 0.16f, 51.0f, 3) * (1.5f + depth * 0.05f);
      Rgb sharp = {0, 0, 0}, smear = {0, 0, 0};
      const int taps = 5;
      for (int t = 0; t < taps; t++) {
        float my = SHORE - depth - 1 - (float)t * (0.6f + depth * 0.03f);
        sharp = sharp + sample(above, px + wob, my);
        smear = smear + sample(soft, px + wob, my);
      }
      // Calm and clear by the far shore, rougher and softer toward us.
      Rgb refl = lerp(sharp, smear, smooth(0, 60, depth)) * (1.0f / taps);
      float fresnel = 0.72f - 0.30f * k;
      Rgb c = WATER + refl * fresnel;
      // The moon's path: short bright glints in a column widening toward us.
      float spread = 14 + depth * 0.55f;
      float column = expf(-powf((px - MOON_X) / spread, 2));
      float glint = smooth(0.15f, 0.55f, fbm(px * 0.06f, depth * 0.55f, 61.0f, 3));
      c = c + MOON * (column * glint * (0.75f - 0.4f * k));
      c = c + MOON_HALO * (column * 0.08f);
      // The lantern throws a narrow gold streak.
      float lantern = expf(-powf((px - (LANTERN_X + 12)) / (3 + depth * 0.08f), 2));
      c = c + GOLD * (lantern * glint * 0.35f * expf(-depth / 140));
      at(x, y) = c;
    }
  }
  // A faint bright seam where the water meets the far shore.
  for (int x = 0; x < W; x++) {
    if (g_ridge[3][x] < SHORE - 1) continue;
    float n = 0.5f + 0.5f * fbm((float)x * 0.05f, 0.5f, 71.0f, 3);
    blend(x, top, MOON_HALO, 0.10f + 0.20f * n * expf(-fabsf((float)x - MOON_X) / 300));
  }
}

// --------------------------------------------------------------- [output] --

// A soft vignette, then triangular dither so the gradients do not band.
static void finish(std::vector<unsigned char> &out) {
  Rng rng{0xD17Eu};
  out.resize((size_t)W * H * 3);
  for (int y = 0; y < H; y++)
    for (int x = 0; x < W; x++) {
      float dx = ((float)x - W * 0.62f) / W, dy = ((float)y - H * 0.4f) / H;
      float v = 1.0f - 0.35f * smooth(0.15f, 0.75f, sqrtf(dx * dx + dy * dy));
      Rgb c = at(x, y) * v;
      float ch[3] = {c.r, c.g, c.b};
      for (int i = 0; i < 3; i++) {
        float d = rng.unit() - rng.unit();
        out[((size_t)y * W + x) * 3 + i] = (unsigned char)clampf(ch[i] + d + 0.5f, 0, 255);
      }
    }
}

struct FileCloser {
  void operator()(FILE *f) const { fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

static void append(void *ctx, void *data, int size) {
  auto *v = (std::vector<unsigned char> *)ctx;
  v->insert(v->end(), (unsigned char *)data, (unsigned char *)data + size);
}

static int write_outputs(const char *jpg_path, const char *cpp_path, const std::vector<unsigned char> &px) {
  std::vector<unsigned char> jpg;
  if (!stbi_write_jpg_to_func(append, &jpg, W, H, 3, px.data(), JPEG_QUALITY) || jpg.empty()) {
    fprintf(stderr, "paint_back: JPEG encoding failed\n");
    return 0;
  }
  File j(fopen(jpg_path, "wb"));
  if (!j || fwrite(jpg.data(), 1, jpg.size(), j.get()) != jpg.size() || fclose(j.release()) != 0) {
    fprintf(stderr, "paint_back: can't write %s\n", jpg_path);
    return 0;
  }
  File c(fopen(cpp_path, "w"));
  if (!c) {
    fprintf(stderr, "paint_back: can't write %s\n", cpp_path);
    return 0;
  }
  fprintf(c.get(), "// Painted by tools/paint_back; do not edit.\n#include \"back_jpg.h\"\n"
                   "const unsigned char LAUNCHER_BACK[] = {\n");
  for (size_t i = 0; i < jpg.size(); i++)
    fprintf(c.get(), "%d,%s", jpg[i], i % 24 == 23 ? "\n" : "");
  fprintf(c.get(), "\n};\nconst unsigned int LAUNCHER_BACK_SIZE = %zu;\n", jpg.size());
  if (ferror(c.get()) || fclose(c.release()) != 0) {
    fprintf(stderr, "paint_back: can't write %s\n", cpp_path);
    return 0;
  }
  return 1;
}

int main(int argc, char **argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: paint_back OUT.jpg OUT.cpp\n");
    return 2;
  }
  paint_sky();
  paint_stars();
  paint_clouds();
  paint_moon();
  paint_range(0, {SHORE - 95, 150, 0.0042f, 1.0f, true, rgb(0x283C6E), 0.6f, 0.5f}, far_shape);
  paint_mist(SHORE - 105, 30, 0.45f, 81.0f);
  paint_range(1, {SHORE - 40, 170, 0.0031f, 2.0f, false, rgb(0x1C2A55), 0.6f, 0.45f}, mid_shape);
  paint_mist(SHORE - 35, 22, 0.4f, 82.0f);
  paint_range(2, {SHORE + 2, 80, 0.0045f, 3.0f, false, rgb(0x0D1634), 0.35f, 0.25f}, hill_shape);
  paint_village();
  paint_shores();
  paint_lantern();
  paint_lake();
  std::vector<unsigned char> px;
  finish(px);
  return write_outputs(argv[1], argv[2], px) ? 0 : 1;
}
