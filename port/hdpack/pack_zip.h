// pack_zip: the zip archives an HD pack is made of, read with zlib. Only the
// plain kinds a pack needs are taken: members stored or deflated, regular
// files and folders, names relative to the pack's folder. Anything else (a
// link, an absolute name, a name with "..", an encrypted member, a zip64
// archive, a duplicate name, a member whose path goes through a file
// member) refuses the whole archive before a byte of it
// is unpacked, so a refused part leaves nothing behind. Pure functions over
// the caller's descriptors; any thread.
#pragma once
#include <stddef.h>

// The checked table of an archive.
struct PackZip {
  long long members;  // files and folders in it
  long long bytes;    // their unpacked size in all
};

// Reads and checks the table of the zip open as fd (a regular file of size
// bytes). 1 every member may be unpacked, *out filled; 0 refused, why (size
// bytes, terminated) says which member and why, *out zeroed.
int pack_zip_check(int fd, long long size, PackZip *out, char *why, size_t why_size);

// Called while members are written: bytes unpacked so far of this archive.
typedef void (*PackZipProgress)(long long done, void *ctx);

// Unpacks the zip open as fd (of size bytes) into the folder dir, which the
// caller made empty and which nothing else writes to; the archive is checked
// first as by pack_zip_check, and each member's size and CRC-32 are checked
// as it is written. 1 all unpacked; 0 refused or failed (a damaged member,
// a full disk: why says so, with errno's text), dir then holds part of it
// for the caller to remove. progress may be null.
int pack_zip_unpack(int fd, long long size, const char *dir, PackZipProgress progress, void *ctx,
                    char *why, size_t why_size);
