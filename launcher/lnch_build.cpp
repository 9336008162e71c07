// lnch_build: the build driver; see lnch_build.h. Work thread only, but for
// install_share and install_frac, which are pure. g_m.lock is held for each
// change of the lower bar or of build_job, never while the script runs.
//
// Index:
//   [constants]  how far a step goes, the grace of a closed window
//   [globals]    the restart flag, the bar's range, the reason word
//   [bar]        install_frac, install_share, bar
//   [lines]      on_build_line, the regions a refusal names, show_reason
//   [child]      follow
//   [build]      do_build
//   [step]       build_if_needed
#include "lnch_build.h"

#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include "files.h"
#include "lnch_copy.h"
#include "lnch_port.h"
#include "lnch_rom.h"
#include "lnch_run.h"
#include "lnch_scan.h"
#include "lnch_text.h"
#include "lnch_update.h"

// ------------------------------------------------------------ [constants] --

constexpr float BUILD_STEP_MAX = 0.99f;     // the furthest a build step takes the install bar
constexpr int BUILD_GRACE_MS = 1500;        // a closed window gives the build this to clean up

// -------------------------------------------------------------- [globals] --

SDL_atomic_t g_restart;
float g_in_lo, g_in_hi = 1.0f;
char g_reason[BUILD_WORD_MAX + 1];
char g_reason_arg[160];

// ------------------------------------------------------------------ [bar] --

float install_frac(float lo, float hi, float x) {
  if (!(x > 0.0f)) x = 0.0f;  // NaN counts as nothing done
  if (x > 1.0f) x = 1.0f;
  return lo + (hi - lo) * x;
}

void install_share(int weight, int weight_after, float *lo, float *hi, float start) {
  *lo = start;
  if (weight_after <= 0 || weight + weight_after <= 0)
    *hi = 1.0f;
  else
    *hi = start + (1.0f - start) * (float)weight / (float)(weight + weight_after);
}

void bar(const char *key, const char *detail, int state, float frac, const char *a,
         const char *b, const char *list) {
  if (state == 0) frac = install_frac(g_in_lo, g_in_hi, frac);
  ModelChange l;
  bar_set(&g_m.in, key, detail, frac, state, a, b, list);
}

// ---------------------------------------------------------------- [lines] --

void on_build_line(const char *line_in, char failure[200]) {
  float frac = 0;
  char text[160];
  int kind = parse_build_line(line_in, &frac, text, sizeof text);
  if (kind == 1) {
    // The install is whole only when the run ends with the game ready, and
    // PLAY comes with that: the script's last step stops short of 100%.
    float at = install_frac(g_in_lo, g_in_hi, frac);
    if (at > BUILD_STEP_MAX) at = BUILD_STEP_MAX;
    char detail[16];
    snprintf(detail, sizeof detail, "%d%%", (int)(at * 100.0f));
    // The step's text is a text key when the launcher knows it.
    ModelChange l;
    bar_set(&g_m.in, "in_build", detail, at, 0, text);
  } else if (kind == 2) {
    text_copy(failure, 200, text);
  } else {
    char word[sizeof g_reason], arg[sizeof g_reason_arg];
    if (parse_build_reason(line_in, word, sizeof word, arg, sizeof arg)) {
      text_copy(g_reason, sizeof g_reason, word);
      text_copy(g_reason_arg, sizeof g_reason_arg, arg);
    }
  }
}

// The regions of the versions the port's list takes, as text keys for a
// bar's list (rom_list_regions); 1 when there is at least one.
static int needed_regions(char *out, size_t size) {
  static RomList list;  // work thread only
  out[0] = 0;
  if (rom_list_load(ROM_LIST_PATH, &list) > 0) rom_list_regions(&list, out, size);
  return out[0] != 0;
}

int show_reason(float at) {
  const BuildFailure *failure = build_failure(g_reason);
  if (!failure) return 0;
  char key[8 + sizeof g_reason];
  snprintf(key, sizeof key, "bf_%s", g_reason);
  char regions[64] = "";
  if (strcmp(g_reason, "other_region") == 0) needed_regions(regions, sizeof regions);
  // The argument is the script's own text (a path, a tag): never a key.
  bar(key, "", 2, at, g_reason_arg, nullptr, regions);
  ModelLock l;
  g_m.in.offer = failure->offer;
  return 1;
}

// ---------------------------------------------------------------- [child] --

int follow(Proc *p, void (*on_line)(const char *line, void *ctx), void *ctx) {
  char buf[1024];
  while (!SDL_AtomicGet(&g_cancel) && proc_wait_line(p, buf, sizeof buf, g_cancel_fd) == 1)
    on_line(buf, ctx);
  if (SDL_AtomicGet(&g_cancel)) proc_end(p, BUILD_GRACE_MS);
  int code = proc_exit_code(p);
  proc_free(p);
  return code;
}

// ---------------------------------------------------------------- [build] --

void set_build_job(JobState j) {
  ModelChange l;
  g_m.st.build_job = j;
}

// What tells a replaced file from the old one: modification time, to the
// nanosecond, and the inode (a rename keeps the time a copy -p gave).
struct Stamp {
  long long sec, nsec, ino;
  bool operator==(const Stamp &) const = default;
};
static Stamp stamp(const char *path) {
  struct stat s;
  if (stat(path, &s) != 0) return {0, 0, 0};
  return {(long long)s.st_mtim.tv_sec, (long long)s.st_mtim.tv_nsec, (long long)s.st_ino};
}

int do_build(const char *rom) {
  set_build_job(JOB_RUNNING);
  bar("st_building", "", 0, 0.01f);
  char failure[200] = "";
  g_reason[0] = g_reason_arg[0] = 0;
  Stamp before = stamp("lmrk-launcher");
  int carries_update = file_own_regular(UPDATE_ZIP);

  static char nopause[] = "LMRK_NOPAUSE=1";
  char *env[] = {nopause, nullptr};
  char *argv[] = {(char *)"sh", (char *)"./BUILD.sh", (char *)"--prepare", (char *)rom, nullptr};
  const char *msg = nullptr;
  // The script and all it starts are one process group, which a closed
  // window ends; it holds the port's lock as well, so that a script that
  // outlives a killed launcher still keeps a second build away.
  Proc *p = proc_start_group(argv, env, "..", port_lock_fd());
  int ran = p != nullptr;
  if (!p) {
    msg = "err_build_start";
  } else {
    int code = follow_lines(p, [&](const char *l) { on_build_line(l, failure); });
    if (code == 0) {
      file_remove_any(UPDATE_ZIP);
      if (!(stamp("lmrk-launcher") == before)) SDL_AtomicSet(&g_restart, 1);
      set_build_job(JOB_DONE);
      return 1;
    }
    if (code == -1) msg = "err_build_start";
    else if (failure[0]) msg = failure;
    else msg = "err_build";
  }

  // The script set a failed update aside and left its way back.
  int rollback = carries_update && file_regular("../update/rollback.sh");
  float at;
  {
    ModelLock l;
    at = g_m.in.frac;
  }
  if (msg == failure && show_reason(at)) {
    set_build_job(JOB_FAILED);
    return 0;
  }
  // msg is a text key, or the script's own line shown as it is.
  bar(rollback ? "err_build_rollback" : BAR_AS_IS, "", 2, at, msg);
  {
    ModelLock l;
    if (ran) g_m.in.offer = OFFER_LOG;  // a script that ran has left its log
  }
  set_build_job(JOB_FAILED);
  return 0;
}

// ----------------------------------------------------------------- [step] --

int build_if_needed(int locked) {
  float start = g_in_hi < 1.0f ? g_in_hi : g_in_lo;
  install_share(6, 0, &g_in_lo, &g_in_hi, start);
  PortHold hold;
  if (!locked && !port_take(hold)) return 0;
  scan_local();
  {
    // The launcher that held the port may have built the game meanwhile.
    ModelChange l;
    if (g_m.st.built && !(g_m.st.updates_here && g_m.st.update_zip)) {
      g_m.st.build_job = JOB_SKIPPED;
      return 1;
    }
  }
  char rom[64];
  g_rom_made = 0;
  // A damaged copy is never built from: it goes, and the player's ROM is
  // looked for as on a first build.
  if (file_regular("data/lmrk.nds") && rom_copy_whole("data/lmrk.nds") == 0 &&
      remove("data/lmrk.nds") == 0) {
    ModelLock l;
    g_m.st.repairing = 1;
  }
  if (file_regular("data/lmrk.nds")) {
    text_copy(rom, sizeof rom, "game/data/lmrk.nds");
  } else {
    int got = copy_rom(rom);
    if (got < 0) {
      char a[ROM_FILE_NAME], b[64], regions[64] = "";
      const char *key = g_rom_refused.verdict != ROM_ACCEPTED
                            ? rom_refusal(&g_rom_refused, a, sizeof a, b, sizeof b)
                            : nullptr;
      if (key && strcmp(key, "rom_region") == 0 && needed_regions(regions, sizeof regions))
        key = "rom_region_needs";
      int choose = key || (g_copy_refusal && strcmp(g_copy_refusal, "rom_vanished") == 0);
      char number[32];
      if (key)
        bar(key, "", 2, 0.0f, a, b, regions);
      else if (g_copy_refusal)
        bar(g_copy_refusal, "", 2, 0.0f, g_copy_refusal_arg);
      else
        bar("err_rom_copy", "", 2, 0.0f, copy_error_key(g_copy_error, number, sizeof number));
      if (choose) {
        ModelLock l;
        g_m.in.offer = OFFER_CHOOSE_ROM;
      }
      set_build_job(JOB_FAILED);
    }
    if (got <= 0) {
      scan_local();
      return 0;
    }
  }
  int ok = do_build(rom);
  // A build ended by a closed window says nothing about the ROM.
  if (!ok && !SDL_AtomicGet(&g_cancel)) set_aside(rom);
  // Built, the game has its own copy: the one made for the build would be a
  // third copy of the player's ROM, whose own file is still there.
  if (ok && g_rom_made) {
    char made[80];
    snprintf(made, sizeof made, "../%s", rom);
    remove(made);
  }
  scan_local();
  return ok;
}
