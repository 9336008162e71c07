// A DS cartridge header made for a test: title and game code in place and a
// right check value, so lnch_rom reads it as a DS ROM.
#pragma once
#include <string>

#include "lnch_rom.h"

// A header of ROM_HEADER_SIZE bytes with title and code and a right check value.
inline std::string header(const std::string &title, const std::string &code) {
  std::string h(ROM_HEADER_SIZE, '\0');
  h.replace(0, title.size(), title);
  h.replace(0x0C, code.size(), code);
  unsigned crc = rom_crc16((const unsigned char *)h.data(), 0x15E);
  h[0x15E] = (char)(crc & 0xFF);
  h[0x15F] = (char)(crc >> 8);
  return h;
}
