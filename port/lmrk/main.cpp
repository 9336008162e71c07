// lmrk: the stand-in for the port's game. It reads what the real game reads
// from its folder (settings.ini, controls.ini, lang/) through the shared
// modules, opens a window and shows which DS buttons are held and which
// hotkey was pressed last. Escape, the "menu" action or closing the window
// ends it.
//
// Environment:
//   LMRK_LAUNCHER=1        started by the launcher: one line is appended to
//                          played.log in the game folder.
//   LMRK_GAME_SECONDS=N    ends by itself after N seconds (for tests).
//   LMRK_GAME_DUMP         (any value) prints the settings, the HD pack in
//                          use and the bindings as loaded, in the form of
//                          controls.ini, and ends without opening a window.
// The HD pack (textures/hd-pack/, whole once its hd-pack.txt is there) is used
// under a shared lock on textures/hd-pack.lock, held while the game runs, so
// the pack tool never changes it under the game; while the tool holds the
// lock the game runs without the pack.
// Hotkeys are also written to standard output as "lmrk: hotkey <name>", and
// every change of the held DS buttons as "lmrk: held 0x<mask>".
#include <SDL.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <time.h>
#include <unistd.h>

#include "controls.h"
#include "files.h"
#include "pack_mark.h"
#include "uitext.h"

#define STB_EASY_FONT_IMPLEMENTATION
#include <stb_easy_font.h>

// ------------------------------------------------------------ [constants] --

static const char *const LANGUAGE_WORD[6] = {"", "english", "french", "german", "italian", "spanish"};
static const int WIN_W = 640, WIN_H = 420;
static const float TEXT_SCALE = 2.0f;  // stb_easy_font's glyphs are 7 px high
// Latin-1 letters U+00C0..U+00FF without their accents, for the ASCII font.
static const char LATIN1_FOLD[] = "AAAAAAACEEEEIIIIDNOOOOOxOUUUUYTsaaaaaaaceeeeiiiidnooooo/ouuuuyty";

// ---------------------------------------------------------------- [types] --

struct Settings {
  int fullscreen = 0;
  int volume = 100;
  int language = 1;
  int pack = 0;  // number of the HD pack in use, 0 for none
};

// -------------------------------------------------------------- [helpers] --

// The value of the last line of text setting key ("key = value", blanks
// around the "=" allowed) into out; 0 when no line sets it.
static int ini_value(const char *text, const char *key, char *out, size_t size) {
  size_t klen = strlen(key);
  int found = 0;
  for (const char *line = text; line && *line; line = strchr(line, '\n') ? strchr(line, '\n') + 1 : nullptr) {
    const char *p = line + strspn(line, " \t");
    if (strncmp(p, key, klen) != 0) continue;
    p += klen;
    p += strspn(p, " \t");
    if (*p != '=') continue;
    p++;
    p += strspn(p, " \t");
    size_t n = strcspn(p, "\n");
    while (n > 0 && strchr(" \t\r", p[n - 1])) n--;
    snprintf(out, size, "%.*s", (int)n, p);
    found = 1;
  }
  return found;
}

static int language_number(const char *word) {
  for (int i = 1; i <= 5; i++)
    if (strcmp(word, LANGUAGE_WORD[i]) == 0) return i;
  return 1;
}

// settings.ini as the launcher writes it: menu_language, or language when
// that gives English; fullscreen; volume 0..100 (else 100).
static Settings settings_load(void) {
  Settings s;
  static char text[65536];
  if (file_read_start("settings.ini", text, sizeof text) < 0) return s;
  char v[64];
  if (ini_value(text, "menu_language", v, sizeof v)) s.language = language_number(v);
  if (s.language == 1 && ini_value(text, "language", v, sizeof v)) s.language = language_number(v);
  if (ini_value(text, "fullscreen", v, sizeof v)) s.fullscreen = atoi(v) != 0;
  if (ini_value(text, "volume", v, sizeof v)) s.volume = atoi(v);
  if (s.volume < 0 || s.volume > 100) s.volume = 100;
  return s;
}

// The number of the whole HD pack in place, 0 when there is none or the
// pack tool is changing it. The shared lock stays with the game until it ends.
static int pack_take(void) {
  // Without a lock file no tool has ever run here, and nothing changes the
  // pack (one put in by hand, say).
  int lock = open(HD_PACK_LOCK, O_RDONLY | O_CLOEXEC);
  if (lock >= 0 && flock(lock, LOCK_SH | LOCK_NB) != 0) {
    close(lock);
    return 0;
  }
  return pack_mark_read(HD_PACK_DIR);
}

static void note_launcher_start(void) {
  const char *by = getenv("LMRK_LAUNCHER");
  if (!by || strcmp(by, "1") != 0) return;
  FILE *f = fopen("played.log", "ab");
  if (!f) return;
  char when[32];
  time_t now = time(nullptr);
  strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", localtime(&now));
  fprintf(f, "%s started by the launcher\n", when);
  fclose(f);
}

static void dump(const Settings &s) {
  printf("language = %s\nfullscreen = %d\nvolume = %d\n", LANGUAGE_WORD[s.language], s.fullscreen, s.volume);
  if (s.pack > 0) printf("hd_pack = hd-pack-%d\n", s.pack);
  else printf("hd_pack = none\n");
  for (int a = 0; a < CTL_COUNT; a++) {
    char line[256];
    controls_line(a, line, sizeof line);
    printf("%s\n", line);
  }
}

// UTF-8 text as printable ASCII for stb_easy_font: accents dropped, other
// characters become "?".
static void to_ascii(const char *text, char *out, size_t size) {
  size_t n = 0;
  for (const unsigned char *p = (const unsigned char *)text; *p && n + 1 < size;) {
    unsigned cp = *p++;
    int more = cp >= 0xF0 ? 3 : cp >= 0xE0 ? 2 : cp >= 0xC0 ? 1 : 0;
    cp &= more ? 0x3Fu >> more : 0x7Fu;
    for (; more && (*p & 0xC0) == 0x80; more--) cp = (cp << 6) | (*p++ & 0x3F);
    if (cp >= 32 && cp < 127)
      out[n++] = (char)cp;
    else if (cp >= 0xC0 && cp <= 0xFF)
      out[n++] = LATIN1_FOLD[cp - 0xC0];
    else
      out[n++] = '?';
  }
  out[n] = 0;
}

static void draw_text(SDL_Renderer *r, float x, float y, const char *text, SDL_Color c) {
  static char vbuf[64 * 1024];
  static int index[6 * (sizeof vbuf / 64)];
  char ascii[256];
  to_ascii(text, ascii, sizeof ascii);
  unsigned char rgba[4] = {c.r, c.g, c.b, c.a};
  int quads = stb_easy_font_print(x / TEXT_SCALE, y / TEXT_SCALE, ascii, rgba, vbuf, sizeof vbuf);
  for (int q = 0; q < quads; q++) {
    const int corner[6] = {0, 1, 2, 0, 2, 3};
    for (int i = 0; i < 6; i++) index[6 * q + i] = 4 * q + corner[i];
  }
  SDL_RenderSetScale(r, TEXT_SCALE, TEXT_SCALE);
  SDL_RenderGeometryRaw(r, nullptr, (const float *)vbuf, 16, (const SDL_Color *)(vbuf + 12), 16, nullptr, 0,
                        4 * quads, index, 6 * quads, 4);
  SDL_RenderSetScale(r, 1, 1);
}

static void draw(SDL_Renderer *r, const Settings &s, unsigned held, int hotkey) {
  const SDL_Color ink = {230, 230, 240, 255}, mute = {110, 120, 150, 255}, gold = {240, 200, 90, 255};
  SDL_SetRenderDrawColor(r, 14, 26, 61, 255);
  SDL_RenderClear(r);
  char line[256];
  snprintf(line, sizeof line, "Lumarka (stand-in)   volume %d   %s   %s", s.volume,
           s.fullscreen ? "fullscreen" : "window", LANGUAGE_WORD[s.language]);
  draw_text(r, 20, 16, line, gold);
  if (s.pack > 0) {
    snprintf(line, sizeof line, "HD pack hd-pack-%d", s.pack);
    draw_text(r, 360, 386, line, gold);
  }
  for (int a = 0; a < CTL_DS_BUTTONS; a++) {
    bool down = held & (1u << g_ctl[a].ds_bit);
    float y = 50 + 24 * a;
    char key[64];
    controls_key_label(g_ctl_key[a][0], key, sizeof key);
    draw_text(r, 20, y, ui_tr(g_ctl[a].label), down ? gold : mute);
    draw_text(r, 400, y, ui_tr(key), down ? gold : mute);
  }
  snprintf(line, sizeof line, "%s", hotkey >= 0 ? ui_tr(g_ctl[hotkey].label) : "-");
  draw_text(r, 20, 350, "Hotkey:", mute);
  draw_text(r, 120, 350, line, ink);
  draw_text(r, 20, 386, "Esc ends", mute);
  SDL_RenderPresent(r);
}

// The window's loop; returns the exit code.
static int run(const Settings &s) {
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS) != 0) {
    fprintf(stderr, "lmrk: SDL: %s\n", SDL_GetError());
    return 1;
  }
  Uint32 flags = SDL_WINDOW_RESIZABLE | (s.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  SDL_Window *win = SDL_CreateWindow("Lumarka", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, WIN_W, WIN_H, flags);
  SDL_Renderer *r = win ? SDL_CreateRenderer(win, -1, 0) : nullptr;
  if (win && !r) r = SDL_CreateRenderer(win, -1, SDL_RENDERER_SOFTWARE);
  if (!r) {
    fprintf(stderr, "lmrk: window: %s\n", SDL_GetError());
    SDL_Quit();
    return 1;
  }
  SDL_RenderSetLogicalSize(r, WIN_W, WIN_H);
  const char *seconds = getenv("LMRK_GAME_SECONDS");
  Uint64 end = seconds ? SDL_GetTicks64() + (Uint64)(atof(seconds) * 1000) : 0;
  SDL_GameController *pad = nullptr;
  int hotkey = -1;
  unsigned shown = 0;  // the held mask last written out
  for (bool going = true; going && (!end || SDL_GetTicks64() < end);) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      int action = -1;
      if (e.type == SDL_QUIT) going = false;
      if (e.type == SDL_KEYDOWN && !e.key.repeat) {
        if (e.key.keysym.scancode == SDL_SCANCODE_ESCAPE) going = false;
        action = controls_key_action(e.key.keysym.scancode, e.key.keysym.mod);
      }
      if (e.type == SDL_CONTROLLERBUTTONDOWN) action = controls_pad_owner(e.cbutton.button);
      if (e.type == SDL_CONTROLLERDEVICEADDED && !pad) {
        pad = SDL_GameControllerOpen(e.cdevice.which);
        controls_pad_detect(pad);
      }
      if (action >= CTL_DS_BUTTONS) {
        hotkey = action;
        printf("lmrk: hotkey %s\n", g_ctl[action].name);
        fflush(stdout);
        if (strcmp(g_ctl[action].name, "menu") == 0) going = false;
      }
    }
    unsigned held = controls_ds_keys(SDL_GetKeyboardState(nullptr)) | controls_ds_pad(pad);
    if (held != shown) {
      printf("lmrk: held 0x%03x\n", held);
      fflush(stdout);
      shown = held;
    }
    draw(r, s, held, hotkey);
    SDL_Delay(15);
  }
  if (pad) SDL_GameControllerClose(pad);
  SDL_DestroyRenderer(r);
  SDL_DestroyWindow(win);
  SDL_Quit();
  return 0;
}

// ---------------------------------------------------------------- [entry] --

int main(void) {
  SDL_SetMainReady();
  // The game's files are beside it, whatever folder it was started from.
  if (char *base = SDL_GetBasePath()) {
    if (chdir(base) != 0) fprintf(stderr, "lmrk: can't go to %s\n", base);
    SDL_free(base);
  }
  note_launcher_start();
  Settings s = settings_load();
  s.pack = pack_take();
  controls_load();
  ui_lang_load(s.language);
  if (getenv("LMRK_GAME_DUMP")) {
    dump(s);
    return 0;
  }
  return run(s);
}
