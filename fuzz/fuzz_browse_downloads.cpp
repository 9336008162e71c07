// Fuzzes browse_downloads_in on a user-dirs.dirs text: no crash, no read past
// the text, and a found folder that is absolute, fits, and is not home.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "lnch_browse.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static constexpr char HOME[] = "/home/player";
  std::string text((const char *)data, size);  // ends in a NUL, as a file read does
  char out[64];
  if (browse_downloads_in(text.c_str(), HOME, out, sizeof out)) {
    if (out[0] != '/' || strlen(out) >= sizeof out || strcmp(out, HOME) == 0) abort();
  } else if (out[0] != 0) {
    abort();
  }
  return 0;
}
