// The shared zip reader: what its table and each member are judged to be,
// on archives made byte by byte so that each fault stands alone.
#include <gtest/gtest.h>
#include <stdint.h>
#include <sys/mman.h>
#include <unistd.h>

#include <string>

#include "zip.h"

namespace {

// Low byte first, as zip stores its numbers; put32 writes its low half first for the same reason,
// so 0x04034b50 comes out as the bytes 50 4b 03 04, "PK" and then 3 and 4.
void put16(std::string &s, uint32_t v) { s += (char)(v & 255), s += (char)(v >> 8 & 255); }
void put32(std::string &s, uint32_t v) { put16(s, v & 0xFFFF), put16(s, v >> 16); }

// The one member of a test archive, as its central entry states it.
struct Entry {
  std::string name = "tex/a.png";
  std::string data = "pixels";
  unsigned mode = 0100644, flags = 0, method = 0;
  long long csize = -1, usize = -1;  // -1: the data's length
  uint32_t local_shift = 0;          // added to the stated local header offset
};

// An archive of e, stored, then its end record as made; end_disk: the
// disk numbers the end record states.
std::string zip_of(const Entry &e, unsigned end_disk = 0, uint32_t dir_shift = 0,
                   unsigned count = 1) {
  // Each size falls back to the data's length on its own, so setting only usize to 100 leaves
  // csize at 6 and the two disagree. Both headers get the same pair.
  uint32_t cs = e.csize < 0 ? (uint32_t)e.data.size() : (uint32_t)e.csize;
  uint32_t us = e.usize < 0 ? (uint32_t)e.data.size() : (uint32_t)e.usize;
  std::string z, dir;
  put32(z, 0x04034b50), put16(z, 20), put16(z, e.flags), put16(z, e.method), put32(z, 0);
  // The first zero is the CRC field, left unset here and in the central entry, so no case here
  // depends on a checksum.
  put32(z, 0), put32(z, cs), put32(z, us), put16(z, (uint32_t)e.name.size()), put16(z, 0);
  z += e.name + e.data;
  // The 3 in the high byte marks the entry as made on Unix, which gives the upper half of the
  // external attributes its meaning as a file mode.
  put32(dir, 0x02014b50), put16(dir, 3u << 8 | 20), put16(dir, 20), put16(dir, e.flags);
  put16(dir, e.method), put32(dir, 0), put32(dir, 0), put32(dir, cs), put32(dir, us);
  put16(dir, (uint32_t)e.name.size()), put16(dir, 0), put16(dir, 0), put16(dir, 0), put16(dir, 0);
  // The member starts at offset 0, so local_shift alone is the stated offset.
  put32(dir, e.mode << 16), put32(dir, e.local_shift), dir += e.name;
  // Taken before the directory is appended, so it is the directory's true offset: 30 + 9 + 6 = 45
  // for the default entry.
  uint32_t at = (uint32_t)z.size();
  z += dir;
  // The end record is 22 bytes with no comment; the "cut short" case relies on that length to
  // slice it off.
  put32(z, 0x06054b50), put16(z, end_disk), put16(z, end_disk), put16(z, count), put16(z, count);
  put32(z, (uint32_t)dir.size()), put32(z, at + dir_shift), put16(z, 0);
  return z;
}

// Returns a descriptor the caller must close, or -1; a short write counts as failure.
int memfile(const std::string &bytes) {
  int fd = memfd_create("zip", 0);
  if (fd >= 0 && write(fd, bytes.data(), bytes.size()) != (ssize_t)bytes.size()) {
    close(fd);
    return -1;
  }
  // Writing left the position at the end. It must be 0 here because TableRefusals later checks
  // that the reader did not move it.
  if (fd >= 0) lseek(fd, 0, SEEK_SET);
  return fd;
}

}  // namespace

TEST(Zip, TableRefusals) {
  Entry plain;
  // With the default entry the directory is 55 bytes at 45 and the end record starts at 100. A
  // dir_shift of 1 makes the directory end at 101, one byte inside that record. The cut file keeps
  // only 10 bytes before a record that still states offset 45.
  struct Case {
    const char *what;
    std::string bytes;
    int expect;
  } cases[] = {
      {"a plain archive", zip_of(plain), ZIP_TABLE_READ},
      {"no end record", "just some text, no archive at all", ZIP_NOT_ZIP},
      {"shorter than an end record", "PK\x05\x06", ZIP_NOT_ZIP},
      {"several disks", zip_of(plain, 1), ZIP_IN_PIECES},
      {"zip64 entry count", zip_of(plain, 0, 0, 0xffff), ZIP_ZIP64},
      {"directory past the end record", zip_of(plain, 0, 1), ZIP_DAMAGED_TABLE},
      // A cut download: the first half of the file, then its end record.
      {"cut short", zip_of(plain).substr(0, 10) + zip_of(plain).substr(zip_of(plain).size() - 22),
       ZIP_DAMAGED_TABLE},
  };
  for (const Case &c : cases) {
    int fd = memfile(c.bytes);
    ASSERT_GE(fd, 0);
    // Left uninitialised on purpose of the check below: a refusal has to set bytes to null itself.
    ZipTable t;
    int got = zip_table_read(fd, (long long)c.bytes.size(), &t);
    EXPECT_EQ(c.expect, got) << c.what;
    if (got != ZIP_TABLE_READ) {
      EXPECT_EQ(nullptr, t.bytes) << c.what;
    }
    EXPECT_EQ(0, lseek(fd, 0, SEEK_CUR)) << c.what << ": the position moved";
    // Runs after refusals too, so freeing must accept a table whose bytes are null.
    zip_table_free(&t);
    close(fd);
  }
}

TEST(Zip, MemberKindsRefusalsAndData) {
  // Applies one change to a fresh default entry, so each row shows only what differs from a plain
  // file.
  auto with = [](auto change) {
    Entry e;
    change(e);
    return e;
  };
  // Kind, refusal and data_found are separate verdicts: an encrypted member is still a file, and a
  // missing local header shows only when the data is looked up. The zip64 row also has unequal
  // stored sizes, so it pins ZIP64 as the answer ahead of DAMAGED.
  struct Case {
    const char *what;
    Entry e;
    int kind, refusal, data_found;
  } cases[] = {
      {"a file", Entry{}, ZIP_KIND_FILE, ZIP_MEMBER_OK, 1},
      {"a folder by its name", with([](Entry &e) { e.name = "tex/", e.data = "", e.mode = 0; }),
       ZIP_KIND_FOLDER, ZIP_MEMBER_OK, 1},
      {"a folder by its mode", with([](Entry &e) { e.data = "", e.mode = 040755; }),
       ZIP_KIND_FOLDER, ZIP_MEMBER_OK, 1},
      {"a folder with bytes", with([](Entry &e) { e.name = "tex/"; }), ZIP_KIND_FOLDER,
       ZIP_MEMBER_DAMAGED, 1},
      {"a link", with([](Entry &e) { e.mode = 0120777; }), ZIP_KIND_LINK, ZIP_MEMBER_LINK, 1},
      {"a pipe", with([](Entry &e) { e.mode = 010644; }), ZIP_KIND_OTHER, ZIP_MEMBER_NOT_FILE, 1},
      {"encrypted", with([](Entry &e) { e.flags = 1; }), ZIP_KIND_FILE, ZIP_MEMBER_ENCRYPTED, 1},
      {"a zip64 size", with([](Entry &e) { e.usize = 0xffffffffLL; }), ZIP_KIND_FILE,
       ZIP_MEMBER_ZIP64, 1},
      {"another method", with([](Entry &e) { e.method = 12; }), ZIP_KIND_FILE, ZIP_MEMBER_METHOD,
       1},
      {"stored with two sizes", with([](Entry &e) { e.usize = 100; }), ZIP_KIND_FILE,
       ZIP_MEMBER_DAMAGED, 1},
      {"data past the directory", with([](Entry &e) { e.csize = e.usize = 4000; }),
       ZIP_KIND_FILE, ZIP_MEMBER_DAMAGED, 1},
      {"no local header there", with([](Entry &e) { e.local_shift = 3; }), ZIP_KIND_FILE,
       ZIP_MEMBER_OK, 0},
  };
  for (const Case &c : cases) {
    std::string bytes = zip_of(c.e);
    int fd = memfile(bytes);
    ASSERT_GE(fd, 0);
    ZipTable t;
    // A fault in a member must not make the table itself unreadable.
    ASSERT_EQ(ZIP_TABLE_READ, zip_table_read(fd, (long long)bytes.size(), &t)) << c.what;
    long long pos = 0;
    ZipEntry m;
    ASSERT_EQ(1, zip_member_next(&t, &pos, &m)) << c.what;
    // One entry must use up the whole table, which is what lets the second call below report the
    // end.
    EXPECT_EQ(t.len, pos) << c.what;
    EXPECT_EQ(c.e.name, std::string(m.name, m.name_len)) << c.what;
    EXPECT_EQ(c.kind, m.kind) << c.what;
    EXPECT_EQ(c.refusal, zip_member_refusal(&t, &m)) << c.what;
    long long at = zip_member_data(fd, &m);
    // For the default entry the data starts at 30 + 9 = 39. An unexpected -1 becomes a huge offset
    // and substr throws, so even the empty folders check that a position was found.
    if (c.data_found)
      EXPECT_EQ(c.e.data, bytes.substr((size_t)at, c.e.data.size())) << c.what;
    else
      EXPECT_EQ(-1, at) << c.what;
    // Past the last entry there is none.
    EXPECT_EQ(0, zip_member_next(&t, &pos, &m)) << c.what;
    zip_table_free(&t);
    close(fd);
  }
}
