// lnch_state: the model g_m, the status rules computed from its Lstate, and
// the parsers of what outside programs and files tell us (ROM names, build
// progress lines); the HD pack tool's lines are read in shared/pack_status.
//
// Everything here except g_m itself is pure: the rules read only the Lstate
// they are given and the parsers only their line, so any thread may call them.
// g_m is touched only with g_m.lock held.
#include "lnch_state.h"

#include <errno.h>
#include <locale.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <atomic>

#include "lnch_ini.h"
#include "lnch_text.h"
#include "update.h"

// ------------------------------------------------------------ [constants] --

// The two leading words of the build script's line protocol.
static constexpr char BUILD_FAILED[] = "BUILD FAILED";
static constexpr char PROGRESS[] = "progress ";
static constexpr char REASON[] = "failed ";
// Value buffers of lstate_settings: 31 characters and the terminator.
static constexpr size_t SETTING_SIZE = 32;

// -------------------------------------------------------------- [globals] --

Model g_m;
// The model's watcher; set on the main thread, called from the work thread.
static std::atomic<void (*)(void)> g_watcher;

// -------------------------------------------------------------- [helpers] --

// Length of line without the carriage returns and line feeds at its end.
static size_t trimmed_len(const char *line) {
  size_t len = strlen(line);
  while (len > 0 && (line[len - 1] == '\r' || line[len - 1] == '\n')) len--;
  return len;
}

// Copies [src, src + len) into dst, cut to size - 1 and terminated.
static void copy_cut(char *dst, size_t size, const char *src, size_t len) {
  if (!dst || size == 0) return;
  if (len > size - 1) len = size - 1;
  memcpy(dst, src, len);
  dst[len] = '\0';
}

// The build script prints "0.5" whatever the locale of this process: read it
// in the C locale.
static float strtof_c(const char *s, char **end) {
  static locale_t c_locale = newlocale(LC_ALL_MASK, "C", (locale_t)0);
  if (!c_locale) return strtof(s, end);
  return strtof_l(s, end, c_locale);
}

// 1 when an update waits to be installed.
static int update_pending(const Lstate *st) {
  return st->updates_here && st->online != 0 && st->update_check && st->latest[0] &&
         update_newer(st->latest, st->version) && st->update_job != JOB_DONE &&
         st->update_job != JOB_FAILED && !st->update_aside;
}

// ---------------------------------------------------------------- [rules] --

int lstate_can_play(const Lstate *st) {
  if (st->need_rom || st->update_zip || !st->built) return 0;
  // The ROM's copy and the build, an update's apply among them.
  if (st->build_job == JOB_RUNNING || st->port_busy) return 0;
  if (st->pack_job == JOB_RUNNING && st->pack_swap) return 0;
  // A failed, refused or set-aside update leaves the installed game as it
  // was: a failed build takes PLAY away unless it was the update's, undone
  // and the version before built again, whole.
  if (st->build_job == JOB_FAILED && !(st->update_undone && st->built)) return 0;
  return 1;
}

int lstate_unsigned_newer(const Lstate *st) {
  return st->unsigned_tag[0] && update_newer(st->unsigned_tag, st->version);
}

// Offline: for want of curl, which the player can install, or of the network.
static const char *offline_key(const Lstate *st) {
  return st->no_curl ? "st_no_curl" : "st_offline";
}

const char *lstate_status_key(const Lstate *st) {
  if (st->update_job == JOB_FAILED || st->build_job == JOB_FAILED || st->pack_job == JOB_FAILED)
    return "st_failed";
  if (st->pack_tool_missing && st->enhanced) return "st_failed";
  if (st->need_rom && st->build_job != JOB_RUNNING) return "st_rom";
  // A download stopped for later: the game as installed plays meanwhile.
  if (st->later && st->built && !st->update_zip) return "st_playable";
  if (st->update_job == JOB_RUNNING || update_pending(st)) return "st_updating";
  if (st->build_job == JOB_RUNNING || !st->built || st->update_zip) return "st_building";
  if (st->pack_job == JOB_RUNNING) return "st_pack";
  if (!st->updates_here) return "st_no_updates_here";
  if (st->pack_wanted && !st->pack_installed) {
    if (st->online == 0) return offline_key(st);
    return st->pack_none ? "st_no_pack" : "st_pack";
  }
  if (st->online == 0) return offline_key(st);
  // Not up to date: the newest release is one that is never installed.
  return lstate_unsigned_newer(st) ? "st_playable" : "st_ready";
}

const char *lstate_ready_key(const Lstate *st, int verify) {
  static const char *const READY[] = {"st_no_updates_here", "st_ready",   "st_offline",
                                      "st_no_pack",         "st_no_curl", "st_playable"};
  const char *status = lstate_status_key(st);
  int ready = 0;
  for (const char *key : READY) ready |= strcmp(status, key) == 0;
  if (ready && st->repairing) return "st_repaired";
  return ready && verify ? "st_verified" : status;
}

void model_finish(Model *m, int ready, int verify) {
  if (!ready) {
    // A failure on show stays: the copy's, the build's, or the word that
    // another launcher has the port.
    if (m->st.need_rom && m->in.state != 2)
      bar_set(&m->in, m->st.repairing ? "rom_copy_damaged" : "st_rom", "", 0.0f, 0);
    return;
  }
  const Lstate &st = m->st;
  int online = st.online == 1;
  // A failed update keeps its line in the upper bar. A download stopped for
  // later, or a pack that failed or was skipped, stays where it stopped and
  // says what the game does meanwhile.
  int paused = st.later && !(st.later == DOWNLOADING_PACK && !st.pack_wanted);
  int without_pack = st.pack_job == JOB_FAILED || st.later == DOWNLOADING_PACK;
  if (m->dl.state != 2 && st.update_job != JOB_FAILED) {
    if (paused)
      bar_set(&m->dl, "dl_later", "", m->dl.frac, 0);
    else if (without_pack)
      bar_set(&m->dl, "dl_pack_without", "", m->dl.frac, 0);
    else if (online && lstate_unsigned_newer(&st))
      bar_set(&m->dl, "dl_unsigned", "", 0.0f, 1, st.unsigned_tag);
    else if (online && st.update_check == 0 && st.latest[0] && update_newer(st.latest, st.version))
      bar_set(&m->dl, "update_available", "", 1.0f, 1, st.latest);
    else if (online)
      bar_set(&m->dl, "dl_done", "", 1.0f, 1);
    else
      bar_set(&m->dl, st.no_curl ? "st_no_curl" : "st_offline", "", 0.0f, 0);
  }
  char detail[80];
  snprintf(detail, sizeof detail, "%s%s%s", st.version, m->pack[0] ? " \xC2\xB7 " : "", m->pack);
  // A failed update leaves the installed game playable, a failed pack the
  // pack that was there; the failure stays on show beside what is installed.
  if ((st.update_job == JOB_FAILED || st.pack_job == JOB_FAILED) && m->in.state == 2)
    text_copy(m->in.detail, sizeof m->in.detail, detail);
  else
    bar_set(&m->in, lstate_ready_key(&st, verify), detail, 1.0f, 1);
}

const char *copy_error_key(long err, char *number, size_t size) {
  switch (err) {
    case ENOSPC:
    case EDQUOT: return "why_disk_full";
    case ENOENT: return "why_gone";
    case EACCES:
    case EPERM: return "why_denied";
    case EROFS: return "why_read_only";
    case EIO: return "why_io";
    case EFBIG: return "why_too_large";
  }
  snprintf(number, size, "error %ld", err);
  return number;
}

const char *lstate_notes_key(const Lstate *st) {
  return st->no_curl ? "notes_news" : "offline_news";
}

void lstate_settings(const char *ini_text, Lstate *st) {
  char v[SETTING_SIZE];
  st->enhanced = !ini_get(ini_text, "mode", v, sizeof v) || strcmp(v, "enhanced") == 0;
  st->pack_wanted = st->enhanced && ini_switch_on(ini_text, "hd_pack_download");
  st->update_check = ini_switch_on(ini_text, "update_check");
}

// -------------------------------------------------------------- [parsers] --

int parse_build_line(const char *line, float *frac, char *text, size_t size) {
  copy_cut(text, size, "", 0);
  if (!line) return 0;
  size_t len = trimmed_len(line);
  if (strncmp(line, BUILD_FAILED, sizeof BUILD_FAILED - 1) == 0) {
    copy_cut(text, size, line, len);
    return 2;
  }
  if (strncmp(line, PROGRESS, sizeof PROGRESS - 1) != 0) return 0;
  const char *num = line + sizeof PROGRESS - 1;
  const char *eol = line + len;
  char *after = nullptr;
  float f = strtof_c(num, &after);
  // strtof may skip white space that belongs to the trimmed end: a number
  // must lie inside the line.
  if (after == num || after > eol) return 0;
  if (after != eol && *after != ' ') return 0;
  if (!(f >= 0.0f && f <= 1.0f)) return 0;
  const char *p = after;
  while (p < eol && *p == ' ') p++;
  copy_cut(text, size, p, (size_t)(eol - p));
  if (frac) *frac = f;
  return 1;
}

// Every failure word the build script says, and what each offers: the
// words of a ROM that is missing, unreadable or not the one the port takes
// ask for another ROM; the rest (tools, space, copies, updates) for a look
// at the log.
static constexpr BuildFailure BUILD_FAILURES[] = {
    {"usage", OFFER_CHOOSE_ROM},          {"tool", OFFER_LOG},
    {"rom_missing", OFFER_CHOOSE_ROM},    {"rom_unreadable", OFFER_CHOOSE_ROM},
    {"zip_damaged", OFFER_CHOOSE_ROM},    {"zip_empty", OFFER_CHOOSE_ROM},
    {"zip_name", OFFER_CHOOSE_ROM},       {"zip_password", OFFER_CHOOSE_ROM},
    {"zip_unpack", OFFER_LOG},            {"rom_too_big", OFFER_CHOOSE_ROM},
    {"not_ds", OFFER_CHOOSE_ROM},         {"other_game", OFFER_CHOOSE_ROM},
    {"other_region", OFFER_CHOOSE_ROM},   {"list_too_big", OFFER_LOG},
    {"game_missing", OFFER_LOG},          {"data_folder", OFFER_LOG},
    {"no_space", OFFER_LOG},              {"rom_copy", OFFER_LOG},
    {"game_copy", OFFER_LOG},             {"launcher_copy", OFFER_LOG},
    {"copy_damaged", OFFER_LOG},          {"update_set_aside", OFFER_LOG},
    {"update_undone", OFFER_LOG},         {"update_stuck", OFFER_LOG},
    {"update_folder", OFFER_LOG},         {"update_undone_unbuilt", OFFER_LOG},
    {"update_top_folder", OFFER_LOG},     {"update_no_version", OFFER_LOG},
    {"update_other_version", OFFER_LOG},  {"update_tool", OFFER_LOG, 1},
};

// The row of a table of failures whose word is word; null for none.
template <class Row, size_t N>
static const Row *row_of(const Row (&rows)[N], const char *word) {
  if (!word) return nullptr;
  for (const Row &r : rows)
    if (strcmp(r.word, word) == 0) return &r;
  return nullptr;
}

const BuildFailure *build_failure(const char *word) { return row_of(BUILD_FAILURES, word); }

// Every failure word of the HD pack tool that the player can act on: what
// the network, this machine's disk or a missing program stopped goes again
// with RETRY once it is set right; a pack that is not the port's, or cannot
// be installed as it is, leaves PLAY, which plays without it.
static constexpr PackFailure PACK_FAILURES[] = {
    {"offline", "pk_offline", 0, PACK_NEXT_RETRY},
    {"download_cut", "pk_download_cut", 2, PACK_NEXT_RETRY},
    {"download_restart", "pk_download_restart", 0, PACK_NEXT_RETRY},
    {"tool", "pk_tool", 1, PACK_NEXT_RETRY},
    {"damaged", "pk_damaged", 1, PACK_NEXT_RETRY},
    {"signature", "pk_signature", 1, PACK_NEXT_PLAY},
    {"malformed", "pk_malformed", 1, PACK_NEXT_PLAY},
    {"no_space", "pk_no_space", 2, PACK_NEXT_RETRY},
    {"disk_full", "pk_disk_full", 1, PACK_NEXT_RETRY},
    {"folder", "pk_folder", 1, PACK_NEXT_RETRY},
    {"key", "pk_key", 0, PACK_NEXT_PLAY},
};

const PackFailure *pack_failure(const char *word) { return row_of(PACK_FAILURES, word); }

int parse_build_reason(const char *line, char *word, size_t wsize, char *arg, size_t asize) {
  copy_cut(word, wsize, "", 0);
  copy_cut(arg, asize, "", 0);
  if (!line || strncmp(line, REASON, sizeof REASON - 1) != 0) return 0;
  const char *w = line + sizeof REASON - 1, *eol = line + trimmed_len(line);
  const char *p = w;
  while (p < eol && ((*p >= 'a' && *p <= 'z') || (*p >= '0' && *p <= '9') || *p == '_')) p++;
  size_t n = (size_t)(p - w);
  if (n == 0 || n > BUILD_WORD_MAX || (p < eol && *p != ' ')) return 0;
  copy_cut(word, wsize, w, n);
  if (p < eol) p++;
  copy_cut(arg, asize, p, (size_t)(eol - p));
  return 1;
}

int pack_outcome(int wanted, int run_result, int has_status, const PackStatus *status) {
  if (!wanted) return 4;
  if (run_result == PACK_EXIT_DONE) return 0;
  if (run_result == PACK_EXIT_BUSY) return 3;
  if (run_result != PACK_EXIT_FAILED) return 2;
  if (!has_status || !status) return 2;
  if (status->kind == 'd') return 1;
  if (status->kind != 'f') return 2;
  return pack_failure_network(status->text) ? 1 : 2;
}

// ---------------------------------------------------------------- [model] --

void model_watch(void (*watcher)(void)) { g_watcher.store(watcher); }

void model_changed(void) {
  if (void (*watcher)(void) = g_watcher.load()) watcher();
}

Model model_copy(void) {
  Model m;
  SDL_LockMutex(g_m.lock);
  m = g_m;
  SDL_UnlockMutex(g_m.lock);
  m.lock = nullptr;
  return m;
}

void bar_set(Bar *b, const char *key, const char *detail, float frac, int state, const char *a,
             const char *b2, const char *list) {
  // Any text may be the bar's own (its detail kept, say): copy before writing.
  Bar n;
  text_copy(n.key, sizeof n.key, key);
  text_copy(n.arg[0], sizeof n.arg[0], a);
  text_copy(n.arg[1], sizeof n.arg[1], b2);
  text_copy(n.list, sizeof n.list, list);
  text_copy(n.detail, sizeof n.detail, detail);
  n.frac = frac;
  n.state = state;
  n.offer = OFFER_NONE;
  *b = n;
}

void bar_label(const Bar *b, char *dst, size_t size) {
  char list[256];
  list_words(b->list, list, sizeof list);
  tr_fill(dst, size, tr(b->key), tr(b->arg[0]), tr(b->arg[1]), list);
}

void list_words(const char *keys, char *dst, size_t size) {
  if (size == 0) return;
  dst[0] = 0;
  const char *words[8];
  size_t lens[8];
  int n = 0;
  for (const char *p = keys ? keys : ""; *p && n < 8;) {
    while (*p == ' ') p++;
    const char *start = p;
    while (*p && *p != ' ') p++;
    if (p == start) break;
    lens[n] = (size_t)(p - start);
    words[n++] = start;
  }
  size_t at = 0;
  auto put = [&](const char *s) {
    size_t len = strlen(s);
    if (at + len >= size) len = size - 1 - at;
    memcpy(dst + at, s, len);
    at += len;
    dst[at] = 0;
  };
  for (int i = 0; i < n; i++) {
    if (i > 0) put(i == n - 1 ? tr("list_or") : ", ");
    char key[64];
    snprintf(key, sizeof key, "%.*s", (int)(lens[i] < 63 ? lens[i] : 63), words[i]);
    put(tr(key));
  }
}
