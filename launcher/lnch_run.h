// lnch_run: what the steps of one run of the background work share, inside
// the work modules only (lnch_releases, lnch_copy, lnch_build, lnch_port,
// lnch_update_run, lnch_pack_run, lnch_work); the shell never includes it.
// lnch_work owns and writes both globals: it clears g_cancel and drains
// g_cancel_fd on the main thread before a run's thread exists, and sets them
// in work_cancel (any thread, a signal handler included). Every step reads
// them on the work thread, without g_m.lock: g_cancel is an SDL atomic, and
// g_cancel_fd is only waited on.
#pragma once
#include <SDL.h>
#include <time.h>

extern SDL_atomic_t g_cancel;  // 1 the window closed: the run ends as soon as it can
extern int g_cancel_fd;        // readable once g_cancel is set, so that a run waiting on
                               // a child wakes; made by the first run, -1 without

// Seconds on a clock that only goes forward, for a download's speed.
inline double run_seconds(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}
