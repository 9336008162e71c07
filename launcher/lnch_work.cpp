// lnch_work: the run flow of the background work. The main thread starts
// runs and polls; one run at a time goes on the work thread: scan the
// installation, fetch the release list, decide what the run does
// (run_plan), then update, build and install the HD pack through the other
// work modules (lnch_update_run, lnch_build, lnch_pack_run), and leave the
// final texts in both bars of g_m. g_m is written only with g_m.lock held,
// and the lock is never held while a child runs or a file is read or copied.
//
// Index:
//   [constants]  how long a closed window waits
//   [globals]    the run's thread, its end, its cancellation, the news' count
//   [plan]       run_plan
//   [run]        the news put in place, work_thread
//   [public]     work_init, work_start, ... work_wait
#include "lnch_work.h"

#include <errno.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include "files.h"
#include "lnch_build.h"
#include "lnch_copy.h"
#include "lnch_ini.h"
#include "lnch_news.h"
#include "lnch_pack_run.h"
#include "lnch_proc.h"
#include "lnch_releases.h"
#include "lnch_run.h"
#include "lnch_scan.h"
#include "lnch_state.h"
#include "lnch_text.h"
#include "lnch_update.h"
#include "lnch_update_run.h"
#include "pack_mark.h"
#include "update.h"

// ------------------------------------------------------------ [constants] --

constexpr Uint32 STOP_WAIT_MS = 3000;  // a closed window waits this long for the run to end

// -------------------------------------------------------------- [globals] --

SDL_Thread *g_thread;
SDL_atomic_t g_done = {1};
SDL_atomic_t g_cancel;
int g_cancel_fd = -1;
static char g_notes_lang[8];  // notes language code; under g_m.lock (work_init writes it
                              // before any run exists)
// Counts the news lists put into g_m.news (under g_m.lock), so that a
// language change that read the notes meanwhile keeps a newer list.
static int g_news_gen;
static int g_verify_asked;  // VERIFY asked for the next run; under g_m.lock

// ----------------------------------------------------------------- [plan] --

RunPlan run_plan(const RunFacts *f) {
  const Lstate &st = f->st;
  RunPlan p{};
  if (f->stopped) return p;
  if (st.updates_here && st.online == 1)
    p.fetch = st.update_check && st.latest[0] && update_newer(st.latest, st.version) &&
              !st.update_aside;
  // A verified update that a killed run left in place is applied first.
  p.apply = p.fetch || (st.updates_here && st.update_zip);
  p.build = !p.apply && !st.built;
  p.pack = f->ready && f->has_pack && st.updates_here && st.pack_wanted && f->pack_wants;
  return p;
}

// ------------------------------------------------------------------ [run] --

// The news of the release list in place of the local notes'. Work thread.
static void news_take(const ReleaseList *list) {
  ModelChange l;
  memcpy(g_m.news, list->news, sizeof g_m.news);
  g_m.news_count = list->news_count;
  g_m.news_from_notes = 0;
  g_news_gen++;
}

static int work_thread(void *) {
  int verify;
  char lang[8];
  {
    ModelChange l;
    verify = g_verify_asked;
    g_verify_asked = 0;
    text_copy(lang, sizeof lang, g_notes_lang);
    g_m.st.update_job = g_m.st.build_job = g_m.st.pack_job = JOB_IDLE;
    g_m.st.pack_tool_missing = g_m.st.no_curl = g_m.st.update_undone = g_m.st.repairing = 0;
    g_m.st.later = g_m.st.downloading = g_m.st.pack_swap = g_m.st.port_busy = 0;
    g_m.st.unsigned_tag[0] = 0;
    bar_set(&g_m.dl, "dl_waiting", "", 0.0f, 0);
    bar_set(&g_m.in, "dl_waiting", "", 0.0f, 0);
    g_in_lo = g_in_hi = 0.0f;
  }
  scan_local();
  static ReleaseList list;  // work thread only
  int opted_in;
  {
    ModelLock l;
    opted_in = g_m.st.updates_here;
  }
  int online = releases_fetch(lang, opted_in, &list);
  if (online) news_take(&list);
  // What the downloads would ask of the disk, for the options page to show
  // before they start; the file systems are asked before the lock.
  long long update_need = 0, update_free = -1, pack_need = 0, pack_free = -1;
  if (online && list.asset.tag[0]) update_room(&list.asset, &update_need, &update_free);
  if (online && list.has_pack) pack_room(&list.plan, &pack_need, &pack_free);
  {
    ModelChange l;
    Lstate &st = g_m.st;
    st.online = online;
    st.update_need = update_need, st.update_room = update_free;
    st.pack_need = pack_need, st.pack_room = pack_free;
    st.no_curl = list.no_curl;
    text_copy(st.unsigned_tag, sizeof st.unsigned_tag, list.unsigned_tag);
    st.update_job = g_m.st.pack_job = JOB_SKIPPED;
    st.pack_none = st.updates_here && online && !list.has_pack;
    if (st.updates_here && online) text_copy(st.latest, sizeof st.latest, list.asset.tag);
  }
  if (opted_in && online) {
    char aside[32];
    update_aside_tag(aside);
    // A newer release than the one set aside is worth a try.
    if (aside[0] && list.asset.tag[0] && update_newer(list.asset.tag, aside))
      update_aside_forget();
    scan_local();
  }
  RunFacts facts{};
  facts.has_pack = list.has_pack;
  {
    // PLAY and Later stop the run under this lock: once they have, nothing
    // of the installed game is changed.
    ModelLock l;
    facts.st = g_m.st;
    facts.stopped = SDL_AtomicGet(&g_cancel);
  }
  RunPlan plan = run_plan(&facts);
  if (plan.apply) {
    facts.ready = update_and_build(plan.fetch ? &list.asset : nullptr);
  } else if (plan.build) {
    facts.ready = build_if_needed(0);
  } else {
    scan_local();
    ModelChange l;
    g_m.st.build_job = JOB_SKIPPED;
    facts.ready = 1;
  }
  // Read before the lock, as the scan is: the tool's own rule of which
  // pack goes in place of the one there.
  if (facts.ready && facts.has_pack)
    facts.pack_wants = pack_mark_wants(HD_PACK_DIR, list.plan.number, list.plan.parts);
  {
    // The settings may have changed while the game was built.
    ModelLock l;
    facts.st = g_m.st;
    facts.stopped = SDL_AtomicGet(&g_cancel);
  }
  if (run_plan(&facts).pack) {
    run_pack(&list.plan);
    scan_local();
  }
  {
    ModelChange l;
    model_finish(&g_m, facts.ready, verify);
    g_m.busy = 0;
  }
  SDL_AtomicSet(&g_done, 1);
  model_changed();  // work_poll must look at the run's end
  return 0;
}

// --------------------------------------------------------------- [public] --

void work_retry(void) {
  // An update set aside for want of a program is applied again from its
  // kept zip; any other is fetched again. Not under a run's feet: one going
  // only forgets it, as RETRY did.
  if (SDL_AtomicGet(&g_done) == 1) update_aside_retry();
  else update_aside_forget();
  work_start();
}

void work_verify(void) {
  if (SDL_AtomicGet(&g_done) == 1) {
    ModelLock l;
    g_verify_asked = 1;
  }
  work_retry();
}

void work_init(const char *notes_lang) {
  text_copy(g_notes_lang, sizeof g_notes_lang, notes_lang);
  remove("lmrk-launcher.old");
  NewsItem items[3] = {};
  int n = news_local("notes", notes_lang, items, 3);
  scan_local();
  // Restarted by a launcher whose update replaced it: the version it
  // installed, cleaned as any text of the release list.
  char updated[32] = "";
  const char *handed = getenv(UPDATED_ENV);
  if (handed) release_text(updated, sizeof updated, handed);
  ModelLock l;
  text_copy(g_m.st.updated, sizeof g_m.st.updated, updated);
  g_m.st.online = -1;
  memcpy(g_m.news, items, sizeof items);
  g_m.news_count = n;
  g_m.news_from_notes = 1;
  g_news_gen++;
  text_copy(g_m.dl.key, sizeof g_m.dl.key, "dl_waiting");
  text_copy(g_m.in.key, sizeof g_m.in.key, "dl_waiting");
}

// Starts a run; the caller has seen g_done at 1.
static void start_run(void) {
  if (g_thread) {
    SDL_WaitThread(g_thread, nullptr);
    g_thread = nullptr;
  }
  SDL_AtomicSet(&g_done, 0);
  SDL_AtomicSet(&g_cancel, 0);
  if (g_cancel_fd < 0) g_cancel_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  uint64_t asked;
  while (g_cancel_fd >= 0 && read(g_cancel_fd, &asked, sizeof asked) < 0 && errno == EINTR) {
  }
  {
    ModelLock l;
    g_m.busy = 1;
  }
  g_thread = SDL_CreateThread(work_thread, "work", nullptr);
  if (g_thread) return;
  SDL_AtomicSet(&g_done, 1);
  ModelLock l;
  g_m.busy = 0;
  bar_set(&g_m.in, "err_thread", "", g_m.in.frac, 2);
}

void work_start(void) {
  if (SDL_AtomicGet(&g_done) == 1) start_run();
}

void work_set_rom(const char *path) {
  {
    ModelLock l;
    // Cut, the path could name another file: the run refuses it instead.
    g_rom_src_cut = path && strlen(path) >= sizeof g_rom_src;
    text_copy(g_rom_src, sizeof g_rom_src, g_rom_src_cut ? "" : path);
  }
  work_start();
}

void work_settings_changed(void) {
  // Read before the lock: a slow disk must not hold up the work thread.
  char *ini = nullptr;
  ini_load("settings.ini", &ini);
  int start = 0;
  {
    ModelLock l;
    lstate_settings(ini, &g_m.st);
    const Lstate &st = g_m.st;
    start = st.updates_here && st.pack_wanted && !st.pack_installed && !g_m.busy;
  }
  free(ini);
  if (start) work_start();
}

void work_news_language(const char *notes_lang) {
  NewsItem items[3];
  int n, from_notes, gen;
  {
    ModelLock l;
    text_copy(g_notes_lang, sizeof g_notes_lang, notes_lang);
    memcpy(items, g_m.news, sizeof items);
    n = g_m.news_count;
    from_notes = g_m.news_from_notes;
    gen = g_news_gen;
  }
  if (from_notes == 1)
    n = news_local("notes", notes_lang, items, 3);
  else
    news_titles_from_notes(items, n, notes_lang);
  ModelLock l;
  // News the work thread brought in meanwhile stays: it is the newer.
  if (g_news_gen != gen) return;
  memcpy(g_m.news, items, sizeof items);
  g_m.news_count = n;
}

int work_poll(void) {
  if (SDL_AtomicGet(&g_done) != 1 || SDL_AtomicGet(&g_restart) != 1) return 0;
  SDL_AtomicSet(&g_restart, 0);
  static char restarted[] = "LMRK_LAUNCHER_RESTARTED=1";
  // The new launcher says which version the update installed.
  static char updated[64];
  {
    ModelLock l;
    snprintf(updated, sizeof updated, "%s=%s", UPDATED_ENV, g_m.st.updated);
  }
  char *const env[] = {restarted, updated, nullptr};
  return proc_detach("./lmrk-launcher", env);
}

// Wakes whatever the run waits on (a child, a transfer) once g_cancel is set.
// Async-signal-safe.
static void wake_run(void) {
  const uint64_t one = 1;
  while (g_cancel_fd >= 0 && write(g_cancel_fd, &one, sizeof one) < 0 && errno == EINTR) {
  }
}

int work_play(void) {
  int going;
  {
    // The run changes the game's files only after it has looked at g_cancel
    // under this lock (and shown that it does): either PLAY comes first and
    // the run changes nothing more, or PLAY finds itself off.
    ModelLock l;
    if (lstate_can_play(&g_m.st) != 1) return 0;
    going = SDL_AtomicGet(&g_done) == 0;
    if (going) SDL_AtomicSet(&g_cancel, 1);
  }
  if (!going) return 1;
  wake_run();
  // The download ends at once and the pack tool with its TERM; the game
  // starts once the run has let go of every file.
  const Uint32 until = SDL_GetTicks() + STOP_WAIT_MS;
  while (SDL_AtomicGet(&g_done) == 0 && !SDL_TICKS_PASSED(SDL_GetTicks(), until)) SDL_Delay(10);
  if (SDL_AtomicGet(&g_done) == 1) work_wait();
  return 1;
}

int work_later(void) {
  {
    ModelLock l;
    if (g_m.st.downloading == DOWNLOADING_NONE || SDL_AtomicGet(&g_done) == 1) return 0;
    SDL_AtomicSet(&g_cancel, 1);
  }
  wake_run();
  return 1;
}

void work_cancel(void) {
  if (!g_thread) return;
  SDL_AtomicSet(&g_cancel, 1);
  // The run itself ends its child: it alone knows whether one has started,
  // so a close just before or after the fork is never lost.
  wake_run();
}

void work_stop(void) {
  if (!g_thread) return;
  // Timed by the clock: on a busy machine a count of short sleeps lasts far
  // longer than its sum.
  const Uint32 until = SDL_GetTicks() + STOP_WAIT_MS;
  while (SDL_AtomicGet(&g_done) == 0 && SDL_AtomicGet(&g_cancel) &&
         !SDL_TICKS_PASSED(SDL_GetTicks(), until))
    SDL_Delay(10);
  if (SDL_AtomicGet(&g_done) == 1) work_wait();
}

void work_wait(void) {
  if (!g_thread) return;
  SDL_WaitThread(g_thread, nullptr);
  g_thread = nullptr;
}
