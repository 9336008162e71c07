// lnch_browse: the listing of the launcher's own ROM browser and the places
// it offers. A folder is read once when the browser goes there, never while
// a frame is drawn, and the browser reads it, and looks for the places, on
// threads of their own: a folder of a hundred thousand entries, or a slow
// or hung mount under /media, takes seconds or never answers.
// Main thread, except the functions marked "any thread" in the header and
// the threads' own work.
//
// Index: [listing] one folder read, sorted and capped; [thread] reading it
// off the main thread; [places] the places and the XDG folders.
#include "lnch_browse.h"

#include <dirent.h>
#include <errno.h>
#include <limits.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "files.h"
#include "lnch_rom.h"
#include "lnch_text.h"

// ---------------------------------------------------------------- [types] --

// One listing, or one search for the places, asked of a thread. The thread
// owns it until it ends; a job the browser no longer waits for (abandoned)
// is freed by its thread.
struct BrowseJob {
  int places;     // 1 a search for the places, 0 a listing
  char folder[BROWSE_PATH];  // the folder to list, or the rom folder
  Browse result;
  RomList list;   // the port's list the listing's files are checked against
  char home[BROWSE_PATH], user[BROWSE_NAME];
  char user_dirs[PATH_MAX];  // the path of user-dirs.dirs, or "" for none
  const char *const *media_roots;
  BrowsePlace found[BROWSE_PLACES];
  int ok;         // browse_list's answer, or how many places were found
  int finished;   // the thread is done with result
  int abandoned;  // no one waits for it: the thread frees it
  void (*done)(void);
};

// -------------------------------------------------------------- [globals] --

Browse g_browse;  // the folder shown and its entries
static int g_serial;  // the last listing's number; main thread

static pthread_mutex_t g_job_lock = PTHREAD_MUTEX_INITIALIZER;  // guards g_job's flags
static pthread_cond_t g_job_ended = PTHREAD_COND_INITIALIZER;   // a job finished
static BrowseJob *g_job;         // the listing the browser waits for, or null
static BrowseJob *g_places_job;  // the search for places it waits for, or null

// -------------------------------------------------------------- [helpers] --

// Folders before files, then by name regardless of case (then exactly, so
// the order never depends on the folder's own).
static int entry_order(const void *a, const void *b) {
  const BrowseEntry *x = (const BrowseEntry *)a, *y = (const BrowseEntry *)b;
  if (x->kind != y->kind) return y->kind - x->kind;
  int c = strcasecmp(x->name, y->name);
  return c ? c : strcmp(x->name, y->name);
}

// dir + "/" + name into out; 0 when it does not fit.
static int join(const char *dir, const char *name, char *out, size_t size) {
  const char *sep = strcmp(dir, "/") == 0 ? "" : "/";
  int n = snprintf(out, size, "%s%s%s", dir, sep, name);
  return n >= 0 && (size_t)n < size;
}

static int is_folder(const char *path) {
  struct stat st;
  return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

// The sorted names of the visible folders in dir, at most max; how many.
static int folders_in(const char *dir, char (*names)[BROWSE_NAME], int max) {
  DIR *d = opendir(dir);
  if (!d) return 0;
  int n = 0;
  char path[BROWSE_PATH];
  while (struct dirent *e = readdir(d)) {
    if (e->d_name[0] == '.' || n >= max || strlen(e->d_name) >= BROWSE_NAME) continue;
    if (!join(dir, e->d_name, path, sizeof path) || !is_folder(path)) continue;
    snprintf(names[n++], BROWSE_NAME, "%s", e->d_name);
  }
  closedir(d);
  qsort(names, (size_t)n, sizeof names[0], [](const void *a, const void *b) {
    return strcmp((const char *)a, (const char *)b);
  });
  return n;
}

static int add_place(BrowsePlace *out, int *n, int max, const char *key, const char *name,
                     const char *path) {
  // A path too long to keep whole is left out: a cut one names another folder.
  if (*n >= max || !path || !path[0] || strlen(path) >= BROWSE_PATH || !is_folder(path)) return 0;
  for (int i = 0; i < *n; i++)
    if (strcmp(out[i].path, path) == 0) return 0;  // the rom folder may be home's
  BrowsePlace &p = out[(*n)++];
  p.key = key;
  text_copy(p.name, sizeof p.name, name);
  snprintf(p.path, sizeof p.path, "%s", path);
  return 1;
}

// The path of the user's user-dirs.dirs into out; 0 when there is none or
// it does not fit.
static int user_dirs_path(char *out, size_t size) {
  return xdg_path(getenv("XDG_CONFIG_HOME"), getenv("HOME"), ".config", "user-dirs.dirs", out, size);
}

// --------------------------------------------------------------- [public] --

void browse_parent(const char *path, char *out, size_t size) {
  if (size == 0) return;
  snprintf(out, size, "%s", path);
  char *slash = strrchr(out, '/');
  if (!slash) snprintf(out, size, "/");
  else if (slash == out) out[1] = 0;
  else *slash = 0;
}

// Keeps the BROWSE_MAX entries that sort first of all a folder holds: a
// heap with the one that sorts last on top, replaced whenever a newcomer
// sorts before it. heap holds indexes into entries.
static void heap_down(const BrowseEntry *entries, int *heap, int n, int at) {
  for (;;) {
    int big = at, l = 2 * at + 1, r = l + 1;
    if (l < n && entry_order(&entries[heap[l]], &entries[heap[big]]) > 0) big = l;
    if (r < n && entry_order(&entries[heap[r]], &entries[heap[big]]) > 0) big = r;
    if (big == at) return;
    int t = heap[at];
    heap[at] = heap[big];
    heap[big] = t;
    at = big;
  }
}

static void heap_up(const BrowseEntry *entries, int *heap, int at) {
  while (at > 0) {
    int up = (at - 1) / 2;
    if (entry_order(&entries[heap[at]], &entries[heap[up]]) <= 0) return;
    int t = heap[at];
    heap[at] = heap[up];
    heap[up] = t;
    at = up;
  }
}

// Lists folder into *out (see browse_list), checking its files against
// list; 1 done, 0 not listed (*out then undefined). Touches no module
// state: the listing thread runs it.
static int list_into(const char *folder, const RomList *list, Browse *out) {
  char real[PATH_MAX];
  size_t len;
  if (!folder || !realpath(folder, real) || (len = strlen(real)) >= sizeof out->folder) return 0;
  DIR *d = opendir(real);
  if (!d) return 0;
  memcpy(out->folder, real, len + 1);
  out->count = 0;
  out->left_out = 0;
  if (strcmp(real, "/") != 0) {
    snprintf(out->entries[0].name, BROWSE_NAME, "..");
    out->entries[0].kind = BROWSE_PARENT;
    out->count = 1;
  }
  int first = out->count, room = BROWSE_MAX - first;
  BrowseEntry *kept = out->entries + first;
  int heap[BROWSE_MAX];
  int n = 0;
  char path[BROWSE_PATH];
  while (struct dirent *e = readdir(d)) {
    if (e->d_name[0] == '.' || strlen(e->d_name) >= BROWSE_NAME) continue;
    if (!join(real, e->d_name, path, sizeof path)) continue;
    struct stat st;
    if (stat(path, &st) != 0) continue;
    BrowseEntry b;
    if (S_ISDIR(st.st_mode)) b.kind = BROWSE_FOLDER;
    else if (S_ISREG(st.st_mode) && rom_name_kind(e->d_name)) b.kind = BROWSE_FILE;
    else continue;
    snprintf(b.name, sizeof b.name, "%s", e->d_name);
    if (n < room) {
      kept[n] = b;
      heap[n] = n;
      heap_up(kept, heap, n);
      n++;
    } else {
      out->left_out++;
      // Full: the newcomer takes the place of the one that sorts last, if
      // it sorts before it.
      if (entry_order(&b, &kept[heap[0]]) >= 0) continue;
      kept[heap[0]] = b;
      heap_down(kept, heap, n, 0);
    }
  }
  closedir(d);
  qsort(kept, (size_t)n, sizeof(BrowseEntry), entry_order);
  out->count = first + n;
  // Only the kept files are read, after the cut: a header each (a zip's
  // inflated no further), so a full folder costs a thousand small reads.
  for (int i = 0; i < n; i++) {
    kept[i].rom = RomCheck{};
    if (kept[i].kind != BROWSE_FILE) continue;
    kept[i].has_icon = 0;
    if (!join(real, kept[i].name, path, sizeof path) || rom_check(path, list, &kept[i].rom) < 0) {
      kept[i].rom.verdict = -1;
      continue;
    }
    if (kept[i].rom.id.code[0] && rom_name_kind(kept[i].name) == ROM_NAME_NDS)
      kept[i].has_icon = rom_banner_read(path, kept[i].banner);
  }
  return 1;
}

// The port's list as the copy reads it; a list too large to be one, which
// refuses every ROM, reads as none here: the copy's refusal says so.
static void load_list(RomList *list) {
  if (rom_list_load(ROM_LIST_PATH, list) < 0) list->count = 0;
}

// -------------------------------------------------------------- [listing] --

int browse_list(const char *folder) {
  static Browse next;  // too big for the stack; filled whole before it counts
  static RomList list;
  load_list(&list);
  if (!list_into(folder, &list, &next)) return 0;
  g_browse = next;
  g_browse.serial = ++g_serial;
  return 1;
}

int browse_path(int i, char *out, size_t size) {
  if (i < 0 || i >= g_browse.count || size == 0) return 0;
  const BrowseEntry &e = g_browse.entries[i];
  if (e.kind == BROWSE_PARENT) {
    browse_parent(g_browse.folder, out, size);
    return 1;
  }
  return join(g_browse.folder, e.name, out, size);
}

int browse_find(const char *name) {
  for (int i = 0; i < g_browse.count; i++)
    if (g_browse.entries[i].kind != BROWSE_PARENT && strcmp(g_browse.entries[i].name, name) == 0)
      return i;
  return -1;
}

// --------------------------------------------------------------- [thread] --

static void *job_thread(void *arg) {
  BrowseJob *job = (BrowseJob *)arg;
  int ok;
  if (job->places) {
    char *dirs = nullptr;
    size_t len = 0;
    if (job->user_dirs[0] && file_read_all(job->user_dirs, 65536, &dirs, &len) != 1) dirs = nullptr;
    ok = browse_places(job->found, BROWSE_PLACES, job->folder[0] ? job->folder : nullptr,
                       job->home[0] ? job->home : nullptr, dirs, job->user[0] ? job->user : nullptr,
                       job->media_roots);
    free(dirs);
  } else {
    load_list(&job->list);
    ok = list_into(job->folder, &job->list, &job->result);
  }
  pthread_mutex_lock(&g_job_lock);
  job->ok = ok;
  job->finished = 1;
  int abandoned = job->abandoned;
  void (*done)(void) = job->done;
  pthread_cond_broadcast(&g_job_ended);
  pthread_mutex_unlock(&g_job_lock);
  if (abandoned) free(job);
  else if (done) done();
  return nullptr;
}

// Lets go of the job in *slot: freed when its thread has ended, else left
// for the thread to free. Caller holds g_job_lock.
static void drop_job_locked(BrowseJob **slot) {
  BrowseJob *job = *slot;
  if (!job) return;
  if (job->finished) free(job);
  else job->abandoned = 1;
  *slot = nullptr;
}

// Runs job on a detached thread of its own as the one *slot names, letting
// go of the one before; 1 started, 0 not (job freed).
static int job_start(BrowseJob **slot, BrowseJob *job) {
  pthread_mutex_lock(&g_job_lock);
  drop_job_locked(slot);
  *slot = job;
  pthread_attr_t attr;
  int started = pthread_attr_init(&attr) == 0;
  if (started) {
    pthread_t thread;
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    started = pthread_create(&thread, &attr, job_thread, job) == 0;
    pthread_attr_destroy(&attr);
  }
  if (!started) {
    free(job);
    *slot = nullptr;
  }
  pthread_mutex_unlock(&g_job_lock);
  return started;
}

int browse_start(const char *folder, void (*done)(void)) {
  if (!folder || strlen(folder) >= BROWSE_PATH) return 0;
  BrowseJob *job = (BrowseJob *)calloc(1, sizeof *job);
  if (!job) return 0;
  snprintf(job->folder, sizeof job->folder, "%s", folder);
  job->done = done;
  return job_start(&g_job, job);
}

int browse_places_start(const char *rom_folder, const char *home, const char *user,
                        const char *const *media_roots, void (*done)(void)) {
  auto fits = [](const char *s, size_t size) { return !s || strlen(s) < size; };
  if (!fits(rom_folder, BROWSE_PATH) || !fits(home, BROWSE_PATH) || !fits(user, BROWSE_NAME)) return 0;
  BrowseJob *job = (BrowseJob *)calloc(1, sizeof *job);
  if (!job) return 0;
  job->places = 1;
  snprintf(job->folder, sizeof job->folder, "%s", rom_folder ? rom_folder : "");
  snprintf(job->home, sizeof job->home, "%s", home ? home : "");
  snprintf(job->user, sizeof job->user, "%s", user ? user : "");
  // The environment is read here, on the caller's thread, never on the search's.
  if (!home || !home[0] || !user_dirs_path(job->user_dirs, sizeof job->user_dirs)) job->user_dirs[0] = 0;
  job->media_roots = media_roots;
  job->done = done;
  return job_start(&g_places_job, job);
}

int browse_places_poll(BrowsePlace *out, int max) {
  pthread_mutex_lock(&g_job_lock);
  int r = -1;
  if (g_places_job && !g_places_job->finished) {
    r = -2;
  } else if (g_places_job) {
    r = g_places_job->ok < max ? g_places_job->ok : max;
    for (int i = 0; i < r; i++) out[i] = g_places_job->found[i];
    free(g_places_job);
    g_places_job = nullptr;
  }
  pthread_mutex_unlock(&g_job_lock);
  return r;
}

int browse_wait(int ms) {
  pthread_mutex_lock(&g_job_lock);
  if (!g_job) {
    pthread_mutex_unlock(&g_job_lock);
    return -1;
  }
  struct timespec until;
  clock_gettime(CLOCK_REALTIME, &until);
  long long ns = until.tv_nsec + (long long)(ms > 0 ? ms : 0) * 1000000;
  until.tv_sec += (time_t)(ns / 1000000000);
  until.tv_nsec = (long)(ns % 1000000000);
  while (!g_job->finished && ms > 0)
    if (pthread_cond_timedwait(&g_job_ended, &g_job_lock, &until) == ETIMEDOUT) break;
  int r = 2;
  if (g_job->finished) {
    r = g_job->ok;
    if (r) {
      g_browse = g_job->result;
      g_browse.serial = ++g_serial;
    }
    free(g_job);
    g_job = nullptr;
  }
  pthread_mutex_unlock(&g_job_lock);
  return r;
}

int browse_poll(void) { return browse_wait(0); }

void browse_cancel(void) {
  pthread_mutex_lock(&g_job_lock);
  drop_job_locked(&g_job);
  pthread_mutex_unlock(&g_job_lock);
}

// --------------------------------------------------------------- [places] --

int xdg_path(const char *value, const char *home, const char *fallback, const char *leaf,
             char *out, size_t size) {
  if (size) out[0] = 0;
  int n;
  const char *sep = leaf ? "/" : "", *tail = leaf ? leaf : "";
  if (value && value[0] == '/')
    n = snprintf(out, size, "%s%s%s", value, sep, tail);
  else if (home && home[0] == '/')
    n = snprintf(out, size, "%s/%s%s%s", home, fallback, sep, tail);
  else
    return errno = ENOENT, 0;
  if (n > 0 && (size_t)n < size) return 1;
  if (size) out[0] = 0;
  return errno = ENAMETOOLONG, 0;
}

char *xdg_user_dirs(void) {
  char path[PATH_MAX];
  if (!user_dirs_path(path, sizeof path)) return nullptr;
  char *text = nullptr;
  size_t len = 0;
  return file_read_all(path, 65536, &text, &len) == 1 ? text : nullptr;
}

int browse_downloads_in(const char *text, const char *home, char *out, size_t size) {
  static constexpr char KEY[] = "XDG_DOWNLOAD_DIR=\"";
  if (!text || !home || size == 0) return 0;
  int found = 0;
  for (const char *next = text; next;) {
    const char *line = next;
    next = strchr(line, '\n');
    if (next) next++;
    while (*line == ' ' || *line == '\t') line++;
    if (strncmp(line, KEY, sizeof KEY - 1) != 0) continue;
    const char *v = line + sizeof KEY - 1;
    const char *end = v;
    while (*end && *end != '"' && *end != '\n') end++;
    if (*end != '"') continue;  // unterminated: not a value
    int len = (int)(end - v);
    // The file's own rule: "$HOME/..." or an absolute path, nothing else.
    int n;
    if (strncmp(v, "$HOME", 5) == 0 && (len == 5 || v[5] == '/'))
      n = snprintf(out, size, "%s%.*s", home, len - 5, v + 5);
    else if (v[0] == '/')
      n = snprintf(out, size, "%.*s", len, v);
    else
      continue;
    // The last line wins, as in the shell the file is written for.
    found = n >= 0 && (size_t)n < size;
  }
  if (!found) {
    out[0] = 0;
    return 0;
  }
  // A Downloads folder that is home itself means there is none.
  size_t hl = strlen(home), ol = strlen(out);
  while (hl > 1 && home[hl - 1] == '/') hl--;
  while (ol > 1 && out[ol - 1] == '/') ol--;
  if (ol == hl && strncmp(out, home, hl) == 0) {
    out[0] = 0;
    return 0;
  }
  return 1;
}

int browse_downloads(const char *home, const char *user_dirs, char *out, size_t size) {
  if (!home || home[0] != '/') {
    if (size) out[0] = 0;
    return 0;
  }
  if (browse_downloads_in(user_dirs, home, out, size)) return 1;
  if (join(home, "Downloads", out, size)) return 1;
  if (size) out[0] = 0;
  return 0;
}

int browse_has_entries(const char *folder) {
  DIR *d = folder ? opendir(folder) : nullptr;
  if (!d) return 0;
  int found = 0;
  char path[BROWSE_PATH];
  while (struct dirent *e = !found ? readdir(d) : nullptr) {
    if (e->d_name[0] == '.' || !join(folder, e->d_name, path, sizeof path)) continue;
    struct stat st;
    if (stat(path, &st) != 0) continue;
    found = S_ISDIR(st.st_mode) || (S_ISREG(st.st_mode) && rom_name_kind(e->d_name));
  }
  closedir(d);
  return found;
}

// 1 when folder is one the browser may enter (and a chooser open in).
static int enterable(const char *folder) {
  return folder && folder[0] && is_folder(folder) && access(folder, R_OK | X_OK) == 0;
}

int browse_first_folder(const char *last, const char *rom_folder, const char *home,
                        const char *user_dirs, char *out, size_t size) {
  if (size == 0) return 0;
  char downloads[BROWSE_PATH] = "";
  (void)browse_downloads(home, user_dirs, downloads, sizeof downloads);
  const char *rom_listed = rom_folder && browse_has_entries(rom_folder) ? rom_folder : nullptr;
  const char *order[] = {last, rom_listed, downloads, rom_folder, home, "/"};
  for (const char *folder : order) {
    if (!enterable(folder) || strlen(folder) >= size) continue;
    snprintf(out, size, "%s", folder);
    return 1;
  }
  out[0] = 0;
  return 0;
}

int browse_places(BrowsePlace *out, int max, const char *rom_folder, const char *home,
                  const char *user_dirs, const char *user, const char *const *media_roots) {
  int n = 0;
  char real[PATH_MAX];
  if (rom_folder && realpath(rom_folder, real)) add_place(out, &n, max, "roms_place_rom", nullptr, real);
  if (home && home[0]) {
    add_place(out, &n, max, "roms_place_home", nullptr, home);
    char downloads[BROWSE_PATH];
    if (browse_downloads(home, user_dirs, downloads, sizeof downloads))
      add_place(out, &n, max, "roms_place_downloads", nullptr, downloads);
  }
  for (int r = 0; media_roots && media_roots[r]; r++) {
    // On the stack: two searches may run at once, one of them let go.
    char names[BROWSE_PLACES * 4][BROWSE_NAME], inner[BROWSE_PLACES * 4][BROWSE_NAME];
    int count = folders_in(media_roots[r], names, BROWSE_PLACES * 4);
    for (int i = 0; i < count; i++) {
      char path[BROWSE_PATH];
      if (!join(media_roots[r], names[i], path, sizeof path)) continue;
      if (!user || strcmp(names[i], user) != 0) {
        add_place(out, &n, max, nullptr, names[i], path);
        continue;
      }
      // /media/<user>/<medium>: the user's own folder holds the media.
      int k = folders_in(path, inner, BROWSE_PLACES * 4);
      for (int j = 0; j < k; j++) {
        char medium[BROWSE_PATH];
        if (join(path, inner[j], medium, sizeof medium))
          add_place(out, &n, max, nullptr, inner[j], medium);
      }
    }
  }
  return n;
}
