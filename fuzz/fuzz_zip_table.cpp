// Fuzzes the shared zip reader: the input is an archive. No crash, no read
// past the file or the directory; a table that is not read leaves nothing
// kept; every entry's name lies inside the directory, every refusal is one
// of the reader's reasons, and a member's data never starts before its
// local header.
#include <stdint.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

#include "zip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  int fd = memfd_create("zip", 0);
  if (fd < 0) return 0;
  if (write(fd, data, size) != (ssize_t)size) abort();
  ZipTable t;
  int r = zip_table_read(fd, (long long)size, &t);
  if (r != ZIP_TABLE_READ && (t.bytes || t.len || t.count)) abort();
  if (r == ZIP_TABLE_READ && (t.at < 0 || t.at + t.len > (long long)size)) abort();
  long long pos = 0;
  ZipEntry m;
  for (unsigned i = 0; r == ZIP_TABLE_READ && i < t.count && zip_member_next(&t, &pos, &m); i++) {
    const unsigned char *name = (const unsigned char *)m.name;
    if (pos > t.len || name < t.bytes || name + m.name_len > t.bytes + t.len) abort();
    int why = zip_member_refusal(&t, &m);
    if (why < ZIP_MEMBER_OK || why > ZIP_MEMBER_DAMAGED) abort();
    long long at = zip_member_data(fd, &m);
    if (at >= 0 && at < m.local + 30) abort();
  }
  zip_table_free(&t);
  close(fd);
  return 0;
}
