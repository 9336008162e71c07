// launcher_demo: the demo scenes. LMRK_LAUNCHER_DEMO names a scene, and the
// window start-up fills g_m and the shell's globals with its fixed values in
// place of the background work: downloads and a build in progress, a
// failure, the options and bindings pages, the language menu, the request
// for a ROM, the focus of a player without a pointer and the launcher's own
// ROM browser. Texts come in the language of settings.ini. Main thread, before
// the first frame; no work thread exists yet, so g_m is filled unlocked.
#include <stdio.h>
#include <string.h>

#include "controls.h"
#include "launcher.h"
#include "lnch_ini.h"
#include "lnch_news.h"
#include "lnch_text.h"

// -------------------------------------------------------------- constants --

static constexpr NewsItem DEMO_NEWS[3] = {
    {"v3.2", "2026-11-22", "Installing and updating work again"},
    {"v3.1", "2026-11-21", "Install fixes: the build tools checked first"},
    {"v3", "2026-11-20", "The HD pack: textures and movies downloaded"},
};

static constexpr int FRENCH = 2;

// The ROM browser's scene: a player's Downloads folder, with the port's rom
// folder, home and a memory card among the places.
static constexpr const char DEMO_FOLDER[] = "/home/player/Downloads";
static constexpr BrowseEntry DEMO_ENTRIES[] = {
    {"..", BROWSE_PARENT},
    {"Emulation", BROWSE_FOLDER},
    {"Lumarka", BROWSE_FOLDER},
    {"Lumarka (Europe).nds", BROWSE_FILE},
    {"Lumarka (USA).zip", BROWSE_FILE},
};
static constexpr int DEMO_PICKED = 3;  // the entry that has the focus
struct DemoPlace {
  const char *key, *name, *path;
};
static constexpr DemoPlace DEMO_PLACES[] = {
    {"roms_place_rom", "", "/home/player/Lumarka-Modern/rom"},
    {"roms_place_home", "", "/home/player"},
    {"roms_place_downloads", "", DEMO_FOLDER},
    {nullptr, "SD card", "/run/media/player/SD card"},
};

// ---------------------------------------------------------------- helpers --

static int starts_with(const char *s, const char *prefix) {
  return strncmp(s, prefix, strlen(prefix)) == 0;
}

static void base_state(void) {
  Lstate *st = &g_m.st;
  st->updates_here = st->online = st->update_check = st->pack_wanted = 1;
  st->built = st->pack_installed = 1;
  st->update_job = st->build_job = st->pack_job = JOB_DONE;
  snprintf(st->version, sizeof st->version, "v3.2");
  snprintf(st->latest, sizeof st->latest, "v3.2");
  snprintf(g_m.pack, sizeof g_m.pack, "hd-pack-2");
  memcpy(g_m.news, DEMO_NEWS, sizeof DEMO_NEWS);
  g_m.news_count = 3;

  // The notes that ship with the port name the releases in the player's
  // language; the dates stay the scene's.
  NewsItem local[3];
  int n = news_local("notes", NOTES_LANG[g_lang], local, 3);
  for (int i = 0; i < n && i < 3; i++)
    for (NewsItem &item : g_m.news)
      if (strcmp(item.tag, local[i].tag) == 0)
        memcpy(item.title, local[i].title, sizeof item.title);

  bar_set(&g_m.dl, tr("dl_done"), "", 1.0f, 1);
  bar_set(&g_m.in, tr("st_ready"), "v3.2 · hd-pack-2", 1.0f, 1);
}

static void downloading(void) {
  char label[200];
  g_m.st.pack_installed = 0;
  g_m.st.pack_job = JOB_RUNNING;
  tr_fill(label, sizeof label, tr("dl_pack"), "2", "3");
  bar_set(&g_m.dl, label,
          g_lang == FRENCH ? "610 Mo / 1,4 Go · 8 Mo/s · 1 min 40"
                           : "610 MB / 1.4 GB · 8 MB/s · 1 min 40",
          0.44f, 0);
  bar_set(&g_m.in, tr("dl_waiting"), "", 0, 0);
}

static void building(void) {
  char label[200];
  g_m.st.update_job = JOB_DONE;
  g_m.st.build_job = JOB_RUNNING;
  snprintf(g_m.st.latest, sizeof g_m.st.latest, "v3.3");
  tr_fill(g_m.dl.label, sizeof g_m.dl.label, tr("dl_update"), "v3.3");
  text_copy(g_m.dl.detail, sizeof g_m.dl.detail, g_lang == FRENCH ? "12 Mo" : "12 MB");
  tr_fill(label, sizeof label, tr("in_build"),
          tr("Compiling (the first time takes a while; later builds only redo what changed)"));
  bar_set(&g_m.in, label, "38%", 0.38f, 0);
}

static void failed(void) {
  char label[200];
  g_m.st.pack_installed = 0;
  g_m.st.pack_job = JOB_FAILED;
  tr_fill(label, sizeof label, tr("err_download"), tr("err_github"));
  bar_set(&g_m.dl, label, "", 0.44f, 2);
  bar_set(&g_m.in, tr("dl_waiting"), "", 0, 0);
}

static void needs_rom(void) {
  Lstate *st = &g_m.st;
  st->need_rom = 1;
  st->build_job = st->pack_job = JOB_IDLE;
  st->built = st->pack_installed = 0;
  bar_set(&g_m.dl, tr("dl_waiting"), "", 0, 0);
  bar_set(&g_m.in, tr("st_rom"), "", 0, 0);
}

static void browser(void) {
  needs_rom();
  snprintf(g_browse.folder, sizeof g_browse.folder, "%s", DEMO_FOLDER);
  g_browse.count = 0;
  for (const BrowseEntry &e : DEMO_ENTRIES) g_browse.entries[g_browse.count++] = e;
  g_nplaces = 0;
  for (const DemoPlace &p : DEMO_PLACES) {
    BrowsePlace &to = g_places[g_nplaces++];
    to.key = p.key;
    snprintf(to.name, sizeof to.name, "%s", p.name);
    snprintf(to.path, sizeof to.path, "%s", p.path);
  }
  g_shell.roms = 1;
  g_shell.focus = ACT_ROM_ENTRY + DEMO_PICKED;
  g_shell.focus_shown = 1;
}

// ----------------------------------------------------------------- public --

void demo_setup(const char *scene) {
  if (!scene) scene = "";
  base_state();
  if (strcmp(scene, "download") == 0 || starts_with(scene, "options")) {
    downloading();
    if (starts_with(scene, "options")) g_shell.options = 1;
    if (strcmp(scene, "options-classic") == 0) g_classic = 1;
  } else if (strcmp(scene, "build") == 0) {
    building();
  } else if (strcmp(scene, "failed") == 0) {
    failed();
  }
  if (starts_with(scene, "keys")) {
    g_shell.options = 1;
    keys_open(strcmp(scene, "keys-pad") == 0 ? 2 : 1);
    if (strcmp(scene, "keys-wait") == 0) {
      g_shell.cap = CTL_COUNT - 1;  // the last game action
      g_shell.cap_slot = 0;
      g_shell.keys_top = KEYS_TOP_MAX;
    }
  }
  if (strcmp(scene, "language") == 0) g_shell.lang_menu = 1;
  if (strcmp(scene, "rom") == 0) needs_rom();
  if (strcmp(scene, "focus") == 0) {
    g_shell.focus = ACT_PLAY;
    g_shell.focus_shown = 1;
  }
  if (strcmp(scene, "roms") == 0) browser();
}
