// lnch_update_run: the update step of a run; see lnch_update_run.h. Work
// thread only; g_m.lock is held for each change of the bars or of
// update_job, never while the download or the build goes on.
//
// Index:
//   [download]  the upper bar during the download, update_job
//   [undo]      undo_left_update
//   [public]    update_and_build
#include "lnch_update_run.h"

#include <stdio.h>
#include <string.h>

#include "files.h"
#include "lnch_build.h"
#include "lnch_port.h"
#include "lnch_proc.h"
#include "lnch_run.h"
#include "lnch_scan.h"
#include "lnch_speed.h"
#include "lnch_state.h"
#include "lnch_text.h"
#include "lnch_update.h"

// ------------------------------------------------------------- [download] --

// The upper bar during the download: the tag, the share on disk, and what
// is in of the size, the speed and the time left. Work thread.
static char g_fetch_tag[32];
static Speed g_fetch_speed;  // the samples of the update's download
static void fetch_progress(long long have, long long size) {
  char detail[80];
  speed_add(&g_fetch_speed, run_seconds(), have);
  speed_figures(have, size, &g_fetch_speed, detail, sizeof detail);
  ModelChange l;
  bar_set(&g_m.dl, "dl_update", detail, size > 0 ? (float)((double)have / (double)size) : 0.0f, 0,
          g_fetch_tag);
}

static void set_update_job(JobState j) {
  ModelChange l;
  g_m.st.update_job = j;
  // A failed update's tag stays in the upper bar, without a size still to
  // come, and with an empty track: a full one would say it came in.
  if (j == JOB_FAILED) bar_set(&g_m.dl, "dl_update", "", 0.0f, 0, g_fetch_tag);
}

// ----------------------------------------------------------------- [undo] --

// The build of the update tag failed and nobody undid it: a run stopped
// during that build left the update in place, and this time the script that
// built it was the update's own (or an older script handed its process over
// to it). The way back the version before's script wrote is run, the update
// is noted as set aside, and that script, back in place, finishes the undo
// as after one stopped half-way and builds. 1 when the version before is
// ready again. Work thread, the port's lock held.
static int undo_left_update(const char *tag) {
  char applied[32];
  update_own_line(UPDATE_APPLIED, applied);
  if (!tag[0] || strcmp(applied, tag) != 0 || SDL_AtomicGet(&g_cancel)) return 0;
  char *argv[] = {(char *)"sh", (char *)"update/rollback.sh", nullptr};
  Proc *p = proc_start_group(argv, nullptr, "..", -1);
  int code = -1;
  if (p) {
    char out[256];
    while (proc_wait_line(p, out, sizeof out) == 1) {
    }
    code = proc_exit_code(p);
    proc_free(p);
  }
  char note[40];
  int n = snprintf(note, sizeof note, "%s\n", tag);
  if (code != 0 || !file_write(UPDATE_ASIDE, note, (size_t)n)) {
    fprintf(stderr, "launcher: the update %s could not be undone (update/rollback.sh: %d)\n", tag,
            code);
    return 0;
  }
  return build_if_needed(1);
}

// --------------------------------------------------------------- [public] --

int update_and_build(const UpdateAsset *asset) {
  PortHold hold;
  if (!port_take(hold)) return 0;
  set_update_job(JOB_RUNNING);
  if (asset && !file_own_regular(UPDATE_ZIP)) {
    text_copy(g_fetch_tag, sizeof g_fetch_tag, asset->tag);
    speed_start(&g_fetch_speed);
    long long need = 0, room_need, room_free;
    const char *refusal = nullptr;
    update_room(asset, &room_need, &room_free);
    char room[96];
    speed_room_text(room_need, room_free, room, sizeof room);
    {
      // Until the first bytes come, the room it needs and the room free.
      ModelChange l;
      g_m.st.downloading = DOWNLOADING_UPDATE;
      bar_set(&g_m.dl, "dl_update", room, 0.0f, 0, g_fetch_tag);
    }
    int r = update_fetch(asset, fetch_progress, &need, g_cancel_fd, &refusal);
    int stopped, built;
    {
      // PLAY and Later stop a run under this lock: either they came first
      // and the update waits for the next start, or the apply begins here
      // (update_zip, which takes PLAY away) and they find nothing to stop.
      ModelChange l;
      g_m.st.downloading = DOWNLOADING_NONE;
      stopped = SDL_AtomicGet(&g_cancel);
      built = g_m.st.built;
      if (stopped) {
        g_m.st.later = DOWNLOADING_UPDATE;
        g_m.st.update_job = JOB_SKIPPED;
        if (built) g_m.st.build_job = JOB_SKIPPED;
      } else if (r == DOWNLOAD_DONE) {
        g_m.st.update_zip = 1;
      }
    }
    if (stopped) return built;
    if (r != DOWNLOAD_DONE) {
      set_update_job(JOB_FAILED);
      // Short of room: what it needs and what is free, as the bar showed
      // them before it would have started, and what to do.
      char want[32], free_text[32];
      speed_size_text(room_need, want, sizeof want);
      speed_size_text(room_free, free_text, sizeof free_text);
      // Refused, it is gone, and nothing sets it aside: the next run fetches
      // it again.
      if (r == DOWNLOAD_REFUSED) bar("err_update_refused", "", 2, 0.0f, asset->tag, refusal);
      else if (r == DOWNLOAD_NO_SPACE) bar("err_update_room", "", 2, 0.0f, want, free_text);
      else if (r == DOWNLOAD_NO_CURL) bar("st_no_curl", "", 2, 0.0f);
      else if (r == DOWNLOAD_TOO_SLOW) bar("err_update_slow", "", 2, 0.0f);
      else if (r == DOWNLOAD_BAD_KEY) bar("err_update_key", "", 2, 0.0f);
      else bar("err_download", "", 2, 0.0f, asset->tag);
      scan_local();
      {
        ModelChange l;
        built = g_m.st.built;
        if (built) g_m.st.build_job = JOB_SKIPPED;
      }
      return built ? 1 : build_if_needed(1);
    }
  }
  char tag[32];
  update_own_line(UPDATE_TAG, tag);
  if (!asset) text_copy(g_fetch_tag, sizeof g_fetch_tag, tag);
  int ok = build_if_needed(1);
  char aside[32];
  update_aside_tag(aside);
  int undone = 0;
  if (!ok && strcmp(aside, tag) != 0 && undo_left_update(tag)) {
    set_update_job(JOB_FAILED);
    set_build_job(JOB_FAILED);
    bar("bf_update_undone", "", 2, 0.0f, tag);
    undone = 1;
  } else if (aside[0] && strcmp(aside, tag) == 0) {
    // The script refused or undid the update and set it aside. Refused, the
    // version kept built: the reason the script gave is the one on show.
    set_update_job(JOB_FAILED);
    if (ok && !show_reason(0.0f)) bar("bf_update_set_aside", "", 2, 0.0f, tag);
    // Undone, the version before is only ready once the script built it
    // again: so it says, for want of a program or not.
    undone = !ok && (strcmp(g_reason, "update_undone") == 0 || strcmp(g_reason, "update_tool") == 0);
  } else if (ok) {
    file_remove_any(UPDATE_TAG);
    remove(UPDATE_APPLIED);
    set_update_job(JOB_DONE);
    ModelChange l;
    text_copy(g_m.st.updated, sizeof g_m.st.updated, tag);
  } else {
    set_update_job(JOB_FAILED);
  }
  scan_local();
  ModelLock l;
  // Undone and built again, the version before is whole: it is ready, and
  // the failure stays on show beside it.
  g_m.st.update_undone = undone;
  return ok || (undone && g_m.st.built);
}
