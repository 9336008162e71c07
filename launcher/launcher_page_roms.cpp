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

// -------------------------------------------------------------- [globals] --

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
  text(FONT_BOLD, MUTE, shown, ALIGN_LEFT, 12, LIST_X, HEAD_Y, max_w);
}

static void place(int k, float y) {
  const BrowsePlace &p = g_places[k];
  int here = strcmp(p.path, g_browse.folder) == 0;
  int over = control(ACT_ROM_PLACE + k, PLACE_X, y, PLACE_W, PLACE_H);
  box(over ? CELL_LIT : CELL_FILL, PLACE_X, y, PLACE_W, PLACE_H, 6);
  edge(here ? GOLD : CELL_EDGE, PLACE_X, y, PLACE_W, PLACE_H, 6, 1);
  text(FONT_BOLD, here ? GOLD : INK, p.key ? tr(p.key) : p.name, ALIGN_LEFT, 13, PLACE_X + 12, y + 6,
       PLACE_W - 24);
}

// 1 when the copy would refuse the file of e for what it is.
static int refused(const BrowseEntry &e) {
  return e.kind == BROWSE_FILE && e.rom.verdict >= ROM_NOT_DS;
}

// The mark in front of an entry: an arrow up for the parent, the folder
// of the top bar for a folder, a pill with the file's kind for a ROM.
static void entry_mark(const BrowseEntry &e, float y) {
  float x = LIST_X + 10;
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
    text(FONT_BOLD, NAVY, kind, ALIGN_CENTER, 9, x + 11, y + 9.5f, 0);
  }
}

// What a ROM's header says it is: its title, game code and region, as a
// player tells two files of one game apart.
static void entry_identity(const BrowseEntry &e, char *out, size_t size) {
  out[0] = 0;
  if (e.kind != BROWSE_FILE || !e.rom.id.code[0]) return;
  const char *region = rom_region(&e.rom.id);
  snprintf(out, size, "%s%s%s%s%s", e.rom.id.title, e.rom.id.title[0] ? " · " : "", e.rom.id.code,
           region ? " · " : "", region ? tr(region) : "");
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
  int over = control(ACT_ROM_ENTRY + i, LIST_X, y + 3, LIST_W, 24);
  if (over) box(CELL_LIT, LIST_X, y + 3, LIST_W, 24, 6);
  if (refused(e) && over) g_pointed = i;
  entry_mark(e, y);
  char identity[64];
  entry_identity(e, identity, sizeof identity);
  float id_w = identity[0] ? ID_W : 0;
  // The game's own icon, as the DS menu shows it, before the name.
  float name_x = LIST_X + 44 + (g_icon_column ? 32 : 0);
  if (SDL_Texture *icon = icon_of(i)) {
    const SDL_FRect to = {px_x(LIST_X + 44), px_y(y + 3), px_len(24), px_len(24)};
    SDL_SetTextureAlphaMod(icon, refused(e) ? 110 : 255);
    SDL_RenderCopyF(g_ren, icon, nullptr, &to);
  }
  const char *name = e.kind == BROWSE_PARENT ? tr("roms_parent") : e.name;
  text(FONT_BODY, refused(e) ? DIM : INK, name, ALIGN_LEFT, 14, name_x, y + 6,
       LIST_X + LIST_W - 12 - name_x - id_w);
  if (identity[0])
    text(FONT_BODY, refused(e) ? DIM : MUTE, identity, ALIGN_RIGHT, 12, LIST_X + LIST_W - 12, y + 8,
         id_w - 16);
}

// Why the copy would refuse entry i, in the player's language.
static void refusal_line(int i, char *out, size_t size) {
  char a[ROM_FILE_NAME], b[64];
  const char *key = rom_refusal(&g_browse.entries[i].rom, a, sizeof a, b, sizeof b);
  tr_fill(out, size, key ? tr(key) : "", tr(a), tr(b));
}

// --------------------------------------------------------------- [public] --

void draw_roms(void) {
  page_open(tr("rom_title"), ACT_ROMS_CLOSE);

  text(FONT_BOLD, MUTE, tr("roms_places"), ALIGN_LEFT, 12, PLACE_X, HEAD_Y, PLACE_W);
  for (int k = 0; k < g_nplaces; k++) place(k, LIST_Y + PLACE_STEP * k);

  folder_heading(g_browse.folder, LIST_W);
  g_pointed = -1;
  g_icon_column = 0;
  for (int i = 0; i < g_browse.count && !g_icon_column; i++) g_icon_column = g_browse.entries[i].has_icon;
  int shown = list_rows(LIST, g_shell.roms_top, g_browse.count, 1, entry);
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
    text(FONT_BODY, MUTE, tr("roms_empty"), ALIGN_LEFT, 14, LIST_X + 44, LIST_Y + ROW_H * shown + 6, 0);
  scroll_bar(LIST, g_shell.roms_top, g_browse.count);

  rule(col(0xFFFFFF18), 22, 408, 1056, 1);
  char line[BROWSE_PATH + 200];
  if (g_roms_reading[0]) {
    tr_fill(line, sizeof line, tr("roms_reading"), g_roms_reading);
    text(FONT_BODY, MUTE, line, ALIGN_LEFT, 13, 40, 423, 1020);
  } else if (g_roms_notice) {
    text(FONT_BODY, FAIL_INK, tr(g_roms_notice), ALIGN_LEFT, 13, 40, 423, 1020);
  } else if (g_pointed >= 0) {
    refusal_line(g_pointed, line, sizeof line);
    text(FONT_BODY, FAIL_INK, line, ALIGN_LEFT, 13, 40, 423, 1020);
  } else if (g_browse.left_out > 0) {
    char count[16];
    snprintf(count, sizeof count, "%d", g_browse.left_out);
    tr_fill(line, sizeof line, tr("roms_more"), count);
    text(FONT_BODY, MUTE, line, ALIGN_LEFT, 13, 40, 423, 1020);
  } else {
    char help[512];
    pad_text(help, sizeof help, "roms_help", pad_ok_button(), pad_back_button());
    text(FONT_BODY, MUTE, help, ALIGN_LEFT, 13, 40, 423, 1020);
  }
}
