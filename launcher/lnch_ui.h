// lnch_ui: the drawing kit, the launcher's only way to put pixels on screen.
// Text: two TrueType fonts, glyph atlases per (font, pixel size) packed with
// stb_truetype, a UTF-8 decoder, measuring and one-line drawing. Shapes:
// coloured triangles through SDL_RenderGeometry, gradients by vertex colour,
// the star sky, pictures and PNG output. Window pixels; main thread only.
#pragma once
#include <SDL.h>
#include <stb_truetype.h>
#include <stdint.h>

// Colours are 32-bit values whose bytes in memory are R, G, B, A. col() turns
// the #RRGGBBAA notation used throughout into that value.
constexpr uint32_t col(uint32_t rrggbbaa) {
  return ((rrggbbaa >> 24) & 0xFFu) | (((rrggbbaa >> 16) & 0xFFu) << 8) |
         (((rrggbbaa >> 8) & 0xFFu) << 16) | ((rrggbbaa & 0xFFu) << 24);
}

enum { FONT_TITLE = 0, FONT_BODY = 1, FONT_BOLD = 2 };
enum { ALIGN_LEFT = 0, ALIGN_CENTER = 1, ALIGN_RIGHT = 2 };

constexpr int ATLAS = 1024;      // atlas side in texels
constexpr int MAX_FACES = 32;    // glyph atlases kept at once
constexpr int EXTRA_COUNT = 14;  // codepoints beyond Latin-1 in every atlas
extern const int EXTRA[EXTRA_COUNT];

struct Face {
  int font;          // 0..2
  int pixel_height;  // 6..160
  SDL_Texture *tex;  // ATLAS x ATLAS, white with coverage as alpha
  stbtt_packedchar latin_glyphs[224];  // U+0020..U+00FF
  stbtt_packedchar extra_glyphs[EXTRA_COUNT];
  float ascent;      // top of the line to the baseline, pixels
};
extern Face g_faces[MAX_FACES];
extern int g_nfaces;
extern SDL_Renderer *R;

// Keeps renderer, sets blending, reads fonts/Marcellus.ttf and
// fonts/Nunito.ttf (or ../fonts/...). 1 when both fonts were read, else 0.
int ui_init(SDL_Renderer *renderer);
// Destroys every atlas; they are rebuilt lazily (after a size change).
void ui_forget_fonts(void);
// The atlas for (font, size rounded and clamped to 6..160), built on first
// use; the cache is emptied whole when a 33rd pair is asked for. Null when
// it cannot be built.
Face *face(int font, float size);
// One codepoint from *cursor, advancing it; bad sequences give '?' (63).
int utf8_next(const char **cursor);
// Width in pixels of text at pixel size; 0 for null text or no face.
float ui_text_width(int font, const char *text, float size);
// Draws one line (left edge, centre or right edge at x by align; y its top),
// cut with "…" to max_w pixels when max_w > 0. Returns the drawn width.
float ui_text(int font, uint32_t colour, const char *text, int align, float size, float x, float y,
              float max_w);
// The whole file in a new buffer (1 byte .. 32 MiB - 1), or null. Caller frees.
unsigned char *read_all(const char *path);

void ui_fill(uint32_t c, float x, float y, float w, float h);
void ui_hgrad(uint32_t left, uint32_t right, float x, float y, float w, float h);
void ui_vgrad(uint32_t top, uint32_t bottom, float x, float y, float w, float h);
void ui_round_rect(uint32_t top, uint32_t bottom, float x, float y, float w, float h, float radius);
void ui_round_border(uint32_t c, float x, float y, float w, float h, float radius, float thickness);
void ui_triangle(uint32_t c, float x1, float y1, float x2, float y2, float x3, float y3);
// The fallback background: the same sky on every call.
void ui_stars(float x, float y, float w, float h);
// A new texture from encoded picture bytes (w, h set), or null. Caller owns it.
SDL_Texture *ui_load_picture_mem(const unsigned char *bytes, int len, int *w, int *h);
// Draws the picture so that it covers the area, keeping its proportions.
void ui_picture_cover(SDL_Texture *tex, int tw, int th, float x, float y, float w, float h);
// 1 when the current render target (width x height) was written to path as PNG.
int ui_save_png(const char *path, int width, int height);
