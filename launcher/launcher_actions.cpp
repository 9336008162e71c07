// launcher_actions: what every click and key of the window does. The main
// loop finds the element under a click (or takes Return and the controller's
// A for PLAY) and calls action(id), which acts at once on the main thread:
// pages and menus, settings writes, the background work, links, the ROM
// picker, the game start and the capture of a binding. Failures the player
// must see go to the install bar as failed; g_m is locked only for that.
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "controls.h"
#include "launcher.h"
#include "lnch_ini.h"
#include "lnch_keys.h"
#include "lnch_proc.h"
#include "lnch_text.h"
#include "lnch_work.h"
#include "uitext.h"

// ------------------------------------------------------------- constants --

static constexpr const char CHAT_URL[] = LMRK_CHAT_URL;
static constexpr const char REPO_URL[] = LMRK_REPO_URL;
static constexpr const char RELEASES_URL[] = LMRK_REPO_URL "/releases";

static constexpr int KEYS_TOP_MAX = 20;  // 29 actions, 9 rows shown
static constexpr int PICKER_LINE = 1024;
static constexpr Uint32 PICKER_POLL_MS = 30;
static constexpr const char ROM_FILTER[] = "Nintendo DS ROM | *.nds *.NDS *.zip *.ZIP";

// --------------------------------------------------------------- helpers --

static void open_url(const char *url) {
  if (SDL_OpenURL(url) != 0) fprintf(stderr, "launcher: can't open %s\n", url);
}

static void change_language(int n) {
  g_lang = n;
  tr_set_language(n);
  // The bindings page names actions in the game's menu language.
  if (g_keys) ui_lang_load(n);
  // Both keys are tried: the game reads either.
  settings_set("language", LANGUAGE_KEY[n]);
  settings_set("menu_language", LANGUAGE_KEY[n]);
  work_news_language(NOTES_LANG[n]);
}

static void set_mode(int classic) {
  if (settings_set("mode", classic ? "classic" : "enhanced")) g_classic = classic;
  work_settings_changed();
}

static void flip_fullscreen(void) {
  if (settings_set("fullscreen", g_fullscreen ? "0" : "1")) g_fullscreen = !g_fullscreen;
}

static void reset_options(void) {
  // Each write only after the one before it landed, so a refusal leaves the
  // file as it was from the first key on.
  if (settings_set("mode", "enhanced") && settings_set("fullscreen", "0") &&
      settings_set("volume", "100")) {
    g_classic = 0;
    g_fullscreen = 0;
    g_volume = 100;
  }
  settings_reread();
  work_settings_changed();
}

static void change_size(void) {
  int current = size_fit(g_size);
  int largest = size_fit(0);
  int next = current >= largest ? 100 : current == 100 ? 125 : 150;
  char value[16];
  snprintf(value, sizeof value, "%d", next);
  if (!settings_update("launcher.ini", "size", value)) {
    show_install_error(tr("err_settings"));
    return;
  }
  g_size = next;
  size_apply();
}

static void reset_keys(void) {
  controls_defaults();
  g_cap = -1;
  if (!keys_save()) {
    show_install_error(tr("err_keys"));
    controls_load();  // show what the file really holds
  }
}

static void play(void) {
  setenv("LMRK_LAUNCHER", "1", 1);
  pid_t pid = fork();
  if (pid == 0) start_game_child();
  if (pid > 0) {
    SDL_Event quit;
    SDL_zero(quit);
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    return;
  }
  char err[32];
  char msg[200];
  snprintf(err, sizeof err, "error %d", errno);
  snprintf(msg, sizeof msg, tr("err_play"), err);
  show_install_error(msg);
}

// One file chooser run to its end. 1 a path was chosen; 0 nothing chosen
// (cancelled, or no absolute path printed); -1 it failed; 127 it is missing.
static int picker_run(char *const argv[], char *path, size_t size) {
  Proc *p = proc_start(argv, nullptr, nullptr);
  if (!p) return 127;
  char line[PICKER_LINE];
  int got = 0;
  for (;;) {
    int r = proc_read_line(p, line, sizeof line);
    if (r < 0) break;
    if (r == 0) {
      SDL_Delay(PICKER_POLL_MS);
      continue;
    }
    // Warnings arrive on the same pipe; only an absolute path is an answer.
    if (line[0] == '/') {
      snprintf(path, size, "%s", line);
      got = 1;
    }
  }
  int code = proc_exit_code(p);
  proc_free(p);
  if (code == 127) return 127;
  if (code != 0 && code != 1) return -1;
  return code == 0 && got ? 1 : 0;
}

// ---------------------------------------------------------------- public --

int rom_pick(char *path, size_t size) {
  char title[200];
  snprintf(title, sizeof title, "%s", tr("rom_title"));
  char filter[sizeof ROM_FILTER];
  memcpy(filter, ROM_FILTER, sizeof filter);
  char zenity[] = "zenity", sel[] = "--file-selection", ttl[] = "--title", flt[] = "--file-filter";
  char kdialog[] = "kdialog", open[] = "--getopenfilename", here[] = ".";
  char kfilter[] = "*.nds *.NDS *.zip *.ZIP";
  char *const zenity_argv[] = {zenity, sel, ttl, title, flt, filter, nullptr};
  char *const kdialog_argv[] = {kdialog, open, here, kfilter, nullptr};
  char *const *const candidates[] = {zenity_argv, kdialog_argv};
  for (char *const *argv : candidates) {
    int r = picker_run(argv, path, size);
    if (r != 127) return r;
  }
  return -1;
}

void folder_url(const char *base, char *url, size_t size) {
  // Always "file:///" and the folder as SDL gives it: an absolute Linux
  // folder so reads "file:////...", which the desktop openers take as the
  // same local path.
  snprintf(url, size, "file:///%s", base);
  for (char *c = url; *c; c++)
    if (*c == '\\') *c = '/';
}

void show_install_error(const char *msg) {
  SDL_LockMutex(g_m.lock);
  snprintf(g_m.in.label, sizeof g_m.in.label, "%.199s", msg);
  g_m.in.state = 2;
  SDL_UnlockMutex(g_m.lock);
}

void settings_reread(void) {
  // The texts on screen follow the language chosen in this run, stored or
  // not; only the other settings go back to what the file holds.
  int lang = g_lang;
  settings_read();
  g_lang = lang;
}

int settings_set(const char *key, const char *value) {
  if (settings_update("settings.ini", key, value)) return 1;
  show_install_error(tr("err_settings"));
  return 0;
}

void volume_from_mouse(int x) {
  float v = ((x - OX) / S - 840.0f) / 170.0f * 100.0f + 0.5f;
  int volume = v < 0 ? 0 : v > 100 ? 100 : (int)v;
  g_volume = volume;
}

void keys_scroll(int delta) {
  long long top = (long long)g_keys_top + delta;
  g_keys_top = top < 0 ? 0 : top > KEYS_TOP_MAX ? KEYS_TOP_MAX : (int)top;
}

void keys_open(int page) {
  g_keys = page;
  g_keys_top = 0;
  g_cap = -1;
  controls_load();
  ui_lang_load(g_lang);
  for (int i = 0; !g_pad && i < SDL_NumJoysticks(); i++)
    if (SDL_IsGameController(i)) g_pad = SDL_GameControllerOpen(i);
  controls_pad_detect(g_pad);
}

void keys_done(int result) {
  g_cap = -1;
  if (result == 1 && !keys_save()) {
    show_install_error(tr("err_keys"));
    controls_load();
  }
}

void action(int id) {
  if (id == ACT_LANG_MENU) {
    g_lang_menu = 1 - g_lang_menu;
    return;
  }
  if (g_lang_menu) {
    g_lang_menu = 0;
    // While the menu is open a click elsewhere only closes it.
    if (id < ACT_LANG_ENGLISH || id > ACT_LANG_SPANISH) return;
  }
  if (id >= ACT_LANG_ENGLISH && id <= ACT_LANG_SPANISH) {
    change_language(id - 1);
    return;
  }
  if (id >= ACT_KEY_SLOT && id < ACT_KEY_SLOT + 3 * CTL_COUNT) {
    g_cap = (id - ACT_KEY_SLOT) / 3;
    g_cap_slot = (id - ACT_KEY_SLOT) % 3;
    return;
  }
  switch (id) {
    case ACT_CHAT: open_url(CHAT_URL); break;
    case ACT_REPO: open_url(REPO_URL); break;
    case ACT_RELEASES: open_url(RELEASES_URL); break;
    case ACT_FOLDER: {
      char *base = SDL_GetBasePath();
      char url[2048];
      folder_url(base ? base : "", url, sizeof url);
      SDL_free(base);
      open_url(url);
      break;
    }
    case ACT_VERIFY:
    case ACT_RETRY: work_start(); break;
    case ACT_OPTIONS:
      g_keys = 0;
      g_options = 1 - g_options;
      break;
    case ACT_PLAY: play(); break;
    case ACT_MODE_CLASSIC: set_mode(1); break;
    case ACT_MODE_ENHANCED: set_mode(0); break;
    case ACT_FULLSCREEN: flip_fullscreen(); break;
    case ACT_VOLUME: g_drag_volume = 1; break;
    case ACT_KEYS_PAD: keys_open(2); break;
    case ACT_KEYS_KEYBOARD: keys_open(1); break;
    case ACT_RESET_OPTIONS: reset_options(); break;
    case ACT_CLOSE_OPTIONS: g_options = 0; break;
    case ACT_CHOOSE_ROM: {
      char path[PICKER_LINE] = "";
      int r = rom_pick(path, sizeof path);
      if (r < 0)
        show_install_error(tr("err_picker"));
      else if (r == 1 && rom_kind_ok(path))
        work_set_rom(path);
      else if (r == 1)
        show_install_error(tr("rom_bad"));
      break;
    }
    case ACT_SIZE: change_size(); break;
    case ACT_CLOSE_KEYS: g_keys = 0; break;
    case ACT_RESET_KEYS: reset_keys(); break;
    default: break;
  }
}
