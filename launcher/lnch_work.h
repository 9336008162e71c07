// lnch_work: the background work. One run at a time on the work thread: scan
// the installation, fetch the release list, copy the ROM, run the build
// script, write the final texts of both bars. The main thread drives it (the
// window's or the headless report's); the work thread writes g_m only with
// g_m.lock held and never holds it while a child runs or a file is copied.
#pragma once
#include <SDL.h>

#include "lnch_proc.h"
#include "lnch_rom.h"

// The port's lock file, from the game folder. A run holds an exclusive
// flock on it while it copies the ROM and builds, so two launchers of one
// port never work side by side; the kernel lets go when the holder ends.
constexpr const char PORT_LOCK[] = "../.lmrk.lock";

// Module state. The main thread owns g_thread; g_done and g_restart are read
// and written with SDL's atomic operations from both threads; the others are
// guarded as noted.
extern SDL_Thread *g_thread;    // current or last run; main thread only
extern SDL_atomic_t g_done;     // 1 when no run is going
extern SDL_atomic_t g_restart;  // 1 when a build replaced lmrk-launcher
extern char g_rom_src[1024];    // the player's ROM choice; under g_m.lock
extern long g_copy_error;       // errno of the last failed copy; work thread
extern float g_in_lo, g_in_hi;  // the build's range in the lower bar; work thread
extern char g_notes_lang[8];    // notes language code; under g_m.lock
extern int g_rom_src_cut;       // the choice did not fit g_rom_src; under g_m.lock
extern const char *g_copy_refusal;  // text key of the last refused ROM path, or null; work thread
extern char g_copy_refusal_arg[ROM_FILE_NAME];  // what that text names ("" none); work thread
extern RomCheck g_rom_refused;      // the last ROM refused for what it is; work thread
extern int g_port_wait;  // 1 a run waits while another launcher holds the port (the
                         // window), 0 it gives up (headless); main thread, before a run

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
void work_init(const char *notes_lang);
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
// LMRK_LAUNCHER_RESTARTED=1). 1 when it was started and this launcher must
// close; 0 otherwise (nothing to do, or it could not be started and this
// launcher stays open).
int work_poll(void);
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

// ----------------------------------------- [steps of a run (work thread)] --

// Refreshes g_m.st and g_m.pack from the game folder: built when lmrk is a
// regular file we may execute and data/lmrk.nds a regular file (the build
// puts both in place by rename, so whole). Reads the files first, then takes
// g_m.lock for the change: the caller must not hold it.
void scan_local(void);
// The version from ../runtime/version.h ("#define LMRK_VERSION \"...\"",
// cut to 31 characters), or empty. Any thread.
void local_version(char out[32]);
// 1 a ROM is in place, out = its name from ".." ("rom/lmk-rom.nds" or
// ".zip"); 0 none found; -1 refused or failed. Every file is judged before
// a byte of it is copied (lnch_rom: its size, its DS header, its game code
// against ../runtime/roms.txt): a refused one leaves its verdict in
// g_rom_refused, and a refused choice is forgotten (g_rom_src emptied). The
// choice did not fit: g_copy_refusal holds "err_rom_path"; a chosen file that
// is no longer there is forgotten and g_copy_refusal holds "rom_vanished"
// with its name in g_copy_refusal_arg; a roms.txt too large to be a list
// refuses every ROM: "err_rom_list" naming it. Else g_copy_error
// holds errno. No partial file is left under the fixed name. The choice
// g_rom_src wins over ../rom, where only regular files are taken and a
// refused one does not stop a later good one; a source that is the
// destination itself is never copied. Takes the lock briefly.
int copy_rom(char out[64]);
// Runs "sh ./BUILD.sh --prepare rom" in ".." with LMRK_NOPAUSE=1, in a
// process group of its own that holds the port's lock while the run does,
// following
// its progress lines in the lower bar; 1 exit code 0, else 0 with the reason
// in the lower bar (state 2). Sets build_job; sets g_restart when the build
// replaced lmrk-launcher. Caller does not hold the lock.
int do_build(const char *rom);
// One line of the build script: a progress line moves the lower bar (text
// translated, detail "<n>%"), a "BUILD FAILED" line is kept in failure (the
// last one wins), a reason line ("failed <word> <arg>") is kept for the
// failure's text in the player's language, anything else is ignored.
void on_build_line(const char *line, char failure[200]);
// The whole output of p (curl's reply) as one text the caller frees: its
// lines joined by line feeds again, without one after a piece of a line
// longer than the pipe buffer. Null when it grew past 8 MiB or memory ran
// out; the output is then not read to its end and the caller stops the
// child. Work thread (it reads into the module's line buffer).
char *reply_read(Proc *p);
// Writes the lower bar under the lock (bar_set: key with its arguments a and
// b); state 0 maps frac into the build's range [g_in_lo, g_in_hi]. Null key,
// detail or arguments write empty texts.
void bar(const char *key, const char *detail, int state, float frac, const char *a = nullptr,
         const char *b = nullptr, const char *list = nullptr);
// Sets the build's range [lo, hi] of the lower bar: from start, the share
// weight : weight_after of what is left (all of it when weight_after <= 0).
// Any thread.
void install_share(int weight, int weight_after, float *lo, float *hi, float start);
// x clamped to 0..1 (NaN counts as 0) and mapped into [lo, hi]. Any thread.
float install_frac(float lo, float hi, float x);
