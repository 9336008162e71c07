// launcher_desktop: what the launcher asks of the desktop's own programs.
// The file chooser (zenity, or kdialog where zenity is missing) for the
// player's ROM, the desktop's opener for links and folders, and the
// launcher's entry in the applications menu (an XDG desktop entry with the
// game's icon from the ROM's banner). The chooser and the openers are not
// waited for: the main loop follows them each turn (desktop_poll), so the
// window keeps drawing and answering the desktop while a chooser is open.
// Main thread.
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
#include "lnch_proc.h"
#include "lnch_text.h"

// -------------------------------------------------------------- constants --

static constexpr int PICKER_LINE = 4098;  // a whole path (PATH_MAX) and one more, to tell a cut one
static constexpr const char ROM_FILTER[] = "Nintendo DS ROM | *.nds *.NDS *.zip *.ZIP";
static constexpr int MAX_OPENERS = 4;  // openers followed at once; more are not followed
static constexpr const char *CHOOSERS[] = {"zenity", "kdialog"};
// The menu entry and its icon: <data>/applications/APP_ID.desktop and
// <data>/icons/hicolor/<n>x<n>/apps/APP_ID.png for each size.
static constexpr const char APP_ID[] = "lumarka-modern";
static constexpr int ICON_SIZES[] = {32, 64, 128};
static constexpr size_t ENTRY_MAX = 8192;  // the entry's text

// ---------------------------------------------------------------- globals --

static Proc *g_picker;             // the open chooser, or null
static int g_picker_kind;          // 0 zenity, 1 kdialog
static char g_picker_path[PICKER_LINE];  // the last absolute path it printed, or ""

// An opener started for a link, followed until it ends.
struct Opener {
  Proc *proc;       // null: a free entry
  char url[2048];   // what it was asked to open
};
static Opener g_openers[MAX_OPENERS];

// ---------------------------------------------------------------- helpers --

// Starts the chooser of kind (0 zenity, 1 kdialog); 1 when a child runs (a
// missing program shows later as exit code 127), 0 when none could be set up.
static int picker_start(int kind) {
  char title[200];
  text_copy(title, sizeof title, tr("rom_title"));
  char filter[sizeof ROM_FILTER];
  memcpy(filter, ROM_FILTER, sizeof filter);
  char zenity[] = "zenity", sel[] = "--file-selection", ttl[] = "--title", flt[] = "--file-filter";
  char kdialog[] = "kdialog", open[] = "--getopenfilename", here[] = ".";
  char kfilter[] = "*.nds *.NDS *.zip *.ZIP";
  char *const zenity_argv[] = {zenity, sel, ttl, title, flt, filter, nullptr};
  char *const kdialog_argv[] = {kdialog, open, here, kfilter, nullptr};
  g_picker = proc_start(kind == 0 ? zenity_argv : kdialog_argv, nullptr, nullptr);
  g_picker_kind = kind;
  g_picker_path[0] = 0;
  return g_picker != nullptr;
}

// Reads what the chooser printed so far. 2 it is still open; else it has
// ended and is freed: 1 a path was chosen, 0 nothing chosen, -1 it failed,
// 127 it is missing.
static int picker_follow(void) {
  char line[PICKER_LINE];
  int r;
  while ((r = proc_read_line(g_picker, line, sizeof line)) == 1) {
    // Warnings arrive on the same pipe; only an absolute path is an answer.
    if (line[0] == '/') text_copy(g_picker_path, sizeof g_picker_path, line);
  }
  if (r == 0) return 2;
  int code = proc_exit_code(g_picker);
  proc_free(g_picker);
  g_picker = nullptr;
  if (code == 127) return 127;
  if (code != 0 && code != 1) return -1;
  return code == 0 && g_picker_path[0] ? 1 : 0;
}

// ----------------------------------------------------------------- public --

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
  if (r == 1) text_copy(path, size, g_picker_path);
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

int folder_url(const char *base, char *url, size_t size) {
  // Always "file:///" and the folder as SDL gives it: an absolute Linux
  // folder so reads "file:////...", which the desktop openers take as the
  // same local path. A byte that would end or bend the path for a URL reader
  // ("#", "?", "%", a space, anything not plain ASCII) goes as %XX.
  static const char HEX[] = "0123456789ABCDEF";
  static const char PLAIN[] = "-._~!$&'()*+,;=:@/";
  size_t n = (size_t)snprintf(url, size, "file:///");
  for (const unsigned char *c = (const unsigned char *)base; *c && n < size; c++) {
    unsigned char b = *c == '\\' ? '/' : *c;
    bool alnum = (b >= '0' && b <= '9') || ((b | 0x20) >= 'a' && (b | 0x20) <= 'z');
    if (alnum || (b && strchr(PLAIN, b))) {
      url[n++] = (char)b;
    } else if (n + 3 <= size) {
      url[n++] = '%';
      url[n++] = HEX[b >> 4];
      url[n++] = HEX[b & 15];
    } else {
      n = size;
    }
  }
  if (n >= size) {  // never a cut path, which would open another folder
    if (size) url[0] = 0;
    return 0;
  }
  url[n] = 0;
  return 1;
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
  Proc *p = proc_start(argv, nullptr, nullptr);
  if (!p) {
    show_install_error("err_open", url);
    return;
  }
  if (!free_entry) {  // too many at once: this one is not followed
    proc_free(p);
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
    if (code > 0) show_install_error("err_open", o.url);
  }
  if (g_picker) {
    char path[PICKER_LINE] = "";
    int r = rom_pick_poll(path, sizeof path);
    if (r != 2) ended = 1;
    if (r == 1) rom_chosen(path);
    else if (r == -1) show_no_chooser();
  }
  return ended;
}

void desktop_stop(void) {
  rom_pick_stop();
  // The openers are left to their work; only their pipes are let go.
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
  if (!folder_url(folder, url, sizeof url)) {
    show_install_error("err_open", folder);
    return;
  }
  open_url(url);
}

// ----------------------------------------------------------------- [menu] --

// The user's data folder: $XDG_DATA_HOME when it is an absolute path, else
// $HOME/.local/share. 0 when there is none or it does not fit.
static int data_home(char *out, size_t size) {
  const char *xdg = getenv("XDG_DATA_HOME");
  const char *home = getenv("HOME");
  int n;
  if (xdg && xdg[0] == '/')
    n = snprintf(out, size, "%s", xdg);
  else if (home && home[0] == '/')
    n = snprintf(out, size, "%s/.local/share", home);
  else
    return errno = ENOENT, 0;
  return n > 0 && (size_t)n < size ? 1 : (errno = ENAMETOOLONG, 0);
}

// The path of the entry (size == 0: the icon of that size) into out.
static int menu_path(int size, char *out, size_t len) {
  char data[PATH_MAX];
  if (!data_home(data, sizeof data)) return 0;
  int n = size ? snprintf(out, len, "%s/icons/hicolor/%dx%d/apps/%s.png", data, size, size, APP_ID)
               : snprintf(out, len, "%s/applications/%s.desktop", data, APP_ID);
  return n > 0 && (size_t)n < len ? 1 : (errno = ENAMETOOLONG, 0);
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

// 1 when s is whole UTF-8 without control bytes other than tab, line feed
// and carriage return, which a desktop entry can hold (as escapes).
static int entry_text_ok(const unsigned char *s) {
  while (*s) {
    unsigned c = *s;
    int more = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
    if (more < 0 || (c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7F) return 0;
    s++;
    for (; more > 0; more--, s++)
      if ((*s & 0xC0) != 0x80) return 0;
  }
  return 1;
}

// The program as one argument of an Exec line. The desktop reads the value
// twice: first as a string (where "\\" is one backslash and "\t", "\n", "\r"
// are blanks), then as a quoted argument (where '"', '`', '$' and '\' are
// each escaped by a backslash). So the path goes in double quotes, those four
// get a backslash written as "\\" before them ('\' itself becomes four), the
// blanks their string escapes, and '%' is doubled (it would start a field
// code). 0 when it does not fit in size.
static int exec_arg(const char *path, char *out, size_t size) {
  size_t n = 0;
  auto put = [&](const char *s) {
    for (; *s; s++)
      if (n + 1 < size) out[n++] = *s;
      else return 0;
    return 1;
  };
  int ok = put("\"");
  for (const char *c = path; ok && *c; c++) {
    char one[2] = {*c, 0};
    switch (*c) {
      case '"': ok = put("\\\\\""); break;
      case '`': ok = put("\\\\`"); break;
      case '$': ok = put("\\\\$"); break;
      case '\\': ok = put("\\\\\\\\"); break;
      case '%': ok = put("%%"); break;
      case '\t': ok = put("\\t"); break;
      case '\n': ok = put("\\n"); break;
      case '\r': ok = put("\\r"); break;
      default: ok = put(one); break;
    }
  }
  ok = ok && put("\"");
  out[n < size ? n : size - 1] = 0;
  return ok;
}

// Writes the icon of size x size pixels, nearest neighbour from the 64 x 64
// picture. 1 done.
static int write_icon(const uint32_t *px64, int size) {
  char path[PATH_MAX];
  if (!menu_path(size, path, sizeof path) || !make_parents(path)) return 0;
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

// Writes the entry, with the icons when the game's ROM has a banner. 1 done.
static int menu_add(void) {
  char game[PATH_MAX], program[PATH_MAX + 16], exec[4 * PATH_MAX];
  if (!getcwd(game, sizeof game)) return 0;
  int n = snprintf(program, sizeof program, "%s/lmrk-launcher", game);
  if (n < 0 || (size_t)n >= sizeof program) return errno = ENAMETOOLONG, 0;
  if (!entry_text_ok((const unsigned char *)program)) return errno = EILSEQ, 0;
  if (!exec_arg(program, exec, sizeof exec)) return errno = ENAMETOOLONG, 0;

  unsigned char banner[0x240];
  int icon = icon_banner_read("data/lmrk.nds", banner);
  if (icon) {
    static uint32_t px[64 * 64];
    icon_from_banner(banner, px);
    for (int size : ICON_SIZES)
      if (!write_icon(px, size)) return 0;
  }
  char path[PATH_MAX];
  if (!menu_path(0, path, sizeof path) || !make_parents(path)) return 0;
  char entry[ENTRY_MAX];
  n = snprintf(entry, sizeof entry,
               "[Desktop Entry]\n"
               "Type=Application\n"
               "Version=1.0\n"
               "Name=Lumarka Modern\n"
               "Comment=Build, set up and play Lumarka Modern\n"
               "Exec=%s\n"
               "%s%s%s"
               "Terminal=false\n"
               "Categories=Game;\n",
               exec, icon ? "Icon=" : "", icon ? APP_ID : "", icon ? "\n" : "");
  if (n < 0 || (size_t)n >= sizeof entry) return errno = ENAMETOOLONG, 0;
  return file_write(path, entry, (size_t)n);
}

// Removes the entry and its icons; what is not there counts as removed.
static int menu_remove(void) {
  int ok = 1;
  char path[PATH_MAX];
  for (int size : ICON_SIZES)
    if (!menu_path(size, path, sizeof path) || (remove(path) != 0 && errno != ENOENT)) ok = 0;
  if (!menu_path(0, path, sizeof path) || (remove(path) != 0 && errno != ENOENT)) ok = 0;
  return ok;
}

int app_menu_present(void) {
  char path[PATH_MAX];
  struct stat st;
  return menu_path(0, path, sizeof path) && stat(path, &st) == 0;
}

int app_menu_toggle(void) {
  errno = 0;
  if (app_menu_present() ? menu_remove() : menu_add()) return 1;
  char err[32];
  snprintf(err, sizeof err, "error %d", errno);
  show_install_error("err_app_menu", err);
  return 0;
}
