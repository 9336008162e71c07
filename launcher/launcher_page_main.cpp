// launcher_page_main: one whole frame of the window. The frame is drawn from
// scratch from a copy of g_m taken under its lock, the shell's page globals
// and the mouse: background, top bar, the page in the middle (the news panel
// here; options, bindings and the ROM browser have their own files), the
// bottom area with both bars, the PLAY area and the footer, the language
// menu on top, and the focus ring over all. Drawing
// order is also the order in which hit areas are recorded, so what is drawn
// later wins a click. Main thread only.
//
// What never changes while the window keeps its size (the picture, its
// darkening, the top shade, the bottom band and the news panel's frame) is
// composed once into a texture, the base, and copied whole each frame: on
// SDL's software renderer those full-window gradients cost more than
// everything else together. Nothing a page draws reaches under the band or
// over the panel's frame before the panel, so the picture is the same as
// drawing the layers in their own order every frame. Other renderers draw
// the layers themselves: a GPU, or a software GL that rasterises on every
// core, does it for little, frames are drawn only after changes, and the
// base would keep a window-sized texture and be composed anew on every size
// change. Once a base is composed the picture's texture is let go (a 4 MiB
// texture for a frame that no longer reads it) and decoded again only for
// the next base to compose; the bases of the last few sizes are kept, so
// that switching between the launcher's sizes composes nothing.
//
// Index: [frame] background, base and top bar, [news] the main page,
// [bottom] buttons, bars, PLAY area and footer, [menu] the language menu,
// [draw].
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <iterator>

#include "back_jpg.h"
#include "launcher.h"
#include "launcher_hooks.h"
#include "lnch_ini.h"
#include "lnch_news.h"
#include "lnch_text.h"

// ------------------------------------------------------------ [constants] --

constexpr uint32_t CLEAR = col(0x050916FF);
constexpr uint32_t BUTTON_FILL = col(0x0B1430AA);
constexpr uint32_t BOTTOM_TEXT = col(0xDFE7FFFF);
constexpr uint32_t LINK = col(0x5FB4FFFF);
constexpr uint32_t NAVY = col(0x0B1430FF);
constexpr float PLAY_X = 858, PLAY_Y = 546, PLAY_W = 220, PLAY_H = 74;
// Bases kept at once: one for each of the launcher's sizes (100, 125 and
// 150 %), which the options page's size button goes through in turn.
constexpr int BASES = 3;

// The text of the main page in design units: the top bar (title, subtitle,
// buttons), the news panel (its title, the link, an entry's day, month, tag
// and title, the offline line), the bars and the footer, PLAY and its
// CHOOSE ROM. The first frame draws these and nothing else; a size left out
// here only costs its atlas packed when first drawn.
static const UiSize MAIN_TEXT[] = {
    {FONT_TITLE, 24}, {FONT_TITLE, 15}, {FONT_TITLE, 30}, {FONT_TITLE, 22},
    {FONT_BOLD, 10},  {FONT_BOLD, 13},  {FONT_BOLD, 12},  {FONT_BOLD, 14},
    {FONT_BOLD, 21},  {FONT_BODY, 12},
};
static_assert(std::size(MAIN_TEXT) <= MAIN_TEXT_SIZES);

// -------------------------------------------------------------- [globals] --

SDL_Texture *g_back;    // the background picture, or null until a frame needs it
int g_back_w, g_back_h; // its size in texels
const unsigned char *g_back_src;  // other picture bytes, null for LAUNCHER_BACK
int g_back_src_len;
int g_draw_direct;  // every layer drawn each frame, for comparing with the base

// The picture decoded by back_ahead, waiting for the renderer to make its
// texture; written by the thread that ran back_ahead before the main thread
// joined it, then main thread only.
static unsigned char *g_back_pixels;
static int g_back_pixels_w, g_back_pixels_h;
// The base's layers under the news panel composed by base_ahead, for the
// first base of its size; written like g_back_pixels.
static SDL_Surface *g_under;

// One composed base: its texture, the size and the height of the news panel
// composed into it (0 for none), and the frame that last used it.
struct Base {
  SDL_Texture *tex;
  int w, h;
  float panel_h;
  unsigned used;
};
static Base g_bases[BASES];  // the bases of the last sizes drawn; tex null when free
static unsigned g_frames;    // frames drawn on a base, the clock of Base::used

// -------------------------------------------------------------- [helpers] --

// 1 when the frame is drawn by SDL's software renderer, the one the base is
// for.
static int software_renderer(void) {
  SDL_RendererInfo info;
  return SDL_GetRendererInfo(R, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE);
}

// ---------------------------------------------------------------- [frame] --

// Makes g_back when it is not at hand: from the pixels decoded ahead, else
// by decoding the picture now.
static void back_ready(void) {
  if (g_back) return;
  if (g_back_pixels) {
    g_back = ui_picture_texture(g_back_pixels, g_back_pixels_w, g_back_pixels_h);
    if (g_back) g_back_w = g_back_pixels_w, g_back_h = g_back_pixels_h;
    ui_free_picture(g_back_pixels);
    g_back_pixels = nullptr;
    if (g_back) return;
  }
  if (g_back_src) back_decode(g_back_src, g_back_src_len);
  else back_decode(LAUNCHER_BACK, (int)LAUNCHER_BACK_SIZE);
}

// The picture tex of tw x th texels (null: the stars instead) over the
// whole window, darkened where the text goes, and the top shade.
static void draw_backdrop(SDL_Texture *tex, int tw, int th, int W, int H) {
  if (tex) {
    ui_picture_cover(tex, tw, th, 0, 0, W, H);
    ui_hgrad(col(0x0B1430CC), col(0x0B143000), 0, 0, 0.7f * W, H);  // room for the text
  } else {
    ui_stars(0, 0, W, H);
  }
  ui_vgrad(col(0x00000082), col(0x00000000), 0, 0, W, px_y(60));
}

static void draw_background(int W, int H) {
  back_ready();
  draw_backdrop(g_back, g_back_w, g_back_h, W, H);
}

// The band behind the buttons and bars, with its gold line, to the window's
// edges whatever its shape.
static void draw_band(int W, int H) {
  float top = px_y(492);
  ui_vgrad(col(0x070D22F2), CLEAR, 0, top, W, H - top + 1);
  ui_fill(col(0xE8C46A55), 0, top, W, S);
}

static void draw_news_frame(float h) { frame(76, 418, h); }

// The base for this size and panel, composed when it is not at hand into
// the entry of this size, or a free one, or the one used longest ago. Null
// when the frame must draw the layers itself (no picture, so decoding is
// tried again next frame, or no texture to draw into).
static SDL_Texture *base_ready(int W, int H, float panel_h) {
  Base *b = nullptr;
  for (Base &e : g_bases)
    if (e.tex && e.w == W && e.h == H) b = &e;
  g_frames++;
  if (b && b->panel_h == panel_h) {
    b->used = g_frames;
    return b->tex;
  }
  if (!b)
    for (Base &e : g_bases)
      if (!b || !e.tex || (b->tex && e.used < b->used)) b = &e;
  const int under = g_under && g_under->w == W && g_under->h == H;
  if (!under) {
    back_ready();
    if (!g_back) return nullptr;
  }
  if (b->tex && (b->w != W || b->h != H)) {
    SDL_DestroyTexture(b->tex);
    b->tex = nullptr;
  }
  if (!b->tex) {
    b->tex = SDL_CreateTexture(R, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, W, H);
    if (!b->tex) return nullptr;
    SDL_SetTextureBlendMode(b->tex, SDL_BLENDMODE_NONE);
  }
  SDL_Texture *was = SDL_GetRenderTarget(R);
  if ((under && SDL_UpdateTexture(b->tex, nullptr, g_under->pixels, g_under->pitch) != 0) ||
      SDL_SetRenderTarget(R, b->tex) != 0) {
    SDL_DestroyTexture(b->tex);
    *b = Base{};
    return nullptr;
  }
  if (under) {
    // The layers composed ahead, the picture with them: the next base of
    // another size decodes it again, as after any base.
    base_drop_ahead();
    ui_free_picture(g_back_pixels);
    g_back_pixels = nullptr;
  } else {
    SDL_SetRenderDrawColor(R, 5, 9, 22, 255);
    SDL_RenderClear(R);
    draw_background(W, H);
    draw_band(W, H);
  }
  if (panel_h > 0) draw_news_frame(panel_h);
  SDL_SetRenderTarget(R, was);
  *b = Base{b->tex, W, H, panel_h, g_frames};
  // Only the next base to compose reads the picture again.
  SDL_DestroyTexture(g_back);
  g_back = nullptr;
  return b->tex;
}

// The folder drawn on the button whose top left corner is at (x, y).
static void folder_icon(float x, float y) {
  box(GOLD, x + 11, y + 9, 8, 5, 1.5f);
  ui_round_rect(GOLD, col(0xB8892FFF), px_x(x + 11), px_y(y + 11.5f), px_len(18), px_len(13),
                px_len(2));
}

static void draw_top_bar(void) {
  text(FONT_TITLE, GOLD, "LUMARKA", ALIGN_LEFT, 24, 22, 12, 0);
  text(FONT_BOLD, col(0xCFE3FFFF), "M  O  D  E  R  N", ALIGN_LEFT, 10, 24, 42, 0);
  button("", ACT_FOLDER, BUTTON_FILL, CELL_EDGE, INK, 1038, 14, 40, 34);
  folder_icon(1038, 14);
  button("GitHub", ACT_REPO, BUTTON_FILL, CELL_EDGE, INK, 948, 14, 82, 34);
  button("Discord", ACT_CHAT, col(0x3B4BB8FF), col(0x7E8CFFFF), INK, 846, 14, 94, 34);
  button("", ACT_LANG_MENU, BUTTON_FILL, CELL_EDGE, INK, 720, 14, 118, 34);
  text(FONT_BOLD, INK, tr("lang_name"), ALIGN_CENTER, 13, 766, 22, 80);
  ui_triangle(INK, px_x(804), px_y(28), px_x(814), px_y(28), px_x(809), px_y(34));
}

// ----------------------------------------------------------------- [news] --

// The date's character at i, or NUL past its end: a short date must not
// read what an earlier, longer one left in the array.
static char date_at(const char *date, size_t len, size_t i) { return i < len ? date[i] : 0; }

// The width of an entry's tag chip: its tag and a margin.
static float chip_width(const NewsItem *n) {
  char tag[sizeof n->tag + 1];
  snprintf(tag, sizeof tag, "%.*s", (int)sizeof n->tag, n->tag);
  return bold_width(tag, 10) + 12;
}

// x is where the tag starts: right of the date column, or in its place when
// no entry has a date. Every chip of the panel is p wide, the widest tag's,
// so that the titles beside them start at one x.
static void draw_news_entry(const NewsItem *n, float r, float x, float p) {
  size_t len = strnlen(n->date, sizeof n->date);
  if (len > 0) {
    char day[3] = {date_at(n->date, len, 8), date_at(n->date, len, 9), 0};
    if (day[0]) {
      char month[8];
      news_month(n->date, month);
      text(FONT_BOLD, INK, day, ALIGN_CENTER, 21, 61, r + 12, 0);
      text(FONT_BOLD, MUTE, month, ALIGN_CENTER, 12, 61, r + 40, 0);
    }
  }
  char tag[sizeof n->tag + 1], title[sizeof n->title + 1];
  snprintf(tag, sizeof tag, "%.*s", (int)sizeof n->tag, n->tag);
  snprintf(title, sizeof title, "%.*s", (int)sizeof n->title, n->title);
  box(GOLD, x, r + 15, p, 17, 4);
  text(FONT_BOLD, NAVY, tag, ALIGN_CENTER, 10, x + p / 2, r + 16, 0);
  text(FONT_BOLD, INK, title, ALIGN_LEFT, 14, x + 8 + p, r + 13, 414 - x - p);
}

// The height of the news panel for the model's entries.
static float news_height(const Model *m) {
  int count = m->news_count < 0 ? 0 : m->news_count > 3 ? 3 : m->news_count;
  return count == 0 ? 118 : 72.0f * count + 46;
}

// After an update, the version it installed, on a line under the news
// whose first entry is that version's (draw puts it there), at (x, y).
static void draw_updated(const Model *m, float x, float y, float size, float w) {
  if (!m->st.updated[0]) return;
  char line[96];
  tr_fill(line, sizeof line, tr("updated_to"), m->st.updated);
  text(FONT_BOLD, GOLD, line, ALIGN_LEFT, size, x, y, w);
}

static void draw_news(const Model *m, int framed) {
  int count = m->news_count < 0 ? 0 : m->news_count > 3 ? 3 : m->news_count;
  float h = news_height(m);
  if (!framed) draw_news_frame(h);
  text(FONT_TITLE, GOLD, tr("news"), ALIGN_LEFT, 15, 40, 90, 0);
  int over = control(ACT_RELEASES, 290, 84, 140, 30);
  float link_w = text(FONT_BOLD, over ? INK : LINK, tr("nav_all"), ALIGN_RIGHT, 12, 422, 93, 0);
  ring_box(422 - link_w - 4, 88, link_w + 8, 26);
  rule(col(0xFFFFFF22), 22, 121, 418, 1);
  int dated = 0;
  float chip = 0;
  for (int i = 0; i < count; i++) {
    dated |= m->news[i].date[0] != 0;
    float w = chip_width(&m->news[i]);
    if (w > chip) chip = w;
  }
  for (int i = 0; i < count; i++) {
    float r = 122 + 72.0f * i;
    draw_news_entry(&m->news[i], r, dated ? 98 : 40, chip);
    if (i + 1 < count) rule(col(0xFFFFFF14), 22, r + 71, 418, 1);
  }
  float under = 76 + h + 6;
  if (m->news_from_notes) {
    text(FONT_BODY, MUTE, tr(lstate_notes_key(&m->st)), ALIGN_LEFT, 12, 40, under, 0);
    under += 18;
  }
  draw_updated(m, 40, under, 13, 382);
}

// --------------------------------------------------------------- [bottom] --

// Where the PLAY area stands and the sizes of its two words.
struct PlayBox {
  float x, y, w, h;
  float play_size, choose_size;
};
constexpr PlayBox PLAY_DESIGN = {PLAY_X, PLAY_Y, PLAY_W, PLAY_H, 30, 22};

// The largest size up to size, down to least, at which a title-font word
// fits w units.
static float title_fit(const char *word, float size, float least, float w) {
  while (size > least && ui_text_width(FONT_TITLE, word, px_len(size)) > px_len(w)) size -= 1;
  return size;
}

static void draw_play(const Model *m, const PlayBox &p) {
  const char *label = nullptr;
  float size = p.play_size;
  int id = 0;
  if (m->st.need_rom && !m->busy && m->st.build_job != JOB_RUNNING) {
    label = tr("choose_rom"), size = p.choose_size, id = ACT_CHOOSE_ROM;
  } else if (lstate_can_play(&m->st) == 1) {
    label = tr("play"), id = ACT_PLAY;
  }
  const float cx = p.x + p.w / 2, mid = p.y + p.h / 2, room = p.w - 20;
  if (g_large) size = title_fit(label ? label : tr("play"), size, LARGE_BODY, room);
  if (!id) {  // nothing to press: a body without a hit area
    box(col(0x141C36FF), p.x, p.y, p.w, p.h, 14);
    edge(col(0x2A3558FF), p.x, p.y, p.w, p.h, 14, 2);
    text(FONT_TITLE, col(0x6B7699FF), tr("play"), ALIGN_CENTER, size, cx, mid - 0.63f * size, room);
    return;
  }
  box(control(id, p.x, p.y, p.w, p.h) ? col(0xE8C46A6E) : col(0xE8C46A46), p.x - 3, p.y - 3,
      p.w + 6, p.h + 6, 16);
  ui_round_rect(col(0xFFE9A0FF), col(0xB8892FFF), px_x(p.x), px_y(p.y), px_len(p.w), px_len(p.h),
                px_len(14));
  edge(col(0xFFF3C4FF), p.x, p.y, p.w, p.h, 14, 2);
  text(FONT_TITLE, col(0x1B1204FF), label, ALIGN_CENTER, size, cx, mid - 0.63f * size, room);
}

static void draw_footer(const Model *m, float right, float y, float size) {
  char line[96];
  char version[sizeof m->st.version + 1], pack[sizeof m->pack + 1];
  snprintf(version, sizeof version, "%.*s", (int)sizeof m->st.version, m->st.version);
  snprintf(pack, sizeof pack, "%.*s", (int)sizeof m->pack, m->pack);
  if (pack[0]) snprintf(line, sizeof line, "%s  \xC2\xB7  %s", version, pack);
  else snprintf(line, sizeof line, "%s", version);
  text(FONT_BODY, col(0x5C6A92FF), line, ALIGN_RIGHT, size, right, y, 0);
}

// The bars as the page shows them: a download going on offers Later, the HD
// pack's in Modern also to play without it; once a run has ended, the
// install bar's detail names the version installed (for the report), which
// the footer shows already.
static void shown_bars(const Model *m, Bar *dl, Bar *in) {
  *dl = m->dl;
  *in = m->in;
  if (m->st.downloading != DOWNLOADING_NONE && dl->state == 0) dl->offer = OFFER_LATER;
  if (m->st.downloading == DOWNLOADING_PACK && m->st.enhanced && in->state == 0)
    in->offer = OFFER_SKIP_PACK;
  if (in->state != 0) in->detail[0] = 0;
}

static void draw_bottom(const Model *m) {
  button(tr("verify"), ACT_VERIFY, CELL_FILL, BUTTON_EDGE, BOTTOM_TEXT, 22, 532, 165, 42);
  button(tr("options"), ACT_OPTIONS, CELL_FILL, g_shell.options ? GOLD : BUTTON_EDGE, BOTTOM_TEXT, 22,
         588, 165, 42);
  Bar dl, in;
  shown_bars(m, &dl, &in);
  draw_bar(tr("download"), &dl, 0, 538);
  draw_bar(tr("install"), &in, 1, 596);
  draw_note(&g_note, 637);
  draw_hint_bar(22, 504, 1078, m->st.downloading != DOWNLOADING_NONE);
  draw_play(m, PLAY_DESIGN);
  draw_footer(m, 1090, 656, 12);
}

// ----------------------------------------------------------------- [menu] --

// The menu from (x, y), w wide, its five rows row units high with their
// names at size units.
static void draw_language_menu(float x, float y, float w, float row, float size) {
  float h = 5 * row + 8;
  box(col(0x0B1638FA), x, y, w, h, 10);
  edge(BUTTON_EDGE, x, y, w, h, 10, 1);
  for (int n = 1; n <= 5; n++) {
    float r = y + 4 + row * (n - 1);
    if (control(n + 1, x, r, w, row) || n == g_lang) box(CELL_LIT, x + 4, r, w - 8, row, 6);
    text(FONT_BOLD, n == g_lang ? GOLD : INK, tr_in("lang_name", n), ALIGN_LEFT, size, x + 14,
         r + row / 2 - size * 9 / 13, w - 20);
  }
}

// ---------------------------------------------------------------- [large] --

// The main page laid out for large text in the whole window, g_dw x g_dh
// units of at least LARGE_MIN_W x LARGE_H: the top bar, the news as a list of
// titles, the bars under it beside a column of PLAY, VERIFY and OPTIONS.
// Ids, order and looks are the design layout's, so the focus, the pointer
// and the pad move through it the same way.
constexpr float LARGE_MARGIN = 12, LARGE_TOP_H = 44, LARGE_COLUMN_W = 150;
constexpr float LARGE_NEWS_ROW = 34, LARGE_NEWS_HEAD = 32;
constexpr float LARGE_UPDATED_H = 20;  // the line under the news of the version an update installed
constexpr float LARGE_BOTTOM_H = 180;  // from the hint bar to the window's foot
constexpr float LARGE_NOTE_H = 16;     // more of it while a note may take two lines

// The bottom area's height: a note's second line takes room from the news.
static float large_bottom_h(void) { return LARGE_BOTTOM_H + (g_note.key[0] ? LARGE_NOTE_H : 0); }
constexpr float LARGE_LANG_W = 110, LARGE_LANG_ROW = 30;

// The language button's left edge in the large top bar.
static float large_lang_x(void) {
  const float r = g_dw - LARGE_MARGIN;
  float github = bold_width("GitHub", LARGE_BODY) + 24, discord = bold_width("Discord", LARGE_BODY) + 24;
  return r - 38 - 8 - github - 8 - discord - 8 - LARGE_LANG_W;
}

static void draw_top_bar_large(void) {
  const float r = g_dw - LARGE_MARGIN, y = 6, h = 32;
  text(FONT_TITLE, GOLD, "LUMARKA", ALIGN_LEFT, 22, LARGE_MARGIN, 9, 0);
  float x = r - 38;
  button("", ACT_FOLDER, BUTTON_FILL, CELL_EDGE, INK, x, y, 38, h);
  folder_icon(x - 1, y - 1);
  float w = bold_width("GitHub", LARGE_BODY) + 24;
  x -= 8 + w;
  button_sized("GitHub", ACT_REPO, BUTTON_FILL, CELL_EDGE, INK, x, y, w, h, LARGE_BODY);
  w = bold_width("Discord", LARGE_BODY) + 24;
  x -= 8 + w;
  button_sized("Discord", ACT_CHAT, col(0x3B4BB8FF), col(0x7E8CFFFF), INK, x, y, w, h, LARGE_BODY);
  x = large_lang_x();
  button("", ACT_LANG_MENU, BUTTON_FILL, CELL_EDGE, INK, x, y, LARGE_LANG_W, h);
  text(FONT_BOLD, INK, tr("lang_name"), ALIGN_CENTER, LARGE_BODY, x + 46, y + h / 2 - LARGE_BODY * 9 / 13,
       LARGE_LANG_W - 34);
  float t = x + LARGE_LANG_W - 20, m = y + h / 2;
  ui_triangle(INK, px_x(t), px_y(m - 3), px_x(t + 10), px_y(m - 3), px_x(t + 5), px_y(m + 3));
}

// The news entries the large panel has room for, of the model's.
static int large_news_count(const Model *m) {
  int count = m->news_count < 0 ? 0 : m->news_count > 3 ? 3 : m->news_count;
  float room = g_dh - large_bottom_h() - LARGE_TOP_H - 8 - LARGE_NEWS_HEAD - 6;
  if (m->st.updated[0]) room -= LARGE_UPDATED_H;  // the line of the version installed
  int fit = (int)(room / LARGE_NEWS_ROW);
  return count < fit ? count : fit < 0 ? 0 : fit;
}

static void draw_news_large(const Model *m) {
  const float x = LARGE_MARGIN, y = LARGE_TOP_H, w = g_dw - 2 * LARGE_MARGIN;
  int count = large_news_count(m);
  float h = LARGE_NEWS_HEAD + (count ? LARGE_NEWS_ROW * count : LARGE_NEWS_ROW) + 6;
  frame_at(x, y, w, h);
  text(FONT_TITLE, GOLD, tr("news"), ALIGN_LEFT, 17, x + 14, y + 7, 0);
  const float link_r = x + w - 12;
  float link_w = bold_width(tr("nav_all"), LARGE_BODY);
  int over = control(ACT_RELEASES, link_r - link_w - 12, y + 2, link_w + 16, 28);
  text(FONT_BOLD, over ? INK : LINK, tr("nav_all"), ALIGN_RIGHT, LARGE_BODY, link_r, y + 8, 0);
  ring_box(link_r - link_w - 4, y + 4, link_w + 8, 24);
  rule(col(0xFFFFFF22), x, y + LARGE_NEWS_HEAD, w, 1);
  float chip = 0;
  for (int i = 0; i < count; i++) {
    char tag[sizeof m->news[i].tag + 1];
    snprintf(tag, sizeof tag, "%.*s", (int)sizeof m->news[i].tag, m->news[i].tag);
    float cw = bold_width(tag, LARGE_SMALL + 1) + 12;
    if (cw > chip) chip = cw;
  }
  for (int i = 0; i < count; i++) {
    const NewsItem *n = &m->news[i];
    float r = y + LARGE_NEWS_HEAD + LARGE_NEWS_ROW * i;
    if (i > 0) rule(col(0xFFFFFF14), x, r, w, 1);
    char tag[sizeof n->tag + 1], title[sizeof n->title + 1], date[24] = "";
    snprintf(tag, sizeof tag, "%.*s", (int)sizeof n->tag, n->tag);
    snprintf(title, sizeof title, "%.*s", (int)sizeof n->title, n->title);
    size_t len = strnlen(n->date, sizeof n->date);
    char day[3] = {date_at(n->date, len, 8), date_at(n->date, len, 9), 0};
    if (day[0]) {
      char month[8];
      news_month(n->date, month);
      snprintf(date, sizeof date, "%s %s", day[0] == '0' ? day + 1 : day, month);
    }
    float right = x + w - 12;
    if (date[0]) right -= text(FONT_BODY, MUTE, date, ALIGN_RIGHT, LARGE_SMALL + 2, right, r + 9, 0) + 10;
    box(GOLD, x + 14, r + 8, chip, 19, 4);
    text(FONT_BOLD, NAVY, tag, ALIGN_CENTER, LARGE_SMALL + 1, x + 14 + chip / 2, r + 9, 0);
    float tx = x + 14 + chip + 8;
    text(FONT_BOLD, INK, title, ALIGN_LEFT, LARGE_BODY + 1, tx, r + 7, right - tx);
  }
  float under = y + h + 4;
  if (m->news_from_notes) {
    text(FONT_BODY, MUTE, tr(lstate_notes_key(&m->st)), ALIGN_LEFT, LARGE_SMALL + 1, x + 14, under,
         w - 28);
    under += 17;
  }
  draw_updated(m, x + 14, under, LARGE_BODY, w - 28);
}

static void draw_bottom_large(const Model *m) {
  const float base = g_dh - large_bottom_h(), colx = g_dw - LARGE_MARGIN - LARGE_COLUMN_W;
  const float bars_w = colx - 2 * LARGE_MARGIN;
  ui_vgrad(col(0x070D22F2), CLEAR, 0, px_y(base - 4), px_len(g_dw), px_len(g_dh - base + 5));
  ui_fill(col(0xE8C46A55), 0, px_y(base - 4), px_len(g_dw), S);
  draw_hint_bar(LARGE_MARGIN, base, g_dw - LARGE_MARGIN, m->st.downloading != DOWNLOADING_NONE);
  Bar dl, in;
  shown_bars(m, &dl, &in);
  draw_bar_large(tr("download"), &dl, 0, LARGE_MARGIN, base + 18, bars_w);
  draw_bar_large(tr("install"), &in, 1, LARGE_MARGIN, base + 22 + BAR_LARGE_H, bars_w);
  draw_note_large(&g_note, LARGE_MARGIN, base + 25 + 2 * BAR_LARGE_H, bars_w);
  draw_play(m, PlayBox{colx, base + 18, LARGE_COLUMN_W, 56, 26, 20});
  button_sized(tr("verify"), ACT_VERIFY, CELL_FILL, BUTTON_EDGE, BOTTOM_TEXT, colx, base + 80,
               LARGE_COLUMN_W, 32, LARGE_BODY + 1);
  button_sized(tr("options"), ACT_OPTIONS, CELL_FILL, g_shell.options ? GOLD : BUTTON_EDGE,
               BOTTOM_TEXT, colx, base + 118, LARGE_COLUMN_W, 32, LARGE_BODY + 1);
  draw_footer(m, g_dw - LARGE_MARGIN, g_dh - 16, LARGE_SMALL + 1);
}

// The pages over the whole window under the top bar, drawn from the
// frame's copy of the model.
static void roms_page(const Model *) { draw_roms(); }
static void keys_page(const Model *) { draw_keys(); }

// The main page, or a page over the whole window under the top bar.
static void draw_large(const Model *m, int W, int H, void (*page)(const Model *)) {
  draw_background(W, H);
  draw_top_bar_large();
  if (page) {
    page(m);
  } else {
    draw_news_large(m);
    draw_bottom_large(m);
  }
  if (g_shell.lang_menu)
    draw_language_menu(large_lang_x(), 40, LARGE_LANG_W, LARGE_LANG_ROW, LARGE_BODY);
}

// ----------------------------------------------------------------- [draw] --

int main_text_sizes(int W, int H, UiSize out[MAIN_TEXT_SIZES]) {
  const float scale = design_scale(W, H);
  int n = 0;
  for (const UiSize &t : MAIN_TEXT) out[n++] = UiSize{t.font, t.size * scale};
  return n;
}

void back_ahead(void) {
  const unsigned char *src = g_back_src ? g_back_src : LAUNCHER_BACK;
  int len = g_back_src ? g_back_src_len : (int)LAUNCHER_BACK_SIZE;
  g_back_pixels = ui_decode_picture(src, len, &g_back_pixels_w, &g_back_pixels_h);
}

void base_ahead(int W, int H) {
  if (!g_back_pixels || text_large(W, H)) return;
  SDL_Surface *s = SDL_CreateRGBSurfaceWithFormat(0, W, H, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Renderer *r = s ? SDL_CreateSoftwareRenderer(s) : nullptr;
  SDL_Texture *pic = nullptr;
  if (r) {
    // As base_ready composes into its target, with the renderer's state
    // that ui_init sets.
    SDL_Renderer *was = R;
    R = r;
    SDL_SetRenderDrawBlendMode(R, SDL_BLENDMODE_BLEND);
    pic = ui_picture_texture(g_back_pixels, g_back_pixels_w, g_back_pixels_h);
    if (pic) {
      design_space(W, H);
      SDL_SetRenderDrawColor(R, 5, 9, 22, 255);
      SDL_RenderClear(R);
      draw_backdrop(pic, g_back_pixels_w, g_back_pixels_h, W, H);
      draw_band(W, H);
      SDL_DestroyTexture(pic);
    }
    R = was;
    SDL_DestroyRenderer(r);
  }
  if (pic) g_under = s;
  else SDL_FreeSurface(s);
}

void base_drop_ahead(void) {
  SDL_FreeSurface(g_under);
  g_under = nullptr;
}

int back_decode(const unsigned char *bytes, int len) {
  int w = 0, h = 0;
  SDL_Texture *tex = ui_load_picture_mem(bytes, len, &w, &h);
  if (!tex) return 0;
  g_back = tex, g_back_w = w, g_back_h = h;
  return 1;
}

void draw_forget(void) {
  for (Base &b : g_bases) {
    if (b.tex) SDL_DestroyTexture(b.tex);
    b = Base{};
  }
}

void draw(int W, int H) {
  g_nhits = 0;
  SDL_SetRenderDrawColor(R, 5, 9, 22, 255);
  SDL_RenderClear(R);

  // The model is too big to draw under the lock: copy it whole and let go.
  Model m = model_copy();
  news_put_first(m.news, m.news_count, m.st.updated);

  int news = !g_shell.options && !g_shell.roms;
  // The pages laid out for large text so far; the others keep the design
  // layout scaled to the window.
  int options = g_shell.options;
  if (text_large(W, H)) {
    design_space_large(W, H);
    draw_large(&m, W, H, news ? nullptr : !options ? roms_page : g_shell.keys ? keys_page : draw_options);
    if (g_shell.log) draw_log();
    focus_draw();
    return;
  }
  design_space(W, H);
  float panel_h = news ? news_height(&m) : 0;
  SDL_Texture *base = !g_draw_direct && software_renderer() ? base_ready(W, H, panel_h) : nullptr;
  int based = base != nullptr;
  if (based) SDL_RenderCopy(R, base, nullptr, nullptr);
  else draw_background(W, H);
  draw_top_bar();
  if (news) draw_news(&m, based);
  else if (!g_shell.options) draw_roms();
  else if (!g_shell.keys) draw_options(&m);
  else draw_keys();
  if (!based) draw_band(W, H);
  draw_bottom(&m);
  if (g_shell.lang_menu) draw_language_menu(720, 52, 118, 32, 13);
  if (g_shell.log) draw_log();
  focus_draw();
}
