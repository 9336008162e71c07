// pack_zip: the HD pack's unpacking, on the shared zip reader and zlib. The
// central directory is the one source of truth: every name, kind and size is
// judged there before anything is written, and each member is then read from
// its local header with its compressed bytes bounded by the directory's
// figures and its output bounded by the stated size, so a doctored archive
// can neither write outside the folder nor write more than it announced.
// Any thread.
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
#include "zip.h"

// ------------------------------------------------------------ [constants] --

static constexpr size_t NAME_MAX_BYTES = 1000;       // longest member name taken
static constexpr size_t BLOCK = 1 << 18;             // one read or write

// ---------------------------------------------------------------- [types] --

// One member as the central directory gives it, its name terminated.
struct Member {
  char name[NAME_MAX_BYTES + 1];
  int folder;           // 1 for a folder (a name ending in "/", or its mode)
  unsigned method;      // 0 stored, 8 deflated
  unsigned crc;
  long long csize, usize;
  long long local;      // offset of its local header
};

// -------------------------------------------------------------- [helpers] --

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

// The central directory of fd into *t. 1 read; 0 refused (why set).
static int read_table(int fd, long long size, ZipTable *t, char *why, size_t ws) {
  switch (zip_table_read(fd, size, t)) {
    case ZIP_TABLE_READ: return 1;
    case ZIP_IN_PIECES: return say(why, ws, "a zip archive in several pieces");
    case ZIP_ZIP64: return say(why, ws, "a zip64 archive");
    case ZIP_DAMAGED_TABLE: return say(why, ws, "a damaged zip directory");
    case ZIP_NO_MEMORY: return say(why, ws, "out of memory");
    default: return say(why, ws, "not a zip archive");
  }
}

// The entry of t at *pos into *m, judged; *pos moves past it. 1 taken;
// 0 refused (why set).
static int take_member(const ZipTable *t, long long *pos, Member *m, char *why, size_t ws) {
  ZipEntry z;
  if (!zip_member_next(t, pos, &z)) return say(why, ws, "a damaged zip directory");
  if (z.name_len > NAME_MAX_BYTES) return say(why, ws, "a member with a name too long");
  *m = Member{};
  size_t nlen = z.name_len;
  memcpy(m->name, z.name, nlen);
  if (memchr(m->name, '\0', nlen) || !name_ok(m->name, nlen))
    return say(why, ws, "member \"%.*s\" would land outside the pack", (int)nlen, m->name);
  m->folder = z.kind == ZIP_KIND_FOLDER;
  m->method = z.method;
  m->crc = z.crc;
  m->csize = z.csize;
  m->usize = z.usize;
  m->local = z.local;
  switch (zip_member_refusal(t, &z)) {
    case ZIP_MEMBER_OK: return 1;
    case ZIP_MEMBER_LINK: return say(why, ws, "member \"%s\" is a link", m->name);
    case ZIP_MEMBER_NOT_FILE: return say(why, ws, "member \"%s\" is not a file", m->name);
    case ZIP_MEMBER_ENCRYPTED: return say(why, ws, "member \"%s\" is encrypted", m->name);
    case ZIP_MEMBER_ZIP64: return say(why, ws, "member \"%s\" needs zip64", m->name);
    case ZIP_MEMBER_METHOD:
      return say(why, ws, "member \"%s\" uses compression method %u", m->name, m->method);
    default: return say(why, ws, "member \"%s\" is damaged", m->name);
  }
}

// Walks the checked table, calling each(m, ctx) for every member once all
// of them passed; 1 all done, 0 refused or each failed (why set).
template <typename Each>
static int walk(int fd, long long size, PackZip *out, char *why, size_t ws, Each each) {
  *out = PackZip{};
  ZipTable table;
  if (!read_table(fd, size, &table, why, ws)) return 0;
  unsigned count = table.count;
  std::set<std::string> names, folders;  // every member's name, without a folder's "/"
  Member m;
  long long pos = 0;
  int ok = 1;
  for (unsigned i = 0; ok && i < count; i++) {
    ok = take_member(&table, &pos, &m, why, ws);
    std::string key(m.name);
    if (ok && key.back() == '/') key.pop_back();
    if (ok && !names.insert(key).second) ok = say(why, ws, "member \"%s\" is there twice", m.name);
    if (ok && m.folder) folders.insert(key);
    if (ok) {
      out->members++;
      out->bytes += m.usize;
    }
  }
  if (ok && pos != table.len) ok = say(why, ws, "a damaged zip directory");
  // A file that another member's path goes through: no unpacking could make
  // both, and the disk is not to blame.
  for (long long i = 0, at = 0; ok && i < (long long)count; i++) {
    take_member(&table, &at, &m, why, ws);
    std::string name(m.name);
    for (size_t s = name.find('/'); ok && s != std::string::npos && s + 1 < name.size();
         s = name.find('/', s + 1))
      if (names.count(name.substr(0, s)) && !folders.count(name.substr(0, s)))
        ok = say(why, ws, "member \"%s\" lies under the file \"%s\"", m.name,
                 name.substr(0, s).c_str());
  }
  for (long long i = 0, at = 0; ok && i < (long long)count; i++) {
    take_member(&table, &at, &m, why, ws);
    ok = each(m);
  }
  zip_table_free(&table);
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
  ZipEntry entry{};
  entry.local = m.local;
  long long at = zip_member_data(u->fd, &entry);
  if (at < 0) return say(why, ws, "member \"%s\" is damaged", m.name);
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
