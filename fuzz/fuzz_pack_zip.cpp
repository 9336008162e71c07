// Fuzzes the HD pack's zip reader: the input is a part's zip. No crash, no
// read past it; a refusal leaves a zeroed table and says why; what the check
// accepts unpacks or fails with a reason, and what it refuses never unpacks,
// so a part is judged whole before anything of it is written. Unpacking goes
// into a folder of the harness's own, emptied after every input.
#include <ftw.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "fuzz_dir.h"
#include "pack_zip.h"

static char g_dir[] = "/tmp/fuzz_pack_zip_XXXXXX";
static char g_out[sizeof g_dir + 8];

static int empty_one(const char *path, const struct stat *, int, struct FTW *f) {
  if (f->level > 0) remove(path);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (!g_out[0]) {
    fuzz_dir_make(g_dir);
    snprintf(g_out, sizeof g_out, "%s/out", g_dir);
    if (mkdir(g_out, 0755) != 0) abort();
  }
  int fd = memfd_create("part", 0);
  if (fd < 0) return 0;
  if (write(fd, data, size) != (ssize_t)size) abort();
  PackZip z;
  char why[300];
  int checked = pack_zip_check(fd, (long long)size, &z, why, sizeof why);
  if (!checked && (z.members != 0 || z.bytes != 0 || !why[0])) abort();
  if (checked && (z.members < 0 || z.bytes < 0)) abort();
  int unpacked = pack_zip_unpack(fd, (long long)size, g_out, nullptr, nullptr, why, sizeof why);
  if (unpacked && !checked) abort();
  if (!unpacked && !why[0]) abort();
  close(fd);
  nftw(g_out, empty_one, 16, FTW_DEPTH | FTW_PHYS);
  return 0;
}
