// lnch_copy: the player's ROM judged and copied under its fixed name; see
// lnch_copy.h. Work thread: g_m.lock is taken only to read or forget the
// choice, and inside bar; the copy itself runs without it and looks at
// g_cancel (lnch_run.h) between blocks.
//
// Index:
//   [constants]  block sizes
//   [globals]    the choice and what the last copy found
//   [judge]      refuse, zip_name, same_file, admit, find_rom
//   [copy]       in the kernel, through one block, copy_file
//   [public]     copy_rom
#include "lnch_copy.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <stdio.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "files.h"
#include "lnch_build.h"
#include "lnch_run.h"
#include "lnch_state.h"
#include "lnch_text.h"

// ------------------------------------------------------------ [constants] --

constexpr int COPY_BLOCK = 65536;
constexpr long long COPY_CHUNK = 8 << 20;  // copied in the kernel between two looks at g_cancel

// -------------------------------------------------------------- [globals] --

char g_rom_src[1024];
int g_rom_src_cut;
long g_copy_error;
const char *g_copy_refusal;
char g_copy_refusal_arg[ROM_FILE_NAME];
RomCheck g_rom_refused;
int g_rom_made;

// ---------------------------------------------------------------- [judge] --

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

// ----------------------------------------------------------------- [copy] --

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

// --------------------------------------------------------------- [public] --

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
