// lmrk-hdpack: the port's HD pack tool. Run in the game folder with the path
// of a plan (shared/pack_plan.h), it fetches the pack's parts with curl,
// checks each against the port's key (runtime/update.pub) and what its
// signature says it is (the pack's number, the part's place among how many
// parts), unpacks it beside the pack and, once every part is in, puts the
// new pack in place of the old one in a single exchange of folders. It tells
// its caller how it goes in status lines on standard output
// (shared/pack_status.h) and writes what it did to hd-pack.log. Exit status:
// 0 done or up to date, 1 failed, 2 another run holds the lock. It stands on
// the shared modules alone, with no window and no SDL.
//
// Folders, all in textures/ (one file system, so every move is a rename):
//   hd-pack/          the installed pack; hd-pack.txt, written last, marks it whole
//   hd-pack.new/      the new pack as its parts come in; .parts says how many
//   hd-pack.unpack/   the part being unpacked, merged into hd-pack.new/ after
//   hd-pack.dl/       the parts' downloads (".part" until checked)
//   hd-pack.lock      held while a run goes
// A kill at any point leaves hd-pack/ as it was or whole and new; the next
// run picks up from the files above. These, textures/ and hd-pack.log are
// only ever real folders and regular files of this user's: whatever else
// stands under their names is removed (a link itself, never its target)
// before the tool opens, writes or empties anything there.
//
// LMRK_HDPACK_GATE=<file>: once two megabytes of a part are unpacked, wait
// until that file exists (at most two minutes): the install held half-way,
// where it can be looked at or cut short.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <ftw.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "fetch.h"
#include "files.h"
#include "minisig.h"
#include "pack_mark.h"
#include "pack_plan.h"
#include "pack_status.h"
#include "pack_zip.h"
#include "port_key.h"
#include "signed_file.h"

// ------------------------------------------------------------ [constants] --

static constexpr const char *PACK = HD_PACK_DIR;
static constexpr char FRESH[] = "textures/hd-pack.new";
static constexpr char UNPACK[] = "textures/hd-pack.unpack";
static constexpr char DL[] = "textures/hd-pack.dl";
static constexpr const char *LOCK = HD_PACK_LOCK;
static constexpr char LOG[] = "hd-pack.log";
static constexpr long long MB = 1000000;
static constexpr long long SLACK = 64 * MB;  // kept free beyond the pack itself

// -------------------------------------------------------------- [globals] --

static int g_log = -1;          // hd-pack.log, or -1
static PackPlan g_plan;         // what to install
static long long g_total;       // bytes of all the parts' zips
static long long g_before;      // bytes of the parts already fetched or installed
static int g_part;              // the part at hand, 1-based
static long long g_unpacked;    // its unpacked size, for the install line
static long long g_last_line;   // when the last progress line went out (ms)

// -------------------------------------------------------------- [helpers] --

static long long now_ms(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (long long)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

// One line to hd-pack.log, after the time.
static void note(const char *fmt, ...) {
  if (g_log < 0) return;
  char line[1400];
  time_t t = time(nullptr);
  struct tm tm;
  size_t n = strftime(line, sizeof line, "%Y-%m-%d %H:%M:%S ", localtime_r(&t, &tm));
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(line + n, sizeof line - n - 1, fmt, ap);
  va_end(ap);
  size_t len = strlen(line);
  line[len++] = '\n';
  if (write(g_log, line, len) < 0) return;
}

// The end of a failed run: the status line, the log, the exit status. fmt
// begins with the failure's word and its arguments, then ": " and the
// English detail (pack_status.h): "no_space 865 124: the HD pack needs...".
static int fail(const char *fmt, ...) {
  char text[400];
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(text, sizeof text, fmt, ap);
  va_end(ap);
  printf("failed %s\n", text);
  note("failed: %s", text);
  return PACK_EXIT_FAILED;
}

// The word of a failure to write in a folder with errno err: a full disk is
// said as such, the player frees space; anything else is the folder's.
static const char *disk_word(int err) {
  return err == ENOSPC || err == EDQUOT ? "disk_full" : "folder";
}

// fail for what this machine's disk refused in folder (from the game folder)
// with errno err: "disk_full <folder>" or "folder <folder>", then the detail
// and the system's words for err.
static int fail_disk(const char *folder, int err, const char *fmt, ...) {
  char detail[300];
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(detail, sizeof detail, fmt, ap);
  va_end(ap);
  return fail("%s %s: %s: %s", disk_word(err), folder, detail, strerror(err));
}

// Bytes as the whole megabytes nearest to them, for a failure's arguments.
static long long mb_near(long long bytes) { return (bytes + MB / 2) / MB; }

// A progress line at most four times a second, and always when forced.
static void progress(char kind, long long done, int force) {
  long long t = now_ms();
  if (!force && t - g_last_line < 250) return;
  g_last_line = t;
  if (done > g_total) done = g_total;
  if (kind == 'd')
    printf("download %lld %lld %d %d\n", done, g_total, g_part, g_plan.parts);
  else
    printf("install %lld %lld\n", done, g_total);
}

// Waits for LMRK_HDPACK_GATE to be opened, when one is set (once a run).
static void gate(void) {
  static int passed;
  const char *file = getenv("LMRK_HDPACK_GATE");
  if (passed || !file || !*file) return;
  passed = 1;
  for (int waited = 0; access(file, F_OK) != 0 && waited < 1200; waited++) usleep(100 * 1000);
}

// Unpacking progress of the part at hand, scaled to its zip's bytes.
static void on_unpack(long long done, void *) {
  if (done >= 2 << 20) gate();
  long long size = g_plan.part[g_part - 1].size;
  long long scaled = g_unpacked > 0 ? (long long)((double)size * done / g_unpacked) : size;
  progress('i', g_before + scaled, 0);
}

static int remove_one(const char *path, const struct stat *, int, struct FTW *) {
  remove(path);
  return 0;
}

// Removes path and everything under it (links are removed, never followed).
static void remove_tree(const char *path) {
  nftw(path, remove_one, 16, FTW_DEPTH | FTW_PHYS);
}

// Makes sure path holds nothing, or a real folder (folder 1) or a regular
// file (folder 0) of this user's. Anything else there (a link, a pipe, a
// device, the other kind, another user's) is removed: a link itself, never
// what it points to, so that no file of the tool's is ever written, emptied
// or deleted through a name someone else laid. 1 path is now nothing or
// ours; 0 what is there could not be removed (errno says why).
static int ours(const char *path, int folder) {
  struct stat st;
  if (lstat(path, &st) != 0) return errno == ENOENT;
  if ((folder ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode)) && st.st_uid == geteuid()) return 1;
  note("removing %s: not a %s of this port's", path, folder ? "folder" : "file");
  if (S_ISDIR(st.st_mode)) remove_tree(path);
  else unlink(path);
  if (lstat(path, &st) == 0) return (errno = EEXIST), 0;
  return errno == ENOENT;
}

// Opens the tool's own file at path for writing (flags beside O_WRONLY or
// O_RDWR), made when missing: never through a link, never blocking on a
// pipe, and only a regular file of this user's (see ours). A descriptor, or
// -1 with errno.
static int open_ours(const char *path, int flags) {
  if (!ours(path, 0)) return -1;
  Fd fd(open(path, flags | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644));
  struct stat st;
  if (fd.fd < 0) return -1;
  if (fstat(fd.fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid())
    return (errno = EPERM), -1;
  return fd.release();
}

// Bytes free for us in folder, or -1 when unknown.
static long long free_bytes(const char *folder) {
  struct statvfs v;
  if (statvfs(folder, &v) != 0) return -1;
  return (long long)v.f_bavail * (long long)v.f_frsize;
}

// Size of the regular file at path, 0 when there is none.
static long long size_of(const char *path) {
  struct stat st;
  return (lstat(path, &st) == 0 && S_ISREG(st.st_mode)) ? (long long)st.st_size : 0;
}

// The first name under src that dst holds as the other kind, a folder where
// the other has a file or the other way round: its path relative to both
// into name (size bytes), *folder 1 when src has the folder. 1 found one,
// 0 none; checked before anything moves, so that a pack whose parts
// disagree leaves what is already in dst untouched.
static int clash(const char *src, const char *dst, const char *rel, char *name, size_t size,
                 int *folder) {
  DIR *d = opendir(src);
  if (!d) return 0;
  int found = 0;
  while (!found) {
    struct dirent *e = readdir(d);
    if (!e) break;
    if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0) continue;
    char from[4096], to[4096], sub[4096];
    snprintf(from, sizeof from, "%s/%s", src, e->d_name);
    snprintf(to, sizeof to, "%s/%s", dst, e->d_name);
    snprintf(sub, sizeof sub, "%s%s%s", rel, *rel ? "/" : "", e->d_name);
    struct stat a, b;
    if (lstat(from, &a) != 0 || lstat(to, &b) != 0) continue;
    if (S_ISDIR(a.st_mode) != S_ISDIR(b.st_mode)) {
      snprintf(name, size, "%s", sub);
      *folder = S_ISDIR(a.st_mode);
      found = 1;
    } else if (S_ISDIR(a.st_mode)) {
      found = clash(from, to, sub, name, size, folder);
    }
  }
  closedir(d);
  return found;
}

// Moves everything in src into dst, folders merged, files replaced. 1 done.
static int merge(const char *src, const char *dst) {
  DIR *d = opendir(src);
  if (!d) return 0;
  int ok = 1;
  struct dirent *e;
  while (ok && (e = readdir(d))) {
    if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0) continue;
    char from[4096], to[4096];
    snprintf(from, sizeof from, "%s/%s", src, e->d_name);
    snprintf(to, sizeof to, "%s/%s", dst, e->d_name);
    struct stat a, b;
    if (lstat(from, &a) != 0) { ok = 0; break; }
    int there = lstat(to, &b) == 0;
    if (S_ISDIR(a.st_mode) && there && S_ISDIR(b.st_mode))
      ok = merge(from, to);
    else if (there && (S_ISDIR(a.st_mode) || S_ISDIR(b.st_mode)))
      ok = (errno = EEXIST, 0);  // a file where a folder is, or the other way
    else
      ok = rename(from, to) == 0;
  }
  closedir(d);
  return ok;
}

// ------------------------------------------------------------- [download] --

// The download line of the part at hand, as its bytes come in.
static void on_fetch(long long have, void *size) {
  if (g_part > 0 && *(long long *)size == g_plan.part[g_part - 1].size)
    progress('d', g_before + have, 0);
}

// Fetches url into path, up to size bytes in all, continuing from what path
// already holds (fetch_url_to, every byte given to sink when it is not
// null); the part at hand's zip when sink is set, else its signature. 1 the
// file is whole; 0 failed, the reason in why as a failed line's text: its
// word ("offline", "download_cut", "download_restart" for the network;
// "damaged", "tool", "disk_full", "folder" otherwise), its arguments, the
// English detail.
static int fetch(const char *url, const char *path, long long size, const FetchSink *sink,
                 char *why, size_t ws) {
  note("fetching %s into %s (%lld bytes)", url, path, size);
  FetchEnd e;
  int r = fetch_url_to(url, path, size, on_fetch, &size, g_log, sink, &e);
  note("curl ended with %d, %lld of %lld bytes", e.curl, e.have, size);
  if (r == FETCH_WHOLE) return 1;
  if (r == FETCH_DISK)
    return snprintf(why, ws, "%s %s: cannot write %s: %s", disk_word(e.error), DL, path,
                    strerror(e.error)), 0;
  if (r == FETCH_TOO_MUCH)
    // More than the release lists: this file is not the one that was signed.
    return snprintf(why, ws, "damaged %d: %s sent more than its %lld bytes", g_part, url, size), 0;
  if (e.curl == 127) return snprintf(why, ws, "tool curl: curl is not installed"), 0;
  if (e.curl == 6 || e.curl == 7 || e.curl == 28)
    return snprintf(why, ws, "offline: cannot reach %s (curl %d)", url, e.curl), 0;
  if (e.curl == 33)
    return snprintf(why, ws, "download_restart: %s cannot be continued, it starts over", url), 0;
  // Where the pack's download as a whole stopped, as the upper bar showed it.
  long long at = g_before + (sink ? e.have : 0);
  return snprintf(why, ws, "download_cut %lld %lld: %s broke off at %lld of %lld bytes (curl %d)",
                  mb_near(at), mb_near(g_total), url, e.have, size, e.curl), 0;
}

// The part's word in the trusted comment: "hd-pack:<N> part:<k>/<n>" for
// this plan's pack and this part, the reason kept in the caller's buffer.
struct PartWord {
  int k;
  char *why;
  size_t ws;
};
static int names_part(const Minisig *sig, void *ctx) {
  PartWord *w = (PartWord *)ctx;
  PackPartName name;
  if (!pack_part_name(sig, &name))
    return snprintf(w->why, w->ws, "its signature does not say which part of which pack it is"), 0;
  if (name.number != g_plan.number)
    return snprintf(w->why, w->ws, "it is signed for another pack than hd-pack-%d",
                    g_plan.number), 0;
  if (name.part != w->k || name.parts != g_plan.parts)
    return snprintf(w->why, w->ws, "it is signed as part %d of %d, not part %d of %d", name.part,
                    name.parts, w->k, g_plan.parts), 0;
  return 1;
}

// Checks the zip at path, part k of the plan, against its signature at
// sig_path: the port's key, the size, the digest, and what the trusted
// comment says the part is (the pack's number, the part's place and the
// count of parts), so that no part stands in for another and no plan that
// leaves parts out makes a whole pack. Null good; else the failure's word:
// "damaged" when its bytes are not the ones signed (cut, altered, too
// long), "signature" when its signature is not the port's for this part.
// hash (may be null: the file is read) holds the hashes of its bytes made
// as they were downloaded.
static const char *check_part(const MinisigKey *key, int k, const char *path, const char *sig_path,
                      SignedHash *hash, char *why, size_t ws) {
  const PackPart *p = &g_plan.part[k - 1];
  char *text = nullptr;
  size_t len = 0;
  if (file_read_all(sig_path, MINISIG_FILE_MAX, &text, &len) != 1) {
    free(text);
    snprintf(why, ws, "its signature cannot be read");
    return "signature";
  }
  SignedWant want{p->size, p->has_digest, {}};
  memcpy(want.sha256, p->sha256, 32);
  PartWord word{k, why, ws};
  Fd fd(file_open(path));
  int r = hash ? signed_file_check_hashed(fd.fd, text, len, key, &want, names_part, &word, hash)
               : signed_file_check(fd.fd, text, len, key, &want, names_part, &word);
  free(text);
  switch (r) {
    case SIGNED_OK: return nullptr;
    case SIGNED_BAD_SIGNATURE: snprintf(why, ws, "its signature cannot be read"); return "signature";
    case SIGNED_NO_FILE:
    case SIGNED_WRONG_SIZE: snprintf(why, ws, "it is not %lld bytes long", p->size); return "damaged";
    case SIGNED_OTHER_KEY: snprintf(why, ws, "it is signed with another key"); return "signature";
    case SIGNED_BAD_COMMENT:
      snprintf(why, ws, "its trusted comment's signature does not hold");
      return "signature";
    case SIGNED_UNREADABLE: snprintf(why, ws, "it cannot be read"); return "damaged";
    case SIGNED_WRONG_WORD: return "signature";  // names_part said why
    case SIGNED_WRONG_DIGEST: snprintf(why, ws, "its digest is not the listed one"); return "damaged";
    case SIGNED_BAD_FILE:
    default: snprintf(why, ws, "its signature does not hold"); return "damaged";
  }
}

// ---------------------------------------------------------------- [steps] --

// Puts the whole pack in hd-pack.new/ in place of hd-pack/ and removes the
// old one. 1 done.
static int swap_in(void) {
  remove("textures/hd-pack.new/.parts");  // a kill may have left it beside the mark
  struct stat st;
  if (lstat(PACK, &st) == 0) {
    if (renameat2(AT_FDCWD, FRESH, AT_FDCWD, PACK, RENAME_EXCHANGE) != 0) return 0;
    // hd-pack.new/ now holds the old pack: unmark it before it goes.
    pack_mark_remove(FRESH);
    remove_tree(FRESH);
  } else if (rename(FRESH, PACK) != 0) {
    return 0;
  }
  int d = open("textures", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (d >= 0) {
    fsync(d);
    close(d);
  }
  return 1;
}

// Parts already installed in hd-pack.new/ for this pack (its .parts file:
// "hd-pack <N> <k>/<n>", the first k of n parts); anything there for another
// pack, or another count of parts, is removed first.
static int parts_in_fresh(void) {
  char text[64];
  int n = 0, k = 0, of = 0;
  if (file_read_start("textures/hd-pack.new/.parts", text, sizeof text) > 0 &&
      sscanf(text, "hd-pack %d %d/%d", &n, &k, &of) == 3 && n == g_plan.number &&
      of == g_plan.parts && k >= 0 && k <= g_plan.parts)
    return k;
  remove_tree(FRESH);
  return 0;
}

// Fetches part k into zip (through its .part file, the signature beside
// it as sig) unless it is there already, and checks it against its
// signature either way. 0 done, else the exit status after the status line;
// a part refused is removed, so that the next run fetches it anew.
static int fetch_part(const MinisigKey *key, int k, const char *zip, const char *sig) {
  const PackPart *p = &g_plan.part[k - 1];
  char part[256], why[600];
  snprintf(part, sizeof part, "%s.part", zip);
  if (size_of(zip) == p->size) {
    const char *word = check_part(key, k, zip, sig, nullptr, why, sizeof why);
    if (!word) return 0;
    remove(zip);
    return fail("%s %d: part %d of hd-pack-%d refused: %s", word, k, k, g_plan.number, why);
  }
  progress('d', g_before + size_of(part), 1);
  remove(sig);
  // The part is hashed as it is written (what was kept from before once,
  // as its transfer starts again), so that checking it reads none of it.
  SignedHash hash;
  signed_hash_start(&hash, p->has_digest);
  FetchSink sinks[2];
  signed_hash_sinks(&hash, sinks);
  if (!fetch(p->sig_url, sig, p->sig_size, nullptr, why, sizeof why) ||
      !fetch(p->url, part, p->size, sinks, why, sizeof why))
    return fail("%s", why);
  progress('d', g_before + p->size, 1);
  if (const char *word = check_part(key, k, part, sig, &hash, why, sizeof why)) {
    // Refused: never kept, so the next run fetches it anew.
    remove(part);
    return fail("%s %d: part %d of hd-pack-%d refused: %s", word, k, k, g_plan.number, why);
  }
  if (rename(part, zip) != 0) return fail_disk(DL, errno, "cannot rename %s", part);
  note("part %d checked", k);
  return 0;
}

// Unpacks the checked zip of part k, open as fd, into hd-pack.unpack/ once
// its table is sound and there is room for what it holds (*z). 0 done, else
// the exit status after the status line.
static int unpack_part(int k, int fd, const char *zip, PackZip *z) {
  const PackPart *p = &g_plan.part[k - 1];
  char why[600];
  if (fd < 0) return fail_disk(DL, errno, "cannot open %s", zip);
  // Signed as it is, a zip the tool cannot take is the release's mistake.
  if (!pack_zip_check(fd, p->size, z, why, sizeof why)) {
    remove(zip);
    return fail("malformed %d: part %d of hd-pack-%d refused: %s", g_plan.number, k,
                g_plan.number, why);
  }
  long long room = free_bytes("textures");
  if (room >= 0 && room < z->bytes + SLACK) {
    long long need = (z->bytes + SLACK + MB - 1) / MB;
    return fail("no_space %lld %lld: part %d of the HD pack needs %lld MB free in textures, "
                "%lld MB are free", need, room / MB, k, need, room / MB);
  }
  remove_tree(UNPACK);
  if (mkdir(UNPACK, 0755) != 0) return fail_disk(UNPACK, errno, "cannot make %s", UNPACK);
  g_unpacked = z->bytes;
  progress('i', g_before, 1);
  if (!pack_zip_unpack(fd, p->size, UNPACK, on_unpack, nullptr, why, sizeof why)) {
    int err = errno;
    remove_tree(UNPACK);
    if (strstr(why, "cannot")) return fail("%s %s: part %d: %s", disk_word(err), UNPACK, k, why);
    remove(zip);
    return fail("malformed %d: part %d of hd-pack-%d refused: %s", g_plan.number, k,
                g_plan.number, why);
  }
  return 0;
}

// Moves the unpacked part k into hd-pack.new/ and notes it there, unless a
// name in it is a file where an earlier part has a folder or the other way
// round. 0 done, else the exit status after the status line.
static int merge_part(int k, const char *zip) {
  if (mkdir(FRESH, 0755) != 0 && errno != EEXIST)
    return fail_disk(FRESH, errno, "cannot make %s", FRESH);
  char name[4096];
  int folder = 0;
  if (clash(UNPACK, FRESH, "", name, sizeof name, &folder)) {
    // No run can install such a pack: say so, not a disk's fault.
    remove_tree(UNPACK);
    remove(zip);
    return fail("malformed %d: hd-pack-%d is malformed: \"%s\" is a %s in part %d and a %s in an "
                "earlier part", g_plan.number, g_plan.number, name, folder ? "folder" : "file", k,
                folder ? "file" : "folder");
  }
  if (!merge(UNPACK, FRESH)) return fail_disk(FRESH, errno, "cannot move part %d in", k);
  remove_tree(UNPACK);
  char mark[64];
  int n = snprintf(mark, sizeof mark, "hd-pack %d %d/%d\n", g_plan.number, k, g_plan.parts);
  if (!file_write("textures/hd-pack.new/.parts", mark, (size_t)n))
    return fail_disk(FRESH, errno, "cannot note part %d", k);
  return 0;
}

// Fetches, checks and unpacks part k (1-based) into hd-pack.new/. 0 done,
// else the exit status after the status line.
static int install_part(const MinisigKey *key, int k) {
  char zip[200], sig[256];
  snprintf(zip, sizeof zip, "%s/hd-pack-%d-%d.zip", DL, g_plan.number, k);
  snprintf(sig, sizeof sig, "%s.minisig", zip);
  g_part = k;
  if (int r = fetch_part(key, k, zip, sig)) return r;
  PackZip z;
  {
    Fd fd(file_open(zip));
    if (int r = unpack_part(k, fd.fd, zip, &z)) return r;
  }
  if (int r = merge_part(k, zip)) return r;
  remove(zip);
  remove(sig);
  g_before += g_plan.part[k - 1].size;
  progress('i', g_before, 1);
  note("part %d installed (%lld files and folders, %lld bytes)", k, z.members, z.bytes);
  return 0;
}

// The whole run once the lock is held.
static int run(const char *plan_path) {
  char *text = nullptr;
  size_t len = 0;
  if (file_read_all(plan_path, PACK_PLAN_MAX, &text, &len) != 1 ||
      !pack_plan_parse(text, len, &g_plan)) {
    free(text);
    return fail("plan: the list of the pack's parts (%s) cannot be read", plan_path);
  }
  free(text);
  // What the tool keeps in textures/ is its own, or goes.
  static const char *const OWN[] = {PACK, FRESH, UNPACK, DL};
  for (const char *folder : OWN)
    if (!ours(folder, 1)) return fail_disk(folder, errno, "cannot remove %s", folder);
  MinisigKey key;
  if (!port_key_load(UPDATE_KEY, &key))
    return fail("key: the port's key %s cannot be read", UPDATE_KEY);
  for (int i = 0; i < g_plan.parts; i++) g_total += g_plan.part[i].size;
  note("hd-pack-%d: %d parts, %lld bytes", g_plan.number, g_plan.parts, g_total);

  // Finish what a killed run left: a whole new pack goes in first, unless
  // what is in place is that pack or a newer one.
  remove_tree(UNPACK);
  if (pack_mark_wants(PACK, g_plan.number, g_plan.parts) &&
      !pack_mark_wants(FRESH, g_plan.number, g_plan.parts) && !swap_in())
    return fail_disk("textures", errno, "cannot put the new pack in place");
  if (!pack_mark_wants(PACK, g_plan.number, g_plan.parts)) {
    remove_tree(FRESH);
    remove_tree(DL);
    int there = pack_mark_read(PACK);
    if (there > g_plan.number)
      note("hd-pack-%d is installed, newer than hd-pack-%d: kept", there, g_plan.number);
    else
      note("hd-pack-%d is installed", g_plan.number);
    printf("uptodate\n");
    return PACK_EXIT_DONE;
  }
  int done = parts_in_fresh();
  // Downloads of another pack are of no use any more.
  char prefix[64];
  int pl = snprintf(prefix, sizeof prefix, "hd-pack-%d-", g_plan.number);
  if (DIR *d = opendir(DL)) {
    while (struct dirent *e = readdir(d))
      if (e->d_name[0] != '.' && strncmp(e->d_name, prefix, (size_t)pl) != 0) {
        char path[512];
        snprintf(path, sizeof path, "%s/%s", DL, e->d_name);
        remove(path);
      }
    closedir(d);
  }
  if (mkdir(DL, 0755) != 0 && errno != EEXIST)
    return fail_disk(DL, errno, "cannot make %s", DL);

  // Room for what is left to fetch and to unpack (the zips' size stands in
  // for what they hold until each is opened).
  long long need = SLACK;
  for (int k = done + 1; k <= g_plan.parts; k++) {
    char part[256];
    snprintf(part, sizeof part, "%s/hd-pack-%d-%d.zip.part", DL, g_plan.number, k);
    need += 2 * g_plan.part[k - 1].size - size_of(part);
  }
  long long room = free_bytes("textures");
  if (room >= 0 && room < need) {
    long long mb = (need + MB - 1) / MB;
    return fail("no_space %lld %lld: the HD pack needs %lld MB free in textures, %lld MB are free",
                mb, room / MB, mb, room / MB);
  }

  for (int k = 1; k <= done; k++) g_before += g_plan.part[k - 1].size;
  for (int k = done + 1; k <= g_plan.parts; k++)
    if (int r = install_part(&key, k)) return r;

  // Whole: mark it, then put it in place of the old one.
  if (!pack_mark_write(FRESH, g_plan.number, g_plan.parts))
    return fail_disk(FRESH, errno, "cannot write hd-pack.txt");
  if (!swap_in()) return fail_disk("textures", errno, "cannot put the new pack in place");
  remove_tree(DL);
  note("hd-pack-%d installed", g_plan.number);
  printf("done\n");
  return PACK_EXIT_DONE;
}

int main(int argc, char **argv) {
  setvbuf(stdout, nullptr, _IOLBF, 0);
  if (argc != 2) {
    printf("failed usage: lmrk-hdpack <list of the pack's parts>\n");
    return PACK_EXIT_FAILED;
  }
  // Run by the launcher: end with it, so that a new launcher's run is never
  // locked out by an orphan.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (!ours("textures", 1) || (mkdir("textures", 0755) != 0 && errno != EEXIST)) {
    return fail_disk("textures", errno, "cannot make textures");
  }
  int lock = open_ours(LOCK, O_RDWR);
  if (lock < 0 || flock(lock, LOCK_EX | LOCK_NB) != 0) {
    if (lock >= 0 && errno == EWOULDBLOCK) {
      printf("failed busy: the HD pack is in use by the game or another install\n");
      return PACK_EXIT_BUSY;
    }
    return fail_disk("textures", errno, "cannot lock %s", LOCK);
  }
  g_log = open_ours(LOG, O_WRONLY);
  if (g_log >= 0 && ftruncate(g_log, 0) != 0) {
    close(g_log);
    g_log = -1;
  }
  int r = run(argv[1]);
  if (g_log >= 0) close(g_log);
  return r;
}
