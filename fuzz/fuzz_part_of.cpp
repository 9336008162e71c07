// Fuzzes the reader of the note kept beside a download's part: no crash, no
// read past the text, and whatever it reads is what update_part_note writes
// again byte for byte (the line feed aside). Replay: ./fuzz_part_of FILE...
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "lnch_update.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  char *text = (char *)malloc(size ? size : 1);  // exact size: any over-read is caught
  memcpy(text, data, size);
  PartOf of;
  if (update_part_of_parse(text, size, &of)) {
    if (of.size <= 0 || !of.tag[0] || !memchr(of.tag, 0, sizeof of.tag)) abort();
    UpdateAsset a{};
    memcpy(a.tag, of.tag, sizeof a.tag);
    a.size = of.size;
    a.has_digest = of.has_digest;
    memcpy(a.sha256, of.sha256, 32);
    char note[160];
    int n = update_part_note(&a, note, sizeof note);
    size_t line = size && text[size - 1] == '\n' ? size - 1 : size;
    // The digest's hex may have come in upper case; the note writes lower.
    if (n <= 0 || (size_t)n - 1 != line || strncasecmp(note, text, line) != 0) abort();
  }
  free(text);
  return 0;
}
