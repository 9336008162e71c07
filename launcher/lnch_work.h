// lnch_work: the background work. One run at a time on the work thread: scan
// the installation, fetch the release list, copy the ROM, run the build
// script, write the final texts of both bars. The main thread drives it; the
// work thread writes g_m only with g_m.lock held and never holds it while a
// child runs or a file is copied.
#pragma once
#include <SDL.h>

extern SDL_Thread *g_thread;    // current or last run; main thread only
extern SDL_atomic_t g_done;     // 1 when no run is going
extern SDL_atomic_t g_restart;  // 1 when a build replaced lmrk-launcher
extern char g_rom_src[1024];    // the player's ROM choice; under g_m.lock
extern long g_copy_error;       // errno of the last failed copy; work thread
extern float g_in_lo, g_in_hi;  // the build's range in the lower bar; work thread
extern char g_notes_lang[8];    // notes language code; under g_m.lock

// Once, after g_m.lock exists: scan, local news, waiting texts.
void work_init(const char *notes_lang);
// Starts a run unless one is going (then nothing, not remembered).
void work_start(void);
// Records the player's ROM, then acts as work_start.
void work_set_rom(const char *path);
// After settings.ini changed (mode, reset).
void work_settings_changed(void);
// After the language changed: news titles and finished bar texts follow.
void work_news_language(const char *notes_lang);
// Every frame of the window: once a run has ended whose build replaced
// lmrk-launcher, starts the new launcher (detached, with
// LMRK_LAUNCHER_RESTARTED=1). 1 when it was started and this launcher must
// close; 0 otherwise (nothing to do, or it could not be started and this
// launcher stays open). Main thread.
int work_poll(void);
// At exit: joins an ended run; a run still going is not waited for.
void work_stop(void);

// Refreshes g_m.st and g_m.pack from the game folder. Caller holds g_m.lock.
void scan_local(void);
// The version from ../runtime/version.h, or empty.
void local_version(char out[32]);
// 1 a ROM is in place, out = its name from ".." ("rom/lmk-rom.nds" or
// ".zip"); 0 none found; -1 the copy failed (g_copy_error holds errno, and
// no partial file is left under the fixed name). The choice g_rom_src wins
// over ../rom; a source that is the destination itself is never copied.
// Work thread; takes the lock briefly.
int copy_rom(char out[64]);
// Runs "sh ./BUILD.sh --prepare rom" in ".." with LMRK_NOPAUSE=1, following
// its progress lines in the lower bar; 1 exit code 0, else 0 with the reason
// in the lower bar (state 2). Sets build_job; sets g_restart when the build
// replaced lmrk-launcher. Work thread; caller does not hold the lock.
int do_build(const char *rom);
// One line of the build script: a progress line moves the lower bar (text
// translated, detail "<n>%"), a "BUILD FAILED" line is kept in failure (the
// last one wins), anything else is ignored. Work thread.
void on_build_line(const char *line, char failure[200]);
// Writes the lower bar under the lock; state 0 maps frac into the build's range.
void bar(const char *label, const char *detail, int state, float frac);
// Sets the build's range [lo, hi] of the lower bar.
void install_share(int weight, int weight_after, float *lo, float *hi, float start);
// x clamped to 0..1 and mapped into [lo, hi].
float install_frac(float lo, float hi, float x);
