// lnch_ui: the drawing kit. The text half keeps the font files in memory and
// a small cache of glyph atlases, one white atlas per (font, pixel size)
// that every colour shares through texture modulation. The shape half sends
// every filled shape as one untextured SDL_RenderGeometry call, with
// gradients from vertex colours, and adds the fallback star sky, pictures
// decoded with stb_image and the frame written out with stb_image_write.
// Everything works in window pixels on the main thread; only the packing
// of atlases ahead and the decoding of a picture, which touch no renderer,
// may run on another.
//
// Index: [files] read_all; [fonts] loading, the atlas cache and the atlases
// packed ahead; [text] decoding, measuring, drawing; [shapes] mix, quad,
// outline and the shapes; [pictures] the star sky, pictures, cover
// placement, PNG output.
#include "lnch_ui.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <stb_image.h>
#include <stb_image_write.h>

#include "files.h"

// ------------------------------------------------------------ [constants] --

const int EXTRA[EXTRA_COUNT] = {0x2026, 0x2192, 0x25BE, 0x2013, 0x2014, 0x2018, 0x2019,
                                0x201C, 0x201D, 0x201E, 0x2022, 0x2039, 0x203A, 0x0152, 0x0153};

static const char *const FONT_FILES[2][2] = {
    {"fonts/Marcellus.ttf", "../fonts/Marcellus.ttf"},
    {"fonts/Nunito.ttf", "../fonts/Nunito.ttf"},
};
static const char ELLIPSIS[] = "\xE2\x80\xA6";
constexpr int MIN_PX = 6, MAX_PX = 160;
constexpr int OVERSAMPLE_BELOW = 40;  // pixel heights that get 2x horizontal oversampling
constexpr int OUTLINE_POINTS = 40;    // 10 per corner
constexpr int STAR_COUNT = 140;

// --------------------------------------------------------- [module state] --

Face g_faces[MAX_FACES];
int g_nfaces;
SDL_Renderer *R;
int g_atlas_all_rows;
// Whole font files by font id; ids 1 and 2 share the Nunito buffer.
static unsigned char *g_ttf[3];
// 1 when ui_make_ahead read the fonts and no ui_init has taken them yet.
static int g_fonts_ahead;
// Atlases packed by ui_make_ahead, their records set and their texels in
// memory, waiting for face() to make their textures; face() takes an entry
// by freeing its texels.
struct Ahead {
  Face face;          // font, pixel_height, glyphs, ascent, rows; no texture
  uint32_t *texels;   // ATLAS x face.rows, as build_face uploads them; null when taken
};
static Ahead g_ahead[MAX_FACES];
static int g_nahead;  // entries of g_ahead in use

// ---------------------------------------------------------------- [files] --

unsigned char *read_all(const char *path) {
  char *bytes = nullptr;
  size_t len = 0;
  if (file_read_all(path, READ_ALL_MAX, &bytes, &len) != 1 || len == 0) {
    free(bytes);
    return nullptr;
  }
  return (unsigned char *)bytes;
}

// ---------------------------------------------------------------- [fonts] --

static void drop_faces(bool destroy) {
  for (int i = 0; i < g_nfaces; i++) {
    if (destroy && g_faces[i].tex) SDL_DestroyTexture(g_faces[i].tex);
    g_faces[i].tex = nullptr;
  }
  g_nfaces = 0;
}

static void read_fonts(void) {
  for (int slot = 0; slot < 2; slot++) {
    free(g_ttf[slot]);
    g_ttf[slot] = read_all(FONT_FILES[slot][0]);
    if (!g_ttf[slot]) g_ttf[slot] = read_all(FONT_FILES[slot][1]);
  }
  g_ttf[FONT_BOLD] = g_ttf[FONT_BODY];
}

int ui_init(SDL_Renderer *renderer) {
  // Atlases of an earlier renderer were freed together with it.
  if (renderer != R) drop_faces(false);
  R = renderer;
  if (R) SDL_SetRenderDrawBlendMode(R, SDL_BLENDMODE_BLEND);
  // Fonts read ahead were read from the same folder a moment ago.
  if (!g_fonts_ahead) read_fonts();
  g_fonts_ahead = 0;
  return g_ttf[FONT_TITLE] && g_ttf[FONT_BODY] ? 1 : 0;
}

void ui_forget_fonts(void) { drop_faces(true); }

// Size to whole pixels, written so that NaN and huge values clamp too.
static int pixel_height(float size) {
  float s = size + 0.5f;
  if (!(s >= (float)MIN_PX)) return MIN_PX;
  if (s >= (float)(MAX_PX + 1)) return MAX_PX;
  return (int)s;
}

// The rows of the packing square that the face's glyphs reach, and one more:
// the packer leaves it empty, so a glyph on the last row still blends into
// nothing when the renderer filters beyond its edge. At sizes 13 to 38 the
// glyphs take 3 to 15 % of the square; the rest would be a texture of zeros.
static int used_rows(const Face *f) {
  int rows = 0;
  for (const stbtt_packedchar &g : f->latin_glyphs) rows = g.y1 > rows ? g.y1 : rows;
  for (const stbtt_packedchar &g : f->extra_glyphs) rows = g.y1 > rows ? g.y1 : rows;
  return rows + 1 < ATLAS ? rows + 1 : ATLAS;
}

// Nunito's figures are tabular: every digit stands in a cell as wide as
// "0", so a narrow "1" sits in a wide cell and reads as a space beside its
// neighbours ("6 10 MB"). The font's proportional figures sit behind an
// OpenType feature that stb_truetype cannot switch on, so the digit records
// are respaced here, once per atlas: each digit keeps its own ink width and
// takes the side bearings of "0", the designer's spacing for figures, which
// leaves the same gap between any two digits and before and after them.
// "0" itself keeps its record to the bit. A font whose digits already have
// advances of their own is left as it is, as is a digit the packer could
// not place (a zeroed record: no ink, no width).
static void space_digits(const stbtt_fontinfo *info, float scale, stbtt_packedchar *digits) {
  int advance[10], x0[10], x1[10];
  for (int d = 0; d < 10; d++) {
    int lsb = 0, y0 = 0, y1 = 0;
    stbtt_GetCodepointHMetrics(info, '0' + d, &advance[d], &lsb);
    if (!stbtt_GetCodepointBox(info, '0' + d, &x0[d], &y0, &x1[d], &y1)) return;
    if (advance[d] != advance[0]) return;
  }
  const int bearings = x0[0] + (advance[0] - x1[0]);
  for (int d = 0; d < 10; d++) {
    stbtt_packedchar &g = digits[d];
    if (g.xadvance == 0) continue;
    const float shift = (float)(x0[0] - x0[d]) * scale;
    g.xoff += shift;
    g.xoff2 += shift;
    g.xadvance = (float)(x1[d] - x0[d] + bearings) * scale;
  }
}

// Packs the two glyph ranges of one font at px, in coverage (ATLAS x ATLAS
// bytes of the caller's, which the packer clears first): sets f's glyph
// records, ascent and rows, and returns its texels (ATLAS x f->rows, white
// with the coverage as alpha), which the caller frees. Null when the font
// does not parse or no memory. Touches no renderer: any thread.
static uint32_t *pack_face(Face *f, const unsigned char *ttf, int px, unsigned char *coverage) {
  stbtt_fontinfo info;
  if (!stbtt_InitFont(&info, ttf, stbtt_GetFontOffsetForIndex(ttf, 0))) return nullptr;
  stbtt_pack_context pc;
  if (!stbtt_PackBegin(&pc, coverage, ATLAS, ATLAS, 0, 1, nullptr)) return nullptr;
  stbtt_PackSetOversampling(&pc, px < OVERSAMPLE_BELOW ? 2 : 1, 1);
  int extra[EXTRA_COUNT];
  memcpy(extra, EXTRA, sizeof extra);
  stbtt_pack_range ranges[2] = {};
  ranges[0].font_size = (float)px;
  ranges[0].first_unicode_codepoint_in_range = 32;
  ranges[0].num_chars = 224;
  ranges[0].chardata_for_range = f->latin_glyphs;
  ranges[1].font_size = (float)px;
  ranges[1].array_of_unicode_codepoints = extra;
  ranges[1].num_chars = EXTRA_COUNT;
  ranges[1].chardata_for_range = f->extra_glyphs;
  // One range per call: within one call the packer gives every codepoint
  // the font lacks a copy of the first one's record, but it indexes that
  // copy in the current range with the position from the range where it was
  // found. Both fonts lack U+007F and U+2192, so one call with both ranges
  // reads far past extra_glyphs. A glyph that did not fit keeps its zeroed
  // record: no ink, no width.
  stbtt_PackFontRanges(&pc, ttf, 0, &ranges[0], 1);
  stbtt_PackFontRanges(&pc, ttf, 0, &ranges[1], 1);
  stbtt_PackEnd(&pc);

  // The scale the packer used for a positive font size.
  const float scale = stbtt_ScaleForPixelHeight(&info, (float)px);
  space_digits(&info, scale, &f->latin_glyphs['0' - 32]);
  int asc = 0, desc = 0, gap = 0;
  stbtt_GetFontVMetrics(&info, &asc, &desc, &gap);
  f->ascent = scale * (float)asc;

  f->rows = g_atlas_all_rows ? ATLAS : used_rows(f);
  uint32_t *texels = (uint32_t *)malloc((size_t)ATLAS * f->rows * 4);
  if (texels)
    for (int i = 0; i < ATLAS * f->rows; i++) texels[i] = ((uint32_t)coverage[i] << 24) | 0xFFFFFFu;
  return texels;
}

// The atlas texture of a packed face from its texels. 1 made.
static int upload_face(Face *f, const uint32_t *texels) {
  f->tex = SDL_CreateTexture(R, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, ATLAS, f->rows);
  if (!f->tex) return 0;
  SDL_UpdateTexture(f->tex, nullptr, texels, ATLAS * 4);
  SDL_SetTextureBlendMode(f->tex, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(f->tex, SDL_ScaleModeLinear);
  return 1;
}

// Fills f (font and pixel_height set, the rest zero) with its atlas: the one
// packed ahead when there is one, else packed now.
static int build_face(Face *f) {
  for (int i = 0; i < g_nahead; i++) {
    Ahead &a = g_ahead[i];
    if (!a.texels || a.face.font != f->font || a.face.pixel_height != f->pixel_height) continue;
    *f = a.face;
    int made = upload_face(f, a.texels);
    free(a.texels);
    a.texels = nullptr;
    return made;
  }
  unsigned char *coverage = (unsigned char *)malloc((size_t)ATLAS * ATLAS);
  uint32_t *texels = coverage ? pack_face(f, g_ttf[f->font], f->pixel_height, coverage) : nullptr;
  free(coverage);
  if (!texels) return 0;
  int made = upload_face(f, texels);
  free(texels);
  return made;
}

Face *face(int font, float size) {
  if (font < 0 || font > 2 || !g_ttf[font] || !R) return nullptr;
  int px = pixel_height(size);
  for (int i = 0; i < g_nfaces; i++)
    if (g_faces[i].font == font && g_faces[i].pixel_height == px) return &g_faces[i];
  // A full cache is emptied whole: simple, and only a window resize through
  // many sizes ever gets here.
  if (g_nfaces == MAX_FACES) drop_faces(true);
  Face *f = &g_faces[g_nfaces];
  memset(f, 0, sizeof *f);
  f->font = font;
  f->pixel_height = px;
  if (!build_face(f)) return nullptr;
  g_nfaces++;
  return f;
}

int ui_make_ahead(const UiSize *sizes, int n) {
  read_fonts();
  g_fonts_ahead = 1;
  // One square for all: each new one would be a megabyte of fresh pages.
  unsigned char *coverage = (unsigned char *)malloc((size_t)ATLAS * ATLAS);
  for (int i = 0; coverage && i < n && g_nahead < MAX_FACES; i++) {
    const int font = sizes[i].font, px = pixel_height(sizes[i].size);
    if (font < 0 || font > 2 || !g_ttf[font]) continue;
    int known = 0;
    for (int k = 0; k < g_nahead; k++)
      known |= g_ahead[k].face.font == font && g_ahead[k].face.pixel_height == px;
    if (known) continue;
    Ahead &a = g_ahead[g_nahead];
    memset(&a.face, 0, sizeof a.face);
    a.face.font = font;
    a.face.pixel_height = px;
    a.texels = pack_face(&a.face, g_ttf[font], px, coverage);
    if (a.texels) g_nahead++;
  }
  free(coverage);
  return g_ttf[FONT_TITLE] && g_ttf[FONT_BODY] ? 1 : 0;
}

int ui_drop_ahead(void) {
  int taken = 0;
  for (int i = 0; i < g_nahead; i++) {
    taken += !g_ahead[i].texels;
    free(g_ahead[i].texels);
  }
  g_nahead = 0;
  return taken;
}

// ----------------------------------------------------------------- [text] --

int utf8_next(const char **cursor) {
  const unsigned char *p = (const unsigned char *)*cursor;
  int b = *p;
  if (b < 0x80) {
    *cursor += 1;
    return b;
  }
  int need, value;
  if ((b & 0xE0) == 0xC0) {
    need = 1, value = b & 0x1F;
  } else if ((b & 0xF0) == 0xE0) {
    need = 2, value = b & 0x0F;
  } else if ((b & 0xF8) == 0xF0) {
    need = 3, value = b & 0x07;
  } else {
    *cursor += 1;
    return '?';
  }
  p++;
  for (int i = 0; i < need; i++, p++) {
    if ((*p & 0xC0) != 0x80) {
      // The offending byte starts the next character.
      *cursor = (const char *)p;
      return '?';
    }
    value = (value << 6) | (*p & 0x3F);
  }
  *cursor = (const char *)p;
  return value;
}

// The glyph record for a codepoint; everything outside the atlas is '?'.
static const stbtt_packedchar *glyph(const Face *f, int c) {
  if (c >= 32 && c <= 255) return &f->latin_glyphs[c - 32];
  for (int i = 0; i < EXTRA_COUNT; i++)
    if (EXTRA[i] == c) return &f->extra_glyphs[i];
  return &f->latin_glyphs['?' - 32];
}

static float advance_sum(const Face *f, const char *text) {
  float w = 0;
  for (const char *p = text; *p;) w += glyph(f, utf8_next(&p))->xadvance;
  return w;
}

float ui_text_width(int font, const char *text, float size) {
  Face *f = face(font, size);
  if (!f || !text) return 0;
  return advance_sum(f, text);
}

// Writes into out (at least CUT_KEEP + 4 bytes) the longest start of text
// that fits in max_w together with "…", trailing spaces dropped, then "…".
static void cut_with_ellipsis(const Face *f, const char *text, float max_w, char *out) {
  float e = advance_sum(f, ELLIPSIS);
  float sum = 0;
  const char *p = text;
  while (*p) {
    const char *next = p;
    sum += glyph(f, utf8_next(&next))->xadvance;
    if (sum + e > max_w || next - text > CUT_KEEP) break;
    p = next;
  }
  size_t keep = (size_t)(p - text);
  while (keep > 0 && text[keep - 1] == ' ') keep--;
  memcpy(out, text, keep);
  memcpy(out + keep, ELLIPSIS, sizeof ELLIPSIS);
}

float ui_text(int font, uint32_t colour, const char *text, int align, float size, float x, float y,
              float max_w) {
  Face *f = face(font, size);
  if (!f || !text) return 0;
  float w = advance_sum(f, text);
  char cut[CUT_KEEP + sizeof ELLIPSIS];
  if (max_w > 0 && w > max_w) {
    cut_with_ellipsis(f, text, max_w, cut);
    text = cut;
    w = advance_sum(f, text);
  }
  if (align == ALIGN_CENTER) x -= w / 2;
  else if (align == ALIGN_RIGHT) x -= w;

  SDL_SetTextureColorMod(f->tex, colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
  SDL_SetTextureAlphaMod(f->tex, (colour >> 24) & 0xFF);
  float shift = 0;
  int passes = 1;
  if (font == FONT_BOLD) {
    shift = fmaxf(0.6f, (float)f->pixel_height / 26.0f);
    passes = 2;
  }
  for (int pass = 0; pass < passes; pass++) {
    float pen_x = x + (float)pass * shift, pen_y = y + f->ascent;
    for (const char *p = text; *p;) {
      stbtt_aligned_quad q;
      stbtt_GetPackedQuad(glyph(f, utf8_next(&p)), ATLAS, ATLAS, 0, &pen_x, &pen_y, &q, 0);
      SDL_Rect src = {(int)(ATLAS * q.s0), (int)(ATLAS * q.t0), (int)(ATLAS * (q.s1 - q.s0) + 0.5f),
                      (int)(ATLAS * (q.t1 - q.t0) + 0.5f)};
      if (src.w <= 0 || src.h <= 0) continue;
      SDL_FRect dst = {q.x0, q.y0, q.x1 - q.x0, q.y1 - q.y0};
      SDL_RenderCopyF(R, f->tex, &src, &dst);
    }
  }
  return w + shift;
}

int ui_wrap(int font, const char *text, float size, float max_w, UiLine *lines, int max_lines) {
  Face *f = face(font, size);
  if (!f || !text || max_lines < 1) return 0;
  // Spaces before the text belong to no line, as those at a break do.
  const char *p = text;
  while (*p == ' ') p++;
  if (!*p) {
    lines[0] = UiLine{(int)(p - text), 0};
    return 1;
  }
  int n = 0;
  while (*p) {
    if (n == max_lines) return 0;
    // Walk the line as far as it fits, noting the last place it may end:
    // before a space, or after a "/" (a long path breaks between folders).
    const char *start = p, *q = p, *end = nullptr;
    float sum = 0;
    while (*q) {
      const char *next = q;
      float adv = glyph(f, utf8_next(&next))->xadvance;
      if (sum + adv > max_w) break;
      sum += adv;
      bool slash = *q == '/';
      q = next;
      if (*q == ' ' || slash) end = q;
    }
    if (!*q) end = q;                    // the rest fits
    else if (*q == ' ') end = q;         // the line is full just before a space
    else if (!end) end = q;              // one word wider than a line: cut inside it
    if (end == start) return 0;          // not one character fits
    const char *resume = end;
    while (end > start && end[-1] == ' ') end--;
    lines[n++] = UiLine{(int)(start - text), (int)(end - start)};
    p = resume;
    while (*p == ' ') p++;
  }
  return n;
}

// --------------------------------------------------------------- [shapes] --

// a + (b - a) * t per channel. t is kept to 0..1 so that a degenerate shape
// (zero height, NaN) cannot push a channel out of its byte.
static uint32_t mix(uint32_t a, uint32_t b, float t) {
  if (!(t >= 0)) t = 0;
  if (t > 1) t = 1;
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    int ca = (int)((a >> shift) & 0xFF), cb = (int)((b >> shift) & 0xFF);
    int c = (int)((float)ca + (float)(cb - ca) * t);
    out |= (uint32_t)(c & 0xFF) << shift;
  }
  return out;
}

static SDL_Vertex vertex(float x, float y, uint32_t c) {
  SDL_Vertex v = {};
  v.position = {x, y};
  memcpy(&v.color, &c, 4);  // bytes R, G, B, A: the kit's colour as it is
  return v;
}

// c0 top-left, c1 top-right, c2 bottom-left, c3 bottom-right.
static void quad(uint32_t c0, uint32_t c1, uint32_t c2, uint32_t c3, float x, float y, float w,
                 float h) {
  const SDL_Vertex v[4] = {vertex(x, y, c0), vertex(x + w, y, c1), vertex(x, y + h, c2),
                           vertex(x + w, y + h, c3)};
  static const int index[6] = {0, 1, 2, 2, 1, 3};
  SDL_RenderGeometry(R, nullptr, v, 4, index, 6);
}

// 40 points of a rounded rectangle, clockwise on screen from the top end of
// the top-right arc; 10 per corner, coinciding when the radius is 0.
static int outline(SDL_FPoint *pts, float x, float y, float w, float h, float radius) {
  float rr = fminf(radius, fminf(w / 2, h / 2));
  const float cx[4] = {x + w - rr, x + w - rr, x + rr, x + rr};
  const float cy[4] = {y + rr, y + h - rr, y + h - rr, y + rr};
  int n = 0;
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 10; j++) {
      float a = (float)M_PI * ((float)i / 2 - 0.5f + (float)j / 18);
      pts[n++] = {cx[i] + rr * cosf(a), cy[i] + rr * sinf(a)};
    }
  return n;
}

void ui_fill(uint32_t c, float x, float y, float w, float h) { quad(c, c, c, c, x, y, w, h); }

void ui_hgrad(uint32_t left, uint32_t right, float x, float y, float w, float h) {
  quad(left, right, left, right, x, y, w, h);
}

void ui_vgrad(uint32_t top, uint32_t bottom, float x, float y, float w, float h) {
  quad(top, top, bottom, bottom, x, y, w, h);
}

void ui_round_rect(uint32_t top, uint32_t bottom, float x, float y, float w, float h, float radius) {
  SDL_FPoint pts[OUTLINE_POINTS];
  outline(pts, x, y, w, h, radius);
  SDL_Vertex v[OUTLINE_POINTS + 1];
  int index[OUTLINE_POINTS * 3];
  v[0] = vertex(x + w / 2, y + h / 2, mix(top, bottom, 0.5f));
  for (int k = 1; k <= OUTLINE_POINTS; k++) {
    const SDL_FPoint &p = pts[k - 1];
    v[k] = vertex(p.x, p.y, mix(top, bottom, (p.y - y) / h));
    index[3 * (k - 1)] = 0;
    index[3 * (k - 1) + 1] = k;
    index[3 * (k - 1) + 2] = k % OUTLINE_POINTS + 1;
  }
  SDL_RenderGeometry(R, nullptr, v, OUTLINE_POINTS + 1, index, OUTLINE_POINTS * 3);
}

void ui_round_border(uint32_t c, float x, float y, float w, float h, float radius, float thickness) {
  const float t = thickness;
  SDL_FPoint outer[OUTLINE_POINTS], inner[OUTLINE_POINTS];
  outline(outer, x, y, w, h, radius);
  outline(inner, x + t, y + t, w - 2 * t, h - 2 * t, radius > t ? radius - t : 0);
  SDL_Vertex v[2 * OUTLINE_POINTS];
  int index[6 * OUTLINE_POINTS];
  for (int k = 0; k < OUTLINE_POINTS; k++) {
    v[2 * k] = vertex(outer[k].x, outer[k].y, c);
    v[2 * k + 1] = vertex(inner[k].x, inner[k].y, c);
    const int n = (k + 1) % OUTLINE_POINTS;
    const int tri[6] = {2 * k, 2 * n, 2 * k + 1, 2 * k + 1, 2 * n, 2 * n + 1};
    memcpy(&index[6 * k], tri, sizeof tri);
  }
  SDL_RenderGeometry(R, nullptr, v, 2 * OUTLINE_POINTS, index, 6 * OUTLINE_POINTS);
}

void ui_triangle(uint32_t c, float x1, float y1, float x2, float y2, float x3, float y3) {
  const SDL_Vertex v[3] = {vertex(x1, y1, c), vertex(x2, y2, c), vertex(x3, y3, c)};
  SDL_RenderGeometry(R, nullptr, v, 3, nullptr, 0);
}

// ------------------------------------------------------------- [pictures] --

void ui_stars(float x, float y, float w, float h) {
  const uint32_t deep = col(0x0C1A44FF), mid = col(0x1B3A7AFF), low = col(0x2B4C8AFF);
  ui_vgrad(deep, mid, x, y, w, 0.75f * h);
  ui_vgrad(mid, low, x, y + 0.75f * h, w, 0.25f * h + 1);
  // A fixed seed on every call: the same sky every frame without storing it.
  uint32_t state = 12345;
  auto next = [&state]() {
    state = state * 1103515245u + 12345u;
    return state >> 8;
  };
  for (int i = 0; i < STAR_COUNT; i++) {
    float fx = (float)(next() % 10000) / 10000.0f;
    float fy = (float)(next() % 10000) / 10000.0f;
    bool warm = next() % 7 == 0;
    float side = warm ? 2.0f : 1.2f;
    ui_fill(warm ? col(0xFFE9A8E6) : col(0xFFFFFFC8), x + fx * w, y + fy * h * 0.8f, side, side);
  }
}

unsigned char *ui_decode_picture(const unsigned char *bytes, int len, int *w, int *h) {
  *w = *h = 0;
  if (!bytes || len <= 0) return nullptr;
  int pw = 0, ph = 0, channels = 0;
  unsigned char *pixels = stbi_load_from_memory(bytes, len, &pw, &ph, &channels, 4);
  if (pixels) *w = pw, *h = ph;
  return pixels;
}

void ui_free_picture(unsigned char *pixels) { stbi_image_free(pixels); }

SDL_Texture *ui_picture_texture(const unsigned char *pixels, int w, int h) {
  if (!pixels || w <= 0 || h <= 0) return nullptr;
  SDL_Texture *tex = SDL_CreateTexture(R, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, w, h);
  if (!tex) return nullptr;
  SDL_UpdateTexture(tex, nullptr, pixels, w * 4);
  SDL_SetTextureScaleMode(tex, SDL_ScaleModeBest);
  return tex;
}

SDL_Texture *ui_load_picture_mem(const unsigned char *bytes, int len, int *w, int *h) {
  unsigned char *pixels = ui_decode_picture(bytes, len, w, h);
  SDL_Texture *tex = ui_picture_texture(pixels, *w, *h);
  ui_free_picture(pixels);
  if (!tex) *w = *h = 0;
  return tex;
}

int ui_cover_source(int tw, int th, float w, float h, SDL_Rect *src) {
  if (tw <= 0 || th <= 0 || !(w > 0) || !(h > 0)) return 0;
  // k = max(w / tw, h / th); the side that sets k spans the whole picture,
  // worked out without dividing by k so that it is exact.
  double sw, sh;
  if ((double)w * th >= (double)h * tw) {
    sw = tw;
    sh = (double)h * tw / w;
  } else {
    sh = th;
    sw = (double)w * th / h;
  }
  *src = {(int)((tw - sw) / 2), (int)((th - sh) / 2), (int)sw, (int)sh};
  return 1;
}

void ui_picture_cover(SDL_Texture *tex, int tw, int th, float x, float y, float w, float h) {
  SDL_Rect src;
  if (!tex || !ui_cover_source(tw, th, w, h, &src)) return;
  const SDL_FRect dst = {x, y, w, h};
  SDL_RenderCopyF(R, tex, &src, &dst);
}

int ui_save_png(const char *path, int width, int height) {
  if (!path || width <= 0 || height <= 0) return 0;
  unsigned char *pixels = (unsigned char *)malloc((size_t)width * height * 4);
  if (!pixels) return 0;
  int ok = SDL_RenderReadPixels(R, nullptr, SDL_PIXELFORMAT_ABGR8888, pixels, width * 4) == 0 &&
           stbi_write_png(path, width, height, 4, pixels, width * 4) != 0;
  free(pixels);
  return ok ? 1 : 0;
}
