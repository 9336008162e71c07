// Fuzzes the version order: no crash, no read past the tag, no overflow (the
// sanitizers watch the arithmetic), keys of -1 or more, and update_newer a
// strict order (never both a newer than b and b newer than a). The input is
// split at its first NUL byte into two tags.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "update.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  char *buf = (char *)malloc(size + 2);
  memcpy(buf, data, size);
  buf[size] = '\0';
  buf[size + 1] = '\0';
  const char *a = buf, *b = buf + strlen(buf) + 1;
  long long ka = version_key(a), kb = version_key(b);
  if (ka < -1 || kb < -1) abort();
  if ((a[0] == 'v' || a[0] == 'V') != (ka >= 0)) abort();
  if (update_newer(a, b) && update_newer(b, a)) abort();
  if (update_newer(a, b) != (ka > kb)) abort();
  free(buf);
  return 0;
}
