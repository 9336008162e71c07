// lnch_ui: the drawing kit, the launcher's only way to put pixels on screen.
// Text: two TrueType fonts, glyph atlases per (font, pixel size) packed with
// stb_truetype, a UTF-8 decoder, measuring and one-line drawing. Shapes:
// coloured triangles through SDL_RenderGeometry, gradients by vertex colour,
// the star sky, pictures and PNG output. Window pixels; main thread only,
// but for ui_make_ahead and ui_decode_picture, which a thread of start-up
// runs while the renderer is made.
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

constexpr int ATLAS = 1024;      // side of the square the glyphs are packed into, texels
constexpr int MAX_FACES = 32;    // glyph atlases kept at once
constexpr int EXTRA_COUNT = 15;  // codepoints beyond Latin-1 in every atlas
constexpr int CUT_KEEP = 507;    // most bytes of a text kept before its "…"
constexpr int READ_ALL_MAX = 32 * 1024 * 1024 - 1;  // largest file read_all takes
// The codepoints every atlas holds besides U+0020..U+00FF; the order is the
// index into Face::extra_glyphs.
extern const int EXTRA[EXTRA_COUNT];

struct Face {
  int font;          // 0..2
  int pixel_height;  // 6..160
  SDL_Texture *tex;  // ATLAS x rows, white with coverage as alpha
  int rows;          // texel rows kept: those the glyphs use and an empty one
  // U+0020..U+00FF, index = codepoint - 32. Tabular digits are respaced to
  // their own ink width plus the side bearings of "0" (proportional figures).
  stbtt_packedchar latin_glyphs[224];
  stbtt_packedchar extra_glyphs[EXTRA_COUNT];
  float ascent;      // top of the line to the baseline, pixels
};
extern Face g_faces[MAX_FACES];  // the atlas cache; entries 0..g_nfaces-1 in use
extern int g_nfaces;             // faces in use, 0..MAX_FACES
extern SDL_Renderer *R;          // the renderer every drawing call uses (ui_init's)
// Keeps all ATLAS rows of every atlas built from now on, when 1, instead of
// only the rows its glyphs use; a test compares the text of both. 0 in the
// launcher.
extern int g_atlas_all_rows;

// ------------------------------------------------------- [fonts and text] --

// Keeps renderer, sets its draw blend mode to blending and reads
// fonts/Marcellus.ttf and fonts/Nunito.ttf (each from ../fonts/ when missing),
// relative to the working folder. 1 when both fonts were read, else 0 (the
// window cannot draw then). Atlases built for another renderer are dropped
// without being destroyed: they died with their renderer.
int ui_init(SDL_Renderer *renderer);
// Destroys every atlas and empties the cache; atlases are rebuilt lazily at
// the next use. Atlases are kept by pixel size, so a window that changes its
// size keeps them for the size it comes back to.
void ui_forget_fonts(void);
// The atlas for (font, size + 0.5 truncated and clamped to 6..160), found in
// the cache or built on first use: the glyphs are packed into an ATLAS x
// ATLAS square, of which the texture keeps only the rows they use. When all
// MAX_FACES entries are in use the whole cache is emptied and the new atlas
// goes into entry 0. Null for an unknown font id, a font that was not read,
// no memory or no texture; the next call for the same pair tries again. The
// pointer stays valid until the cache is emptied.
Face *face(int font, float size);
// A font and a pixel size, as face() takes them.
struct UiSize {
  int font;
  float size;
};
// Reads the fonts as ui_init does, and packs the atlases of the n sizes
// (duplicates once, an unknown font or a font not read skipped, at most
// MAX_FACES) into memory, so that face() only makes their textures on their
// first use. Before ui_init, on a thread of its own while the main thread
// makes the renderer, or on the main thread while another composes ahead
// (base_ahead, which draws with a renderer of its own): it writes the fonts
// and the packed atlases without a lock, so the thread that ran it is
// joined before ui_init or any drawing, and ui_init then keeps the fonts
// read here. 1 when both fonts were read, else 0.
int ui_make_ahead(const UiSize *sizes, int n);
// Frees the atlases packed ahead that no face() has taken: once the first
// frame is drawn, the sizes it did not show. The number face() took since
// ui_make_ahead. Main thread.
int ui_drop_ahead(void);
// Decodes one character at *cursor and advances *cursor past it. A byte
// below 0x80 is itself. A lead byte takes its 1..3 continuation bytes; when a
// byte that is not a continuation (NUL included) comes first the result is
// '?' (63) and *cursor stays on that byte. A stray continuation byte or
// 0xF8..0xFF gives '?' and advances one byte. Overlong forms and surrogates
// are not checked. *cursor must not stand on the terminating NUL.
int utf8_next(const char **cursor);
// Width in pixels of text at pixel size: the sum of the advances, no kerning,
// no bold shift. 0 for null text or when the face cannot be had.
float ui_text_width(int font, const char *text, float size);
// Draws one line of UTF-8 text in colour (bytes R, G, B, A). x is its left
// edge, centre or right edge by align (other values act as ALIGN_LEFT), y the
// top of the line. When max_w > 0 and the text is wider, it is cut: the
// longest start (at most CUT_KEEP bytes) that fits together with "…", its
// trailing spaces dropped, then "…"; "…" alone when nothing fits. FONT_BOLD
// is drawn twice, the second pass max(0.6, px / 26) pixels to the right.
// Control characters and codepoints outside the atlas show as '?'. Returns
// the drawn width including the bold shift; 0 when nothing could be drawn.
float ui_text(int font, uint32_t colour, const char *text, int align, float size, float x, float y,
              float max_w);
// One line of a wrapped text: bytes [start, start + len) of the text.
struct UiLine {
  int start, len;
};
// Breaks text into lines that ui_text draws uncut at (font, size) within
// max_w pixels: each line ends before a space or after a "/", and inside a
// word only when the word alone is wider than a line; the spaces at a break
// or before the text belong to no line. Returns the number of lines
// (1..max_lines; an empty text, or one of spaces only, is one empty line) when the whole text fits in max_lines; 0 when it does
// not, when not one character fits a line, for null text, max_lines below 1
// or no face. lines gets at most max_lines entries.
int ui_wrap(int font, const char *text, float size, float max_w, UiLine *lines, int max_lines);
// The whole file (1 .. READ_ALL_MAX bytes) in a new buffer, not
// NUL-terminated; the caller frees it with free(). Null when the file cannot
// be opened or read, is empty or larger, or no memory.
unsigned char *read_all(const char *path);

// ------------------------------------------ [shapes, gradients, pictures] --

// Window pixels; each shape is one SDL_RenderGeometry call, and a failed
// call draws nothing.

// A rectangle of one colour.
void ui_fill(uint32_t c, float x, float y, float w, float h);
// Left colour on the left edge, right colour on the right edge.
void ui_hgrad(uint32_t left, uint32_t right, float x, float y, float w, float h);
// Top colour on the top edge, bottom colour on the bottom edge.
void ui_vgrad(uint32_t top, uint32_t bottom, float x, float y, float w, float h);
// Filled rectangle with corners of radius min(radius, w / 2, h / 2), shaded
// from top to bottom.
void ui_round_rect(uint32_t top, uint32_t bottom, float x, float y, float w, float h, float radius);
// A ring thickness pixels wide inside the edge of the rounded rectangle; its
// inner corners have radius - thickness, square when thickness >= radius.
void ui_round_border(uint32_t c, float x, float y, float w, float h, float radius, float thickness);
// A filled triangle of one colour.
void ui_triangle(uint32_t c, float x1, float y1, float x2, float y2, float x3, float y3);
// The fallback background: a blue gradient with 140 stars in the upper 80 %,
// from a fixed-seed generator, so the same sky on every call.
void ui_stars(float x, float y, float w, float h);
// A new static texture (bytes R, G, B, A) from encoded picture bytes (any
// format stb_image reads), with *w and *h set to its size. Null, with *w and
// *h 0, when the bytes do not decode or no texture can be made. The caller
// owns the texture.
SDL_Texture *ui_load_picture_mem(const unsigned char *bytes, int len, int *w, int *h);
// The pixels (bytes R, G, B, A, *w x *h) of encoded picture bytes, as
// ui_load_picture_mem decodes them, in a new buffer the caller frees with
// ui_free_picture. Null, with *w and *h 0, when the bytes do not decode or no
// memory. Touches no renderer: any thread.
unsigned char *ui_decode_picture(const unsigned char *bytes, int len, int *w, int *h);
void ui_free_picture(unsigned char *pixels);
// A new static texture of w x h decoded pixels, filtered as
// ui_load_picture_mem's; null when pixels is null, a size is not positive or
// no texture can be made. The caller owns the texture and the pixels.
SDL_Texture *ui_picture_texture(const unsigned char *pixels, int w, int h);
// The source rectangle (whole texels) that ui_picture_cover copies from a
// tw x th picture onto an area of w x h: the area's proportions, as large as
// the picture allows, centred. 1 when *src was set, 0 when a size is not
// positive.
int ui_cover_source(int tw, int th, float w, float h, SDL_Rect *src);
// Draws the picture (tw x th texels) over the area so that it covers it,
// keeping its proportions; equal strips of the picture's longer side are lost.
void ui_picture_cover(SDL_Texture *tex, int tw, int th, float x, float y, float w, float h);
// Writes the current render target (width x height pixels) to path as an
// RGBA PNG. 1 when it was read back and written; 0 on no memory, a failed
// read-back, a failed write or a size that is not positive.
int ui_save_png(const char *path, int width, int height);
