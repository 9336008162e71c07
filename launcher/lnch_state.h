// lnch_state: the launcher model g_m shared by the work thread, the screen and
// the headless report, the status rules computed from it, and the small
// parsers of what outside programs tell us (ROM names, build progress
// lines). The rules and parsers are pure and thread-safe; g_m is only ever
// touched with g_m.lock held.
#pragma once
#include <SDL.h>
#include <stddef.h>
#include <stdint.h>

#include "pack_status.h"

typedef int JobState;
enum {
  JOB_IDLE = 0,     // "idle": not started in this run
  JOB_RUNNING = 1,  // "running"
  JOB_DONE = 2,     // "done"
  JOB_FAILED = 3,   // "failed": the reason is in the lower bar
  JOB_SKIPPED = 4,  // "skipped": not needed, or not in this build
};

struct Lstate {
  int updates_here;       // the port signs its updates: ../runtime/update.pub is there
  int online;             // -1 not known yet, 0 offline, 1 release list obtained
  int update_check;       // settings.ini update_check (default 1)
  int pack_wanted;        // enhanced and hd_pack_download not 0
  int built;              // lmrk runnable and data/lmrk.nds a file, both whole
  int pack_installed;     // textures/hd-pack/hd-pack.txt opens
  int enhanced;           // settings.ini mode is "enhanced" (the default)
  int pack_tool_missing;  // cleared at the start of every run
  int need_rom;           // data/lmrk.nds does not open
  int copy_damaged;       // data/lmrk.nds is there but no sound copy (rom_copy_whole)
  int update_zip;         // ../update/download.zip opens
  char version[32];       // local version text, or empty
  char latest[32];        // newest release with a signed Linux build, or empty
  JobState update_job;
  JobState build_job;
  JobState pack_job;
  int update_aside;       // the build script set the update of latest aside
  int pack_none;          // online, and no release publishes an HD pack: Modern plays without
  // What the big downloads ask of the disk, from the release list (0: none
  // known) and the free space where each goes (-1: not known), so that the
  // player sees both before a download starts.
  long long update_need;  // free bytes the update of latest needs
  long long update_room;  // free bytes in ../update
  long long pack_need;    // free bytes the HD pack needs: its zips and what they unpack to
  long long pack_room;    // free bytes in textures
  char updated[32];       // the version an update installed in this run, or in the
                          // launcher before the restart that handed over; "" none
  // These are cleared at the start of every run.
  int no_curl;            // offline because curl could not be run: it is not installed
  char unsigned_tag[32];  // the newest release's Linux zip carries no signature: its tag
  int update_undone;      // this run undid an update whose build failed and built the
                          // version before again
  int repairing;          // this run found data/lmrk.nds damaged and removed it
  int later;              // DOWNLOADING_* of this run's download that was stopped (Later,
                          // PLAY), 0 none: its part is kept and it goes on at the next start
  // What a run is doing at the moment, for PLAY and Later; 0 between runs.
  int downloading;        // DOWNLOADING_*: a download that Later may stop
  int pack_swap;          // the HD pack tool may be putting a pack in place of the installed
                          // one: from its start to its first download or install line, and
                          // from the line that says every part is in to its end
  int port_busy;          // waiting while another launcher works on the port
};

// Lstate::downloading.
enum {
  DOWNLOADING_NONE = 0,
  DOWNLOADING_UPDATE = 1,  // the update's zip
  DOWNLOADING_PACK = 2,    // the HD pack's parts, fetched and unpacked beside the installed pack
};

// What a bar offers beside its label, besides RETRY.
enum {
  OFFER_NONE = 0,
  OFFER_ROM_FOLDER = 1,  // a button that opens the rom folder
  OFFER_LOG = 2,         // a button that shows the build log
  OFFER_CHOOSE_ROM = 3,  // CHOOSE THE ROM: the ROM was refused, another one is needed
  OFFER_LATER = 4,       // Later: the download going on stops, to go on at the next start
  OFFER_SKIP_PACK = 5,   // play without the HD pack: its download stops and is not wanted
};

// A bar's label is kept as a text key and its arguments, never as a text:
// it is put together in the current language each time it is shown, so a
// language change reaches every bar at once (bar_label).
struct Bar {
  char key[32];        // text key of the label's frame; BAR_AS_IS for a text shown as it is
  char arg[2][256];    // the frame's "%s" arguments, each shown through tr (cut to 255 bytes)
  char list[64];       // text keys separated by blanks: the frame's third "%s", shown as
                       // the list of their texts ("A, B or C"); empty for none
  char detail[80];     // at most 79 characters, often empty; never translated
  float frac;          // 0..1
  int state;           // 0 waiting or going, 1 finished, 2 failed (RETRY shown)
  int offer;           // OFFER_*
};

// The frame of a label that is a text of its own (a line of the build
// script, say): its one argument as it is, no "%" in it read as a directive.
constexpr const char BAR_AS_IS[] = "%s";

struct NewsItem {
  char tag[24];
  char date[11];
  char title[160];
};

struct Model {
  SDL_mutex *lock;  // guards every other field
  Lstate st;
  Bar dl;           // upper bar, "download"
  Bar in;           // lower bar, "install"
  NewsItem news[3];
  int news_count;       // 0..3
  int news_from_notes;  // 1 when the list came from the local notes
  int busy;             // 1 from a run's request until its end
  char pack[32];        // "hd-pack-N" of the installed pack, or empty
};

// The one model. Zero at start; the program entry creates lock.
extern Model g_m;

// Holds g_m.lock for one scope: for a few assignments, never across a child
// process, a file copy or a sleep.
struct ModelLock {
  ModelLock() { SDL_LockMutex(g_m.lock); }
  ~ModelLock() { SDL_UnlockMutex(g_m.lock); }
  ModelLock(const ModelLock &) = delete;
  ModelLock &operator=(const ModelLock &) = delete;
};

// Who is told that g_m changed: a function that the window sets (before any
// run starts) to wake its loop, which draws only when something changed.
// Null tells nobody: the headless report has no loop to wake. It is called on
// the thread that made the change, without g_m.lock held, and must be cheap
// and safe from any thread.
void model_watch(void (*watcher)(void));
// Tells the watcher, if any, that g_m changed. Any thread; g_m.lock not held.
void model_changed(void);

// ModelLock for a change that no input event announces (the work thread's):
// on release, after the unlock, the watcher is told.
struct ModelChange {
  ModelChange() { SDL_LockMutex(g_m.lock); }
  ~ModelChange() {
    SDL_UnlockMutex(g_m.lock);
    model_changed();
  }
  ModelChange(const ModelChange &) = delete;
  ModelChange &operator=(const ModelChange &) = delete;
};

// A copy of the whole of g_m taken under its lock, with the copy's lock
// null: how a reader that needs several fields (a frame, the report, a key
// that asks whether PLAY is on) looks at the model. Any thread that does not
// hold the lock.
Model model_copy(void);

// Sets every field of a bar: the label's text key (tr's key, or BAR_AS_IS)
// with its arguments a and b, the detail (nulls read as empty; each cut to
// its array), frac and state; offer becomes OFFER_NONE. For g_m's bars the
// caller holds g_m.lock.
void bar_set(Bar *b, const char *key, const char *detail, float frac, int state,
             const char *a = nullptr, const char *b2 = nullptr, const char *list = nullptr);
// The label of b in the current language, into dst (cut to size - 1, always
// terminated): tr(key) with tr of each argument filled in by tr_fill, so an
// argument that is a text key shows translated too. Any thread; b is a copy
// or g_m.lock is held.
void bar_label(const Bar *b, char *dst, size_t size);

// The texts of the blank-separated text keys (null reads as none; at most
// eight are read) as a list in the current language: "A", "A or B", "A, B
// or C" (list_or between the last two), into dst (cut to size - 1, always
// terminated). Any thread.
void list_words(const char *keys, char *dst, size_t size);

// 1 when PLAY may be offered for st, else 0: a whole game is installed (built,
// its ROM's copy there, no update waiting to be applied, no failed build but
// an update's undone and built again) and no file of it is being changed (no
// build or apply running, no pack's final exchange, no other launcher at
// work on the port). A download, the update's or the pack's, never takes
// PLAY away, nor does a failed pack. Reads nothing but st: call it on a copy
// of g_m.st or with g_m.lock held.
int lstate_can_play(const Lstate *st);

// 1 when the newest release is one that is not installed because nobody
// signed its Linux zip: st->unsigned_tag is set and newer than st->version.
// Reads nothing but st.
int lstate_unsigned_newer(const Lstate *st);

// The text key of the status line for st: "st_failed", "st_rom",
// "st_updating", "st_building", "st_pack", "st_no_updates_here",
// "st_no_pack", "st_offline", "st_no_curl" (offline for want of curl),
// "st_playable" (ready, but a newer unsigned release is out) or "st_ready".
// A constant string.
const char *lstate_status_key(const Lstate *st);

// The status line of a run that ends with the game ready: the status of st
// (lstate_status_key), but a ready one ("st_ready", "st_offline", ...) says
// "st_repaired" when the run repaired the game (st->repairing) and
// "st_verified" when VERIFY asked for the run (verify). A constant string.
const char *lstate_ready_key(const Lstate *st, int verify);

// The texts a run leaves in both bars of m at its end; m is g_m with its lock
// held, or a copy. ready: the game is ready. The upper bar then says what
// the release list brought (an unsigned newer release, an update to fetch,
// up to date, offline or no curl) unless a failure stays on show there (its
// state 2, a failed update); a download stopped for later says it goes on at
// the next start ("dl_later"), a pack that failed or was skipped that Modern
// plays without it ("dl_pack_without"), both at the fraction they stopped at;
// the lower bar
// the ready status line with the version and the pack as detail, or, after
// a failed update or pack, keeps its failure with that detail. Not ready:
// the lower bar asks for a ROM (st_rom, or rom_copy_damaged when the run
// removed a damaged copy) when the game has none and no failure is on show.
void model_finish(Model *m, int ready, int verify);

// What a failed ROM copy's errno means for the player: the text key of a
// common one (why_disk_full, why_gone, why_denied, why_read_only, why_io,
// why_too_large), else "error <n>" written into number (size bytes) and
// number returned. Any thread.
const char *copy_error_key(long err, char *number, size_t size);

// The text key of the line under news taken from the release notes:
// "notes_news" when there is no release list for want of curl (the bars say
// to install it), else "offline_news". Reads nothing but st.
const char *lstate_notes_key(const Lstate *st);

// Sets st->enhanced, pack_wanted and update_check from the text of
// settings.ini as ini_load gives it (null reads as empty); other fields stay.
// enhanced: mode absent or exactly "enhanced". pack_wanted: enhanced and
// hd_pack_download absent or a non-zero number. update_check: absent or a
// non-zero number. Values are cut to 31 characters; a word reads as 0.
void lstate_settings(const char *ini_text, Lstate *st);

// One line of the build script, with or without its line end:
// 1 a progress line: "progress ", a number from 0 to 1 as strtof reads it in
//   the C locale, then a space or the end; *frac = the number, text = what
//   follows the spaces after it (may be empty);
// 2 a line beginning with "BUILD FAILED": text = the whole line;
// 0 anything else (null included).
// Trailing carriage returns and line feeds are never part of text. text gets
// at most size - 1 characters and is always terminated (empty unless 1 or 2;
// nothing when size is 0); *frac is written only on 1.
int parse_build_line(const char *line, float *frac, char *text, size_t size);

// The longest reason word of a build script's reason line.
constexpr size_t BUILD_WORD_MAX = 31;

// A reason line of the build script, which it prints before its "BUILD
// FAILED" line so that a launcher that knows the word can say it in the
// player's language (an older launcher ignores the line): "failed ", a word
// of 1..BUILD_WORD_MAX small letters, digits or '_', then the end of the
// line or one space and the argument (the rest, a path, a tag, a code; may
// hold blanks). 1 with word and arg filled; 0 otherwise (null included).
// Trailing carriage returns and line feeds are never part of arg. word and
// arg are cut to their size - 1 and always terminated (empty unless 1).
int parse_build_reason(const char *line, char *word, size_t wsize, char *arg, size_t asize);

// What a failure word of the build script brings: it is said with the text
// key "bf_<word>", and the install bar offers CHOOSE THE ROM (the ROM was
// refused: another one is needed) or the build log (anything else). The
// rule is this table, not the words of a translation.
struct BuildFailure {
  const char *word;  // the script's word, e.g. "not_ds"
  int offer;         // OFFER_CHOOSE_ROM or OFFER_LOG
  int split;         // 1: the argument is two, "<a> <b>" split at its first blank into the
                     // text's two "%s" (an update's tag and a program); 0: one, as it is
};

// The row of the failure word, or null for a word this launcher does not
// know (null included): the script's own English line is shown then.
const BuildFailure *build_failure(const char *word);

// What the HD pack tool's failure word brings (pack_status.h): the text key
// that says it, how many of its arguments that text takes, and the next
// step the text gives the player. The rule is this table, never the tool's
// English.
enum {
  PACK_NEXT_RETRY = 1,  // RETRY: once the network, the disk or a program is set right
  PACK_NEXT_PLAY = 2,   // PLAY without the pack: the pack as published cannot be installed
};
struct PackFailure {
  const char *word;  // the tool's word, e.g. "no_space"
  const char *key;   // the text key of its message
  int args;          // arguments of the word the message fills in, 0..2
  int next;          // PACK_NEXT_*
};

// The row of the tool's failure word, or null for a word this launcher does
// not know (null included), or one of the tool's own words that no text says
// (the plan, the command, the lock: err_hdpack_local or the busy text then).
const PackFailure *pack_failure(const char *word);

// The end of an HD pack run folded into 0..4: 4 when not wanted; by
// run_result, the tool's exit status, PACK_EXIT_DONE (0) gives 0,
// PACK_EXIT_BUSY (2) gives 3, other than 0..2 gives 2; PACK_EXIT_FAILED (1)
// gives 1 for a last status 'd' or a 'f' whose text says the network failed
// (pack_failure_network), else 2 (no status included). status is read only
// when run_result is 1 and has_status is not 0 (null counts as no status).
int pack_outcome(int wanted, int run_result, int has_status, const PackStatus *status);
