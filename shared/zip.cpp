// zip: the reader of zip tables; see zip.h. Every figure is read from the
// central directory and bounded by the file before it is used, so a
// doctored archive cannot send a caller outside the file or past the
// directory.
#include "zip.h"

#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include "files.h"

// ------------------------------------------------------------ [constants] --

static constexpr unsigned SIG_END = 0x06054b50;      // end of central directory
static constexpr unsigned SIG_CENTRAL = 0x02014b50;  // a central directory entry
static constexpr unsigned SIG_LOCAL = 0x04034b50;    // a local file header
static constexpr int END_SIZE = 22, ENTRY_SIZE = 46, LOCAL_SIZE = 30;
static constexpr int COMMENT_MAX = 65535;            // the end record's comment, at most
static constexpr long long ZIP64_MARK = 0xffffffffLL;  // "the real value is in a zip64 field"
static constexpr unsigned HOST_UNIX = 3;

// -------------------------------------------------------------- [helpers] --

static unsigned u16(const unsigned char *p) { return p[0] | (unsigned)p[1] << 8; }
static unsigned u32(const unsigned char *p) { return u16(p) | (unsigned)u16(p + 2) << 16; }

// --------------------------------------------------------------- [public] --

int zip_table_read(int fd, long long size, ZipTable *t) {
  *t = ZipTable{};
  // The end record is the last signature in the tail, which a comment may follow.
  static thread_local unsigned char tail[END_SIZE + COMMENT_MAX];
  long long n = size < (long long)sizeof tail ? size : (long long)sizeof tail;
  if (n < END_SIZE || file_read_at(fd, tail, (size_t)n, size - n) != n) return ZIP_NOT_ZIP;
  long long at = -1;
  for (long long i = n - END_SIZE; i >= 0; i--)
    if (u32(tail + i) == SIG_END) {
      at = i;
      break;
    }
  if (at < 0) return ZIP_NOT_ZIP;
  const unsigned char *e = tail + at;
  unsigned entries = u16(e + 10);
  long long cd_size = u32(e + 12), cd_at = u32(e + 16);
  if (u16(e + 4) != 0 || u16(e + 6) != 0 || entries != u16(e + 8)) return ZIP_IN_PIECES;
  if (entries == 0xffff || cd_size == ZIP64_MARK || cd_at == ZIP64_MARK) return ZIP_ZIP64;
  if (cd_size > ZIP_TABLE_MAX || cd_at + cd_size > size - n + at) return ZIP_DAMAGED_TABLE;
  t->bytes = (unsigned char *)malloc((size_t)cd_size + 1);
  if (!t->bytes) return ZIP_NO_MEMORY;
  if (file_read_at(fd, t->bytes, (size_t)cd_size, cd_at) != cd_size) {
    zip_table_free(t);
    return ZIP_DAMAGED_TABLE;
  }
  t->len = cd_size;
  t->at = cd_at;
  t->count = entries;
  return ZIP_TABLE_READ;
}

void zip_table_free(ZipTable *t) {
  free(t->bytes);
  *t = ZipTable{};
}

int zip_member_next(const ZipTable *t, long long *pos, ZipEntry *m) {
  *m = ZipEntry{};
  const unsigned char *p = t->bytes + *pos;
  if (*pos + ENTRY_SIZE > t->len || u32(p) != SIG_CENTRAL) return 0;
  size_t nlen = u16(p + 28);
  long long next = *pos + ENTRY_SIZE + (long long)nlen + u16(p + 30) + u16(p + 32);
  if (next > t->len) return 0;
  *pos = next;
  m->name = (const char *)p + ENTRY_SIZE;
  m->name_len = nlen;
  m->kind = nlen > 0 && m->name[nlen - 1] == '/' ? ZIP_KIND_FOLDER : ZIP_KIND_FILE;
  unsigned mode = u32(p + 38) >> 16;
  // Only an archive made on Unix says what kind a member is in its mode.
  if (u16(p + 4) >> 8 == HOST_UNIX && mode != 0) {
    unsigned kind = mode & S_IFMT;
    if (kind == S_IFLNK) m->kind = ZIP_KIND_LINK;
    else if (kind == S_IFDIR) m->kind = ZIP_KIND_FOLDER;
    else if (kind != 0 && kind != S_IFREG) m->kind = ZIP_KIND_OTHER;
  }
  m->flags = u16(p + 8);
  m->method = u16(p + 10);
  m->crc = u32(p + 16);
  m->csize = u32(p + 20);
  m->usize = u32(p + 24);
  m->local = u32(p + 42);
  return 1;
}

int zip_member_unreadable(const ZipEntry *m) {
  if (m->flags & 1) return ZIP_MEMBER_ENCRYPTED;
  if (m->csize == ZIP64_MARK || m->usize == ZIP64_MARK || m->local == ZIP64_MARK)
    return ZIP_MEMBER_ZIP64;
  if (m->method != 0 && m->method != 8) return ZIP_MEMBER_METHOD;
  return ZIP_MEMBER_OK;
}

int zip_member_refusal(const ZipTable *t, const ZipEntry *m) {
  if (m->kind == ZIP_KIND_LINK) return ZIP_MEMBER_LINK;
  if (m->kind == ZIP_KIND_OTHER) return ZIP_MEMBER_NOT_FILE;
  if (int r = zip_member_unreadable(m)) return r;
  if ((m->method == 0 && m->csize != m->usize) || m->local + LOCAL_SIZE + m->csize > t->at ||
      (m->kind == ZIP_KIND_FOLDER && m->usize != 0))
    return ZIP_MEMBER_DAMAGED;
  return ZIP_MEMBER_OK;
}

long long zip_member_data(int fd, const ZipEntry *m) {
  unsigned char head[LOCAL_SIZE];
  if (file_read_at(fd, head, LOCAL_SIZE, m->local) != LOCAL_SIZE || u32(head) != SIG_LOCAL)
    return -1;
  return m->local + LOCAL_SIZE + u16(head + 26) + u16(head + 28);
}
