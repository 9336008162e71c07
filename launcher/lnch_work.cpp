// lnch_work: the background work. The main thread starts runs and polls; one
// run at a time goes on the work thread: scan the installation, fetch the
// release list, copy the player's ROM, run the build script and leave the
// final texts in both bars of g_m. g_m is written only with g_m.lock held,
// and the lock is never held while a child runs or a file is read or copied.
//
// Index:
//   [helpers]   small file tests, the lock guard, text frames, bar writers
//   [releases]  the release list from releases.json or from curl
//   [scan]      scan_local, local_version
//   [rom]       copy_rom
//   [build]     bar, install_share, install_frac, on_build_line, follow, do_build
//   [port]      the port's lock, the ROM of a failed build set aside
//   [update]    update_and_build
//   [pack]      run_pack: the port's HD pack tool and its status lines
//   [run]       work_thread
//   [public]    work_init, work_start, ... work_stop
#include "lnch_work.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <linux/fs.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/statvfs.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "fetch.h"
#include "files.h"
#include "lnch_ini.h"
#include "lnch_news.h"
#include "lnch_proc.h"
#include "lnch_rom.h"
#include "lnch_speed.h"
#include "lnch_state.h"
#include "lnch_text.h"
#include "lnch_update.h"
#include "pack_mark.h"
#include "pack_plan.h"
#include "update.h"

// ------------------------------------------------------------ [constants] --

constexpr const char *RELEASES_URL =
    LMRK_RELEASES_API "/repos/" LMRK_OWNER "/" LMRK_REPO "/releases?per_page=10";
// The longest wait for the release list, in whole seconds; LMRK_CURL_SECONDS
// may ask for less (a test of a server that never answers), never more.
constexpr long CURL_SECONDS_MAX = 15;
constexpr size_t RELEASES_FILE_MAX = 1048575;     // releases.json read at most
constexpr size_t REPLY_START = 65536;             // first size of curl's reply buffer
constexpr size_t REPLY_GROW_LIMIT = 4u << 20;     // no doubling beyond this size
constexpr int COPY_BLOCK = 65536;
constexpr size_t VERSION_FILE_READ = 16384;  // version.h is read this far
constexpr const char *ROM_DIR = "../rom";
constexpr long long COPY_CHUNK = 8 << 20;  // copied in the kernel between two looks at g_cancel
constexpr float BUILD_STEP_MAX = 0.99f;     // the furthest a build step takes the install bar
constexpr int BUILD_GRACE_MS = 1500;        // a closed window gives the build this to clean up
constexpr Uint32 STOP_WAIT_MS = 3000;       // and waits this long for the run to end
constexpr int LOCK_POLL_MS = 100;           // a run waiting for the port looks at g_cancel so often
constexpr const char PACK_TOOL[] = "lmrk-hdpack";  // the port's HD pack tool, in the game folder
constexpr const char PACK_PLAN[] = "hd-pack.plan";  // what the run hands the tool to install

// What runs of the launcher and of the build script leave behind when they
// are killed: their temporary files, each "<name>.XXXXXX" beside the file it
// was to replace (from the game folder). Only a run that holds the port's
// lock may remove them: then no copy and no build is writing one.
constexpr const char *TEMP_OF[] = {
    "../rom/lmk-rom.nds", "../rom/lmk-rom.zip", "../build/rom", "../build/rom-header",
    "../build/said",      "data/lmrk.nds",      "lmrk",         "lmrk-launcher",
};

// -------------------------------------------------------------- [globals] --

SDL_Thread *g_thread;
SDL_atomic_t g_done = {1};
SDL_atomic_t g_restart;
char g_rom_src[1024];
long g_copy_error;
float g_in_lo, g_in_hi = 1.0f;
char g_notes_lang[8];
// Counts the news lists put into g_m.news (under g_m.lock), so that a
// language change that read the notes meanwhile keeps a newer list.
static int g_news_gen;
int g_rom_src_cut;
const char *g_copy_refusal;
char g_copy_refusal_arg[ROM_FILE_NAME];
RomCheck g_rom_refused;
int g_port_wait = 1;

static char g_work_lang[8];  // the run's copy of g_notes_lang; work thread
static char line[65536];     // one line of curl's reply; work thread
static int g_rom_made;       // copy_rom made ../rom/lmk-rom.* in its last call; work thread
static int g_repairing;      // this run found data/lmrk.nds damaged and removed it; work thread
static int g_verify_asked;   // VERIFY asked for the next run; under g_m.lock
static char g_reason[BUILD_WORD_MAX + 1];  // the build script's reason word, "" none; work thread
static char g_reason_arg[160];             // and its argument; work thread
static SDL_atomic_t g_cancel;       // 1 the window closed: the run ends as soon as it can
static int g_cancel_fd = -1;        // readable once g_cancel is set, so that a run waiting on
                                    // a child wakes; made by the first run, -1 without
static int g_lock_fd = -1;          // the port's lock while the run holds it; work thread

// -------------------------------------------------------------- [helpers] --

// Seconds on a clock that only goes forward, for a download's speed.
static double now_seconds(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

static void set_build_job(JobState j) {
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

// ------------------------------------------------------------- [releases] --

// releases.json of the folder named by LMRK_UPDATE_SOURCE; null when absent.
static char *releases_from_file(const char *folder) {
  char path[PATH_MAX];
  if ((size_t)snprintf(path, sizeof path, "%s/releases.json", folder) >= sizeof path) {
    fputs("launcher: LMRK_UPDATE_SOURCE is too long to be a folder\n", stderr);
    return nullptr;  // never a cut path, which would name another folder
  }
  char *text = (char *)malloc(RELEASES_FILE_MAX + 1);
  if (text && file_read_start(path, text, RELEASES_FILE_MAX + 1) < 0) {
    free(text);
    return nullptr;
  }
  return text;
}

// Appends n bytes and, unless the line was only a piece of a longer one, a
// line feed. 0 when the reply grew too large or memory ran out.
static int reply_append(char **text, size_t *len, size_t *cap, const char *s, size_t n, int nl) {
  if (*len + n + 2 > *cap) {
    if (*cap > REPLY_GROW_LIMIT) return 0;
    char *bigger = (char *)realloc(*text, *cap * 2);
    if (!bigger) return 0;
    *text = bigger;
    *cap *= 2;
  }
  memcpy(*text + *len, s, n);
  *len += n;
  if (nl) (*text)[(*len)++] = '\n';
  return 1;
}

char *reply_read(Proc *p) {
  size_t cap = REPLY_START, len = 0;
  char *text = (char *)malloc(cap);
  if (!text) return nullptr;
  int r;
  while ((r = proc_wait_line(p, line, sizeof line, g_cancel_fd)) == 1) {
    size_t n = strlen(line);
    // A piece of a line longer than the pipe buffer: the JSON goes on in the
    // next piece, and a line feed put here could split a tag or a key.
    int whole = n != (size_t)PROC_BUF;
    if (!reply_append(&text, &len, &cap, line, n, whole)) {
      free(text);
      return nullptr;
    }
  }
  if (r == 0) {  // the window closed: the list no longer matters
    free(text);
    return nullptr;
  }
  text[len] = 0;
  return text;
}

// The release list from the service through curl; null on any failure,
// *no_curl then 1 when curl itself could not be run.
static char *releases_from_curl(int *no_curl) {
  long limit = CURL_SECONDS_MAX;
  const char *asked = getenv("LMRK_CURL_SECONDS");
  if (asked && *asked) {
    char *end = nullptr;
    long n = strtol(asked, &end, 10);
    if (*end == 0 && n >= 1 && n < CURL_SECONDS_MAX) limit = n;
  }
  char seconds[8];
  snprintf(seconds, sizeof seconds, "%ld", limit);
  char *argv[] = {(char *)"curl", (char *)"-fsSL", (char *)"--max-time", seconds,
                  (char *)"-H", (char *)"User-Agent: lmrk-launcher", (char *)RELEASES_URL,
                  nullptr};
  Proc *p = proc_start(argv, nullptr, nullptr);
  if (!p) return nullptr;
  char *text = reply_read(p);
  if (!text) proc_stop(p);  // not read to its end: nothing may run on or linger
  int code = proc_exit_code(p);
  proc_free(p);
  if (code != 0) {
    // The child's own status when its exec failed, never curl's.
    *no_curl = code == CURL_NOT_RUN;
    free(text);
    return nullptr;
  }
  return text;
}

// Takes the release list into g_m.news; 1 online (at least one release).
// When asset is not null, the release an update would come from goes there
// (its tag empty when there is none, or when the newest release is not
// signed: its tag then goes to unsigned_tag), and the newest published HD
// pack goes to plan (*has_pack 1, else 0). *no_curl is 1 when there is no
// list because curl is not installed.
static int fetch_news(UpdateAsset *asset, char unsigned_tag[32], PackPlan *plan, int *has_pack,
                      int *no_curl) {
  *has_pack = *no_curl = 0;
  unsigned_tag[0] = 0;
  const char *src = getenv("LMRK_UPDATE_SOURCE");
  char *text = (src && *src) ? releases_from_file(src) : releases_from_curl(no_curl);
  if (!text) return 0;
  NewsItem items[3];
  memset(items, 0, sizeof items);
  int n = news_from_github(text, strlen(text), items, 3);
  if (asset) {
    if (assets_latest(text, strlen(text), asset) == ASSETS_UNSIGNED) {
      text_copy(unsigned_tag, sizeof asset->tag, asset->tag);
      *asset = UpdateAsset{};
    }
    *has_pack = assets_pack(text, strlen(text), plan);
  }
  free(text);
  if (n <= 0) return 0;
  news_titles_from_notes(items, n, g_work_lang);
  ModelChange l;
  memcpy(g_m.news, items, sizeof items);
  g_m.news_count = n;
  g_m.news_from_notes = 0;
  g_news_gen++;
  return 1;
}

// ----------------------------------------------------------------- [scan] --

void local_version(char out[32]) {
  static const char MACRO[] = "#define LMRK_VERSION \"";  // 22 characters and the quote
  out[0] = 0;
  char text[VERSION_FILE_READ];
  long len = file_read_start("../runtime/version.h", text, sizeof text);
  char *cursor = text;
  while (char *l = file_line(&cursor, text + (len > 0 ? len : 0))) {
    if (strncmp(l, MACRO, sizeof MACRO - 1) != 0) continue;
    const char *v = l + sizeof MACRO - 1;
    const char *q = strchr(v, '"');
    if (q) text_copy(out, (size_t)(q - v) < 31 ? (size_t)(q - v) + 1 : 32, v);
    break;
  }
}

// What the scan finds in the game folder, read before g_m.lock is taken: a
// slow disk must never hold up the window, which takes the lock to draw.
struct LocalScan {
  int updates_here, rom, copy_damaged, runnable, pack_installed, update_zip;
  char aside[32], version[32], pack[32];
  char *ini = nullptr;  // settings.ini's text, or null
  LocalScan() = default;
  LocalScan(const LocalScan &) = delete;
  LocalScan &operator=(const LocalScan &) = delete;
  ~LocalScan() { free(ini); }
};

static void scan_read(LocalScan *s) {
  // A port that ships a key has opted in, even when the key is spoilt: that
  // is said when an update would be fetched, not passed over in silence.
  s->updates_here = access(UPDATE_KEY, F_OK) == 0;
  update_aside_tag(s->aside);
  s->rom = file_regular("data/lmrk.nds");
  // A copy cut short or overwritten would start a game that breaks later.
  s->copy_damaged = s->rom && rom_copy_whole("data/lmrk.nds") == 0;
  s->runnable = file_runnable("lmrk");
  s->pack_installed = file_regular(HD_PACK_MARK);
  s->update_zip = file_own_regular(UPDATE_ZIP);
  local_version(s->version);
  ini_load("settings.ini", &s->ini);
  s->pack[0] = 0;
  if (int n = pack_mark_read(HD_PACK_DIR)) snprintf(s->pack, sizeof s->pack, "hd-pack-%d", n);
}

// Caller holds g_m.lock.
static void scan_apply(const LocalScan *s) {
  Lstate *st = &g_m.st;
  st->updates_here = s->updates_here;
  // Offline, the latest release is not known: what was set aside stays so.
  st->update_aside = st->updates_here && s->aside[0] &&
                     (!st->latest[0] || strcmp(s->aside, st->latest) == 0);
  st->copy_damaged = s->copy_damaged;
  // A game that cannot start is not built.
  st->built = s->runnable && s->rom && !s->copy_damaged;
  st->pack_installed = s->pack_installed;
  st->update_zip = s->update_zip;
  st->need_rom = !s->rom;
  text_copy(st->version, sizeof st->version, s->version);
  lstate_settings(s->ini, st);
  text_copy(g_m.pack, sizeof g_m.pack, s->pack);
}

void scan_local(void) {
  LocalScan s;
  scan_read(&s);
  ModelChange l;
  scan_apply(&s);
}

// ------------------------------------------------------------------ [rom] --

// A refused ROM path: the text key for the player, and the result of
// copy_rom.
static int refuse(const char *key) {
  g_copy_refusal = key;
  return -1;
}

// 1 when the name is a zip's (its third character from the end is z).
static int zip_name(const char *path) {
  size_t n = strlen(path);
  return n > 4 && (path[n - 3] == 'z' || path[n - 3] == 'Z');
}

// 1 when both paths name one existing file (however they are spelt).
static int same_file(const char *a, const char *b) {
  struct stat sa, sb;
  if (stat(a, &sa) != 0 || stat(b, &sb) != 0) return 0;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// Whether the open file fd, named path, may be taken as the player's ROM: 1
// yes; -1 no, refused for what it is (g_rom_refused) or unreadable
// (g_copy_error).
static int admit(int fd, const char *path, const RomList *list) {
  RomCheck c;
  int v = rom_check_fd(fd, path, list, &c);
  if (v < 0) {
    g_copy_error = errno;
    return -1;
  }
  if (v == ROM_ACCEPTED || v == ROM_UNKNOWN) return 1;
  g_rom_refused = c;
  return -1;
}

// The first ROM in ../rom that may be taken: the fixed names, then any other
// ROM name, into src. 1 found; 0 nothing that looks like a ROM; -1 only
// files that were refused or could not be read, the first of them reported
// as admit does. A refused file never stops the search: the player's good
// ROM may come later in the listing.
static int find_rom(char src[1024], const RomList *list) {
  int failed = 0;
  RomCheck first_refused{};
  long first_error = 0;
  auto take = [&](const char *path) {
    Fd f(file_open(path));
    // A folder, a pipe or a dangling link that bears a ROM's name is passed
    // over without a word.
    if (f.fd < 0) return 0;
    if (admit(f.fd, path, list) == 1) return 1;
    if (!failed++) {
      first_refused = g_rom_refused;
      first_error = g_copy_error;
    }
    return 0;
  };
  const char *fixed[] = {"../rom/lmk-rom.nds", "../rom/lmk-rom.zip"};
  int found = 0;
  for (const char *f : fixed)
    if (!found && take(f)) {
      text_copy(src, 1024, f);
      found = 1;
    }
  DIR *d = found ? nullptr : opendir(ROM_DIR);
  while (struct dirent *e = d ? readdir(d) : nullptr) {
    if (strncmp(e->d_name, "lmk-rom.", 8) == 0 || !rom_name_kind(e->d_name)) continue;
    snprintf(src, 1024, "%s/%s", ROM_DIR, e->d_name);
    if ((found = take(src))) break;
  }
  if (d) closedir(d);
  if (found) {
    g_rom_refused.verdict = ROM_ACCEPTED;
    return 1;
  }
  src[0] = 0;
  g_rom_refused = first_refused;
  g_copy_error = first_error;
  return failed ? -1 : 0;
}

// Copies in the kernel where the system can (what cp does): 0 done, an errno
// on failure, -1 when this pair of files needs the plain loop instead.
static int copy_in_kernel(int in, int out) {
  for (bool first = true;; first = false) {
    if (SDL_AtomicGet(&g_cancel)) return ECANCELED;
    ssize_t n = copy_file_range(in, nullptr, out, nullptr, (size_t)COPY_CHUNK, 0);
    if (n > 0) continue;
    if (n == 0) return 0;
    if (errno == EINTR) continue;
    bool unsupported = errno == EXDEV || errno == ENOSYS || errno == EINVAL ||
                       errno == EOPNOTSUPP || errno == EBADF;
    return first && unsupported ? -1 : errno;
  }
}

// The plain loop through one block: 0 done, or an errno. A read error (a
// folder, a bad disk) fails the copy rather than ending it early.
static int copy_blocks(int in, int out) {
  static unsigned char buf[COPY_BLOCK];  // work thread only
  for (;;) {
    if (SDL_AtomicGet(&g_cancel)) return ECANCELED;
    ssize_t n = read(in, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return 0;
    for (ssize_t done = 0; done < n;) {
      ssize_t w = write(out, buf + done, (size_t)(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return w < 0 ? errno : ENOSPC;
      done += w;
    }
  }
}

// Copies the open file in to dst through a temporary file of its own beside
// dst, renamed over dst only when whole, so neither a failure nor a kill
// mid-copy leaves a partial ROM under the name the build takes, and a ROM
// already there survives a failed copy. 1 done; -1 failed with g_copy_error
// set.
static int copy_file(int in, const char *dst) {
  char tmp[128];
  int out = file_temp(dst, tmp, sizeof tmp);
  if (out < 0) {
    g_copy_error = errno;
    return -1;
  }
  // Where the file system can, the copy shares the ROM's blocks: no second
  // ROM's worth of the disk is used.
  int err = ioctl(out, FICLONE, in) == 0 ? 0 : -1;
  struct stat st;
  struct statvfs fs;
  if (err < 0 && fstat(in, &st) == 0 && fstatvfs(out, &fs) == 0 &&
      (unsigned long long)fs.f_bavail * fs.f_frsize < (unsigned long long)st.st_size) {
    file_discard(out, tmp);
    snprintf(g_copy_refusal_arg, sizeof g_copy_refusal_arg, "%lld",
             ((long long)st.st_size + 999999) / 1000000);
    return refuse("err_no_space");
  }
  if (err < 0) err = copy_in_kernel(in, out);
  if (err < 0) err = copy_blocks(in, out);
  if (err) {
    file_discard(out, tmp);
    g_copy_error = err;
    return -1;
  }
  // Not flushed to disk: that would double the time of a copy of hundreds
  // of megabytes, and the player's own file stays where it was.
  if (!file_publish(out, tmp, dst, 0)) {
    g_copy_error = errno;
    return -1;
  }
  return 1;
}

// A chosen file that was refused is forgotten, so the next run looks in
// ../rom again instead of refusing it for ever; a newer choice stays.
static void forget_choice(const char *src) {
  ModelLock l;
  if (strcmp(g_rom_src, src) == 0) g_rom_src[0] = 0;
}

int copy_rom(char out[64]) {
  char src[1024];
  int cut;
  {
    ModelLock l;
    text_copy(src, sizeof src, g_rom_src);
    cut = g_rom_src_cut;
  }
  g_copy_refusal = nullptr;
  g_copy_refusal_arg[0] = 0;
  g_rom_refused = RomCheck{};
  g_rom_made = 0;
  if (cut) return refuse("err_rom_path");
  RomList list;
  if (rom_list_load(ROM_LIST_PATH, &list) < 0) {
    text_copy(g_copy_refusal_arg, sizeof g_copy_refusal_arg, ROM_LIST_PATH + 3);
    return refuse("err_rom_list");
  }
  int chosen = src[0] != 0;
  if (!chosen) {
    int found = find_rom(src, &list);
    if (found <= 0) return found;
  }
  int in_place = strncmp(src, "../rom/lmk-rom.", 15) == 0;
  if (in_place)
    text_copy(out, 61, src + 3);
  else
    snprintf(out, 64, "rom/lmk-rom.%s", zip_name(src) ? "zip" : "nds");
  char dst[80];
  snprintf(dst, sizeof dst, "../%s", out);
  // What is copied is what was judged: the one descriptor serves both.
  Fd in(file_open(src));
  if (in.fd < 0) g_copy_error = errno;
  if (in.fd < 0 && chosen && errno == ENOENT) {
    // Moved away or deleted since it was chosen: forgotten as a refused
    // choice is, so that the next run looks in ../rom again.
    rom_file_name(src, g_copy_refusal_arg, sizeof g_copy_refusal_arg);
    forget_choice(src);
    return refuse("rom_vanished");
  }
  int r = in.fd < 0 ? -1 : admit(in.fd, src, &list);
  // Another spelling of the destination (absolute, through a link): writing
  // it would empty the very file we read.
  if (r == 1 && !in_place && !same_file(src, dst)) {
    bar("rom_copy", "", 0, 0.01f);
    (void)mkdir(ROM_DIR, 0755);
    r = copy_file(in.fd, dst);
    g_rom_made = r == 1;
  }
  if (chosen && g_rom_refused.verdict != ROM_ACCEPTED) forget_choice(src);
  return r;
}

// ---------------------------------------------------------------- [build] --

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

// Shows the reason the build script named (g_reason) in the player's
// language, at the bar's fraction at, with what its row of the failures
// offers: 1 done; 0 the word is not one this launcher knows (the script's
// English line is shown instead).
static int show_reason(float at) {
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

// Follows a child of the run (the build, the HD pack tool) to its end,
// handing each line of its output to on_line, and frees it; its exit code.
// A closed window ends it from here at once, whatever it is doing: the wait
// wakes on g_cancel_fd, and proc_end gives the child's group TERM, then KILL
// after BUILD_GRACE_MS, so that neither a child that missed or outlasts its
// TERM nor one that keeps the pipe open holds the run, and nothing of the
// group lives on after it.
template <class OnLine>
static int follow(Proc *p, OnLine on_line) {
  char buf[1024];
  while (!SDL_AtomicGet(&g_cancel) && proc_wait_line(p, buf, sizeof buf, g_cancel_fd) == 1)
    on_line(buf);
  if (SDL_AtomicGet(&g_cancel)) proc_end(p, BUILD_GRACE_MS);
  int code = proc_exit_code(p);
  proc_free(p);
  return code;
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
  Proc *p = proc_start_group(argv, env, "..", g_lock_fd);
  int ran = p != nullptr;
  if (!p) {
    msg = "err_build_start";
  } else {
    int code = follow(p, [&](const char *l) { on_build_line(l, failure); });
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

// ----------------------------------------------------------------- [port] --

// Takes the port's lock for this run's copy and build, into lock. 1 the run
// may go on: the lock is held, or this port has no place for a lock file
// (then the copy and the build report their own errors). 0 another launcher
// holds it and this one does not wait. The kernel lets go of the lock when
// its holder ends, however it ends.
static int port_lock(Fd &lock) {
  lock.fd = open(PORT_LOCK, O_RDONLY | O_CREAT | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (lock.fd < 0) {
    // Something other than a file under the lock's name (a link, a folder)
    // could let two launchers work side by side: the port counts as busy.
    struct stat st;
    return lstat(PORT_LOCK, &st) == 0 ? 0 : 1;
  }
  struct stat st;
  if (fstat(lock.fd, &st) != 0 || !S_ISREG(st.st_mode)) return 0;  // a pipe or a device
  int r;
  while ((r = flock(lock.fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
  }
  if (r == 0) return 2;
  if (errno != EWOULDBLOCK) return 1;
  if (!g_port_wait) return 0;
  bar("st_port_busy", "", 0, 0.0f);
  // Looked at again and again rather than waited for in the kernel: a
  // closed window must not wait for the other launcher.
  while ((r = flock(lock.fd, LOCK_EX | LOCK_NB)) != 0 && !SDL_AtomicGet(&g_cancel))
    SDL_Delay(LOCK_POLL_MS);
  return r == 0 ? 2 : 0;
}

// 1 when name is base's own name, a dot and six letters or digits: a name
// file_temp or mktemp gave a temporary file of base.
static int temp_name_of(const char *name, const char *base) {
  size_t n = strlen(base);
  if (strncmp(name, base, n) != 0 || name[n] != '.' || strlen(name + n + 1) != 6) return 0;
  for (const char *c = name + n + 1; *c; c++)
    if (!((*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9')))
      return 0;
  return 1;
}

// Removes the temporary files that copies and builds killed half-way left
// (TEMP_OF). Only for a run that holds the port's lock.
static void sweep_temporaries(void) {
  for (const char *path : TEMP_OF) {
    char folder[64];
    const char *slash = strrchr(path, '/');
    text_copy(folder, slash ? (size_t)(slash - path) + 1 : 2, slash ? path : ".");
    const char *base = slash ? slash + 1 : path;
    DIR *d = opendir(folder);
    while (struct dirent *e = d ? readdir(d) : nullptr) {
      if (!temp_name_of(e->d_name, base)) continue;
      char victim[PATH_MAX];
      snprintf(victim, sizeof victim, "%s/%s", folder, e->d_name);
      struct stat st;
      if (lstat(victim, &st) == 0 && S_ISREG(st.st_mode)) unlink(victim);
    }
    if (d) closedir(d);
  }
}

// After a failed build the ROM under its fixed name must not be taken first
// again, or a player who puts a good ROM beside the bad one stays stuck on
// it: a copy this run made goes (its source is still there); a file that was
// in place already is set aside under a name the folder scan passes over and
// the player can still choose.
static void set_aside(const char *rom) {
  if (strncmp(rom, "rom/lmk-rom.", 12) != 0) return;
  char path[80];
  snprintf(path, sizeof path, "../%s", rom);
  if (g_rom_made) {
    remove(path);
    return;
  }
  char aside[80];
  snprintf(aside, sizeof aside, "%s/lmk-rom.failed.%s", ROM_DIR, zip_name(rom) ? "zip" : "nds");
  (void)rename(path, aside);
}

// What a failed copy's errno means for the player, as a text key; the bare
// number for a rarer one (into a static buffer: work thread only).
static const char *copy_error_text(long err) {
  switch (err) {
    case ENOSPC:
    case EDQUOT: return "why_disk_full";
    case ENOENT: return "why_gone";
    case EACCES:
    case EPERM: return "why_denied";
    case EROFS: return "why_read_only";
    case EIO: return "why_io";
    case EFBIG: return "why_too_large";
  }
  static char number[32];
  snprintf(number, sizeof number, "error %ld", err);
  return number;
}

// ------------------------------------------------------------------ [run] --

// The status line of a run that ends with the game ready: a repair and
// VERIFY's finding said as such, any other status as it is.
static const char *ready_key(const char *status, int verify) {
  static const char *const READY[] = {"st_no_updates_here", "st_ready",   "st_offline",
                                      "st_no_pack",         "st_no_curl", "st_playable"};
  int ready = 0;
  for (const char *key : READY) ready |= strcmp(status, key) == 0;
  if (ready && g_repairing) return "st_repaired";
  return ready && verify ? "st_verified" : status;
}

// The finished texts when the game is ready. Caller holds g_m.lock.
static void finish_ready(int online, int verify) {
  // A failed update keeps its line in the upper bar, a failed pack the
  // download it stopped in.
  int pack_stopped = g_m.st.pack_job == JOB_FAILED && strcmp(g_m.dl.key, "dl_pack") == 0;
  if (g_m.dl.state != 2 && g_m.st.update_job != JOB_FAILED && !pack_stopped) {
    const Lstate &st = g_m.st;
    if (online && lstate_unsigned_newer(&st))
      bar_set(&g_m.dl, "dl_unsigned", "", 0.0f, 1, st.unsigned_tag);
    else if (online && st.update_check == 0 && st.latest[0] && update_newer(st.latest, st.version))
      bar_set(&g_m.dl, "update_available", "", 1.0f, 1, st.latest);
    else if (online)
      bar_set(&g_m.dl, "dl_done", "", 1.0f, 1);
    else
      bar_set(&g_m.dl, st.no_curl ? "st_no_curl" : "st_offline", "", 0.0f, 0);
  }
  char detail[80];
  snprintf(detail, sizeof detail, "%s%s%s", g_m.st.version, g_m.pack[0] ? " \xC2\xB7 " : "",
           g_m.pack);
  // A failed update leaves the installed game playable, a failed pack the
  // pack that was there; the failure stays on show beside what is installed.
  if ((g_m.st.update_job == JOB_FAILED || g_m.st.pack_job == JOB_FAILED) && g_m.in.state == 2)
    text_copy(g_m.in.detail, sizeof g_m.in.detail, detail);
  else
    bar_set(&g_m.in, ready_key(lstate_status_key(&g_m.st), verify), detail, 1.0f, 1);
}

// The end without a game: ask for a ROM unless a failure is on show (the
// copy's, the build's, or the word that another launcher has the port).
// Caller holds g_m.lock.
static void finish_no_game(void) {
  if (g_m.st.need_rom && g_m.in.state != 2)
    bar_set(&g_m.in, g_repairing ? "rom_copy_damaged" : "st_rom", "", 0.0f, 0);
}

// The port's lock held by a run; while it lives, g_lock_fd names it for the
// build script, which holds it on for as long as it or its children run.
struct PortHold {
  Fd lock;
  ~PortHold() { g_lock_fd = -1; }
};

// Takes the port's lock for a run into hold (see port_lock), sweeps what
// earlier runs left behind and hands the lock on to the build. 0 another
// launcher holds the port: the install bar says so.
static int port_take(PortHold &hold) {
  int held = port_lock(hold.lock);
  if (!held) {
    bar("err_port_busy", "", 2, 0.0f);
    scan_local();
    return 0;
  }
  if (held == 2) sweep_temporaries();
  g_lock_fd = held == 2 ? hold.lock.fd : -1;
  return 1;
}

// 1 the game is ready for the finish; 0 it is not. The copy and the build
// run with the port's lock held, never beside another launcher's: taken
// here unless the caller holds it already (locked).
static int build_if_needed(int locked) {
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
      remove("data/lmrk.nds") == 0)
    g_repairing = 1;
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
      if (key)
        bar(key, "", 2, 0.0f, a, b, regions);
      else if (g_copy_refusal)
        bar(g_copy_refusal, "", 2, 0.0f, g_copy_refusal_arg);
      else
        bar("err_rom_copy", "", 2, 0.0f, copy_error_text(g_copy_error));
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

// --------------------------------------------------------------- [update] --

// The upper bar during the download: the tag, the share on disk, and what
// is in of the size, the speed and the time left. Work thread.
static char g_fetch_tag[32];
static Speed g_fetch_speed;  // the samples of the update's download
static void fetch_progress(long long have, long long size) {
  char detail[80];
  speed_add(&g_fetch_speed, now_seconds(), have);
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

// The update's download (asset not null) and its apply through the build,
// with the port's lock held across both. 1 the game is ready for the
// finish; 0 it is not. A failed or refused update never takes the
// installed game away.
static int update_and_build(const UpdateAsset *asset) {
  PortHold hold;
  if (!port_take(hold)) return 0;
  set_update_job(JOB_RUNNING);
  if (asset && !file_own_regular(UPDATE_ZIP)) {
    text_copy(g_fetch_tag, sizeof g_fetch_tag, asset->tag);
    speed_start(&g_fetch_speed);
    long long need = 0;
    int r = update_fetch(asset, fetch_progress, &need);
    if (r != DOWNLOAD_DONE) {
      set_update_job(JOB_FAILED);
      char mb[24], size[40];
      snprintf(mb, sizeof mb, "%lld", (need + 999999) / 1000000);
      tr_fill(size, sizeof size, tr("size_mb"), mb);
      if (r == DOWNLOAD_REFUSED) bar("err_update_damaged", "", 2, 0.0f);
      else if (r == DOWNLOAD_NO_SPACE) bar("err_update_space", "", 2, 0.0f, size);
      else if (r == DOWNLOAD_NO_CURL) bar("st_no_curl", "", 2, 0.0f);
      else if (r == DOWNLOAD_TOO_SLOW) bar("err_update_slow", "", 2, 0.0f);
      else if (r == DOWNLOAD_BAD_KEY) bar("err_update_key", "", 2, 0.0f);
      else bar("err_download", "", 2, 0.0f, asset->tag);
      int built;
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
    if (ok && !show_reason(0.0f)) bar("err_update_damaged", "", 2, 0.0f);
    // Undone, the version before is only ready once the script built it again.
    undone = !ok && strcmp(g_reason, "update_undone") == 0;
  } else if (ok) {
    file_remove_any(UPDATE_TAG);
    remove(UPDATE_APPLIED);
    set_update_job(JOB_DONE);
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

// ----------------------------------------------------------------- [pack] --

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
static void on_pack_status(const PackStatus &s, const PackPlan *plan) {
  if (s.kind != 'd' && s.kind != 'i') return;
  float frac = s.total > 0 ? (float)((double)s.done / (double)s.total) : 0.0f;
  char part[12], parts[12];
  snprintf(part, sizeof part, "%d", s.kind == 'd' ? s.part : part_at(plan, s.done));
  snprintf(parts, sizeof parts, "%d", s.kind == 'd' ? s.parts : plan->parts);
  if (s.kind == 'i') {
    ModelChange l;
    bar_set(&g_m.in, "in_pack", "", frac, 0, part, parts);
    return;
  }
  char detail[80];
  speed_add(&g_pack_speed, now_seconds(), s.done);
  speed_figures(s.done, s.total, &g_pack_speed, detail, sizeof detail);
  ModelChange l;
  bar_set(&g_m.dl, "dl_pack", detail, frac, 0, part, parts);
}

// The end of a pack run that did not install it: pack_job failed and the
// reason in the lower bar. Work thread.
static void pack_failed(const char *key, const char *text = nullptr, int missing = 0) {
  ModelChange l;
  g_m.st.pack_job = JOB_FAILED;
  g_m.st.pack_tool_missing = missing;
  bar_set(&g_m.in, key, "", 0.0f, 2, text);
}

// Installs the HD pack of plan with the port's tool, run in the game folder
// on a plan file and followed through its status lines; it ends with the
// launcher (the tool holds the pack's own lock, never the port's) and with a
// closed window like the build. Sets pack_job and the bars; the final texts
// are the caller's. Caller does not hold g_m.lock.
static void run_pack(const PackPlan *plan) {
  speed_start(&g_pack_speed);
  if (!file_runnable(PACK_TOOL)) {
    pack_failed("err_hdpack_missing", nullptr, 1);
    return;
  }
  static char text[PACK_PLAN_MAX];  // work thread only
  long len = pack_plan_format(plan, text, sizeof text);
  if (len < 0 || !file_write(PACK_PLAN, text, (size_t)len)) {
    fprintf(stderr, "launcher: %s could not be written: %s\n", PACK_PLAN, strerror(errno));
    pack_failed("err_hdpack_local");
    return;
  }
  {
    ModelChange l;
    g_m.st.pack_job = JOB_RUNNING;
    char parts[12];
    snprintf(parts, sizeof parts, "%d", plan->parts);
    bar_set(&g_m.dl, "dl_pack", "", 0.0f, 0, "1", parts);
  }
  char tool[32];
  snprintf(tool, sizeof tool, "./%s", PACK_TOOL);
  char *argv[] = {tool, (char *)PACK_PLAN, nullptr};
  Proc *p = proc_start_group(argv, nullptr, nullptr, -1);
  PackStatus last{}, s;
  int has_status = 0, code = -1;
  if (p) {
    code = follow(p, [&](const char *l) {
      if (!parse_pack_status(l, &s)) return;
      last = s;
      has_status = 1;
      on_pack_status(s, plan);
    });
  }
  remove(PACK_PLAN);
  switch (pack_outcome(1, code, has_status, &last)) {
    case 0: {
      ModelChange l;
      g_m.st.pack_job = JOB_DONE;
      break;
    }
    case 3: pack_failed("err_hdpack_busy"); break;
    default:
      // The tool's own words when it gave a reason; its log otherwise (it
      // ended without one: killed, or not the tool it should be).
      if (has_status && last.kind == 'f' && last.text[0])
        pack_failed("err_hdpack", last.text);
      else
        pack_failed("err_hdpack_local");
      fprintf(stderr, "launcher: the HD pack tool ended with %d\n", code);
  }
}

// ------------------------------------------------------------------ [run] --

static int work_thread(void *) {
  int verify;
  g_repairing = 0;
  {
    ModelChange l;
    verify = g_verify_asked;
    g_verify_asked = 0;
    text_copy(g_work_lang, sizeof g_work_lang, g_notes_lang);
    g_m.st.update_job = g_m.st.build_job = g_m.st.pack_job = JOB_IDLE;
    g_m.st.pack_tool_missing = g_m.st.no_curl = g_m.st.update_undone = 0;
    g_m.st.unsigned_tag[0] = 0;
    bar_set(&g_m.dl, "dl_waiting", "", 0.0f, 0);
    bar_set(&g_m.in, "dl_waiting", "", 0.0f, 0);
    g_in_lo = g_in_hi = 0.0f;
  }
  scan_local();
  static UpdateAsset asset;  // work thread only
  static PackPlan plan;      // work thread only
  asset = UpdateAsset{};
  int opted_in;
  {
    ModelLock l;
    opted_in = g_m.st.updates_here;
  }
  int has_pack = 0, no_curl = 0;
  char unsigned_tag[32];
  int online = fetch_news(opted_in ? &asset : nullptr, unsigned_tag, &plan, &has_pack, &no_curl);
  {
    ModelChange l;
    Lstate &st = g_m.st;
    st.online = online;
    st.no_curl = no_curl;
    text_copy(st.unsigned_tag, sizeof st.unsigned_tag, unsigned_tag);
    st.update_job = g_m.st.pack_job = JOB_SKIPPED;
    st.pack_none = st.updates_here && online && !has_pack;
    if (st.updates_here && online) text_copy(st.latest, sizeof st.latest, asset.tag);
  }
  if (opted_in && online) {
    char aside[32];
    update_aside_tag(aside);
    // A newer release than the one set aside is worth a try.
    if (aside[0] && asset.tag[0] && update_newer(asset.tag, aside)) update_aside_forget();
    scan_local();
  }
  int built, fetch = 0, apply = 0;
  {
    ModelLock l;
    const Lstate &st = g_m.st;
    if (st.updates_here && online)
      fetch = st.update_check && st.latest[0] && update_newer(st.latest, st.version) &&
              !st.update_aside;
    // A verified update that a killed run left in place is applied first.
    apply = st.updates_here && st.update_zip;
    built = g_m.st.built;
  }
  int ready;
  if (fetch || apply) {
    ready = update_and_build(fetch ? &asset : nullptr);
  } else if (built) {
    scan_local();
    ModelChange l;
    g_m.st.build_job = JOB_SKIPPED;
    ready = 1;
  } else {
    ready = build_if_needed(0);
  }
  int pack = 0;
  if (ready && has_pack) {
    // Read before the lock, as the scan is: the tool's own rule of which
    // pack goes in place of the one there.
    int wants = pack_mark_wants(HD_PACK_DIR, plan.number, plan.parts);
    ModelLock l;
    const Lstate &st = g_m.st;
    pack = st.updates_here && st.pack_wanted && wants;
  }
  if (pack) {
    run_pack(&plan);
    scan_local();
  }
  {
    ModelChange l;
    if (ready) finish_ready(online, verify);
    else finish_no_game();
    g_m.busy = 0;
  }
  SDL_AtomicSet(&g_done, 1);
  model_changed();  // work_poll must look at the run's end
  return 0;
}

// --------------------------------------------------------------- [public] --

void work_retry(void) {
  update_aside_forget();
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
  ModelLock l;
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
  char *const env[] = {restarted, nullptr};
  return proc_detach("./lmrk-launcher", env);
}

void work_cancel(void) {
  if (!g_thread) return;
  SDL_AtomicSet(&g_cancel, 1);
  // The run itself ends its child: it alone knows whether one has started,
  // so a close just before or after the fork is never lost.
  const uint64_t one = 1;
  while (g_cancel_fd >= 0 && write(g_cancel_fd, &one, sizeof one) < 0 && errno == EINTR) {
  }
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
