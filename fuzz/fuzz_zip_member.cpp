// Fuzzes the launcher's choice of a zip's ROM member against the build
// script's. The input is the zip's member names, in order, separated by the
// byte 0xFF (at most 16); each member is stored and holds a DS header whose
// title names it ("M00", "M01", ...). The launcher's side is the real
// reading of the zip (rom_check_fd on the file in memory). The script's side
// is its rule restated over the names as "unzip -Z1" prints them (cut at a
// NUL, a control byte as "^" and a letter): the first name that is no
// folder, not under __MACOSX/, whose last part does not start with "._" and
// that ends in .nds in any case; then it builds only when unzip can be given
// that name back (as many bytes as the zip stores, ZIP_NAME_MAX at most).
// Always: the launcher accepts exactly the zips the script builds, and
// takes the same member. Running the script itself per input would be
// thousands of times slower; the table test runs both on crafted zips.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <zlib.h>

#include "lnch_rom.h"

static void put16(std::string &s, uint32_t v) { s += (char)(v & 255), s += (char)(v >> 8 & 255); }
static void put32(std::string &s, uint32_t v) { put16(s, v & 0xFFFF), put16(s, v >> 16); }

// A zip of stored members with these names and contents.
static std::string zip_of(const std::vector<std::string> &names, const std::vector<std::string> &data) {
  std::string zip, dir;
  for (size_t i = 0; i < names.size(); i++) {
    uint32_t crc = (uint32_t)crc32(0, (const Bytef *)data[i].data(), (uInt)data[i].size());
    uint32_t at = (uint32_t)zip.size(), len = (uint32_t)data[i].size();
    put32(zip, 0x04034b50), put16(zip, 20), put16(zip, 0), put16(zip, 0), put32(zip, 0);
    put32(zip, crc), put32(zip, len), put32(zip, len), put16(zip, (uint32_t)names[i].size()), put16(zip, 0);
    zip += names[i] + data[i];
    put32(dir, 0x02014b50), put16(dir, 20), put16(dir, 20), put16(dir, 0), put16(dir, 0), put32(dir, 0);
    put32(dir, crc), put32(dir, len), put32(dir, len), put16(dir, (uint32_t)names[i].size());
    put16(dir, 0), put16(dir, 0), put16(dir, 0), put16(dir, 0), put32(dir, 0), put32(dir, at);
    dir += names[i];
  }
  uint32_t dir_at = (uint32_t)zip.size();
  zip += dir;
  put32(zip, 0x06054b50), put16(zip, 0), put16(zip, 0), put16(zip, (uint32_t)names.size());
  put16(zip, (uint32_t)names.size()), put32(zip, (uint32_t)dir.size()), put32(zip, dir_at), put16(zip, 0);
  return zip;
}

// A name as unzip -Z1 prints it.
static std::string shown(const std::string &name) {
  std::string out;
  for (char c : name.substr(0, name.find('\0'))) {
    unsigned char b = (unsigned char)c;
    if (b < ' ' || b == 0x7F) out += '^', out += (char)(b ^ 0x40);
    else out += c;
  }
  return out;
}

// The script's member: its index, or -1 when it finds none or refuses it.
static int script_choice(const std::vector<std::string> &names) {
  for (size_t i = 0; i < names.size(); i++) {
    std::string s = shown(names[i]);
    size_t slash = s.rfind('/');
    std::string last = slash == std::string::npos ? s : s.substr(slash + 1);
    if (!s.empty() && s.back() == '/') continue;
    if (s.compare(0, 9, "__MACOSX/") == 0) continue;
    if (last.compare(0, 2, "._") == 0) continue;
    if (s.size() < 4 || strcasecmp(s.c_str() + s.size() - 4, ".nds") != 0) continue;
    // Only a name unzip shows as it is can be given back to it: a control
    // byte shown as two and a NUL that ends the name can even out in length.
    return s == names[i] && s.size() <= (size_t)ZIP_NAME_MAX ? (int)i : -1;
  }
  return -1;
}

// A DS header whose title names member i, padded as a small ROM.
static std::string rom_of(size_t i) {
  std::string h(ROM_HEADER_SIZE, '\0');
  char title[8];
  snprintf(title, sizeof title, "M%02zu", i);
  h.replace(0, strlen(title), title);
  h.replace(0x0C, 4, "ALMP");
  unsigned crc = rom_crc16((const unsigned char *)h.data(), 0x15E);
  h[0x15E] = (char)(crc & 0xFF), h[0x15F] = (char)(crc >> 8);
  return h + std::string(0x200, '\0');
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::vector<std::string> names, roms;
  std::string input((const char *)data, size);
  for (size_t at = 0; names.size() < 16;) {
    size_t end = input.find('\xFF', at);
    names.push_back(input.substr(at, end == std::string::npos ? std::string::npos : end - at));
    roms.push_back(rom_of(roms.size()));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  for (const std::string &n : names)
    if (n.size() > 9000) return 0;  // a name's length field holds 16 bits; this is plenty
  std::string zip = zip_of(names, roms);
  int fd = memfd_create("zip", 0);
  if (fd < 0) return 0;
  if (write(fd, zip.data(), zip.size()) != (ssize_t)zip.size()) abort();
  RomCheck check;
  int verdict = rom_check_fd(fd, "x.zip", nullptr, &check);
  close(fd);
  int want = script_choice(names);
  if ((verdict == ROM_ACCEPTED) != (want >= 0)) abort();
  char title[8];
  snprintf(title, sizeof title, "M%02d", want);
  if (want >= 0 && strcmp(check.id.title, title) != 0) abort();
  return 0;
}
