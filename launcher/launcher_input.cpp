// launcher_input: what every input does. The window's event dispatch hands
// over every mouse, wheel, key and controller event and every dropped file;
// this file decides what it means on the page shown (a click on an area
// becomes that area's action, Escape or B goes back, the scroll keys and the
// wheel move the bindings list, the end of a drag stores the volume, a key or
// button during a capture becomes a binding, a dropped file is a chosen ROM)
// and performs it at once: pages and menus, settings writes, the background
// work, links, the ROM picker, the game start. g_shell is written here (and
// by the demo set-up) only. Failures the player must see go to the install
// bar as failed; g_m is locked only for that. Main thread.
//
// Index: [state] the shell's state, [actions] what each action id does,
// [events] clicks, keys, controllers, wheel and drags.
#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "controls.h"
#include "launcher.h"
#include "lnch_ini.h"
#include "lnch_keys.h"
#include "lnch_rom.h"
#include "lnch_text.h"
#include "lnch_work.h"
#include "uitext.h"

// -------------------------------------------------------------- constants --

static constexpr const char CHAT_URL[] = LMRK_CHAT_URL;
static constexpr const char REPO_URL[] = LMRK_REPO_URL;
static constexpr const char RELEASES_URL[] = LMRK_REPO_URL "/releases";

// ---------------------------------------------------------------- [state] --

Shell g_shell = {0, 0, 0, -1, 0, 0, 0, nullptr, -1, -1};

// ---------------------------------------------------------------- helpers --

static void change_language(int n) {
  g_lang = n;
  tr_set_language(n);
  // The bindings page names actions in the game's menu language.
  if (g_shell.keys) ui_lang_load(n);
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
    show_install_error("err_settings");
    return;
  }
  g_size = next;
  size_apply();
}

static void reset_keys(void) {
  controls_defaults();
  g_shell.cap = -1;
  if (!keys_save()) {
    show_install_error("err_keys");
    controls_load();  // show what the file really holds
  }
}

static void play(void) {
  if (start_game()) {
    window_close();
    return;
  }
  char err[32];
  snprintf(err, sizeof err, "error %d", errno);
  show_install_error("err_play", err);
}

static void open_own_folder(void) {
  char *base = SDL_GetBasePath();
  open_folder(base ? base : "");
  SDL_free(base);
}

static void open_rom_folder(void) {
  char folder[PATH_MAX];
  open_folder(rom_folder(folder, sizeof folder) ? folder : "../rom");
}

static void choose_rom(void) {
  // The answer comes later, through desktop_poll, to rom_chosen.
  if (rom_pick_start() < 0) show_no_chooser();
}

// ------------------------------------------------------------ [build log] --

void log_show(void) {
  log_read(LOG_FILE);
  g_shell.log = 1;
  g_shell.lang_menu = 0;
  g_shell.log_top = 0;
  log_scroll(log_lines());  // the end says why
}

void log_close(void) { g_shell.log = 0; }

void log_scroll(int delta) {
  int most = log_lines() - LOG_ROWS;
  if (most < 0) most = 0;
  long long top = (long long)g_shell.log_top + delta;
  g_shell.log_top = top < 0 ? 0 : top > most ? most : (int)top;
}

static void log_open_file(void) {
  char path[PATH_MAX];
  open_folder(realpath(LOG_FILE, path) ? path : LOG_FILE);
}

static void log_copy(void) {
  if (SDL_SetClipboardText(log_copy_text()) != 0)
    fprintf(stderr, "launcher: can't copy the log: %s\n", SDL_GetError());
}

// While the panel is open only its own actions act; any other click closes it.
static int log_action(int id) {
  switch (id) {
    case ACT_SHOW_LOG: log_show(); return 1;
    case ACT_LOG_OPEN_FILE: log_open_file(); return 1;
    case ACT_LOG_COPY: log_copy(); return 1;
    case ACT_LOG_PANEL: return 1;
    case ACT_LOG_CLOSE: log_close(); return 1;
    default:
      if (!g_shell.log) return 0;
      log_close();
      return 1;
  }
}

// Opens the first game controller that will open, when none is open.
static void pad_open_first(void) {
  for (int i = 0; !g_shell.pad && i < SDL_NumJoysticks(); i++)
    if (SDL_IsGameController(i)) g_shell.pad = SDL_GameControllerOpen(i);
}

// -------------------------------------------------------------- [actions] --

void rom_chosen(const char *path) {
  if (rom_kind_ok(path)) {
    work_set_rom(path);
    return;
  }
  char name[ROM_FILE_NAME];
  rom_file_name(path, name, sizeof name);
  show_install_error("rom_bad", name);
}

void show_no_chooser(void) {
  char folder[PATH_MAX];
  if (!rom_folder(folder, sizeof folder)) text_copy(folder, sizeof folder, "rom");
  ModelLock l;
  bar_set(&g_m.in, "err_picker", g_m.in.detail, g_m.in.frac, 2, folder);
  g_m.in.offer = OFFER_ROM_FOLDER;
}

void show_install_error(const char *key, const char *a) {
  ModelLock l;
  bar_set(&g_m.in, key, g_m.in.detail, g_m.in.frac, 2, a);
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
  show_install_error("err_settings");
  return 0;
}

void volume_from_mouse(int x) {
  float v = ((x - OX) / S - VOLUME_X) / VOLUME_W * 100.0f + 0.5f;
  g_volume = v < 0 ? 0 : v > 100 ? 100 : (int)v;
}

void keys_scroll(int delta) {
  long long top = (long long)g_shell.keys_top + delta;
  g_shell.keys_top = top < 0 ? 0 : top > KEYS_TOP_MAX ? KEYS_TOP_MAX : (int)top;
}

void keys_open(int page) {
  g_shell.keys = page;
  g_shell.keys_top = 0;
  g_shell.cap = -1;
  controls_load();
  ui_lang_load(g_lang);
  pad_open_first();
  controls_pad_detect(g_shell.pad);
}

void keys_done(int result) {
  g_shell.cap = -1;
  if (result == 1 && !keys_save()) {
    show_install_error("err_keys");
    controls_load();
  }
}

void action(int id) {
  if (log_action(id)) return;
  if (id == ACT_LANG_MENU) {
    g_shell.lang_menu = 1 - g_shell.lang_menu;
    return;
  }
  if (g_shell.lang_menu) {
    g_shell.lang_menu = 0;
    // While the menu is open a click elsewhere only closes it.
    if (id < ACT_LANG_ENGLISH || id > ACT_LANG_SPANISH) return;
  }
  if (id >= ACT_LANG_ENGLISH && id <= ACT_LANG_SPANISH) {
    change_language(id - 1);
    return;
  }
  if (id >= ACT_KEY_SLOT && id < ACT_KEY_SLOT_END) {
    g_shell.cap = (id - ACT_KEY_SLOT) / 3;
    g_shell.cap_slot = (id - ACT_KEY_SLOT) % 3;
    return;
  }
  switch (id) {
    case ACT_CHAT: open_url(CHAT_URL); break;
    case ACT_REPO: open_url(REPO_URL); break;
    case ACT_RELEASES: open_url(RELEASES_URL); break;
    case ACT_FOLDER: open_own_folder(); break;
    case ACT_OPEN_ROM_FOLDER: open_rom_folder(); break;
    case ACT_VERIFY:
    case ACT_RETRY: work_start(); break;
    case ACT_OPTIONS:
      g_shell.keys = 0;
      g_shell.options = 1 - g_shell.options;
      break;
    case ACT_PLAY: play(); break;
    case ACT_MODE_CLASSIC: set_mode(1); break;
    case ACT_MODE_ENHANCED: set_mode(0); break;
    case ACT_FULLSCREEN: flip_fullscreen(); break;
    case ACT_VOLUME: g_shell.drag_volume = 1; break;
    case ACT_KEYS_PAD: keys_open(2); break;
    case ACT_KEYS_KEYBOARD: keys_open(1); break;
    case ACT_RESET_OPTIONS: reset_options(); break;
    case ACT_CLOSE_OPTIONS: g_shell.options = 0; break;
    case ACT_CHOOSE_ROM: choose_rom(); break;
    case ACT_SIZE: change_size(); break;
    case ACT_CLOSE_KEYS: g_shell.keys = 0; break;
    case ACT_RESET_KEYS: reset_keys(); break;
    case ACT_APP_MENU: app_menu_toggle(); break;
    default: break;
  }
}

// --------------------------------------------------------------- [events] --

void input_click(int x, int y) {
  int id = hit_at((float)x, (float)y);
  if (g_shell.cap >= 0) {
    if (id >= ACT_KEY_SLOT && id < ACT_KEY_SLOT_END) {
      action(id);  // moves the capture to that cell
      return;
    }
    g_shell.cap = -1;  // anywhere else ends the capture, then acts as usual
  }
  if (!id) {
    g_shell.lang_menu = 0;
    log_close();  // a click outside the panel closes it
    return;
  }
  action(id);
  // Jump to the pressed point, but only when the drag began: a press that
  // merely closed the language menu would leave a volume nothing stores.
  if (id == ACT_VOLUME && g_shell.drag_volume) volume_from_mouse(x);
}

// The end of a volume drag: the volume is stored, or the slider goes back to
// what the file holds when it cannot be.
static void drag_end(void) {
  char value[16];
  snprintf(value, sizeof value, "%d", g_volume);
  if (!settings_set("volume", value)) settings_reread();
  g_shell.drag_volume = 0;
}

// Keys and controller buttons outside a capture. pad is 1 for a controller
// button (then code is the button), 0 for a key (code is the key code).
static void navigate(int pad, int code) {
  if (g_shell.log) {
    if (pad ? code == SDL_CONTROLLER_BUTTON_B : code == SDLK_ESCAPE) log_close();
    if (!pad && code == SDLK_PAGEUP) log_scroll(-LOG_ROWS);
    if (!pad && code == SDLK_PAGEDOWN) log_scroll(LOG_ROWS);
    if (pad ? code == SDL_CONTROLLER_BUTTON_DPAD_UP : code == SDLK_UP) log_scroll(-1);
    if (pad ? code == SDL_CONTROLLER_BUTTON_DPAD_DOWN : code == SDLK_DOWN) log_scroll(1);
    return;  // nothing under the panel moves
  }
  int bindings = g_shell.options && g_shell.keys;
  int back = pad ? code == SDL_CONTROLLER_BUTTON_B : code == SDLK_ESCAPE;
  int play = pad ? code == SDL_CONTROLLER_BUTTON_A || code == SDL_CONTROLLER_BUTTON_START
                 : code == SDLK_RETURN;
  if (!pad && bindings) {
    if (code == SDLK_PAGEUP) keys_scroll(-KEY_ROWS);
    if (code == SDLK_PAGEDOWN) keys_scroll(KEY_ROWS);
    if (code == SDLK_UP) keys_scroll(-1);
    if (code == SDLK_DOWN) keys_scroll(1);
  }
  if (back) {
    if (bindings) g_shell.keys = 0;
    else if (g_shell.options) g_shell.options = 0;
    else if (g_shell.keys) g_shell.keys = 0;
    else g_shell.options = 0;
    g_shell.lang_menu = 0;
  }
  if (play) {
    Model m = model_copy();
    if (lstate_can_play(&m.st) == 1 && !m.busy) action(ACT_PLAY);
  }
  if (pad && code == SDL_CONTROLLER_BUTTON_Y) g_shell.options = 1 - g_shell.options;
}

static SDL_JoystickID pad_instance(SDL_GameController *pad) {
  return SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
}

static void pad_added(int device) {
  // Every controller is opened so its buttons navigate; the first one is the
  // one the bindings page names.
  SDL_GameController *c = SDL_GameControllerOpen(device);
  if (!g_shell.pad && c) {
    g_shell.pad = c;
    controls_pad_detect(g_shell.pad);
  }
}

static void pad_removed(SDL_JoystickID which) {
  if (!g_shell.pad || pad_instance(g_shell.pad) != which) return;
  SDL_GameControllerClose(g_shell.pad);
  g_shell.pad = nullptr;
  pad_open_first();
  controls_pad_detect(g_shell.pad);
}

void input_event(const SDL_Event *e) {
  Shell &sh = g_shell;
  switch (e->type) {
    case SDL_MOUSEMOTION:
      sh.mx = (int)(e->motion.x * g_px_per_x);
      sh.my = (int)(e->motion.y * g_px_per_y);
      if (sh.drag_volume) volume_from_mouse(sh.mx);
      break;
    case SDL_MOUSEWHEEL:
      if (sh.log) log_scroll(-3 * e->wheel.y);
      else if (sh.options && sh.keys) keys_scroll(-2 * e->wheel.y);
      break;
    case SDL_MOUSEBUTTONDOWN:
      if (e->button.button == SDL_BUTTON_LEFT)
        input_click((int)(e->button.x * g_px_per_x), (int)(e->button.y * g_px_per_y));
      break;
    case SDL_MOUSEBUTTONUP:
      if (sh.drag_volume) drag_end();  // any button ends the drag
      break;
    case SDL_KEYDOWN:
      if (e->key.repeat) break;
      if (sh.cap < 0) navigate(0, e->key.keysym.sym);
      else if (sh.cap_slot != 2)
        keys_done(keys_take_key(sh.cap, sh.cap_slot, e->key.keysym.scancode, e->key.keysym.mod));
      else if (e->key.keysym.scancode == SDL_SCANCODE_ESCAPE)
        sh.cap = -1;
      break;
    case SDL_CONTROLLERBUTTONDOWN:
      if (sh.cap < 0) navigate(1, e->cbutton.button);
      else if (sh.cap_slot == 2) keys_done(keys_take_pad(sh.cap, e->cbutton.button));
      break;
    case SDL_CONTROLLERAXISMOTION:
      if (sh.cap >= 0) {
        int t = keys_trigger(e->caxis.axis, e->caxis.value);
        if (sh.cap_slot == 2 && t != -1) keys_done(keys_take_pad(sh.cap, t));
      }
      break;
    case SDL_CONTROLLERDEVICEADDED: pad_added(e->cdevice.which); break;
    case SDL_CONTROLLERDEVICEREMOVED: pad_removed(e->cdevice.which); break;
    case SDL_DROPFILE:
      // A file dropped on the window is taken as if chosen in the chooser.
      if (e->drop.file) rom_chosen(e->drop.file);
      SDL_free(e->drop.file);
      break;
    case SDL_DROPTEXT: SDL_free(e->drop.file); break;  // only files are taken
    default: break;
  }
}
