// files: reading regular files without blocking, and replacing files whole
// through a temporary file of their own. See files.h for the rules.
#include "files.h"

#include <errno.h>
#include <fcntl.h>
#include <ftw.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

// ------------------------------------------------------------ [constants] --

// The unique part of a temporary name, as mkstemp wants it.
static const char TEMP_SUFFIX[] = ".XXXXXX";
// Folder names and temporary names are built in buffers of this size.
static constexpr size_t NAME_MAX_BYTES = 1100;

// -------------------------------------------------------------- [helpers] --

static int write_all(int fd, const void *data, size_t len) {
  const char *p = (const char *)data;
  while (len > 0) {
    ssize_t n = write(fd, p, len);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return 0;
    p += n;
    len -= (size_t)n;
  }
  return 1;
}

// Reads up to len bytes, fewer only at the end of the file. -1 on an error.
static long read_up_to(int fd, char *buf, size_t len) {
  size_t got = 0;
  while (got < len) {
    ssize_t n = read(fd, buf + got, len - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    got += (size_t)n;
  }
  return (long)got;
}

// Flushes the folder holding path, so that a finished rename survives a crash.
static void sync_folder_of(const char *path) {
  char dir[NAME_MAX_BYTES];
  const char *slash = strrchr(path, '/');
  if (!slash)
    snprintf(dir, sizeof dir, ".");
  else if (slash == path)
    snprintf(dir, sizeof dir, "/");
  else
    snprintf(dir, sizeof dir, "%.*s", (int)(slash - path), path);
  Fd d(open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (d.fd >= 0) fsync(d.fd);
}

// --------------------------------------------------------------- [public] --

Fd::~Fd() {
  if (fd >= 0) close(fd);
}

int Fd::release(void) {
  int f = fd;
  fd = -1;
  return f;
}

int file_open(const char *path) {
  if (!path) {
    errno = ENOENT;
    return -1;
  }
  // Non-blocking: opening a pipe for reading would otherwise wait for a
  // writer that may never come.
  Fd f(open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (f.fd < 0) return -1;
  struct stat st;
  if (fstat(f.fd, &st) != 0) return -1;
  if (!S_ISREG(st.st_mode)) {
    errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    return -1;
  }
  return f.release();
}

int file_regular(const char *path) {
  Fd f(file_open(path));
  return f.fd >= 0;
}

static int remove_entry(const char *path, const struct stat *, int, struct FTW *) {
  (void)remove(path);
  return 0;  // on with the rest: what stays is seen at the end
}

int file_remove_any(const char *path) {
  struct stat st;
  if (lstat(path, &st) != 0) return errno == ENOENT;
  // FTW_PHYS: a link inside is an entry to remove, never a way out.
  if (S_ISDIR(st.st_mode))
    nftw(path, remove_entry, 16, FTW_DEPTH | FTW_PHYS);
  else
    (void)unlink(path);
  return lstat(path, &st) != 0 && errno == ENOENT;
}

int file_own_regular(const char *path) {
  struct stat st;
  if (lstat(path, &st) != 0) return 0;
  if (S_ISREG(st.st_mode)) return 1;
  file_remove_any(path);
  return 0;
}

int file_open_own(const char *path, int flags) {
  for (int tries = 0; tries < 2; tries++) {
    // A pipe would block an open for writing until a reader came, for ever.
    int fd = open(path, flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    struct stat st;
    if (fd >= 0) {
      if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
          fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) == 0)
        return fd;
      close(fd);
    } else {
      int why = errno;
      if (lstat(path, &st) != 0 || S_ISREG(st.st_mode)) return errno = why, -1;
    }
    file_remove_any(path);
  }
  errno = EEXIST;  // something not ours came back at once
  return -1;
}

int file_runnable(const char *path) { return file_regular(path) && access(path, X_OK) == 0; }

long file_read_at(int fd, void *buf, size_t len, long long offset) {
  size_t got = 0;
  while (got < len) {
    ssize_t n = pread(fd, (char *)buf + got, len - got, (off_t)(offset + (long long)got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    got += (size_t)n;
  }
  return (long)got;
}

long file_read_start(const char *path, char *buf, size_t size) {
  buf[0] = 0;
  Fd f(file_open(path));
  if (f.fd < 0) return -1;
  long got = read_up_to(f.fd, buf, size - 1);
  buf[got < 0 ? 0 : got] = 0;
  return got;
}

int file_read_all(const char *path, size_t max, char **out, size_t *len) {
  *out = nullptr;
  *len = 0;
  Fd f(file_open(path));
  if (f.fd < 0) return errno == ENOENT || errno == ENOTDIR ? 0 : -1;
  struct stat st;
  if (fstat(f.fd, &st) != 0 || st.st_size < 0 || (unsigned long long)st.st_size > max) return -1;
  size_t size = (size_t)st.st_size;
  char *buf = (char *)malloc(size + 1);
  if (!buf) return -1;
  // One byte more than the size tells a file that grew since fstat.
  long got = read_up_to(f.fd, buf, size);
  char extra;
  if (got != (long)size || read_up_to(f.fd, &extra, 1) != 0) {
    free(buf);
    return -1;
  }
  buf[size] = 0;
  *out = buf;
  *len = size;
  return 1;
}

char *file_line(char **cursor, char *end) {
  char *line = *cursor;
  if (line >= end) return nullptr;
  char *nl = (char *)memchr(line, '\n', (size_t)(end - line));
  if (nl) *nl = 0;
  *cursor = nl ? nl + 1 : end;
  return line;
}

int file_temp(const char *path, char *tmp, size_t size) {
  if (!path || !*path) return -1;
  if ((size_t)snprintf(tmp, size, "%s%s", path, TEMP_SUFFIX) >= size) {
    if (size) tmp[0] = 0;
    return -1;
  }
  int fd = mkostemp(tmp, O_CLOEXEC);
  if (fd < 0) tmp[0] = 0;
  return fd;
}

int file_publish(int fd, const char *tmp, const char *path, int durable) {
  struct stat old;
  mode_t mode = stat(path, &old) == 0 ? (old.st_mode & 07777) : 0644;
  int ok = fchmod(fd, mode) == 0 && (!durable || fsync(fd) == 0);
  if (close(fd) != 0) ok = 0;
  if (ok && rename(tmp, path) != 0) ok = 0;
  if (!ok) {
    unlink(tmp);
    return 0;
  }
  if (durable) sync_folder_of(path);
  return 1;
}

void file_discard(int fd, const char *tmp) {
  if (fd >= 0) close(fd);
  if (tmp && *tmp) unlink(tmp);
}

int file_write(const char *path, const void *data, size_t len) {
  char tmp[NAME_MAX_BYTES];
  int fd = file_temp(path, tmp, sizeof tmp);
  if (fd < 0) return 0;
  if (!write_all(fd, data, len)) {
    file_discard(fd, tmp);
    return 0;
  }
  return file_publish(fd, tmp, path, 1);
}

long long file_free_space(const char *folder) {
  struct statvfs v;
  if (statvfs(folder, &v) != 0) return -1;
  return (long long)v.f_bavail * (long long)v.f_frsize;
}
