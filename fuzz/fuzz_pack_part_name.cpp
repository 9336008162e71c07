// Fuzzes what a part's signature says it is (pack_part_name): the input is
// the trusted comment. No crash, no read past it; a refusal leaves a zeroed
// name; an accepted one is part k of n of pack N with 1 <= k <= n <=
// PACK_PARTS_MAX and N above 0, and the comment holds those very words.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "minisig.h"
#include "pack_plan.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static Minisig sig;
  sig = Minisig{};
  if (size >= sizeof sig.comment) return 0;
  memcpy(sig.comment, data, size);
  sig.comment_len = size;
  PackPartName n;
  if (!pack_part_name(&sig, &n)) {
    if (n.number != 0 || n.part != 0 || n.parts != 0) abort();
    return 0;
  }
  if (n.number < 1 || n.part < 1 || n.part > n.parts || n.parts > PACK_PARTS_MAX) abort();
  char words[64];
  snprintf(words, sizeof words, "hd-pack:%d", n.number);
  if (!memmem(sig.comment, size, words, strlen(words))) abort();
  snprintf(words, sizeof words, "part:%d/%d", n.part, n.parts);
  if (!memmem(sig.comment, size, words, strlen(words))) abort();
  return 0;
}
