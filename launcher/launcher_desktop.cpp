// launcher_desktop: what the launcher asks of the desktop's own programs.
// The file chooser (zenity, or kdialog where zenity is missing) for the
// player's ROM, the desktop's opener for links and the launcher's folder,
// and the launcher's entry in the applications menu (an XDG desktop entry
// with the game's icon from the ROM's banner). Main thread.
//
// Index: [chooser] rom_pick, [links] folder_url, open_url, [menu] the
// applications-menu entry.
#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stb_image_write.h>

#include "files.h"
#include "launcher.h"
#include "lnch_proc.h"
#include "lnch_text.h"

// -------------------------------------------------------------- constants --

static constexpr int PICKER_LINE = 4098;  // a whole path (PATH_MAX) and one more, to tell a cut one
static constexpr const char ROM_FILTER[] = "Nintendo DS ROM | *.nds *.NDS *.zip *.ZIP";
static constexpr const char *CHOOSERS[] = {"zenity", "kdialog"};
// The menu entry and its icon: <data>/applications/APP_ID.desktop and
// <data>/icons/hicolor/<n>x<n>/apps/APP_ID.png for each size.
static constexpr const char APP_ID[] = "lumarka-modern";
static constexpr int ICON_SIZES[] = {32, 64, 128};
static constexpr size_t ENTRY_MAX = 8192;  // the entry's text

// ---------------------------------------------------------------- helpers --

// One file chooser run to its end. 1 a path was chosen; 0 nothing chosen
// (cancelled, or no absolute path printed); -1 it failed; 127 it is missing.
static int picker_run(char *const argv[], char *path, size_t size) {
  Proc *p = proc_start(argv, nullptr, nullptr);
  if (!p) return 127;
  char line[PICKER_LINE];
  int got = 0;
  while (proc_wait_line(p, line, sizeof line) == 1) {
    // Warnings arrive on the same pipe; only an absolute path is an answer.
    if (line[0] == '/') {
      snprintf(path, size, "%s", line);
      got = 1;
    }
  }
  int code = proc_exit_code(p);
  proc_free(p);
  if (code == 127) return 127;
  if (code != 0 && code != 1) return -1;
  return code == 0 && got ? 1 : 0;
}

// -------------------------------------------------------------- [chooser] --

int rom_pick(char *path, size_t size) {
  char title[200];
  snprintf(title, sizeof title, "%s", tr("rom_title"));
  char filter[sizeof ROM_FILTER];
  memcpy(filter, ROM_FILTER, sizeof filter);
  char zenity[] = "zenity", sel[] = "--file-selection", ttl[] = "--title", flt[] = "--file-filter";
  char kdialog[] = "kdialog", open[] = "--getopenfilename", here[] = ".";
  char kfilter[] = "*.nds *.NDS *.zip *.ZIP";
  char *const zenity_argv[] = {zenity, sel, ttl, title, flt, filter, nullptr};
  char *const kdialog_argv[] = {kdialog, open, here, kfilter, nullptr};
  char *const *const candidates[] = {zenity_argv, kdialog_argv};
  for (char *const *argv : candidates) {
    int r = picker_run(argv, path, size);
    if (r != 127) return r;
  }
  return -1;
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

// ---------------------------------------------------------------- [links] --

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
  if (SDL_OpenURL(url) != 0) fprintf(stderr, "launcher: can't open %s\n", url);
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
  char err[32], msg[200];
  snprintf(err, sizeof err, "error %d", errno);
  tr_fill(msg, sizeof msg, tr("err_app_menu"), err);
  show_install_error(msg);
  return 0;
}
