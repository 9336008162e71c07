// Fuzzes the reading of a port's roms.txt. Always: no crash, no read outside
// the text (it need not end in a NUL), at most ROM_LIST_MAX codes, each four
// capital letters or digits taken from the text.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "lnch_rom.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::vector<char> text(data, data + size);  // exactly the input: no NUL after it
  RomList list;
  int skipped = rom_list_parse(text.data(), text.size(), &list);
  if (skipped < 0 || list.count < 0 || list.count > ROM_LIST_MAX) abort();
  for (int i = 0; i < list.count; i++) {
    if (strlen(list.code[i]) != 4) abort();
    for (int k = 0; k < 4; k++) {
      char c = list.code[i][k];
      if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) abort();
    }
    if (!memmem(text.data(), text.size(), list.code[i], 4)) abort();
  }
  return 0;
}
