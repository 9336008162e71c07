// lnch_port: the port's lock, the sweep of what killed runs left and the ROM
// of a failed build set aside; see lnch_port.h. Work thread only: nothing
// here holds g_m.lock but bar, and a run that waits for the port looks at
// g_cancel (lnch_run.h) between two tries.
//
// Index:
//   [constants]  the wait's pace, the temporary files of killed runs
//   [globals]    g_port_wait, the lock handed to the build
//   [lock]       port_lock
//   [sweep]      temp_name_of, sweep_temporaries
//   [public]     PortHold, port_take, port_lock_fd, set_aside
#include "lnch_port.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "lnch_build.h"
#include "lnch_copy.h"
#include "lnch_rom.h"
#include "lnch_run.h"
#include "lnch_scan.h"
#include "lnch_text.h"

// ------------------------------------------------------------ [constants] --

constexpr int LOCK_POLL_MS = 100;           // a run waiting for the port looks at g_cancel so often

// What runs of the launcher and of the build script leave behind when they
// are killed: their temporary files, each "<name>.XXXXXX" beside the file it
// was to replace (from the game folder). Only a run that holds the port's
// lock may remove them: then no copy and no build is writing one.
constexpr const char *TEMP_OF[] = {
    "../rom/lmk-rom.nds", "../rom/lmk-rom.zip", "../build/rom", "../build/rom-header",
    "../build/said",      "data/lmrk.nds",      "lmrk",         "lmrk-launcher",
};

// -------------------------------------------------------------- [globals] --

int g_port_wait = 1;
static int g_lock_fd = -1;  // the port's lock while the run holds it; work thread

// ----------------------------------------------------------------- [lock] --

// The other launcher may be changing the game while this run waits: PLAY
// waits too.
static void port_busy(int waiting) {
  ModelChange l;
  g_m.st.port_busy = waiting;
}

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
  port_busy(1);
  // Looked at again and again rather than waited for in the kernel: a
  // closed window must not wait for the other launcher.
  while ((r = flock(lock.fd, LOCK_EX | LOCK_NB)) != 0 && !SDL_AtomicGet(&g_cancel))
    SDL_Delay(LOCK_POLL_MS);
  port_busy(0);
  return r == 0 ? 2 : 0;
}

// ---------------------------------------------------------------- [sweep] --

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

// --------------------------------------------------------------- [public] --

PortHold::~PortHold() { g_lock_fd = -1; }

int port_take(PortHold &hold) {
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

int port_lock_fd(void) { return g_lock_fd; }

void set_aside(const char *rom) {
  if (strncmp(rom, "rom/lmk-rom.", 12) != 0) return;
  char path[80];
  snprintf(path, sizeof path, "../%s", rom);
  if (g_rom_made) {
    remove(path);
    return;
  }
  char aside[80];
  snprintf(aside, sizeof aside, "%s/lmk-rom.failed.%s", ROM_DIR,
           rom_name_kind(rom) == ROM_NAME_ZIP ? "zip" : "nds");
  (void)rename(path, aside);
}
