// lnch_build: the build driver of a run, on the work thread: the port's build
// script run in .. with the ROM the copy put in place, followed through its
// line protocol in the lower bar (a progress line moves the bar in the share
// of it the build owns; a failure line and a reason word become the
// player's message), and the run's build step around it (the port's lock,
// the ROM's copy, the build, the ROM set aside after a failure).
#pragma once
#include <SDL.h>

#include "lnch_proc.h"
#include "lnch_state.h"

// 1 when a build replaced lmrk-launcher: set by do_build on the work thread,
// read and cleared by work_poll on the main thread once no run is going; an
// SDL atomic.
extern SDL_atomic_t g_restart;
// The build's range of the lower bar, [g_in_lo, g_in_hi]: reset by the run's
// start under g_m.lock, then work thread only.
extern float g_in_lo, g_in_hi;
// The build script's last reason word ("" none) and its argument, for the
// run's message; work thread.
extern char g_reason[BUILD_WORD_MAX + 1];
extern char g_reason_arg[160];

// Runs "sh ./BUILD.sh --prepare rom" in ".." with LMRK_NOPAUSE=1, in a
// process group of its own that holds the port's lock while the run does,
// following
// its progress lines in the lower bar; 1 exit code 0, else 0 with the reason
// in the lower bar (state 2). Sets build_job; sets g_restart when the build
// replaced lmrk-launcher. Caller does not hold the lock.
int do_build(const char *rom);
// The run's build step: 1 the game is ready for the finish; 0 it is not.
// Copies the player's ROM when the game has none (the reason in the lower
// bar when that fails), builds, sets a failed build's ROM aside and rescans.
// The copy and the build run with the port's lock held, never beside
// another launcher's: taken here unless the caller holds it already
// (locked). Work thread; g_m.lock not held.
int build_if_needed(int locked);
// One line of the build script: a progress line moves the lower bar (text
// translated, detail "<n>%"), a "BUILD FAILED" line is kept in failure (the
// last one wins), a reason line ("failed <word> <arg>") is kept for the
// failure's text in the player's language, anything else is ignored.
void on_build_line(const char *line, char failure[200]);
// Shows the reason the build script named (g_reason) in the player's
// language, at the bar's fraction at, with what its row of the failures
// offers: 1 done; 0 the word is not one this launcher knows (the script's
// English line is shown instead). Work thread.
int show_reason(float at);
// Sets build_job under g_m.lock (the watcher told). Work thread.
void set_build_job(JobState j);

// Follows a child of the run (the build, the HD pack tool) to its end,
// handing each line of its output to on_line with ctx, and frees it; its
// exit code. A closed window ends it from here at once, whatever it is
// doing: the wait wakes on g_cancel_fd, and the child's group gets TERM,
// then KILL after a grace of a second and a half, so that neither a child
// that missed or outlasts its TERM nor one that keeps the pipe open holds
// the run, and nothing of the group lives on after it. Work thread.
int follow(Proc *p, void (*on_line)(const char *line, void *ctx), void *ctx);
// follow with a callable of one line.
template <class OnLine>
int follow_lines(Proc *p, OnLine on_line) {
  return follow(p, [](const char *l, void *c) { (*(OnLine *)c)(l); }, &on_line);
}

// Writes the lower bar under the lock (bar_set: key with its arguments a and
// b); state 0 maps frac into the build's range [g_in_lo, g_in_hi]. Null key,
// detail or arguments write empty texts. Work thread.
void bar(const char *key, const char *detail, int state, float frac, const char *a = nullptr,
         const char *b = nullptr, const char *list = nullptr);
// Sets the build's range [lo, hi] of the lower bar: from start, the share
// weight : weight_after of what is left (all of it when weight_after <= 0).
// Any thread.
void install_share(int weight, int weight_after, float *lo, float *hi, float start);
// x clamped to 0..1 (NaN counts as 0) and mapped into [lo, hi]. Any thread.
float install_frac(float lo, float hi, float x);
