// Fuzzes the browser's places from a user-dirs.dirs text, with a home
// folder that exists: no crash, and every place an absolute folder path
// that fits whole, none twice, at most the number asked for.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <string>

#include "fuzz_dir.h"
#include "lnch_browse.h"

static char g_home[] = "/tmp/fuzz-places-XXXXXX";

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzz_dir_make(g_home);
  std::string dl = std::string(g_home) + "/Downloads";
  mkdir(dl.c_str(), 0755);
  mkdir((std::string(g_home) + "/dl").c_str(), 0755);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string text((const char *)data, size);  // ends in a NUL, as a file read does
  static const char *const roots[] = {g_home, nullptr};
  BrowsePlace places[BROWSE_PLACES];
  int n = browse_places(places, BROWSE_PLACES, g_home, g_home, text.c_str(), "dl", roots);
  if (n < 0 || n > BROWSE_PLACES) abort();
  for (int i = 0; i < n; i++) {
    const char *p = places[i].path;
    struct stat st;
    if (p[0] != '/' || strlen(p) >= BROWSE_PATH || stat(p, &st) != 0 || !S_ISDIR(st.st_mode)) abort();
    for (int j = 0; j < i; j++)
      if (strcmp(places[j].path, p) == 0) abort();
  }
  return 0;
}
