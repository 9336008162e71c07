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
// Index: [state] the shell's state, [settings] settings, sizes, bindings
// and the game start, [build log] the build log panel, [browser] the
// launcher's own ROM browser, [actions] what each action id does,
// [pointerless] the focus, a held direction, activation and clearing a
// binding without a pointer, [events] clicks, keys, controllers, wheel and
// drags.
#include <errno.h>
#include <limits.h>
#include <pwd.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "controls.h"
#include "files.h"
#include "launcher.h"
#include "lnch_browse.h"
#include "lnch_ini.h"
#include "lnch_keys.h"
#include "lnch_link.h"
#include "lnch_log.h"
#include "lnch_rom.h"
#include "lnch_text.h"
#include "lnch_work.h"
#include "uitext.h"

// ------------------------------------------------------------ [constants] --

static constexpr const char CHAT_URL[] = LMRK_CHAT_URL;
static constexpr const char REPO_URL[] = LMRK_REPO_URL;
static constexpr const char RELEASES_URL[] = LMRK_REPO_URL "/releases";
// Where removable media are mounted, by the desktop's helpers or by hand.
static constexpr const char *MEDIA_ROOTS[] = {"/media", "/run/media", nullptr};
static constexpr const char ROM_FOLDER[] = "../rom";  // from the game folder
// launcher.ini's key for the folder the pickers open in next time.
static constexpr const char LAST_FOLDER_KEY[] = "rom_last_folder";
// How long a click waits for a folder's listing before the browser shows
// that it is being read: most folders are listed well within it, and their
// listing then shows in the very next frame.
static constexpr int LISTING_WAIT_MS = 150;
// A held direction moves again after REPEAT_FIRST_MS, then every
// REPEAT_MS; the stick points once it is pushed past STICK_PUSH and is at
// rest again below STICK_REST (the gap keeps a stick held at the edge from
// flickering).
static constexpr Uint32 REPEAT_FIRST_MS = 400, REPEAT_MS = 120;
static constexpr int STICK_PUSH = 16000, STICK_REST = 10000;
static constexpr int VOLUME_STEP = 5;

// ---------------------------------------------------------------- [state] --

// The shell as it starts: nothing captured, the mouse not seen yet.
static constexpr Shell SHELL_AT_REST = {0, 0, 0, -1, 0, 0, 0, nullptr, -1, -1};

Shell g_shell = SHELL_AT_REST;
Note g_note;
BrowsePlace g_places[BROWSE_PLACES];  // the browser's places
int g_nplaces;                        // how many of g_places are in use
const char *g_roms_notice;            // text key of the browser's message, or null
char g_roms_reading[BROWSE_PATH];     // the folder being listed, or ""

static char g_roms_came_from[BROWSE_NAME];  // the folder left for the one being read, or ""
static int g_places_looking;  // the browser's places are being looked for
static int g_acted;  // the last input event changed what its type does not tell

// The pages as page_now numbers them, how deep each lies (the log panel
// opens over any page), and per page the focus it had when it was left:
// going back to a page puts the focus where it was, on the element that
// opened the page left.
enum { PAGE_MAIN, PAGE_OPTIONS, PAGE_BINDINGS, PAGE_ROMS, PAGE_LOG, PAGES };
static constexpr int PAGE_DEPTH[PAGES] = {0, 1, 2, 1, 3};
static Focus g_left_with[PAGES];

void shell_rest(void) {
  SDL_mutex *lock = g_m.lock;
  g_m = Model{};
  g_m.lock = lock;
  Shell rest = SHELL_AT_REST;
  rest.pad = g_shell.pad;
  g_shell = rest;
  g_note = Note{};
  g_nplaces = 0;
  g_roms_notice = nullptr;
  g_roms_reading[0] = g_roms_came_from[0] = 0;
  g_places_looking = 0;
  g_acted = 0;
  for (Focus &f : g_left_with) f = Focus{0, 0};
}

// ------------------------------------------------------------- [settings] --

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

// A switch of settings.ini that is on unless turned off (the HD pack's
// download, the look for updates): flipped, written, and at once acted on
// by the work, which stops wanting the pack or stops looking for updates.
static void flip_switch(const char *key, int *on) {
  if (settings_set(key, *on ? "0" : "1")) *on = !*on;
  work_settings_changed();
}

static void reset_options(void) {
  // Each write only after the one before it landed, so a refusal leaves the
  // file as it was from the first key on.
  if (settings_set("mode", "enhanced") && settings_set("fullscreen", "0") &&
      settings_set("volume", "100") && settings_set("hd_pack_download", "1") &&
      settings_set("update_check", "1")) {
    g_classic = 0;
    g_fullscreen = 0;
    g_volume = 100;
    g_hd_pack = g_update_check = 1;
  }
  settings_reread();
  work_settings_changed();
}

// The launcher sizes in order, as far as the display allows, then Full
// screen; how many.
static int size_steps(int steps[4]) {
  int largest = size_fit(0), n = 0;
  for (int s : LAUNCHER_SIZES)
    if (s <= largest) steps[n++] = s;
  steps[n++] = SIZE_FULL;
  return n;
}

// Where the size is among size_steps.
static int size_step_now(const int *steps, int n) {
  int now = g_size == SIZE_FULL ? SIZE_FULL : size_fit(g_size);
  for (int i = 0; i < n; i++)
    if (steps[i] == now) return i;
  return 0;
}

// One size up (delta 1) or down (-1), no further than the ends; delta 0
// steps up and from Full screen round to the smallest.
static void change_size(int delta) {
  int steps[4];
  int n = size_steps(steps), at = size_step_now(steps, n);
  int next = delta == 0 ? (at + 1) % n : at + delta;
  if (next < 0 || next >= n) return;
  size_set(steps[next]);
}

void size_set(int size) {
  char value[16];
  if (size == SIZE_FULL) snprintf(value, sizeof value, "%s", SIZE_FULL_WORD);
  else snprintf(value, sizeof value, "%d", size);
  if (!settings_update("launcher.ini", "size", value)) {
    show_install_error("err_settings");
    return;
  }
  g_size = size;
  size_apply();
}

void text_size_set(int size) {
  if (!settings_update("launcher.ini", "text_size", TEXT_SIZE_WORDS[size == TEXT_LARGE ? TEXT_LARGE : TEXT_NORMAL])) {
    show_install_error("err_settings");
    return;
  }
  g_text_size = size == TEXT_LARGE ? TEXT_LARGE : TEXT_NORMAL;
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
  // A download going on is stopped first, its part kept for the next start.
  if (!work_play()) return;
  if (start_game()) {
    window_close();
    return;
  }
  char err[32];
  snprintf(err, sizeof err, "error %d", errno);
  show_install_error("err_play", err);
}

// Modern without the HD pack: the choice is remembered (hd_pack_download = 0,
// read before the run's end says what Modern plays with), then the pack's
// download stops, what came of it kept. A choice that cannot be remembered
// changes nothing: the failure stays on show, and Later still stops it.
static void skip_pack(void) {
  if (!settings_set("hd_pack_download", "0")) return;
  g_hd_pack = 0;  // the options page's switch shows it off
  work_settings_changed();
  work_later();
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
  // Without a file chooser of the desktop, the launcher's own browser.
  if (!rom_pick_available()) {
    roms_open(nullptr);
    return;
  }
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
  g_shell.log_top = list_top((long long)g_shell.log_top + delta, log_lines(), g_log_rows);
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

// -------------------------------------------------------------- [browser] --

static const char *user_name(void) {
  const char *user = getenv("USER");
  if (user && user[0]) return user;
  struct passwd *pw = getpwuid(getuid());
  return pw ? pw->pw_name : nullptr;
}

// The end of a listing: the new folder shown from its top, the focus on the
// folder left (from its parent's entry) or on the listing's main element;
// a folder that cannot be listed leaves the browser where it was, with a
// message. r as browse_poll gives it.
static void roms_listed(int r) {
  if (r == 2) return;
  g_roms_reading[0] = 0;
  if (r < 0) return;  // nothing was waiting
  if (r == 0) {
    g_roms_notice = "roms_cant_open";
    return;
  }
  g_roms_notice = nullptr;
  g_shell.roms_top = 0;
  int back = g_roms_came_from[0] ? browse_find(g_roms_came_from) : -1;
  if (back >= 0) focus_to(Focus{ACT_ROM_ENTRY + back, 0});
  else g_shell.focus = 0;  // the new listing's main element
}

// Goes to folder; from its parent's entry, came_from names the folder left,
// which keeps the focus. The folder is read off the main thread: a slow one
// shows that it is being read until roms_poll takes its listing.
static void roms_go(const char *folder, const char *came_from) {
  text_copy(g_roms_came_from, sizeof g_roms_came_from, came_from ? came_from : "");
  if (!browse_start(folder, model_changed)) {
    roms_listed(0);
    return;
  }
  text_copy(g_roms_reading, sizeof g_roms_reading, folder);
  roms_listed(browse_wait(LISTING_WAIT_MS));
}

int roms_poll(void) {
  int changed = 0;
  if (g_places_looking) {
    int n = browse_places_poll(g_places, BROWSE_PLACES);
    if (n != -2) {
      g_places_looking = 0;
      g_nplaces = n > 0 ? n : 0;
      changed = 1;
    }
  }
  if (!g_roms_reading[0]) return changed;
  int r = browse_poll();
  roms_listed(r);
  return changed || r != 2;
}

// Keeps folder (absolute) in launcher.ini as where the pickers open next.
// A failed write only loses that convenience: nothing is said.
static void remember_folder(const char *folder) {
  if (folder && folder[0] == '/') (void)settings_update("launcher.ini", LAST_FOLDER_KEY, folder);
}

int rom_start_folder(int browser, char *out, size_t size) {
  char last[BROWSE_PATH] = "";
  char *ini = nullptr;
  const char *start, *end;
  // A value too long to keep whole is none: a cut path names another folder.
  if (ini_load("launcher.ini", &ini) == 1 && find_last(ini, LAST_FOLDER_KEY, &start, &end) &&
      (size_t)(end - start) < sizeof last)
    snprintf(last, sizeof last, "%.*s", (int)(end - start), start);
  free(ini);
  const char *home = getenv("HOME");
  char *dirs = home && home[0] == '/' ? xdg_user_dirs() : nullptr;
  int r = browse_first_folder(last, browser ? ROM_FOLDER : nullptr, home, dirs, out, size);
  free(dirs);
  return r;
}

static void roms_place(int k) {
  if (k >= 0 && k < g_nplaces) roms_go(g_places[k].path, nullptr);
}

static void roms_entry(int i) {
  char path[BROWSE_PATH];
  if (!browse_path(i, path, sizeof path)) {
    g_roms_notice = "roms_cant_open";
    return;
  }
  int kind = g_browse.entries[i].kind;
  if (kind == BROWSE_FILE) {
    g_shell.roms = 0;
    rom_chosen(path);
    return;
  }
  const char *left = kind == BROWSE_PARENT ? strrchr(g_browse.folder, '/') : nullptr;
  char name[BROWSE_NAME] = "";
  if (left) snprintf(name, sizeof name, "%s", left + 1);
  roms_go(path, left ? name : nullptr);
}

void roms_close(void) {
  if (g_shell.roms && !g_roms_reading[0]) remember_folder(g_browse.folder);
  g_shell.roms = 0;
  g_roms_reading[0] = 0;
  browse_cancel();  // a listing still being read is let go
}

static void roms_scroll(int delta) {
  g_shell.roms_top = list_top((long long)g_shell.roms_top + delta, g_browse.count, ROM_ROWS);
  focus_follow_list();
}

// 1 when folder resolves to a folder the browser may enter.
static int enterable(const char *folder) {
  char real[PATH_MAX];
  return folder && realpath(folder, real) && access(real, R_OK | X_OK) == 0;
}

int roms_open(const char *folder) {
  char first[BROWSE_PATH];
  if (!folder) {
    folder = rom_start_folder(1, first, sizeof first) ? first : "/";
  } else if (!enterable(folder)) {
    return 0;
  }
  // The places wait on /media, where a hung mount never answers: they are
  // looked for beside the window, which shows them once they are found.
  const char *home = getenv("HOME");
  g_nplaces = 0;
  g_places_looking = browse_places_start(ROM_FOLDER, home, user_name(), MEDIA_ROOTS, model_changed);
  // The browser belongs to the main page.
  g_shell.options = g_shell.keys = 0;
  g_shell.roms = 1;
  g_shell.roms_top = 0;
  g_shell.focus = 0;
  g_roms_notice = nullptr;
  roms_go(folder, nullptr);
  return 1;
}

// -------------------------------------------------------------- [actions] --

void rom_chosen(const char *path) {
  // The name of the file, or of the folder a path with a "/" at its end names.
  char whole[PATH_MAX], name[ROM_FILE_NAME];
  text_copy(whole, sizeof whole, path);
  for (size_t len = strlen(whole); len > 1 && whole[len - 1] == '/';) whole[--len] = 0;
  rom_file_name(whole, name, sizeof name);
  struct stat st;
  if (stat(path, &st) == 0 && S_ISDIR(st.st_mode)) {  // "Game.nds" can be a folder too
    show_install_error("rom_is_folder", name);
    return;
  }
  if (rom_name_kind(path)) {
    // The pickers open here next time, and so where a refused file was.
    char folder[PATH_MAX];
    browse_parent(whole, folder, sizeof folder);
    if (strlen(whole) < sizeof folder) remember_folder(folder);
    work_set_rom(path);
    return;
  }
  show_install_error("rom_bad", name);
}

// What was dropped on the window: a local file is taken as if chosen; a
// link, a remote file or a name without its folder is refused, naming it.
static void dropped(const char *what) {
  char path[PATH_MAX];
  if (link_drop_path(what, path, sizeof path)) {
    rom_chosen(path);
    return;
  }
  char shown[256];  // control bytes as '?', as a file's name is shown
  size_t n = 0;
  for (const unsigned char *c = (const unsigned char *)what; *c && n + 1 < sizeof shown; c++)
    shown[n++] = *c < ' ' || *c == 0x7F ? '?' : (char)*c;
  shown[n] = 0;
  show_install_error("drop_not_file", shown);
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

void show_note(const char *key, const char *a, int failed) {
  text_copy(g_note.key, sizeof g_note.key, key);
  text_copy(g_note.arg, sizeof g_note.arg, a);
  g_note.failed = failed;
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
  float v = ((x - OX) / S - g_volume_x) / g_volume_w * 100.0f + 0.5f;
  g_volume = v < 0 ? 0 : v > 100 ? 100 : (int)v;
}

void keys_scroll(int delta) {
  g_shell.keys_top = list_top((long long)g_shell.keys_top + delta, CTL_COUNT, KEY_ROWS);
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
  g_note = Note{};  // a note answers the action before; this one may bring its own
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
  if (key_cell_of(id, &g_shell.cap, &g_shell.cap_slot)) return;
  // The ROM browser's places and entries.
  if (id >= ACT_ROM_PLACE && id < ACT_ROM_PLACE_END) {
    roms_place(id - ACT_ROM_PLACE);
    return;
  }
  if (id >= ACT_ROM_ENTRY && id < ACT_ROM_ENTRY_END) {
    roms_entry(id - ACT_ROM_ENTRY);
    return;
  }
  switch (id) {
    case ACT_CHAT: open_url(CHAT_URL); break;
    case ACT_REPO: open_url(REPO_URL); break;
    case ACT_RELEASES: open_url(RELEASES_URL); break;
    case ACT_FOLDER: open_own_folder(); break;
    case ACT_OPEN_ROM_FOLDER: open_rom_folder(); break;
    case ACT_VERIFY: work_verify(); break;
    case ACT_RETRY: work_retry(); break;
    case ACT_OPTIONS:
      g_shell.keys = 0;
      g_shell.options = 1 - g_shell.options;
      break;
    case ACT_ROMS_CLOSE: roms_close(); break;
    case ACT_PLAY: play(); break;
    case ACT_LATER: work_later(); break;
    case ACT_SKIP_PACK: skip_pack(); break;
    case ACT_MODE_CLASSIC: set_mode(1); break;
    case ACT_MODE_ENHANCED: set_mode(0); break;
    case ACT_FULLSCREEN: flip_fullscreen(); break;
    case ACT_HD_PACK: flip_switch("hd_pack_download", &g_hd_pack); break;
    case ACT_UPDATES: flip_switch("update_check", &g_update_check); break;
    case ACT_VOLUME: g_shell.drag_volume = 1; break;
    case ACT_KEYS_PAD: keys_open(2); break;
    case ACT_KEYS_KEYBOARD: keys_open(1); break;
    case ACT_RESET_OPTIONS: reset_options(); break;
    case ACT_CLOSE_OPTIONS: g_shell.options = 0; break;
    case ACT_CHOOSE_ROM: choose_rom(); break;
    case ACT_SIZE: change_size(0); break;
    case ACT_SIZE_DOWN: change_size(-1); break;
    case ACT_SIZE_UP: change_size(1); break;
    case ACT_CLOSE_KEYS: g_shell.keys = 0; break;
    case ACT_RESET_KEYS: reset_keys(); break;
    case ACT_APP_MENU: app_menu_toggle(); break;
    case ACT_TEXT_SIZE:
      // From the automatic choice too: the other one of what is shown.
      text_size_set(g_large ? TEXT_NORMAL : TEXT_LARGE);
      break;
    default: break;
  }
}

// ---------------------------------------------------------- [pointerless] --

// The hint bar shows from the first navigation input on, for the keyboard
// (1) or the controller (2), whichever came last.
static void hints_from(int source) {
  if (g_shell.hints != source) g_acted = 1;
  g_shell.hints = source;
}

static int on_bindings(void) { return g_shell.options && g_shell.keys; }

// The page shown, as one number: a change of page sends the focus to the new
// page's main element, or back where it was on a page returned to.
static int page_now(void) {
  if (g_shell.log) return PAGE_LOG;
  if (g_shell.options) return g_shell.keys ? PAGE_BINDINGS : PAGE_OPTIONS;
  return g_shell.roms ? PAGE_ROMS : PAGE_MAIN;
}

// After input moved from page `from`, where the focus was `had`, to page
// `to`: a page further in starts at its main element; a page returned to
// gets its focus back.
static void page_changed(int from, Focus had, int to) {
  g_left_with[from] = had;
  Focus back = g_left_with[to];
  if (PAGE_DEPTH[to] < PAGE_DEPTH[from] && back.id) {
    focus_to(back);
  } else {
    g_shell.focus = g_shell.focus_nth = 0;
  }
}

// The id of the element that shows the focus, 0 when it is hidden.
static int focused_id(void) {
  int i = focus_hit();
  return i >= 0 ? g_hits[i].id : 0;
}

// Stores the volume, or puts back what the file holds when it cannot be.
static void store_volume(void) {
  char value[16];
  snprintf(value, sizeof value, "%d", g_volume);
  if (!settings_set("volume", value)) settings_reread();
}

// The volume one step up or down on the grid of VOLUME_STEP, stored.
static void volume_step(int up) {
  int v = up ? (g_volume / VOLUME_STEP + 1) * VOLUME_STEP
             : (g_volume + VOLUME_STEP - 1) / VOLUME_STEP * VOLUME_STEP - VOLUME_STEP;
  v = v < 0 ? 0 : v > 100 ? 100 : v;
  if (v == g_volume) return;
  g_volume = v;
  store_volume();
}

// One navigation move. The first one only shows the focus; on the volume
// slider and on the selectors (the display's two values, the size switch,
// the text size, the HD pack's and the updates' switches)
// Left and Right change the value, as the arrows drawn beside it promise.
static void move(int dir) {
  g_acted = 1;
  if (!g_shell.focus_shown) {
    focus_show();
    return;
  }
  int id = focused_id();
  if ((dir == DIR_LEFT || dir == DIR_RIGHT) &&
      (id == ACT_VOLUME || id == ACT_SIZE || id == ACT_FULLSCREEN || id == ACT_TEXT_SIZE ||
       id == ACT_HD_PACK || id == ACT_UPDATES)) {
    if (id == ACT_VOLUME) volume_step(dir == DIR_RIGHT);
    else if (id == ACT_SIZE) change_size(dir == DIR_RIGHT ? 1 : -1);
    else action(id);  // two values: either way is the other one
    return;
  }
  focus_to(focus_step(dir));
}

// A direction held on the D-pad (by 1) or the stick (by 2) moves now and
// again until it is let go.
static void hold(int dir, int by) {
  move(dir);
  g_shell.held = dir;
  g_shell.held_by = by;
  g_shell.held_next = SDL_GetTicks() + REPEAT_FIRST_MS;
}

static void let_go(int by) {
  if (g_shell.held_by == by) g_shell.held = g_shell.held_by = 0;
}

// The focused element acts as a click on it would. The volume slider has
// Left and Right instead; from a controller CHOOSE THE ROM opens the
// launcher's own browser, since a desktop's file chooser cannot be driven
// with one.
static void activate(int id, int pad) {
  if (!id || id == ACT_VOLUME) return;
  if (pad && id == ACT_CHOOSE_ROM) {
    roms_open(nullptr);
    return;
  }
  action(id);
  // Into an opened language menu, and back to its button once one is taken.
  if (id == ACT_LANG_MENU && g_shell.lang_menu) focus_to(Focus{lang_number(g_lang) + 1, 0});
  else if (id >= ACT_LANG_ENGLISH && id <= ACT_LANG_SPANISH) focus_to(Focus{ACT_LANG_MENU, 0});
}

// The game actions without which the game cannot be played: DS A, B and
// START (every menu and dialogue waits for one of them).
static int essential(int a) {
  static constexpr const char *ESSENTIAL[] = {"a", "b", "start"};
  for (const char *name : ESSENTIAL)
    if (strcmp(g_ctl[a].name, name) == 0) return 1;
  return 0;
}

// Clears a binding cell (to none) and saves, as a capture would. When that
// leaves an essential action with no key (or no button) at all, the note
// warns before the player finds out in the game.
static void clear_cell(int id) {
  int a, s;
  if (!on_bindings() || !key_cell_of(id, &a, &s)) return;
  if (s < 2) controls_set_key(a, s, 0);
  else controls_set_pad(a, -1);
  keys_done(1);
  int none = s < 2 ? !g_ctl_key[a][0] && !g_ctl_key[a][1] : g_ctl_pad[a] == -1;
  if (essential(a) && none)
    show_note(s < 2 ? "keys_essential_key" : "keys_essential_pad", ui_tr(g_ctl[a].label), 1);
}

// The cell that Delete or X clears: the focused one, else the one under the
// mouse.
static int cell_meant(void) {
  int id = focused_id();
  if (id >= ACT_KEY_SLOT && id < ACT_KEY_SLOT_END) return id;
  return g_shell.mx >= 0 ? hit_at((float)g_shell.mx, (float)g_shell.my) : 0;
}

// The direction the left stick points to, with its dead zone.
static int stick_direction(SDL_GameController *c) {
  int x = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTX);
  int y = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTY);
  int ax = x < 0 ? -x : x, ay = y < 0 ? -y : y;
  int far = ax > ay ? ax : ay;
  if (far < STICK_REST || (far < STICK_PUSH && !g_shell.stick)) return 0;
  if (far < STICK_PUSH) return g_shell.stick;  // between the two: as it was
  if (ax > ay) return x > 0 ? DIR_RIGHT : DIR_LEFT;
  return y > 0 ? DIR_DOWN : DIR_UP;
}

static void stick_moved(const SDL_ControllerAxisEvent &e) {
  if (e.axis != SDL_CONTROLLER_AXIS_LEFTX && e.axis != SDL_CONTROLLER_AXIS_LEFTY) return;
  SDL_GameController *c = SDL_GameControllerFromInstanceID(e.which);
  int dir = c ? stick_direction(c) : 0;
  if (dir == g_shell.stick) return;
  g_shell.stick = dir;
  if (dir) hints_from(2);
  if (dir) hold(dir, 2);
  else let_go(2);
}

static int dpad_direction(int button) {
  switch (button) {
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return DIR_UP;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return DIR_DOWN;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return DIR_LEFT;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return DIR_RIGHT;
    default: return 0;
  }
}

static int key_direction(int code, int mod);

// 1 for a key that navigates: a move, acting on the focus, going back.
static int navigation_key(int code, int mod) {
  return key_direction(code, mod) || code == SDLK_RETURN || code == SDLK_SPACE || code == SDLK_ESCAPE ||
         code == SDLK_UP || code == SDLK_DOWN || code == SDLK_PAGEUP || code == SDLK_PAGEDOWN;
}

// A key's move: Tab and Shift+Tab everywhere, the arrows where they do not
// scroll (Up and Down scroll a bindings page; Left and Right cross its
// grid). 0 for other keys.
static int key_direction(int code, int mod) {
  if (code == SDLK_TAB) return mod & KMOD_SHIFT ? DIR_PREV : DIR_NEXT;
  if (on_bindings() && (code == SDLK_UP || code == SDLK_DOWN)) return 0;
  switch (code) {
    case SDLK_UP: return DIR_UP;
    case SDLK_DOWN: return DIR_DOWN;
    case SDLK_LEFT: return DIR_LEFT;
    case SDLK_RIGHT: return DIR_RIGHT;
    default: return 0;
  }
}

// Keys and buttons of a player without a pointer, before the ones of the
// page (navigate). 1 when the input was taken here.
static int pointerless(int pad, int code, int mod) {
  int dir = pad ? dpad_direction(code) : key_direction(code, mod);
  if (dir) {
    if (pad) hold(dir, 1);
    else move(dir);
    return 1;
  }
  int act = pad ? code == pad_ok_button() : code == SDLK_RETURN || code == SDLK_SPACE;
  if (act && g_shell.focus_shown) {
    activate(focused_id(), pad);
    return 1;
  }
  // Without a focus, CHOOSE THE ROM in PLAY's place takes PLAY's keys.
  if (act && !g_shell.options && !g_shell.roms && !g_shell.lang_menu) {
    int main = focus_main();
    if (main >= 0 && g_hits[main].id == ACT_CHOOSE_ROM) {
      activate(ACT_CHOOSE_ROM, pad);
      return 1;
    }
  }
  int clear = pad ? code == SDL_CONTROLLER_BUTTON_X : code == SDLK_DELETE;
  if (clear && on_bindings()) {
    clear_cell(cell_meant());
    return 1;
  }
  if (!pad && g_shell.roms && !g_shell.options && (code == SDLK_PAGEUP || code == SDLK_PAGEDOWN)) {
    roms_scroll(code == SDLK_PAGEUP ? -ROM_ROWS : ROM_ROWS);
    return 1;
  }
  return 0;
}

int input_acted(void) { return g_acted; }

int input_repeat_wait(Uint32 now) {
  if (!g_shell.held) return -1;
  return SDL_TICKS_PASSED(now, g_shell.held_next) ? 0 : (int)(g_shell.held_next - now);
}

int input_repeat(Uint32 now) {
  if (!g_shell.held || !SDL_TICKS_PASSED(now, g_shell.held_next)) return 0;
  // A capture that began meanwhile takes the controller's buttons itself.
  if (g_shell.cap >= 0) {
    g_shell.held = g_shell.held_by = 0;
    return 0;
  }
  move(g_shell.held);
  g_shell.held_next = now + REPEAT_MS;
  return 1;
}

// --------------------------------------------------------------- [events] --

// A click puts the focus on what it pressed, if anything (shown at the next
// navigation input): the element a page was opened from is then known
// however it was opened.
static void focus_clicked(float x, float y) {
  for (int i = g_nhits - 1; i >= 0; i--) {
    const Hit &a = g_hits[i];
    if (x < a.x || x >= a.x + a.w || y < a.y || y >= a.y + a.h) continue;
    int nth = 0;
    for (int k = 0; k < i; k++) nth += g_hits[k].id == a.id;
    g_shell.focus = a.id, g_shell.focus_nth = nth;
    return;
  }
}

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
  store_volume();
  g_shell.drag_volume = 0;
}

// Keys and controller buttons outside a capture. pad is 1 for a controller
// button (then code is the button), 0 for a key (code is the key code).
static void navigate(int pad, int code) {
  if (g_shell.log) {
    if (pad ? code == pad_back_button() : code == SDLK_ESCAPE) log_close();
    if (!pad && code == SDLK_PAGEUP) log_scroll(-g_log_rows);
    if (!pad && code == SDLK_PAGEDOWN) log_scroll(g_log_rows);
    if (pad ? code == SDL_CONTROLLER_BUTTON_DPAD_UP : code == SDLK_UP) log_scroll(-1);
    if (pad ? code == SDL_CONTROLLER_BUTTON_DPAD_DOWN : code == SDLK_DOWN) log_scroll(1);
    return;  // nothing under the panel moves
  }
  int bindings = g_shell.options && g_shell.keys;
  int back = pad ? code == pad_back_button() : code == SDLK_ESCAPE;
  int play = pad ? code == pad_ok_button() || code == SDL_CONTROLLER_BUTTON_START
                 : code == SDLK_RETURN;
  if (!pad && bindings) {
    if (code == SDLK_PAGEUP) keys_scroll(-KEY_ROWS);
    if (code == SDLK_PAGEDOWN) keys_scroll(KEY_ROWS);
    if (code == SDLK_UP) keys_scroll(-1);
    if (code == SDLK_DOWN) keys_scroll(1);
    focus_follow_list();
  }
  if (back) {
    // The open language menu gives the focus back to its button.
    if (g_shell.lang_menu && g_shell.focus >= ACT_LANG_ENGLISH && g_shell.focus <= ACT_LANG_SPANISH)
      g_shell.focus = ACT_LANG_MENU, g_shell.focus_nth = 0;
    if (bindings) g_shell.keys = 0;
    else if (g_shell.options) g_shell.options = 0;
    else if (g_shell.keys) g_shell.keys = 0;
    else g_shell.options = 0, roms_close();  // the ROM browser closes too
    g_shell.lang_menu = 0;
  }
  if (play) {
    Model m = model_copy();
    if (lstate_can_play(&m.st) == 1) action(ACT_PLAY);
  }
  // The hint bar names X while a download goes on: it stops it for later.
  if (pad && code == SDL_CONTROLLER_BUTTON_X && page_now() == PAGE_MAIN) action(ACT_LATER);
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

// A mouse move hides the focus; one that only reports the same place (a
// window shown or moved under a still pointer) does not.
static void mouse_moved(int x, int y) {
  if (g_shell.focus_shown && (x != g_shell.mx || y != g_shell.my)) {
    g_shell.focus_shown = 0;
    g_acted = 1;
  }
  g_shell.mx = x;
  g_shell.my = y;
}

// A right click clears the binding cell under it (after ending a capture,
// as any click elsewhere does).
static void right_click(int x, int y) {
  g_shell.cap = -1;
  clear_cell(hit_at((float)x, (float)y));
}

void input_event(const SDL_Event *e) {
  Shell &sh = g_shell;
  g_acted = 0;
  int page = page_now();
  Focus had = {sh.focus, sh.focus_nth};
  switch (e->type) {
    case SDL_MOUSEMOTION:
      mouse_moved((int)(e->motion.x * g_px_per_x), (int)(e->motion.y * g_px_per_y));
      if (sh.drag_volume) volume_from_mouse(sh.mx);
      break;
    case SDL_MOUSEWHEEL:
      if (sh.log) log_scroll(-3 * e->wheel.y);
      else if (sh.options && sh.keys) keys_scroll(-2 * e->wheel.y);
      else if (!sh.options && sh.roms) roms_scroll(-2 * e->wheel.y);
      focus_follow_list();
      break;
    case SDL_MOUSEBUTTONDOWN:
      if (e->button.button == SDL_BUTTON_LEFT) {
        int x = (int)(e->button.x * g_px_per_x), y = (int)(e->button.y * g_px_per_y);
        focus_clicked((float)x, (float)y);
        had = Focus{sh.focus, sh.focus_nth};  // a page it opens was opened from there
        input_click(x, y);
      }
      else if (e->button.button == SDL_BUTTON_RIGHT)
        right_click((int)(e->button.x * g_px_per_x), (int)(e->button.y * g_px_per_y));
      break;
    case SDL_MOUSEBUTTONUP:
      if (sh.drag_volume) {  // any button ends the drag
        drag_end();
        g_acted = 1;
      }
      break;
    case SDL_KEYDOWN:
      if (!e->key.repeat && sh.cap < 0 && navigation_key(e->key.keysym.sym, e->key.keysym.mod))
        hints_from(1);
      if (e->key.repeat) {
        // Only a held move repeats: Tab or an arrow that moves the focus.
        int dir = sh.cap < 0 ? key_direction(e->key.keysym.sym, e->key.keysym.mod) : 0;
        if (dir && sh.focus_shown) move(dir);
        break;
      }
      if (sh.cap < 0) {
        if (!pointerless(0, e->key.keysym.sym, e->key.keysym.mod)) navigate(0, e->key.keysym.sym);
      } else if (sh.cap_slot != 2) {
        keys_done(keys_take_key(sh.cap, sh.cap_slot, e->key.keysym.scancode, e->key.keysym.mod));
      } else if (e->key.keysym.scancode == SDL_SCANCODE_ESCAPE) {
        sh.cap = -1;
      }
      break;
    case SDL_CONTROLLERBUTTONDOWN:
      if (sh.cap < 0) hints_from(2);
      if (sh.cap < 0) {
        if (!pointerless(1, e->cbutton.button, 0)) navigate(1, e->cbutton.button);
      } else if (sh.cap_slot == 2) {
        keys_done(keys_take_pad(sh.cap, e->cbutton.button));
      }
      break;
    case SDL_CONTROLLERBUTTONUP:
      if (dpad_direction(e->cbutton.button) == sh.held) let_go(1);
      break;
    case SDL_CONTROLLERAXISMOTION:
      if (sh.cap >= 0) {
        int t = keys_trigger(e->caxis.axis, e->caxis.value);
        if (sh.cap_slot == 2 && t != -1) keys_done(keys_take_pad(sh.cap, t));
      } else {
        stick_moved(e->caxis);
      }
      break;
    case SDL_CONTROLLERDEVICEADDED: pad_added(e->cdevice.which); break;
    case SDL_CONTROLLERDEVICEREMOVED: pad_removed(e->cdevice.which); break;
    case SDL_DROPFILE:
      if (e->drop.file) dropped(e->drop.file);
      SDL_free(e->drop.file);
      break;
    case SDL_DROPTEXT: SDL_free(e->drop.file); break;  // only files are taken
    default: break;
  }
  if (page_now() != page) page_changed(page, had, page_now());
}
