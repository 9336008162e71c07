// launcher_desktop: what the launcher asks of the desktop's own programs.
// The file chooser (zenity, or kdialog where zenity is missing) for the
// player's ROM, and the desktop's opener for links and folders. Neither is
// waited for: the main loop follows them each turn (desktop_poll), so the
// window keeps drawing and answering the desktop while a chooser is open.
// Main thread.
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <iterator>

#include "launcher.h"
#include "lnch_proc.h"
#include "lnch_text.h"

// -------------------------------------------------------------- constants --

static constexpr int PICKER_LINE = 4098;  // a whole path (PATH_MAX) and one more, to tell a cut one
static constexpr const char ROM_FILTER[] = "Nintendo DS ROM | *.nds *.NDS *.zip *.ZIP";
static constexpr int MAX_OPENERS = 4;  // openers followed at once; more are not followed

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
