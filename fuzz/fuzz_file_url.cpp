// Fuzzes the file: URL of a folder: the input is the folder's path (it
// stops at a NUL byte; a "/" goes before a relative one). Always: the URL
// starts with "file:///" and reads back as that very path; any text read as
// a URL gives a path or a refusal, never a crash.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "lnch_link.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string raw((const char *)data, size);
  raw.resize(strlen(raw.c_str()));
  if (raw.size() > 4000) raw.resize(4000);  // within the buffers below
  std::string path = raw[0] == '/' ? raw : "/" + raw;
  char url[3 * 4096 + 16], back[4096];
  if (link_file_url(path.c_str(), url, sizeof url) != 1) abort();
  if (strncmp(url, "file:///", 8) != 0) abort();
  if (link_url_path(url, back, sizeof back) != 1 || path != back) abort();
  // The reader on its own, over any text: a path it gives is absolute.
  int r = link_url_path(raw.c_str(), back, sizeof back);
  if (r == 1 ? back[0] != '/' : back[0] != 0) abort();
  return 0;
}
