// pack_zip: a zip reader for the HD pack, on zlib. The central directory is
// the one source of truth: every name, kind and size is judged there before
// anything is written, and each member is then read from its local header
// with its compressed bytes bounded by the directory's figures and its
// output bounded by the stated size, so a doctored archive can neither
// write outside the folder nor write more than it announced. Any thread.
#include "pack_zip.h"

#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <set>
#include <string>

#include "files.h"

// ------------------------------------------------------------ [constants] --

static constexpr unsigned SIG_END = 0x06054b50;      // end of central directory
static constexpr unsigned SIG_CENTRAL = 0x02014b50;  // a central directory entry
static constexpr unsigned SIG_LOCAL = 0x04034b50;    // a local file header
static constexpr long long TABLE_MAX = 64LL << 20;   // largest central directory read
static constexpr size_t NAME_MAX_BYTES = 1000;       // longest member name taken
static constexpr size_t BLOCK = 1 << 18;             // one read or write

// ---------------------------------------------------------------- [types] --

// One member as the central directory gives it.
struct Member {
  char name[NAME_MAX_BYTES + 1];
  int folder;           // 1 for a name ending in "/"
  unsigned method;      // 0 stored, 8 deflated
  unsigned crc;
  long long csize, usize;
  long long local;      // offset of its local header
};

// -------------------------------------------------------------- [helpers] --

static unsigned u16(const unsigned char *p) { return p[0] | (unsigned)p[1] << 8; }
static unsigned u32(const unsigned char *p) { return u16(p) | (unsigned)u16(p + 2) << 16; }

static int say(char *why, size_t size, const char *fmt, ...) {
  if (size) {
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(why, size, fmt, ap);
    va_end(ap);
  }
  return 0;
}

// 1 when name may be unpacked under the pack's folder: relative, no empty,
// "." or ".." part, no back slash or control character.
static int name_ok(const char *name, size_t n) {
  if (n == 0 || name[0] == '/') return 0;
  size_t start = 0;
  for (size_t i = 0; i <= n; i++) {
    if (i < n && ((unsigned char)name[i] < 0x20 || name[i] == 0x7f || name[i] == '\\')) return 0;
    if (i == n || name[i] == '/') {
      size_t part = i - start;
      if (i == n && part == 0 && n > 0) break;  // the "/" that ends a folder's name
      if (part == 0 || (part == 1 && name[start] == '.') ||
          (part == 2 && name[start] == '.' && name[start + 1] == '.'))
        return 0;
      start = i + 1;
    }
  }
  return 1;
}

// The central directory of fd into a new buffer (freed by the caller), with
// its offset in the file and its entry count. 1 read; 0 refused (why set).
static int read_table(int fd, long long size, unsigned char **table, long long *tlen,
                      long long *start, unsigned *count, char *why, size_t ws) {
  *table = nullptr;
  unsigned char tail[22 + 65535];
  long long n = size < (long long)sizeof tail ? size : (long long)sizeof tail;
  if (n < 22 || file_read_at(fd, tail, (size_t)n, size - n) != n)
    return say(why, ws, "not a zip archive");
  long long at = -1;
  for (long long i = n - 22; i >= 0; i--)
    if (u32(tail + i) == SIG_END) { at = i; break; }
  if (at < 0) return say(why, ws, "not a zip archive");
  const unsigned char *e = tail + at;
  unsigned entries = u16(e + 10);
  long long cd_size = u32(e + 12), cd_at = u32(e + 16);
  if (u16(e + 4) != 0 || u16(e + 6) != 0 || entries != u16(e + 8))
    return say(why, ws, "a zip archive in several pieces");
  if (entries == 0xffff || cd_size == 0xffffffffLL || cd_at == 0xffffffffLL)
    return say(why, ws, "a zip64 archive");
  if (cd_size > TABLE_MAX || cd_at + cd_size > size - n + at)
    return say(why, ws, "a damaged zip directory");
  *table = (unsigned char *)malloc((size_t)cd_size + 1);
  if (!*table) return say(why, ws, "out of memory");
  if (file_read_at(fd, *table, (size_t)cd_size, cd_at) != cd_size) {
    free(*table);
    *table = nullptr;
    return say(why, ws, "a damaged zip directory");
  }
  *tlen = cd_size;
  *start = cd_at;
  *count = entries;
  return 1;
}

// The entry of table at *pos into *m, judged; *pos moves past it. 1 taken;
// 0 refused (why set). data_end: where the central directory begins.
static int take_member(const unsigned char *t, long long tlen, long long *pos, long long data_end,
                       Member *m, char *why, size_t ws) {
  const unsigned char *p = t + *pos;
  if (*pos + 46 > tlen || u32(p) != SIG_CENTRAL) return say(why, ws, "a damaged zip directory");
  size_t nlen = u16(p + 28);
  long long next = *pos + 46 + (long long)nlen + u16(p + 30) + u16(p + 32);
  if (next > tlen) return say(why, ws, "a damaged zip directory");
  *pos = next;
  if (nlen > NAME_MAX_BYTES) return say(why, ws, "a member with a name too long");
  *m = Member{};
  memcpy(m->name, p + 46, nlen);
  if (memchr(m->name, '\0', nlen) || !name_ok(m->name, nlen))
    return say(why, ws, "member \"%.*s\" would land outside the pack", (int)nlen, m->name);
  m->folder = m->name[nlen - 1] == '/';
  unsigned host = u16(p + 4) >> 8;
  unsigned mode = u32(p + 38) >> 16;
  if (host == 3 && mode != 0) {
    unsigned kind = mode & S_IFMT;
    if (kind == S_IFLNK) return say(why, ws, "member \"%s\" is a link", m->name);
    if (kind != 0 && kind != S_IFREG && kind != S_IFDIR)
      return say(why, ws, "member \"%s\" is not a file", m->name);
    if (kind == S_IFDIR) m->folder = 1;
  }
  if (u16(p + 8) & 1) return say(why, ws, "member \"%s\" is encrypted", m->name);
  m->method = u16(p + 10);
  m->crc = u32(p + 16);
  m->csize = u32(p + 20);
  m->usize = u32(p + 24);
  m->local = u32(p + 42);
  if (m->csize == 0xffffffffLL || m->usize == 0xffffffffLL || m->local == 0xffffffffLL)
    return say(why, ws, "member \"%s\" needs zip64", m->name);
  if (m->method != 0 && m->method != 8)
    return say(why, ws, "member \"%s\" uses compression method %u", m->name, m->method);
  if ((m->method == 0 && m->csize != m->usize) || m->local + 30 + m->csize > data_end ||
      (m->folder && m->usize != 0))
    return say(why, ws, "member \"%s\" is damaged", m->name);
  return 1;
}

// Walks the checked table, calling each(m, ctx) for every member once all
// of them passed; 1 all done, 0 refused or each failed (why set).
template <typename Each>
static int walk(int fd, long long size, PackZip *out, char *why, size_t ws, Each each) {
  *out = PackZip{};
  unsigned char *table;
  long long tlen = 0, cd_at = 0;  // the members' data must end where the directory starts
  unsigned count = 0;
  if (!read_table(fd, size, &table, &tlen, &cd_at, &count, why, ws)) return 0;
  std::set<std::string> names, folders;  // every member's name, without a folder's "/"
  Member m;
  long long pos = 0;
  int ok = 1;
  for (unsigned i = 0; ok && i < count; i++) {
    ok = take_member(table, tlen, &pos, cd_at, &m, why, ws);
    std::string key(m.name);
    if (ok && key.back() == '/') key.pop_back();
    if (ok && !names.insert(key).second) ok = say(why, ws, "member \"%s\" is there twice", m.name);
    if (ok && m.folder) folders.insert(key);
    if (ok) {
      out->members++;
      out->bytes += m.usize;
    }
  }
  if (ok && pos != tlen) ok = say(why, ws, "a damaged zip directory");
  // A file that another member's path goes through: no unpacking could make
  // both, and the disk is not to blame.
  for (long long i = 0, at = 0; ok && i < (long long)count; i++) {
    take_member(table, tlen, &at, cd_at, &m, why, ws);
    std::string name(m.name);
    for (size_t s = name.find('/'); ok && s != std::string::npos && s + 1 < name.size();
         s = name.find('/', s + 1))
      if (names.count(name.substr(0, s)) && !folders.count(name.substr(0, s)))
        ok = say(why, ws, "member \"%s\" lies under the file \"%s\"", m.name,
                 name.substr(0, s).c_str());
  }
  for (long long i = 0, at = 0; ok && i < (long long)count; i++) {
    take_member(table, tlen, &at, cd_at, &m, why, ws);
    ok = each(m);
  }
  free(table);
  if (!ok) *out = PackZip{};
  return ok;
}

// Makes the folders of path (relative to dirfd) down to its last "/". 1 done.
static int make_parents(int dirfd, const char *path) {
  char buf[NAME_MAX_BYTES + 1];
  snprintf(buf, sizeof buf, "%s", path);
  for (char *s = strchr(buf, '/'); s; s = strchr(s + 1, '/')) {
    *s = '\0';
    if (mkdirat(dirfd, buf, 0755) != 0 && errno != EEXIST) return 0;
    struct stat st;
    if (fstatat(dirfd, buf, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode)) {
      errno = ENOTDIR;
      return 0;
    }
    *s = '/';
  }
  return 1;
}

// Writes all of len bytes. 1 done.
static int write_all(int fd, const unsigned char *p, size_t len) {
  while (len > 0) {
    ssize_t w = write(fd, p, len);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      if (w == 0) errno = ENOSPC;
      return 0;
    }
    p += w;
    len -= (size_t)w;
  }
  return 1;
}

// State of one unpacking.
struct Unpack {
  int fd;          // the zip
  int dirfd;       // the folder it goes into
  long long done;  // bytes written so far
  PackZipProgress progress;
  void *ctx;
  char *why;
  size_t ws;
};

// Writes one member under u->dirfd. 1 done.
static int unpack_member(Unpack *u, const Member &m) {
  char *why = u->why;
  size_t ws = u->ws;
  if (!make_parents(u->dirfd, m.name))
    return say(why, ws, "cannot make the folder of \"%s\": %s", m.name, strerror(errno));
  if (m.folder) {
    if (mkdirat(u->dirfd, m.name, 0755) != 0 && errno != EEXIST)
      return say(why, ws, "cannot make \"%s\": %s", m.name, strerror(errno));
    return 1;
  }
  unsigned char head[30];
  if (file_read_at(u->fd, head, 30, m.local) != 30 || u32(head) != SIG_LOCAL)
    return say(why, ws, "member \"%s\" is damaged", m.name);
  long long at = m.local + 30 + u16(head + 26) + u16(head + 28);
  Fd out(openat(u->dirfd, m.name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
  if (out.fd < 0) return say(why, ws, "cannot write \"%s\": %s", m.name, strerror(errno));
  static thread_local unsigned char in[BLOCK], buf[BLOCK];
  z_stream z{};
  if (m.method == 8 && inflateInit2(&z, -MAX_WBITS) != Z_OK)
    return say(why, ws, "out of memory");
  long long left = m.csize, written = 0;
  unsigned long crc = crc32(0, nullptr, 0);
  int ok = 1, ended = m.method == 0;
  while (ok && left > 0) {
    size_t want = left < (long long)BLOCK ? (size_t)left : BLOCK;
    long r = file_read_at(u->fd, in, want, at);
    if (r != (long)want) { ok = say(why, ws, "member \"%s\" is damaged", m.name); break; }
    at += r;
    left -= r;
    if (m.method == 0) {
      if (!write_all(out.fd, in, want)) { ok = say(why, ws, "cannot write \"%s\": %s", m.name, strerror(errno)); break; }
      crc = crc32(crc, in, (uInt)want);
      written += (long long)want;
    } else {
      z.next_in = in;
      z.avail_in = (uInt)want;
      // Until this input is used up and nothing waits in zlib for room: a
      // full buffer may hold back output even after the last input went in.
      int full = 0;
      while (ok && !ended && (z.avail_in > 0 || full)) {
        z.next_out = buf;
        z.avail_out = BLOCK;
        int zr = inflate(&z, Z_NO_FLUSH);
        if (zr != Z_OK && zr != Z_STREAM_END && zr != Z_BUF_ERROR) ok = 0;
        size_t got = BLOCK - z.avail_out;
        if (!ok || written + (long long)got > m.usize) {
          ok = say(why, ws, "member \"%s\" is damaged", m.name);
          break;
        }
        if (got && !write_all(out.fd, buf, got)) {
          ok = say(why, ws, "cannot write \"%s\": %s", m.name, strerror(errno));
          break;
        }
        crc = crc32(crc, buf, (uInt)got);
        written += (long long)got;
        if (zr == Z_STREAM_END) ended = 1;
        if (zr == Z_BUF_ERROR && got == 0) break;
        full = z.avail_out == 0;
      }
    }
    if (u->progress) u->progress(u->done + written, u->ctx);
  }
  if (m.method == 8) inflateEnd(&z);
  if (!ok) return 0;
  if (!ended || written != m.usize || crc != m.crc)
    return say(why, ws, "member \"%s\" is damaged", m.name);
  if (close(out.release()) != 0) return say(why, ws, "cannot write \"%s\": %s", m.name, strerror(errno));
  u->done += written;
  return 1;
}

// --------------------------------------------------------------- [public] --

int pack_zip_check(int fd, long long size, PackZip *out, char *why, size_t why_size) {
  if (why_size) why[0] = '\0';
  return walk(fd, size, out, why, why_size, [](const Member &) { return 1; });
}

int pack_zip_unpack(int fd, long long size, const char *dir, PackZipProgress progress, void *ctx,
                    char *why, size_t why_size) {
  if (why_size) why[0] = '\0';
  Fd dirfd(open(dir, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (dirfd.fd < 0) return say(why, why_size, "cannot open %s: %s", dir, strerror(errno));
  Unpack u = {fd, dirfd.fd, 0, progress, ctx, why, why_size};
  PackZip z;
  return walk(fd, size, &z, why, why_size, [&u](const Member &m) { return unpack_member(&u, m); });
}
