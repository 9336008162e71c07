// lnch_work: the background work, the face the shell sees. One run at a time
// on the work thread: scan the installation, fetch the release list, decide
// what the run does, update, copy the ROM and build, install the HD pack,
// write the final texts of both bars. The main thread drives it (the
// window's or the headless report's); the work thread writes g_m only with
// g_m.lock held and never holds it while a child runs or a file is copied.
// The steps live in modules of their own: lnch_releases (the release list),
// lnch_scan (what is installed), lnch_copy (the ROM's intake), lnch_build
// (the build driver), lnch_port (the port's lock, the ROM set aside),
// lnch_update_run (the update step) and lnch_pack_run (the HD pack tool).
#pragma once
#include <SDL.h>

#include "lnch_port.h"  // g_port_wait, which the headless report sets
#include "lnch_state.h"

// Module state. The main thread owns g_thread; g_done is read and written
// with SDL's atomic operations from both threads.
extern SDL_Thread *g_thread;  // current or last run; main thread only
extern SDL_atomic_t g_done;   // 1 when no run is going

// ------------------------------------------------ [driving (main thread)] --

// A run also installs the HD pack once the game is ready, when the port takes
// updates (../runtime/update.pub), the settings want it (Modern mode and
// hd_pack_download not 0), the release list publishes one and pack_mark_wants
// it in place of the one installed (never an older one): the port's tool
// lmrk-hdpack does it, followed in both bars.

// Once, after g_m.lock exists and before any run: removes a leftover
// lmrk-launcher.old, scans the installation, takes the news from the local
// notes of notes_lang ("" English, "fr", ...; null reads as "") and puts the
// waiting text in both bars. Takes g_m.lock.
// A launcher restarted by its update finds the version it installed in
// UPDATED_ENV, and g_m.st.updated says so.
void work_init(const char *notes_lang);
// Set for the launcher that work_poll starts: the version the update of
// this run installed ("" none).
constexpr const char UPDATED_ENV[] = "LMRK_LAUNCHER_UPDATED";
// Starts a run unless one is going (then nothing, not remembered). busy is
// set before it returns; when no thread can be made, busy is cleared again
// and the lower bar says so (failed).
void work_start(void);
// RETRY and VERIFY: forgets an update the build script set aside (it is
// fetched again), then acts as work_start.
void work_retry(void);
// VERIFY: as work_retry, and the run's end says what it found: the game
// whole and ready ("st_verified"), or its damaged copy rebuilt.
void work_verify(void);
// Records the player's ROM, then acts as work_start. A path of 1024 bytes or
// more is never cut (that could name another file): the run refuses it with
// "err_rom_path". A run going on takes the new path if it has not reached
// the ROM yet.
void work_set_rom(const char *path);
// After settings.ini changed (mode, reset): the settings facts of g_m.st are
// read again (the file before g_m.lock is taken), and a run starts when the
// port takes updates and the HD pack is now wanted and not installed, unless
// one is going.
void work_settings_changed(void);
// After the language changed (the texts' language is set already): the news
// titles follow. The bars need nothing: their labels are put together in the
// language of the moment they are shown.
void work_news_language(const char *notes_lang);
// Every frame of the window: once a run has ended whose build replaced
// lmrk-launcher, starts the new launcher (detached, with
// LMRK_LAUNCHER_RESTARTED=1 and UPDATED_ENV). 1 when it was started and this launcher must
// close; 0 otherwise (nothing to do, or it could not be started and this
// launcher stays open).
int work_poll(void);
// PLAY (main thread): 1 the game may start now, 0 PLAY is off
// (lstate_can_play of g_m.st, read under g_m.lock). A run going on is told
// to stop first: its download ends with its part kept (the next start goes
// on from it), the HD pack tool gets TERM, nothing more starts, and this
// waits for the run's end (at most three seconds) so that the game never
// meets a file the run still holds.
int work_play(void);
// Later (main thread): a run's download going on, the update's or the HD
// pack's (Lstate::downloading), is stopped with its part kept, and the run
// ends with the game as installed, saying the download goes on at the next
// start. 1 one was going; 0 none (nothing done). Returns at once.
int work_later(void);
// When the window closes: a run going on is told to end, and returns at once
// (work_stop waits). The run ends as soon as it can: its build script or HD
// pack tool (with all it started) gets SIGTERM and may clean up, and SIGKILL
// after a grace of a second and a half; a copy stops and removes its
// temporary file; the release list is given up. Nothing when no run was
// started. Async-signal-safe: it only sets an atomic and writes an eventfd,
// so a signal handler may call it.
void work_cancel(void);
// At exit: joins an ended run. A run told to end (work_cancel) is waited for
// at most three seconds; a run still going then is not waited for (it ends
// with the process).
void work_stop(void);
// Waits for the run going on to end, however long it takes, and joins it;
// at once when none was started. For a caller that has nothing else to do
// meanwhile (the headless report).
void work_wait(void);

// ---------------------------------------------------------- [the decision] --

// What a run's decision reads: the facts of the installation and of the
// release list at the moment it decides.
struct RunFacts {
  Lstate st;       // a copy of g_m.st
  int has_pack;    // the release list publishes an HD pack
  int pack_wants;  // pack_mark_wants: that pack goes in place of the one installed
  int ready;       // the update or build step left the game ready (0 before it)
  int stopped;     // the run was told to stop (PLAY, Later, a closed window)
};

// What the run does, in this order.
struct RunPlan {
  int fetch;  // download the update of st.latest (then apply it)
  int apply;  // apply an update through the build: fetched now, or left verified in place
  int build;  // no update: build the game (its ROM copied first when needed)
  int pack;   // install the HD pack with the port's tool
};

// The run's decision, from f alone: nothing once the run was told to stop;
// else fetch when the port takes updates, the
// list came, the check is on and st.latest is newer than the version and
// not set aside; apply when fetching or when an update waits in place;
// build when not applying and the game is not built; the pack when the
// game is ready, a pack is published, the port takes updates, the settings
// want one and it goes in place of the installed one. The run asks once
// before its update or build step (ready 0) and again after it for the pack.
// Pure; any thread.
RunPlan run_plan(const RunFacts *f);
