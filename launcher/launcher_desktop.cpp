// launcher_desktop: what the launcher asks of the desktop's own programs.
// The file chooser (zenity, or kdialog where zenity is missing) for the
// player's ROM, the desktop's opener for links and folders, and the
// launcher's entry in the applications menu (an XDG desktop entry with the
// game's icon from the ROM's banner). The chooser and the openers are not
// waited for: the main loop follows them each turn (desktop_poll), so the
// window keeps drawing and answering the desktop while a chooser is open;
// every one of them is followed until it has ended and been waited for.
// What the openers and the entry have to say goes to the note beside the
// bars (show_note), never over the install bar's own message. Main thread.
//
// Index: [menu] the applications-menu entry.
#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <iterator>

#include <stb_image_write.h>

#include "files.h"
#include "launcher.h"
#include "lnch_link.h"
#include "lnch_proc.h"
#include "lnch_rom.h"
#include "lnch_text.h"

// ------------------------------------------------------------ [constants] --

static constexpr const char ROM_FILTER[] = "Nintendo DS ROM | *.nds *.NDS *.zip *.ZIP";
// Openers followed at once; while all are busy a link is not opened (and
// the note says so), so no opener is ever left unwaited for.
static constexpr int MAX_OPENERS = 16;
static constexpr const char *CHOOSERS[] = {"zenity", "kdialog"};
// The menu entry and its icon: <data>/applications/<id>.desktop and
// <data>/icons/hicolor/<n>x<n>/apps/<id>.png for each size, where the id is
// APP_ID, "-" and the game folder's link_folder_id: each port has its own.
// Launchers before that wrote APP_ID alone; such an entry is this port's
// when its Exec line starts this launcher.
static constexpr const char APP_ID[] = "lumarka-modern";
// The applications-menu entry's languages after English: the language
// number and the locale its keys carry.
static constexpr struct {
  int lang;
  const char *locale;
} ENTRY_LOCALES[] = {{2, "fr"}, {3, "de"}, {4, "it"}, {5, "es"}};
static constexpr int ICON_SIZES[] = {32, 64, 128};
static constexpr size_t ENTRY_MAX = 8192;  // the entry's text

// -------------------------------------------------------------- [globals] --

static Proc *g_picker;             // the open chooser, or null
static int g_picker_kind;          // 0 zenity, 1 kdialog
static LinkAnswer g_answer;        // what it printed so far

// An opener started for a link, followed until it ends.
struct Opener {
  Proc *proc;       // null: a free entry
  char url[2048];   // what it was asked to open
};
static Opener g_openers[MAX_OPENERS];

// -------------------------------------------------------------- [helpers] --

// Starts the chooser of kind (0 zenity, 1 kdialog); 1 when a child runs (a
// missing program shows later as exit code 127), 0 when none could be set up.
static int picker_start(int kind) {
  char title[200];
  text_copy(title, sizeof title, tr("rom_title"));
  char filter[sizeof ROM_FILTER];
  memcpy(filter, ROM_FILTER, sizeof filter);
  // Both open where the player last took a ROM from, else in Downloads,
  // else at home: a chooser left to itself opens on an empty "Recent".
  // zenity reads a folder from a file name ending in "/"; kdialog takes
  // the folder itself.
  char folder[PATH_MAX] = ".", start[PATH_MAX + 16];
  if (!rom_start_folder(0, folder, sizeof folder)) text_copy(folder, sizeof folder, ".");
  snprintf(start, sizeof start, "--filename=%s%s", folder, strcmp(folder, "/") == 0 ? "" : "/");
  // The chooser's own messages (GTK's warnings) are sent away, so that all
  // it prints is its answer: the chosen path and a line feed, whatever bytes
  // that path holds.
  char sh[] = "/bin/sh", dash_c[] = "-c", quiet[] = "exec \"$0\" \"$@\" 2>/dev/null";
  char zenity[] = "zenity", sel[] = "--file-selection", ttl[] = "--title", flt[] = "--file-filter";
  char kdialog[] = "kdialog", open[] = "--getopenfilename";
  char kfilter[] = "*.nds *.NDS *.zip *.ZIP";
  char *const zenity_argv[] = {sh, dash_c, quiet, zenity, sel, ttl, title, flt, filter, start, nullptr};
  char *const kdialog_argv[] = {sh, dash_c, quiet, kdialog, open, folder, kfilter, nullptr};
  g_picker = proc_start(kind == 0 ? zenity_argv : kdialog_argv, nullptr, nullptr);
  g_picker_kind = kind;
  g_answer = LinkAnswer{};
  return g_picker != nullptr;
}

// Reads what the chooser printed so far. 2 it is still open; else it has
// ended and is freed: 1 a path was chosen, 0 nothing chosen, -1 it failed,
// 127 it is missing.
static int picker_follow(void) {
  char line[LINK_ANSWER_MAX];
  int r;
  while ((r = proc_read_line(g_picker, line, sizeof line)) == 1) link_answer_line(&g_answer, line);
  if (r == 0) return 2;
  int code = proc_exit_code(g_picker);
  proc_free(g_picker);
  g_picker = nullptr;
  return link_answer_end(&g_answer, code);
}

// --------------------------------------------------------------- [public] --

int rom_pick_start(void) {
  if (g_picker) return 0;
  if (picker_start(0)) return 1;
  return picker_start(1) ? 1 : -1;
}

int rom_pick_open(void) { return g_picker != nullptr; }

int rom_pick_poll(char *path, size_t size) {
  if (!g_picker) return -1;
  int r = picker_follow();
  if (r == 127 && g_picker_kind == 0) {  // no zenity here: kdialog then
    if (picker_start(1)) return 2;
    return -1;
  }
  if (r == 127) return -1;
  if (r == 1) text_copy(path, size, g_answer.path);
  return r;
}

void rom_pick_stop(void) {
  if (!g_picker) return;
  proc_stop(g_picker);
  proc_free(g_picker);
  g_picker = nullptr;
}

// 1 when name is an executable file in a folder of PATH, as execvp finds it.
static int on_path(const char *name) {
  const char *path = getenv("PATH");
  if (!path) path = "/usr/local/bin:/usr/bin:/bin";
  while (*path) {
    size_t len = strcspn(path, ":");
    char file[1024];
    // An empty entry is the current folder, as for execvp.
    int n = snprintf(file, sizeof file, "%.*s/%s", (int)(len ? len : 1), len ? path : ".", name);
    if (n > 0 && (size_t)n < sizeof file && file_runnable(file)) return 1;
    path += len + (path[len] == ':');
  }
  return 0;
}

int rom_pick_available(void) {
  for (const char *c : CHOOSERS)
    if (on_path(c)) return 1;
  return 0;
}

void open_url(const char *url) {
  // The opener's own output would only fill a pipe: the shell sends it
  // away, and "exec" leaves the opener's exit code (127 when it is missing).
  char sh[] = "sh", dash_c[] = "-c", name[] = "open";
  char script[] = "exec xdg-open \"$1\" </dev/null >/dev/null 2>&1";
  char arg[2048];
  text_copy(arg, sizeof arg, url);
  char *const argv[] = {sh, dash_c, script, name, arg, nullptr};
  Opener *free_entry = nullptr;
  for (Opener &o : g_openers)
    if (!o.proc) free_entry = &o;
  if (!free_entry) {
    show_note("err_open_many", url, 1);
    return;
  }
  Proc *p = proc_start(argv, nullptr, nullptr);
  if (!p) {
    show_note("err_open", url, 1);
    return;
  }
  free_entry->proc = p;
  text_copy(free_entry->url, sizeof free_entry->url, url);
}

int desktop_waiting(void) {
  if (g_picker) return 1;
  for (const Opener &o : g_openers)
    if (o.proc) return 1;
  return 0;
}

int desktop_poll(void) {
  int ended = 0;
  for (Opener &o : g_openers) {
    if (!o.proc) continue;
    char line[256];
    int r;
    while ((r = proc_read_line(o.proc, line, sizeof line)) == 1) {
    }
    if (r == 0) continue;
    int code = proc_exit_code(o.proc);
    proc_free(o.proc);
    o.proc = nullptr;
    ended = 1;
    if (code > 0) show_note("err_open", o.url, 1);
  }
  if (g_picker) {
    char path[LINK_ANSWER_MAX] = "";
    int r = rom_pick_poll(path, sizeof path);
    if (r != 2) ended = 1;
    if (r == 1) rom_chosen(path);
    else if (r == -1) show_no_chooser();
  }
  return ended;
}

void desktop_stop(void) {
  rom_pick_stop();
  // The openers are left to their work (a browser may be what runs now);
  // only their pipes are let go, and the launcher ends after this.
  for (Opener &o : g_openers) {
    proc_free(o.proc);
    o.proc = nullptr;
  }
}

int rom_folder(char *path, size_t size) {
  (void)mkdir("../rom", 0755);  // the player is sent there: let it exist
  char real[PATH_MAX];
  if (!realpath("../rom", real)) return 0;
  if (strlen(real) >= size) return 0;
  text_copy(path, size, real);
  return 1;
}

void open_folder(const char *folder) {
  char url[2048];
  if (!link_file_url(folder, url, sizeof url)) {
    show_note("err_open", folder, 1);
    return;
  }
  open_url(url);
}

// ----------------------------------------------------------------- [menu] --

// The window's class as SDL gives it: the name of the launcher's program.
// Docks match a window to its entry by this.
static constexpr const char WINDOW_CLASS[] = "lmrk-launcher";

// The user's data folder: $XDG_DATA_HOME when it is an absolute path, else
// $HOME/.local/share. 0 when there is none or it does not fit.
static int data_home(char *out, size_t size) {
  return xdg_path(getenv("XDG_DATA_HOME"), getenv("HOME"), ".local/share", nullptr, out, size);
}

// This launcher's program, as an absolute path, into out. 0 when the game
// folder cannot be read or the path does not fit.
static int own_program(char *out, size_t size) {
  char game[PATH_MAX];
  if (!getcwd(game, sizeof game)) return 0;
  int n = snprintf(out, size, "%s/lmrk-launcher", game);
  return n > 0 && (size_t)n < size ? 1 : (errno = ENAMETOOLONG, 0);
}

// This port's entry id into out: APP_ID, "-" and the game folder's id; with
// legacy, APP_ID alone. 0 when the game folder cannot be read.
static int menu_id(int legacy, char out[64]) {
  char game[PATH_MAX], folder[9];
  if (!getcwd(game, sizeof game)) return 0;
  link_folder_id(game, folder);
  if (legacy) snprintf(out, 64, "%s", APP_ID);
  else snprintf(out, 64, "%s-%s", APP_ID, folder);
  return 1;
}

// The path of the entry of id (size != 0: its icon of that size) into out.
static int menu_path(const char *id, int size, char *out, size_t len) {
  char data[PATH_MAX];
  if (!data_home(data, sizeof data)) return 0;
  int n = size ? snprintf(out, len, "%s/icons/hicolor/%dx%d/apps/%s.png", data, size, size, id)
               : snprintf(out, len, "%s/applications/%s.desktop", data, id);
  return n > 0 && (size_t)n < len ? 1 : (errno = ENAMETOOLONG, 0);
}

// 1 when the entry of id is there and, for the entry without a folder id,
// its Exec line starts this launcher (another port's is left alone).
static int menu_ours(int legacy) {
  char id[64], path[PATH_MAX];
  if (!menu_id(legacy, id) || !menu_path(id, 0, path, sizeof path)) return 0;
  struct stat st;
  if (!legacy) return stat(path, &st) == 0;
  char *text = nullptr;
  size_t len = 0;
  if (file_read_all(path, ENTRY_MAX, &text, &len) != 1) return 0;
  char program[PATH_MAX], started[PATH_MAX];
  int ours = 0;
  char *cursor = text;
  while (char *line = file_line(&cursor, text + len))
    if (strncmp(line, "Exec=", 5) == 0)
      ours = own_program(program, sizeof program) &&
             link_exec_program(line + 5, started, sizeof started) == 1 && strcmp(program, started) == 0;
  free(text);
  return ours;
}

// Makes the folders above the file path, as mkdir -p does; 1 done.
static int make_parents(const char *path) {
  char dir[PATH_MAX];
  text_copy(dir, sizeof dir, path);
  for (char *p = dir + 1; *p; p++) {
    if (*p != '/') continue;
    *p = 0;
    if (mkdir(dir, 0755) != 0 && errno != EEXIST) return 0;
    *p = '/';
  }
  return 1;
}

// Writes the icon of id, size x size pixels, nearest neighbour from the 64
// x 64 picture. 1 done.
static int write_icon(const char *id, const uint32_t *px64, int size) {
  char path[PATH_MAX];
  if (!menu_path(id, size, path, sizeof path) || !make_parents(path)) return 0;
  static unsigned char rgba[128 * 128 * 4];
  for (int y = 0; y < size; y++)
    for (int x = 0; x < size; x++) {
      uint32_t p = px64[(y * 64 / size) * 64 + x * 64 / size];
      unsigned char *o = rgba + 4 * (y * size + x);
      o[0] = (unsigned char)(p >> 16), o[1] = (unsigned char)(p >> 8), o[2] = (unsigned char)p;
      o[3] = (unsigned char)(p >> 24);
    }
  struct Buf {
    unsigned char *data;
    size_t len;
    int failed;
  } buf = {nullptr, 0, 0};
  auto append = [](void *ctx, void *data, int len) {
    Buf *b = (Buf *)ctx;
    unsigned char *grown = (unsigned char *)realloc(b->data, b->len + (size_t)len);
    if (!grown) {
      b->failed = 1;
      return;
    }
    memcpy(grown + b->len, data, (size_t)len);
    b->data = grown;
    b->len += (size_t)len;
  };
  int ok = stbi_write_png_to_func(append, &buf, size, size, 4, rgba, size * 4) && !buf.failed &&
           file_write(path, buf.data, buf.len);
  if (!ok && !errno) errno = ENOMEM;
  free(buf.data);
  return ok;
}

// Appends key=value (key[locale]= when locale is given) to the entry text
// of n bytes; 0 when it does not fit.
static int entry_line(char *entry, size_t *n, const char *key, const char *locale, const char *value) {
  int k = locale ? snprintf(entry + *n, ENTRY_MAX - *n, "%s[%s]=%s\n", key, locale, value)
                 : snprintf(entry + *n, ENTRY_MAX - *n, "%s=%s\n", key, value);
  if (k < 0 || (size_t)k >= ENTRY_MAX - *n) return 0;
  *n += (size_t)k;
  return 1;
}

// Writes the entry, with the icons when the game's ROM has a banner: 1
// done, 0 failed (errno says why), -1 this folder's path cannot be written
// as an Exec line that starts the launcher (nothing written).
static int menu_add(void) {
  char id[64], program[PATH_MAX + 16], exec[4 * PATH_MAX];
  if (!menu_id(0, id) || !own_program(program, sizeof program)) return 0;
  int arg = link_exec_arg(program, exec, sizeof exec);
  if (arg < 0) return -1;
  if (arg == 0) return errno = ENAMETOOLONG, 0;

  unsigned char banner[ROM_BANNER_SIZE];
  int icon = rom_banner_read("data/lmrk.nds", banner);
  if (icon) {
    static uint32_t px[ROM_ICON_SIDE * ROM_ICON_SIDE];
    rom_banner_icon(banner, px);
    for (int size : ICON_SIZES)
      if (!write_icon(id, px, size)) return 0;
  }
  char path[PATH_MAX];
  if (!menu_path(id, 0, path, sizeof path) || !make_parents(path)) return 0;
  // The menu shows the entry in the desktop's language: every text in all
  // five, English as the default.
  static char entry[ENTRY_MAX];
  static constexpr char HEAD[] = "[Desktop Entry]\n";
  memcpy(entry, HEAD, sizeof HEAD - 1);
  size_t n = sizeof HEAD - 1;
  int ok = entry_line(entry, &n, "Type", nullptr, "Application") &&
           entry_line(entry, &n, "Version", nullptr, "1.0");
  for (const char *key : {"Name", "GenericName", "Comment"}) {
    const char *text_key = key[0] == 'N' ? "entry_name" : key[0] == 'G' ? "entry_generic" : "entry_comment";
    ok = ok && entry_line(entry, &n, key, nullptr, tr_in(text_key, 1));
    for (const auto &l : ENTRY_LOCALES) ok = ok && entry_line(entry, &n, key, l.locale, tr_in(text_key, l.lang));
  }
  ok = ok && entry_line(entry, &n, "Exec", nullptr, exec) &&
       (!icon || entry_line(entry, &n, "Icon", nullptr, id)) &&
       entry_line(entry, &n, "StartupWMClass", nullptr, WINDOW_CLASS) &&
       entry_line(entry, &n, "Terminal", nullptr, "false") &&
       entry_line(entry, &n, "Categories", nullptr, "Game;");
  if (!ok) return errno = ENAMETOOLONG, 0;
  return file_write(path, entry, n);
}

// Removes the entry of id and its icons; what is not there counts as
// removed. 1 done.
static int menu_remove_id(const char *id) {
  int ok = 1;
  char path[PATH_MAX];
  for (int size : ICON_SIZES)
    if (!menu_path(id, size, path, sizeof path) || (remove(path) != 0 && errno != ENOENT)) ok = 0;
  if (!menu_path(id, 0, path, sizeof path) || (remove(path) != 0 && errno != ENOENT)) ok = 0;
  return ok;
}

// Removes this port's entry, and an entry without a folder id that starts
// this launcher. 1 done.
static int menu_remove(void) {
  char id[64];
  int ok = menu_id(0, id) && menu_remove_id(id);
  if (menu_ours(1) && !(menu_id(1, id) && menu_remove_id(id))) ok = 0;
  return ok;
}

int app_menu_present(void) { return menu_ours(0) || menu_ours(1); }

int app_menu_toggle(void) {
  errno = 0;
  int removing = app_menu_present();
  int r = removing ? menu_remove() : menu_add();
  if (r == 1) {
    show_note(removing ? "app_menu_removed" : "app_menu_added", nullptr, 0);
    return 1;
  }
  if (r < 0) {
    show_note("err_app_menu_path", nullptr, 1);
    return 0;
  }
  char err[32];
  snprintf(err, sizeof err, "error %d", errno);
  show_note("err_app_menu", err, 1);
  return 0;
}
