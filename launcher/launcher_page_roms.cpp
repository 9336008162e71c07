// launcher_page_roms: the launcher's own ROM browser, which replaces the news
// panel while g_shell.roms is set on the main page. Places to jump to on the
// left, the folder's listing on the right (parent folder, folders, ROM
// files), ROM_ROWS rows at a time from g_shell.roms_top, and a help line or
// the message of a folder that would not open. It only draws and records
// areas; going to a folder and taking a file are launcher_input's. Main
// thread.
#include <stdio.h>
#include <string.h>

#include "launcher.h"
#include "lnch_browse.h"
#include "lnch_rom.h"
#include "lnch_text.h"

// ------------------------------------------------------------ [constants] --

static constexpr float PLACE_X = 40, PLACE_W = 196, PLACE_H = 28, PLACE_STEP = 34;
static constexpr float LIST_X = 256, LIST_W = 800, LIST_Y = 148, ROW_H = 30;
static constexpr ListView LIST = {LIST_X, LIST_Y, LIST_W, ROW_H, ROM_ROWS, 1066};
static constexpr float HEAD_Y = 126;
static constexpr uint32_t NAVY = col(0x0B1430FF);
static constexpr uint32_t DIM = col(0x6A7699FF);  // a file the copy would refuse
static constexpr float ID_W = 300;                // the identity column at a row's right

// Where the browser puts its parts, in design units, and its text sizes:
// the design layout's constants, or the large-text layout's for the window.
struct Geo {
  float place_x, place_w, place_h, place_step;
  float list_x, list_w, list_y, row_h, head_y, id_w;
  ListView list;
  float foot_x, foot_y, foot_w;  // the line under the list, from its rule
  float kind;                    // the size of a file's kind on its chip
  float foot_size;               // the foot line's text
};
static constexpr Geo DESIGN_GEO = {PLACE_X, PLACE_W, PLACE_H, PLACE_STEP, LIST_X, LIST_W, LIST_Y,
                                   ROW_H,   HEAD_Y,  ID_W,    LIST,       40,     408,    1020, 9, 13};

// -------------------------------------------------------------- [globals] --

static Geo g_geo = DESIGN_GEO;  // the layout of the frame being drawn
// The identities leave out the game's title, which the files' names mostly
// say, because one of them would be cut in the narrow column of large text.
static int g_untitled;
static int g_pointed;  // the refused entry focused or under the mouse this frame, or -1
// The icons of the rows shown, made when a row first shows them: the
// listing's serial and the entry each texture was made for.
static struct {
  SDL_Texture *tex;
  int serial, entry;
} g_icons[ROM_ROWS];
static int g_icon_column;  // some file of the listing has an icon: names move right of it

// -------------------------------------------------------------- [helpers] --

// The folder as a heading no wider than max_w: its end, which tells where
// one is, with "…" for the start that did not fit.
static void folder_heading(const char *folder, float max_w) {
  auto width = [](const char *s) { return ui_text_width(FONT_BOLD, s, px_len(12)) / S; };
  char shown[BROWSE_PATH + 4];
  snprintf(shown, sizeof shown, "%s", folder);
  for (const char *p = folder; width(shown) > max_w;) {
    p = strchr(p + 1, '/');
    if (!p) break;  // one long name: cut at its end as any text is
    snprintf(shown, sizeof shown, "…%s", p);
  }
  text(FONT_BOLD, MUTE, shown, ALIGN_LEFT, 12, g_geo.list_x, g_geo.head_y, max_w);
}

static void place(int k, float y) {
  const BrowsePlace &p = g_places[k];
  int here = strcmp(p.path, g_browse.folder) == 0;
  int over = control(ACT_ROM_PLACE + k, g_geo.place_x, y, g_geo.place_w, g_geo.place_h);
  box(over ? CELL_LIT : CELL_FILL, g_geo.place_x, y, g_geo.place_w, g_geo.place_h, 6);
  edge(here ? GOLD : CELL_EDGE, g_geo.place_x, y, g_geo.place_w, g_geo.place_h, 6, 1);
  text(FONT_BOLD, here ? GOLD : INK, p.key ? tr(p.key) : p.name, ALIGN_LEFT, 13, g_geo.place_x + 12, y + 6,
       g_geo.place_w - 24);
}

// 1 when the copy would refuse the file of e for what it is.
static int refused(const BrowseEntry &e) {
  return e.kind == BROWSE_FILE && e.rom.verdict >= ROM_NOT_DS;
}

// The mark in front of an entry: an arrow up for the parent, the folder
// of the top bar for a folder, a pill with the file's kind for a ROM.
static void entry_mark(const BrowseEntry &e, float y) {
  float x = g_geo.list_x + 10;
  if (e.kind == BROWSE_PARENT) {
    ui_triangle(GOLD, px_x(x + 3), px_y(y + 20), px_x(x + 15), px_y(y + 20), px_x(x + 9), px_y(y + 9));
  } else if (e.kind == BROWSE_FOLDER) {
    box(GOLD, x, y + 8, 8, 5, 1.5f);
    ui_round_rect(GOLD, col(0xB8892FFF), px_x(x), px_y(y + 10.5f), px_len(18), px_len(13), px_len(2));
  } else {
    const char *dot = strrchr(e.name, '.');
    char kind[4] = "";
    for (int i = 0; dot && i < 3 && dot[i + 1]; i++)
      kind[i] = (char)(dot[i + 1] >= 'a' && dot[i + 1] <= 'z' ? dot[i + 1] - 32 : dot[i + 1]);
    box(refused(e) ? DIM : GOLD, x - 4, y + 8, 30, 15, 4);
    text(FONT_BOLD, NAVY, kind, ALIGN_CENTER, g_geo.kind, x + 11, y + 15.5f - g_geo.kind * 2 / 3, 0);
  }
}

// What a ROM's header says it is: its title (unless titled is 0), game code
// and region, as a player tells two files of one game apart.
static void entry_identity(const BrowseEntry &e, char *out, size_t size, int titled = 1) {
  out[0] = 0;
  if (e.kind != BROWSE_FILE || !e.rom.id.code[0]) return;
  const char *region = rom_region(&e.rom.id);
  const char *title = titled ? e.rom.id.title : "";
  snprintf(out, size, "%s%s%s%s%s", title, title[0] ? " · " : "", e.rom.id.code, region ? " · " : "",
           region ? tr(region) : "");
}

// The texture of entry i's icon, made once for as long as the row shows
// it; null when it has none or no texture can be made.
static SDL_Texture *icon_of(int i) {
  const BrowseEntry &e = g_browse.entries[i];
  if (!e.has_icon) return nullptr;
  auto &slot = g_icons[i % ROM_ROWS];  // rows shown at once hold ROM_ROWS indexes in a row
  if (slot.tex && slot.serial == g_browse.serial && slot.entry == i) return slot.tex;
  if (slot.tex) SDL_DestroyTexture(slot.tex);
  slot.tex = SDL_CreateTexture(g_ren, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, ROM_ICON_SIDE,
                               ROM_ICON_SIDE);
  slot.serial = g_browse.serial;
  slot.entry = i;
  if (!slot.tex) return nullptr;
  static uint32_t px[ROM_ICON_SIDE * ROM_ICON_SIDE];
  rom_banner_icon(e.banner, px);
  SDL_UpdateTexture(slot.tex, nullptr, px, ROM_ICON_SIDE * 4);
  SDL_SetTextureBlendMode(slot.tex, SDL_BLENDMODE_BLEND);
  return slot.tex;
}

static void entry(int i, float y) {
  const BrowseEntry &e = g_browse.entries[i];
  int over = control(ACT_ROM_ENTRY + i, g_geo.list_x, y + 3, g_geo.list_w, 24);
  if (over) box(CELL_LIT, g_geo.list_x, y + 3, g_geo.list_w, 24, 6);
  if (refused(e) && over) g_pointed = i;
  entry_mark(e, y);
  char identity[64];
  entry_identity(e, identity, sizeof identity, !g_untitled);
  float id_w = identity[0] ? g_geo.id_w : 0;
  // The game's own icon, as the DS menu shows it, before the name.
  float name_x = g_geo.list_x + 44 + (g_icon_column ? 32 : 0);
  if (SDL_Texture *icon = icon_of(i)) {
    const SDL_FRect to = {px_x(g_geo.list_x + 44), px_y(y + 3), px_len(24), px_len(24)};
    SDL_SetTextureAlphaMod(icon, refused(e) ? 110 : 255);
    SDL_RenderCopyF(g_ren, icon, nullptr, &to);
  }
  const char *name = e.kind == BROWSE_PARENT ? tr("roms_parent") : e.name;
  text(FONT_BODY, refused(e) ? DIM : INK, name, ALIGN_LEFT, 14, name_x, y + 6,
       g_geo.list_x + g_geo.list_w - 12 - name_x - id_w);
  if (identity[0])
    text(FONT_BODY, refused(e) ? DIM : MUTE, identity, ALIGN_RIGHT, 12, g_geo.list_x + g_geo.list_w - 12, y + 8,
         id_w - 16);
}

// Why the copy would refuse entry i, in the player's language.
static void refusal_line(int i, char *out, size_t size) {
  char a[ROM_FILE_NAME], b[64];
  const char *key = rom_refusal(&g_browse.entries[i].rom, a, sizeof a, b, sizeof b);
  tr_fill(out, size, key ? tr(key) : "", tr(a), tr(b));
}

// --------------------------------------------------------------- [public] --

// The browser laid out for large text over the whole window under the top
// bar: the places in a narrow column, the same rows beside them, the foot's
// line under them.
static void open_large(void) {
  const float x = 12, y = 46, w = g_dw - 24, h = g_dh - 52, in = x + 14, iw = w - 28;
  frame_at(x, y, w, h);
  text(FONT_TITLE, GOLD, tr("rom_title"), ALIGN_LEFT, 17, in, y + 7, iw - 40);
  uint32_t c = control(ACT_ROMS_CLOSE, x + w - 36, y + 2, 32, 28) ? GOLD : INK;
  text(FONT_BOLD, c, "×", ALIGN_CENTER, 20, x + w - 20, y + 3, 0);
  rule(col(0xFFFFFF22), x, y + 32, w, 1);
  Geo &g = g_geo;
  g.head_y = y + 40;
  g.place_x = in, g.place_w = iw * 0.27f, g.place_h = 26, g.place_step = 30;
  g.list_y = g.head_y + 20;
  g.list_x = in + g.place_w + 12, g.list_w = in + iw - 10 - g.list_x;
  g.foot_x = in, g.foot_w = iw, g.foot_y = y + h - 36, g.foot_size = LARGE_BODY;
  g.row_h = (g.foot_y - 4 - g.list_y) / ROM_ROWS;
  if (g.row_h > 34) g.row_h = 34;
  g.id_w = g.list_w * 0.45f;
  g.list = ListView{g.list_x, g.list_y, g.list_w, g.row_h, ROM_ROWS, x + w - 9};
  g.kind = LARGE_SMALL - 0.5f;
}

void draw_roms(void) {
  if (g_large) {
    open_large();
  } else {
    g_geo = DESIGN_GEO;
    page_open(tr("rom_title"), ACT_ROMS_CLOSE);
  }

  text(FONT_BOLD, MUTE, tr("roms_places"), ALIGN_LEFT, 12, g_geo.place_x, g_geo.head_y, g_geo.place_w);
  for (int k = 0; k < g_nplaces; k++) place(k, g_geo.list_y + g_geo.place_step * k);

  folder_heading(g_browse.folder, g_geo.list_w);
  g_pointed = -1;
  g_icon_column = 0;
  g_untitled = 0;
  for (int i = 0; g_large && i < g_browse.count && !g_untitled; i++) {
    char identity[64];
    entry_identity(g_browse.entries[i], identity, sizeof identity);
    g_untitled = ui_text_width(FONT_BODY, identity, px_len(12)) > px_len(g_geo.id_w - 16);
  }
  for (int i = 0; i < g_browse.count && !g_icon_column; i++) g_icon_column = g_browse.entries[i].has_icon;
  int shown = list_rows(g_geo.list, g_shell.roms_top, g_browse.count, 1, entry);
  // The focus on an entry, or on none yet: then on the listing's main
  // element, which the entries just drawn tell (focus_hit).
  if (g_pointed < 0 && (g_shell.focus == 0 || (g_shell.focus >= ACT_ROM_ENTRY &&
                                               g_shell.focus < ACT_ROM_ENTRY + g_browse.count))) {
    int f = focus_hit();
    int i = f >= 0 ? g_hits[f].id - ACT_ROM_ENTRY : -1;
    if (i >= 0 && i < g_browse.count && refused(g_browse.entries[i])) g_pointed = i;
  }
  int files = g_browse.count - (g_browse.count && g_browse.entries[0].kind == BROWSE_PARENT);
  if (files == 0 && !g_roms_reading[0])
    text(FONT_BODY, MUTE, tr("roms_empty"), ALIGN_LEFT, 14, g_geo.list_x + 44, g_geo.list_y + g_geo.row_h * shown + 6, 0);
  scroll_bar(g_geo.list, g_shell.roms_top, g_browse.count);

  rule(col(0xFFFFFF18), g_geo.foot_x - 18, g_geo.foot_y, g_geo.foot_w + 36, 1);
  char line[BROWSE_PATH + 200];
  if (g_roms_reading[0]) {
    tr_fill(line, sizeof line, tr("roms_reading"), g_roms_reading);
    text(FONT_BODY, MUTE, line, ALIGN_LEFT, g_geo.foot_size, g_geo.foot_x, g_geo.foot_y + 15, g_geo.foot_w);
  } else if (g_roms_notice) {
    text(FONT_BODY, FAIL_INK, tr(g_roms_notice), ALIGN_LEFT, g_geo.foot_size, g_geo.foot_x, g_geo.foot_y + 15, g_geo.foot_w);
  } else if (g_pointed >= 0) {
    refusal_line(g_pointed, line, sizeof line);
    text(FONT_BODY, FAIL_INK, line, ALIGN_LEFT, g_geo.foot_size, g_geo.foot_x, g_geo.foot_y + 15, g_geo.foot_w);
  } else if (g_browse.left_out > 0) {
    char count[16];
    snprintf(count, sizeof count, "%d", g_browse.left_out);
    tr_fill(line, sizeof line, tr("roms_more"), count);
    text(FONT_BODY, MUTE, line, ALIGN_LEFT, g_geo.foot_size, g_geo.foot_x, g_geo.foot_y + 15, g_geo.foot_w);
  } else {
    char help[512];
    pad_text(help, sizeof help, "roms_help", pad_ok_button(), pad_back_button());
    text(FONT_BODY, MUTE, help, ALIGN_LEFT, g_geo.foot_size, g_geo.foot_x, g_geo.foot_y + 15, g_geo.foot_w);
  }
}
