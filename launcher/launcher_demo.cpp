// launcher_demo: the demo scenes. LMRK_LAUNCHER_DEMO names a scene, and the
// window start-up fills g_m and the shell's globals with its fixed values in
// place of the background work: downloads and a build in progress, a
// failure, a failed build and its log panel, the options and bindings
// pages, the language menu, the request for a ROM, the focus of a player
// without a pointer and the launcher's own ROM browser. Texts come in the
// language of settings.ini. Main thread, before
// the first frame; no work thread exists yet, so g_m is filled unlocked.
#include <stdio.h>
#include <string.h>

#include "controls.h"
#include "launcher.h"
#include "lnch_log.h"
#include "lnch_ini.h"
#include "lnch_news.h"
#include "lnch_speed.h"
#include "lnch_text.h"
#include "pack_plan.h"
#include "uitext.h"

// ------------------------------------------------------------ [constants] --

static constexpr NewsItem DEMO_NEWS[3] = {
    {"v3.2", "2026-11-22", "Installing and updating work again"},
    {"v3.1", "2026-11-21", "Install fixes: the build tools checked first"},
    {"v3", "2026-11-20", "The HD pack: textures and movies downloaded"},
};

static constexpr int FRENCH = 2;
static constexpr long long DEMO_PACK_BYTES = 1400000000;  // the HD pack's zips together

// The end of a build that stopped, as the log panel shows it.
static constexpr char DEMO_LOG[] =
    "== Lumarka build, rom/lmk-rom.nds ==\n"
    "progress 0.05 Checking the build tools\n"
    "cc: found /usr/bin/cc (gcc 14.2.0)\n"
    "cmake: found /usr/bin/cmake (3.31.6)\n"
    "progress 0.10 Checking your ROM\n"
    "rom: 67108864 bytes, header checksum 0x4F1A\n"
    "progress 0.20 Extracting the game's code\n"
    "unpack: arm9.bin 2.1 MB, arm7.bin 156 KB, 84 overlays\n"
    "unpack: overlay 31 is compressed: unzip is needed to read the packed data\n"
    "unpack: looked for unzip in /usr/local/bin:/usr/bin:/bin\n"
    "unpack: the build can't go on without it\n"
    "failed tool unzip\n"
    "BUILD FAILED: the ROM's files could not be unpacked: this build needs the program unzip "
    "(install it with your package manager, then press RETRY)\n";

// The ROM browser's scene: a player's Downloads folder, with the port's rom
// folder, home and a memory card among the places.
static constexpr const char DEMO_FOLDER[] = "/home/player/Downloads";
static constexpr BrowseEntry DEMO_ENTRIES[] = {
    {"..", BROWSE_PARENT},
    {"Emulation", BROWSE_FOLDER},
    {"Lumarka", BROWSE_FOLDER},
    {"Lumarka (Europe).nds", BROWSE_FILE, {ROM_ACCEPTED, "Lumarka (Europe).nds", {"LUMARKA", "ALMP"}}},
    {"Lumarka (Japan).nds", BROWSE_FILE, {ROM_OTHER_REGION, "Lumarka (Japan).nds", {"LUMARKA", "ALMJ"}}},
    {"Lumarka (USA).zip", BROWSE_FILE, {ROM_ACCEPTED, "Lumarka (USA).zip", {"LUMARKA", "ALME"}}},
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

// -------------------------------------------------------------- [helpers] --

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
  // What the downloads would ask of the disk: the HD pack of 1.4 GB, its
  // zips and what they unpack to, on a disk with 41 GB free.
  st->pack_need = 2 * DEMO_PACK_BYTES + PACK_ROOM_SLACK;
  st->pack_room = st->update_room = 41200000000;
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

  bar_set(&g_m.dl, "dl_done", "", 1.0f, 1);
  bar_set(&g_m.in, "st_ready", "v3.2 · hd-pack-2", 1.0f, 1);
}

static void downloading(void) {
  g_m.st.pack_installed = 0;
  g_m.st.pack_job = JOB_RUNNING;
  g_m.st.downloading = DOWNLOADING_PACK;
  g_m.st.enhanced = 1;
  // 610 MB of 1.4 GB in, the last 40 MB of them in five seconds: the
  // figures the launcher computes from such a download.
  Speed speed;
  speed_start(&speed);
  speed_add(&speed, 0.0, 570000000);
  speed_add(&speed, 5.0, 610000000);
  char detail[80];
  speed_figures(610000000, 1400000000, &speed, detail, sizeof detail);
  bar_set(&g_m.dl, "dl_pack", detail, 0.44f, 0, "2", "3");
  bar_set(&g_m.in, "dl_waiting", "", 0, 0);
}

// The HD pack as the launcher shows it while its tool runs: part 1 of 2
// fetched and being unpacked.
static void pack_install(void) {
  g_m.st.pack_installed = 0;
  g_m.st.pack_job = JOB_RUNNING;
  g_m.st.downloading = DOWNLOADING_PACK;
  g_m.st.enhanced = 1;
  char detail[80];
  speed_figures(700000000, 1400000000, nullptr, detail, sizeof detail);
  bar_set(&g_m.dl, "dl_pack", detail, 0.5f, 0, "1", "2");
  bar_set(&g_m.in, "in_pack", "", 0.3f, 0, "1", "2");
}

// The bars after Later stopped the HD pack's download (later), or once
// Modern goes without the pack (no-pack): where it stopped, the game ready.
static void paused(int without) {
  g_m.st.pack_installed = 0;
  g_m.st.pack_job = JOB_SKIPPED;
  g_m.st.later = DOWNLOADING_PACK;
  bar_set(&g_m.dl, without ? "dl_pack_without" : "dl_later", "", 0.44f, 0);
  bar_set(&g_m.in, "st_playable", "v3.2 · hd-pack-2", 1.0f, 1);
}

static void building(void) {
  g_m.st.update_job = JOB_DONE;
  g_m.st.build_job = JOB_RUNNING;
  snprintf(g_m.st.latest, sizeof g_m.st.latest, "v3.3");
  char detail[80];
  speed_figures(12000000, 12000000, nullptr, detail, sizeof detail);
  bar_set(&g_m.dl, "dl_update", detail, g_m.dl.frac, g_m.dl.state, "v3.3");
  bar_set(&g_m.in, "in_build", "41%", 0.41f, 0,
          "Compiling (the first time takes a while; later builds only redo what changed)");
}

static void failed(void) {
  g_m.st.pack_installed = 0;
  g_m.st.pack_job = JOB_FAILED;
  bar_set(&g_m.dl, "err_download", "", 0.44f, 2, "err_github");
  bar_set(&g_m.in, "dl_waiting", "", 0, 0);
}

static void short_of_space(void) {
  Lstate *st = &g_m.st;
  st->pack_installed = 0;
  st->pack_job = JOB_FAILED;
  st->pack_room = st->update_room = 1200000000;
  st->update_check = 0;
  g_update_check = 0;
  snprintf(st->latest, sizeof st->latest, "v3.3");
  st->update_need = 41000000;
  char need[32], room[32];
  speed_size_text(st->pack_need, need, sizeof need);
  speed_size_text(st->pack_room, room, sizeof room);
  bar_set(&g_m.dl, "update_available", "", 1.0f, 1, st->latest);
  bar_set(&g_m.in, "err_pack_space", "", 0.0f, 2, need, room);
}

static void build_log(void) {
  Lstate *st = &g_m.st;
  st->built = 0;
  st->build_job = JOB_FAILED;
  bar_set(&g_m.dl, "st_offline", "", 0.0f, 0);
  // The script named its reason: said in the scene's language.
  bar_set(&g_m.in, "bf_tool", "", 0.2f, 2, "unzip");
  g_m.in.offer = OFFER_LOG;
  log_set_text(DEMO_LOG, sizeof DEMO_LOG - 1);
  g_shell.log = 1;
  log_scroll(log_lines());
}

static void needs_rom(void) {
  Lstate *st = &g_m.st;
  st->need_rom = 1;
  st->build_job = st->pack_job = JOB_IDLE;
  st->built = st->pack_installed = 0;
  bar_set(&g_m.dl, "dl_waiting", "", 0, 0);
  bar_set(&g_m.in, "st_rom", "", 0, 0);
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

// --------------------------------------------------------------- [public] --

void demo_setup(const char *scene) {
  if (!scene) scene = "";
  base_state();
  if (strcmp(scene, "download") == 0 || starts_with(scene, "options")) {
    downloading();
    if (starts_with(scene, "options")) g_shell.options = 1;
    if (strcmp(scene, "options-classic") == 0) g_classic = 1;
  } else if (strcmp(scene, "pack") == 0) {
    pack_install();
  } else if (strcmp(scene, "later") == 0 || strcmp(scene, "no-pack") == 0) {
    paused(strcmp(scene, "no-pack") == 0);
  } else if (strcmp(scene, "build") == 0) {
    building();
  } else if (strcmp(scene, "failed") == 0) {
    failed();
  } else if (strcmp(scene, "log") == 0 || strcmp(scene, "build-failed") == 0) {
    build_log();
    if (strcmp(scene, "build-failed") == 0) g_shell.log = 0;
  }
  if (starts_with(scene, "keys")) {
    g_shell.options = 1;
    keys_open(starts_with(scene, "keys-pad") ? 2 : 1);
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
    g_shell.hints = 1;  // as after the first key
  }
  // The options of a player with a PlayStation controller in hand, the focus
  // on the Classic card while Modern is the mode in use: the ring and the
  // selection side by side, the hint bar with the controller's shapes.
  if (strcmp(scene, "options-focus") == 0) {
    g_classic = 0;
    g_shell.focus = ACT_MODE_CLASSIC;
    g_shell.focus_shown = 1;
    g_shell.hints = 2;
    g_ctl_pad_style = PAD_STYLE_PLAYSTATION;
  }
  // DS A's only key cleared (in this run only: nothing is saved): the
  // warning under the bars.
  if (strcmp(scene, "keys-essential") == 0) {
    controls_set_key(0, 0, 0);
    show_note("keys_essential_key", ui_tr(g_ctl[0].label), 1);
  }
  // A Nintendo-style controller on its bindings page: the help names the
  // button that clears as that controller labels it.
  if (strcmp(scene, "keys-pad-nintendo") == 0) {
    g_ctl_pad_style = PAD_STYLE_NINTENDO;
    g_shell.focus = key_cell_id(0, 2);
    g_shell.focus_shown = 1;
    g_shell.hints = 2;
  }
  if (strcmp(scene, "roms") == 0) browser();
  // The HD pack's download as it starts: the room it needs and the room
  // free, until the first bytes come.
  if (strcmp(scene, "download-start") == 0) {
    downloading();
    char room[96];
    speed_room_text(g_m.st.pack_need, g_m.st.pack_room, room, sizeof room);
    bar_set(&g_m.dl, "dl_pack", room, 0.0f, 0, "1", "3");
  }
  // After the update to v3.2: the main page says so over the news.
  if (strcmp(scene, "updated") == 0) snprintf(g_m.st.updated, sizeof g_m.st.updated, "v3.2");
  // The disk too full for the HD pack: the run refused it before a byte
  // came, and the options page shows the room short in red, beside an
  // update the player turned off.
  if (strcmp(scene, "space") == 0 || strcmp(scene, "options-space") == 0) short_of_space();
  if (strcmp(scene, "options-space") == 0) g_shell.options = 1;
}
