// Fuzzes what a drop on the window names: the input is the dropped text (it
// stops at a NUL byte). Always: what is taken is an absolute path; an
// absolute path is taken as it is; a file: URL made of a path gives that
// path back; nothing else is taken.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include <string>

#include "lnch_link.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string dropped((const char *)data, size);
  dropped.resize(strlen(dropped.c_str()));
  char path[4096];
  int r = link_drop_path(dropped.c_str(), path, sizeof path);
  if (r != 0 && r != 1) abort();
  if (r == 1 && path[0] != '/') abort();
  if (r == 0 && path[0]) abort();
  if (!dropped.empty() && dropped[0] == '/' && dropped.size() < sizeof path && (r != 1 || dropped != path))
    abort();
  if (r == 1 && dropped[0] != '/' && strncasecmp(dropped.c_str(), "file:", 5) != 0) abort();
  // The same path as a URL comes back as it was.
  if (r == 1) {
    char url[3 * 4096 + 16], back[4096];
    if (link_file_url(path, url, sizeof url) == 1 &&
        (link_drop_path(url, back, sizeof back) != 1 || strcmp(back, path) != 0))
      abort();
  }
  return 0;
}
