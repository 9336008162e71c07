// launcher_desktop: what the launcher asks of the desktop's own programs.
// The file chooser (zenity, or kdialog where zenity is missing) for the
// player's ROM, and the desktop's opener for links and the launcher's folder.
// Main thread.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "launcher.h"
#include "lnch_proc.h"
#include "lnch_text.h"

// -------------------------------------------------------------- constants --

static constexpr int PICKER_LINE = 4098;  // a whole path (PATH_MAX) and one more, to tell a cut one
static constexpr const char ROM_FILTER[] = "Nintendo DS ROM | *.nds *.NDS *.zip *.ZIP";
static constexpr const char *CHOOSERS[] = {"zenity", "kdialog"};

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

// ----------------------------------------------------------------- public --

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
    if (n > 0 && (size_t)n < sizeof file && access(file, X_OK) == 0) return 1;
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
  if (SDL_OpenURL(url) != 0) fprintf(stderr, "launcher: can't open %s\n", url);
}
