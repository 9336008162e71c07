// lnch_pack_run: the pack driver; see lnch_pack_run.h. Work thread only;
// g_m.lock is held for each change of the bars or of pack_job, never while
// the tool runs.
//
// Index:
//   [status]  part_at, on_pack_status, pack_failed
//   [public]  run_pack
#include "lnch_pack_run.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>

#include "files.h"
#include "lnch_build.h"
#include "lnch_proc.h"
#include "lnch_run.h"
#include "lnch_speed.h"
#include "lnch_state.h"
#include "pack_status.h"

// The folder whose file system the tool fetches and unpacks the pack in,
// and asks its room of.
static constexpr char HD_PACK_ROOM[] = "textures";

// --------------------------------------------------------------- [status] --

// The part of plan an install line that has done bytes of the pack's zips
// laid end to end speaks of, 1..parts: a part's own end is still its own.
static int part_at(const PackPlan *plan, long long at) {
  int k = 1;
  for (long long end = plan->part[0].size; k < plan->parts && at > end; k++)
    end += plan->part[k].size;
  return k;
}

static Speed g_pack_speed;  // the samples of the pack's download, all parts as one

// One status line of the tool on the bars: a download line moves the upper
// bar (the part numbers, the share of the pack's bytes, "12 MB / 512 MB ·
// 8 MB/s · 1 min 40"), an install line the lower one.
// While it fetches and unpacks beside the installed pack, PLAY and Later may
// stop the tool; once every part is in, it puts the new pack in place.
// Caller holds g_m.lock.
static void pack_phase(int swap) {
  g_m.st.pack_swap = swap;
  g_m.st.downloading = swap ? DOWNLOADING_NONE : DOWNLOADING_PACK;
}

static void on_pack_status(const PackStatus &s, const PackPlan *plan) {
  if (s.kind != 'd' && s.kind != 'i') return;
  float frac = s.total > 0 ? (float)((double)s.done / (double)s.total) : 0.0f;
  char part[12], parts[12];
  snprintf(part, sizeof part, "%d", s.kind == 'd' ? s.part : part_at(plan, s.done));
  snprintf(parts, sizeof parts, "%d", s.kind == 'd' ? s.parts : plan->parts);
  if (s.kind == 'i') {
    ModelChange l;
    pack_phase(s.done >= s.total);
    bar_set(&g_m.in, "in_pack", "", frac, 0, part, parts);
    return;
  }
  char detail[80];
  speed_add(&g_pack_speed, run_seconds(), s.done);
  speed_figures(s.done, s.total, &g_pack_speed, detail, sizeof detail);
  ModelChange l;
  pack_phase(0);
  bar_set(&g_m.dl, "dl_pack", detail, frac, 0, part, parts);
}

// The end of a pack run that did not install it: pack_job failed and the
// reason in the lower bar, its text key filled with a and b. Work thread.
static void pack_failed(const char *key, const char *a = nullptr, const char *b = nullptr,
                        int missing = 0) {
  ModelChange l;
  g_m.st.pack_job = JOB_FAILED;
  g_m.st.pack_tool_missing = missing;
  bar_set(&g_m.in, key, "", 0.0f, 2, a, b);
}

// The tool's last status line when it failed, said as its word's row gives
// it; the tool's log (hd-pack.log) for a word without one, a line without a
// word, or the arguments of a word cut short.
static void pack_said(int has_status, const PackStatus &last) {
  const PackFailure *f = has_status && last.kind == 'f' ? pack_failure(last.word) : nullptr;
  if (f && (f->args < 1 || last.arg[0][0]) && (f->args < 2 || last.arg[1][0]))
    pack_failed(f->key, last.arg[0], last.arg[1]);
  else
    pack_failed("err_hdpack_local");
}

// --------------------------------------------------------------- [public] --

void pack_room(const PackPlan *plan, long long *need, long long *free_bytes) {
  *need = pack_plan_room(plan);
  *free_bytes = file_free_space(HD_PACK_ROOM);
  if (*free_bytes < 0) *free_bytes = file_free_space(".");
}

void run_pack(const PackPlan *plan) {
  speed_start(&g_pack_speed);
  if (!file_runnable(PACK_TOOL)) {
    pack_failed("err_hdpack_missing", nullptr, nullptr, 1);
    return;
  }
  // Said before a byte comes, in the player's sizes: the tool would only
  // find out part by part, with a part already fetched for nothing.
  long long need, free_bytes;
  pack_room(plan, &need, &free_bytes);
  char room[96] = "";
  if (free_bytes >= 0 && free_bytes < need) {
    char a[32], b[32];
    speed_size_text(need, a, sizeof a);
    speed_size_text(free_bytes, b, sizeof b);
    pack_failed("err_pack_space", a, b);
    return;
  }
  speed_room_text(need, free_bytes, room, sizeof room);
  static char text[PACK_PLAN_MAX];  // work thread only
  long len = pack_plan_format(plan, text, sizeof text);
  if (len < 0 || !file_write(PACK_PLAN, text, (size_t)len)) {
    fprintf(stderr, "launcher: %s could not be written: %s\n", PACK_PLAN, strerror(errno));
    pack_failed("err_hdpack_local");
    return;
  }
  {
    // PLAY and Later stop a run under this lock: once they have, the tool
    // never starts. Until its first line it may be finishing an install a
    // killed run left, and PLAY waits.
    ModelChange l;
    if (SDL_AtomicGet(&g_cancel)) {
      remove(PACK_PLAN);
      return;
    }
    g_m.st.pack_job = JOB_RUNNING;
    pack_phase(1);
    char parts[12];
    snprintf(parts, sizeof parts, "%d", plan->parts);
    // Until the first bytes come, the room it needs and the room free.
    bar_set(&g_m.dl, "dl_pack", room, 0.0f, 0, "1", parts);
  }
  char tool[32];
  snprintf(tool, sizeof tool, "./%s", PACK_TOOL);
  char *argv[] = {tool, (char *)PACK_PLAN, nullptr};
  Proc *p = proc_start_group(argv, nullptr, nullptr, -1);
  PackStatus last{}, s;
  int has_status = 0, code = -1;
  if (p) {
    code = follow_lines(p, [&](const char *l) {
      if (!parse_pack_status(l, &s)) return;
      last = s;
      has_status = 1;
      on_pack_status(s, plan);
    });
  }
  remove(PACK_PLAN);
  {
    ModelChange l;
    pack_phase(0);
    g_m.st.downloading = DOWNLOADING_NONE;
    if (SDL_AtomicGet(&g_cancel)) {
      // Stopped: what it fetched stays for the next start, which goes on.
      g_m.st.pack_job = JOB_SKIPPED;
      g_m.st.later = DOWNLOADING_PACK;
      return;
    }
  }
  switch (pack_outcome(1, code, has_status, &last)) {
    case 0: {
      ModelChange l;
      g_m.st.pack_job = JOB_DONE;
      break;
    }
    case 3: pack_failed("err_hdpack_busy"); break;
    default:
      // Its word in the player's language; the English detail is for the
      // log, as the tool's own hd-pack.log keeps it.
      pack_said(has_status, last);
      fprintf(stderr, "launcher: the HD pack tool ended with %d%s%s\n", code,
              last.kind == 'f' ? ": " : "", last.kind == 'f' ? last.text : "");
  }
}
