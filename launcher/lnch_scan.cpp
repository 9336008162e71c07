// lnch_scan: the installation read into g_m.st and g_m.pack; see
// lnch_scan.h. Any thread: the files are read into a LocalScan first, and
// g_m.lock is held only to apply it.
//
// Index:
//   [version]  local_version
//   [scan]     what the scan reads, how it is applied, scan_local
#include "lnch_scan.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "files.h"
#include "lnch_ini.h"
#include "lnch_rom.h"
#include "lnch_state.h"
#include "lnch_text.h"
#include "lnch_update.h"
#include "pack_mark.h"
#include "update.h"

constexpr size_t VERSION_FILE_READ = 16384;  // version.h is read this far

// -------------------------------------------------------------- [version] --

void local_version(char out[32]) {
  static const char MACRO[] = "#define LMRK_VERSION \"";  // 22 characters and the quote
  out[0] = 0;
  char text[VERSION_FILE_READ];
  long len = file_read_start("../runtime/version.h", text, sizeof text);
  char *cursor = text;
  while (char *l = file_line(&cursor, text + (len > 0 ? len : 0))) {
    if (strncmp(l, MACRO, sizeof MACRO - 1) != 0) continue;
    const char *v = l + sizeof MACRO - 1;
    const char *q = strchr(v, '"');
    if (q) text_copy(out, (size_t)(q - v) < 31 ? (size_t)(q - v) + 1 : 32, v);
    break;
  }
}

// ----------------------------------------------------------------- [scan] --

// What the scan finds in the game folder, read before g_m.lock is taken: a
// slow disk must never hold up the window, which takes the lock to draw.
struct LocalScan {
  int updates_here, rom, copy_damaged, runnable, pack_installed, update_zip;
  char aside[32], version[32], pack[32];
  char *ini = nullptr;  // settings.ini's text, or null
  LocalScan() = default;
  LocalScan(const LocalScan &) = delete;
  LocalScan &operator=(const LocalScan &) = delete;
  ~LocalScan() { free(ini); }
};

static void scan_read(LocalScan *s) {
  // A port that ships a key has opted in, even when the key is spoilt: that
  // is said when an update would be fetched, not passed over in silence.
  s->updates_here = access(UPDATE_KEY, F_OK) == 0;
  update_aside_tag(s->aside);
  s->rom = file_regular("data/lmrk.nds");
  // A copy cut short or overwritten would start a game that breaks later.
  s->copy_damaged = s->rom && rom_copy_whole("data/lmrk.nds") == 0;
  s->runnable = file_runnable("lmrk");
  s->pack_installed = file_regular(HD_PACK_MARK);
  s->update_zip = file_own_regular(UPDATE_ZIP);
  local_version(s->version);
  ini_load("settings.ini", &s->ini);
  s->pack[0] = 0;
  if (int n = pack_mark_read(HD_PACK_DIR)) snprintf(s->pack, sizeof s->pack, "hd-pack-%d", n);
}

// Caller holds g_m.lock.
static void scan_apply(const LocalScan *s) {
  Lstate *st = &g_m.st;
  st->updates_here = s->updates_here;
  // Offline, the latest release is not known: what was set aside stays so.
  st->update_aside = st->updates_here && s->aside[0] &&
                     (!st->latest[0] || strcmp(s->aside, st->latest) == 0);
  st->copy_damaged = s->copy_damaged;
  // A game that cannot start is not built.
  st->built = s->runnable && s->rom && !s->copy_damaged;
  st->pack_installed = s->pack_installed;
  st->update_zip = s->update_zip;
  st->need_rom = !s->rom;
  text_copy(st->version, sizeof st->version, s->version);
  lstate_settings(s->ini, st);
  text_copy(g_m.pack, sizeof g_m.pack, s->pack);
}

void scan_local(void) {
  LocalScan s;
  scan_read(&s);
  ModelChange l;
  scan_apply(&s);
}
