// Fuzzes the signature and key file readers: no crash, no read past the
// input, a refusal leaves a zeroed record, and an accepted signature holds a
// terminated comment without a line end, of the length it says.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "minisig.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // A copy of exactly size bytes, so a read past the input is caught.
  char *text = (char *)malloc(size ? size : 1);
  if (!text) return 0;
  memcpy(text, data, size);
  static Minisig m;
  static const Minisig zero{};
  if (minisig_parse(text, size, &m)) {
    if (m.comment_len >= sizeof m.comment || m.comment[m.comment_len] != 0) abort();
    if (strlen(m.comment) != m.comment_len || strpbrk(m.comment, "\r\n")) abort();
    char v[32];
    if (minisig_comment_word(&m, "version:", v, sizeof v) && strpbrk(v, " \t")) abort();
  } else if (memcmp(&m, &zero, sizeof m) != 0) {
    abort();
  }
  MinisigKey k;
  static const MinisigKey kzero{};
  if (!minisig_key_parse(text, size, &k) && memcmp(&k, &kzero, sizeof k) != 0) abort();
  free(text);
  return 0;
}
