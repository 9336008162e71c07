// lnch_browse: the listing of the launcher's own ROM browser and the places
// it offers. A folder is read once when the browser goes there, never while
// a frame is drawn. Main thread, except browse_downloads_in (pure).
#include "lnch_browse.h"

#include <dirent.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>

#include "lnch_state.h"

// ---------------------------------------------------------------- globals --

Browse g_browse;  // the folder shown and its entries

// ---------------------------------------------------------------- helpers --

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
  if (*n >= max || !path || !path[0] || !is_folder(path)) return 0;
  for (int i = 0; i < *n; i++)
    if (strcmp(out[i].path, path) == 0) return 0;  // the rom folder may be home's
  BrowsePlace &p = out[(*n)++];
  p.key = key;
  snprintf(p.name, sizeof p.name, "%s", name ? name : "");
  snprintf(p.path, sizeof p.path, "%s", path);
  return 1;
}

// ----------------------------------------------------------------- public --

void browse_parent(const char *path, char *out, size_t size) {
  if (size == 0) return;
  snprintf(out, size, "%s", path);
  char *slash = strrchr(out, '/');
  if (!slash) snprintf(out, size, "/");
  else if (slash == out) out[1] = 0;
  else *slash = 0;
}

int browse_list(const char *folder) {
  char real[PATH_MAX];
  if (!folder || !realpath(folder, real) || strlen(real) >= BROWSE_PATH) return 0;
  DIR *d = opendir(real);
  if (!d) return 0;
  static Browse next;  // too big for the stack; filled whole before it counts
  snprintf(next.folder, sizeof next.folder, "%s", real);
  next.count = 0;
  if (strcmp(real, "/") != 0) {
    snprintf(next.entries[0].name, BROWSE_NAME, "..");
    next.entries[0].kind = BROWSE_PARENT;
    next.count = 1;
  }
  int first = next.count;
  char path[BROWSE_PATH];
  while (struct dirent *e = readdir(d)) {
    if (next.count >= BROWSE_MAX) break;
    if (e->d_name[0] == '.' || strlen(e->d_name) >= BROWSE_NAME) continue;
    if (!join(real, e->d_name, path, sizeof path)) continue;
    struct stat st;
    if (stat(path, &st) != 0) continue;
    int kind;
    if (S_ISDIR(st.st_mode)) kind = BROWSE_FOLDER;
    else if (S_ISREG(st.st_mode) && rom_kind_ok(e->d_name)) kind = BROWSE_FILE;
    else continue;
    BrowseEntry &b = next.entries[next.count++];
    snprintf(b.name, sizeof b.name, "%s", e->d_name);
    b.kind = kind;
  }
  closedir(d);
  qsort(next.entries + first, (size_t)(next.count - first), sizeof(BrowseEntry), entry_order);
  g_browse = next;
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

int browse_places(BrowsePlace *out, int max, const char *rom_folder, const char *home,
                  const char *user_dirs, const char *user, const char *const *media_roots) {
  int n = 0;
  char real[PATH_MAX];
  if (rom_folder && realpath(rom_folder, real)) add_place(out, &n, max, "roms_place_rom", nullptr, real);
  if (home && home[0]) {
    add_place(out, &n, max, "roms_place_home", nullptr, home);
    char downloads[BROWSE_PATH];
    if (browse_downloads_in(user_dirs, home, downloads, sizeof downloads) ||
        join(home, "Downloads", downloads, sizeof downloads))
      add_place(out, &n, max, "roms_place_downloads", nullptr, downloads);
  }
  for (int r = 0; media_roots && media_roots[r]; r++) {
    static char names[BROWSE_PLACES * 4][BROWSE_NAME], inner[BROWSE_PLACES * 4][BROWSE_NAME];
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
