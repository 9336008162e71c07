// Fuzzes the rule that picks a zip's ROM member by its name, the one the
// build script follows with unzip. Always: no read outside the name's bytes;
// a name taken as the ROM ends in ".nds", is no Mac junk, and is one unzip
// can be given back: no NUL, no control byte, at most ZIP_NAME_MAX bytes;
// a name that is skipped stays skipped with anything after a NUL changed.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include <vector>

#include "lnch_rom.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::vector<char> name(data, data + size);  // exactly the input: no NUL after it
  int kind = rom_zip_name(name.data(), name.size());
  if (kind != ZIP_SKIP && kind != ZIP_ROM && kind != ZIP_UNNAMEABLE) abort();
  if (kind == ZIP_ROM) {
    if (size < 4 || size > (size_t)ZIP_NAME_MAX || strncasecmp(name.data() + size - 4, ".nds", 4))
      abort();
    for (char c : name)
      if ((unsigned char)c < ' ' || c == 0x7F) abort();
    if (size >= 9 && memcmp(name.data(), "__MACOSX/", 9) == 0) abort();
  }
  // unzip sees a name only up to a NUL: what follows cannot make it a ROM.
  void *nul = size ? memchr(name.data(), 0, size) : nullptr;
  if (nul && kind == ZIP_SKIP) {
    size_t shown = (size_t)((char *)nul - name.data());
    for (size_t i = shown + 1; i < size; i++) name[i] = 'x';
    if (rom_zip_name(name.data(), size) != ZIP_SKIP) abort();
  }
  return 0;
}
