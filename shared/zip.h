// zip: the one reader of zip archives' tables, shared by the launcher's ROM
// intake and the HD pack tool. It finds the end record, reads the central
// directory whole (the one source of truth for names, kinds and sizes),
// walks its entries, judges each member by what a plain archive may hold,
// and finds a member's data behind its local header. The bytes themselves
// (stored or deflated) are the caller's to read. Pure over the caller's
// descriptor, read with pread so that its position is left alone; any
// thread.
#pragma once
#include <stddef.h>

// The largest central directory read: a pack of many thousand textures
// needs a few megabytes, and nothing a player has needs more.
constexpr long long ZIP_TABLE_MAX = 64LL << 20;

// A central directory read into memory.
struct ZipTable {
  unsigned char *bytes;  // the directory, owned: zip_table_free releases it
  long long len;         // its length in bytes
  long long at;          // where it starts in the file, where members' data must end
  unsigned count;        // the entries the end record announces
};

// What zip_table_read found.
enum {
  ZIP_TABLE_READ = 1,
  ZIP_NOT_ZIP = 0,          // no end record in the file's tail (or the tail cannot be read)
  ZIP_IN_PIECES = -1,       // an archive spanning several disks
  ZIP_ZIP64 = -2,           // a zip64 archive: its figures are elsewhere
  ZIP_DAMAGED_TABLE = -3,   // the directory lies outside the file, over ZIP_TABLE_MAX or cannot be read
  ZIP_NO_MEMORY = -4,
};

// Reads the central directory of the zip open as fd (a regular file of size
// bytes) into *t. ZIP_TABLE_READ, *t then to be released with
// zip_table_free; any other result above, *t then empty (bytes null).
int zip_table_read(int fd, long long size, ZipTable *t);

// Releases what zip_table_read kept; t is left empty. An empty t is fine.
void zip_table_free(ZipTable *t);

// What a member's entry says it is.
enum { ZIP_KIND_FILE = 0, ZIP_KIND_FOLDER = 1, ZIP_KIND_LINK = 2, ZIP_KIND_OTHER = 3 };

// One entry of the central directory.
struct ZipEntry {
  const char *name;     // into the table, name_len bytes, not terminated (may hold a NUL)
  size_t name_len;
  int kind;             // ZIP_KIND_*: a name ending in "/" or a Unix folder mode is a folder
  unsigned flags;       // general purpose bits (bit 0: encrypted)
  unsigned method;      // 0 stored, 8 deflated, anything else unread here
  unsigned crc;         // CRC-32 of the unpacked bytes
  long long csize;      // bytes stored in the archive
  long long usize;      // bytes once unpacked
  long long local;      // offset of its local header
};

// The entry at *pos of t into *m; *pos moves past it. 1 read; 0 the entry
// runs past the directory or has no entry signature (*m then zeroed).
int zip_member_next(const ZipTable *t, long long *pos, ZipEntry *m);

// Why a member cannot be unpacked as a plain archive's, the first that holds.
enum {
  ZIP_MEMBER_OK = 0,
  ZIP_MEMBER_LINK = 1,       // a symbolic link
  ZIP_MEMBER_NOT_FILE = 2,   // a device, a pipe or a socket
  ZIP_MEMBER_ENCRYPTED = 3,
  ZIP_MEMBER_ZIP64 = 4,      // a size or offset kept in a zip64 field
  ZIP_MEMBER_METHOD = 5,     // compressed with neither store nor deflate
  ZIP_MEMBER_DAMAGED = 6,    // stored with two sizes, a folder with bytes, data past the directory
};

// Judges m of t. ZIP_MEMBER_OK or the first reason above.
int zip_member_refusal(const ZipTable *t, const ZipEntry *m);

// Whether m's bytes can be read here at all, whatever kind of member it is:
// ZIP_MEMBER_ENCRYPTED, ZIP_MEMBER_ZIP64 or ZIP_MEMBER_METHOD, the first
// that holds, else ZIP_MEMBER_OK. The part of zip_member_refusal that a
// reader of one member's start (the ROM intake) asks.
int zip_member_unreadable(const ZipEntry *m);

// Where m's bytes begin in fd: past its local header, its name and its extra
// field. The offset, or -1 when that header cannot be read or is none.
long long zip_member_data(int fd, const ZipEntry *m);
