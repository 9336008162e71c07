// lnch_rom: the identity of a ROM before it is copied. A DS cartridge begins
// with a header that carries its own checksum, the game's title and its game
// code; the code's last letter names the region it was sold in. The port
// lists the codes it can build from in runtime/roms.txt; the build script
// reads the same list, this module only spares the player a copy and a build
// that could never succeed, and says why in their language.
//
// Index:
//   [header]   rom_crc16, rom_header_parse
//   [zip]      the first .nds member of a zip, up to its header
//   [list]     rom_list_parse, rom_list_load
//   [verdict]  rom_name_kind, rom_file_name, rom_judge, rom_check, rom_refusal
//   [banner]   rom_banner_read, rom_banner_icon: the icon the DS menu shows
#include "lnch_rom.h"

#include <errno.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <zlib.h>

#include "files.h"
#include "lnch_text.h"
#include "zip.h"

// ------------------------------------------------------------ [constants] --

constexpr int TITLE_AT = 0x000, TITLE_LEN = 12;
constexpr int CODE_AT = 0x00C, CODE_LEN = 4;
constexpr int CRC_AT = 0x15E;
constexpr int BANNER_BITMAP_AT = 0x20;   // the icon's tiles in the banner
constexpr int BANNER_PALETTE_AT = 0x220; // its 16 colours of 15 bits

// A zip member's methods (the shared zip reader reads the table).
constexpr unsigned ZIP_DEFLATED = 8;
constexpr int INFLATE_CHUNK = 4096;

// Region letters (the code's last character) and the word for each, as a
// text key; a letter not here is named by the code alone.
struct Region {
  char letter;
  const char *key;
};
constexpr Region REGIONS[] = {
    {'J', "region_japanese"}, {'E', "region_american"},  {'P', "region_european"},
    {'K', "region_korean"},   {'C', "region_chinese"},   {'D', "region_german"},
    {'F', "region_french"},   {'I', "region_italian"},   {'S', "region_spanish"},
    {'U', "region_australian"}, {'H', "region_dutch"},   {'R', "region_russian"},
};

// -------------------------------------------------------------- [helpers] --

static uint32_t le16(const unsigned char *p) { return (uint32_t)p[0] | (uint32_t)p[1] << 8; }
static uint32_t le32(const unsigned char *p) { return le16(p) | le16(p + 2) << 16; }

// n bytes as printable ASCII into out (n + 1 bytes): a NUL ends the text,
// any other byte outside ' '..'~' becomes '?'.
static void printable(char *out, const unsigned char *in, int n) {
  int i = 0;
  for (; i < n && in[i]; i++) out[i] = in[i] >= ' ' && in[i] <= '~' ? (char)in[i] : '?';
  out[i] = 0;
}

// Reads exactly len bytes at offset: 1 when all were there, 0 when the file
// ended before, -1 on a read error.
static int read_exact(int fd, unsigned char *buf, size_t len, long long offset) {
  long n = file_read_at(fd, buf, len, offset);
  return n < 0 ? -1 : (size_t)n == len;
}

static int ascii_upper(int c) { return c >= 'a' && c <= 'z' ? c - 32 : c; }

// rom_name_kind of the name whose last four bytes are end4.
static int name_end_kind(const unsigned char *end4) {
  if (end4[0] != '.') return 0;
  int a = ascii_upper(end4[1]), b = ascii_upper(end4[2]), c = ascii_upper(end4[3]);
  if (a == 'N' && b == 'D' && c == 'S') return ROM_NAME_NDS;
  if (a == 'Z' && b == 'I' && c == 'P') return ROM_NAME_ZIP;
  return 0;
}

// 1 when the n bytes of name end in ".nds", any case (".nds" alone counts,
// as the build script's pattern *.nds takes it).
static int nds_name(const char *name, size_t n) {
  return n >= 4 && name_end_kind((const unsigned char *)name + n - 4) == ROM_NAME_NDS;
}

// --------------------------------------------------------------- [header] --

unsigned rom_crc16(const unsigned char *bytes, size_t n) {
  unsigned crc = 0xFFFF;
  for (size_t i = 0; i < n; i++) {
    crc ^= bytes[i];
    for (int b = 0; b < 8; b++) crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
  }
  return crc;
}

int rom_header_parse(const unsigned char *bytes, size_t len, RomId *id) {
  memset(id, 0, sizeof *id);
  if (len < (size_t)ROM_HEADER_SIZE || rom_crc16(bytes, CRC_AT) != le16(bytes + CRC_AT)) return 0;
  printable(id->title, bytes + TITLE_AT, TITLE_LEN);
  for (int i = (int)strlen(id->title); i > 0 && id->title[i - 1] == ' '; i--) id->title[i - 1] = 0;
  for (int i = 0; i < CODE_LEN; i++) {
    unsigned char c = bytes[CODE_AT + i];
    id->code[i] = c >= ' ' && c <= '~' ? (char)c : '?';
  }
  return 1;
}

// ------------------------------------------------------------------ [zip] --

// Inflates the raw deflate stream of packed bytes at offset into header.
static long inflate_head(int fd, long long offset, long long packed,
                         unsigned char header[ROM_HEADER_SIZE]) {
  z_stream z;
  memset(&z, 0, sizeof z);
  if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return 0;
  unsigned char in[INFLATE_CHUNK];
  z.next_out = header;
  z.avail_out = ROM_HEADER_SIZE;
  long result = 0;
  for (long long done = 0; z.avail_out > 0 && done < packed;) {
    size_t want = packed - done < (long long)sizeof in ? (size_t)(packed - done) : sizeof in;
    long n = file_read_at(fd, in, want, offset + done);
    if (n <= 0) {
      result = n < 0 ? -1 : 0;
      break;
    }
    done += n;
    z.next_in = in;
    z.avail_in = (uInt)n;
    int r = inflate(&z, Z_NO_FLUSH);
    if (r == Z_STREAM_END) break;
    if (r != Z_OK && r != Z_BUF_ERROR) break;  // damaged: what came so far is all
  }
  inflateEnd(&z);
  return result < 0 ? -1 : (long)(ROM_HEADER_SIZE - z.avail_out);
}

int rom_zip_name(const char *name, size_t len) {
  if (!name || len == 0) return ZIP_SKIP;
  // unzip shows a name up to its first NUL.
  const char *nul = (const char *)memchr(name, 0, len);
  size_t shown = nul ? (size_t)(nul - name) : len;
  const char *slash = (const char *)memrchr(name, '/', shown);
  const char *last = slash ? slash + 1 : name;
  size_t last_len = shown - (size_t)(last - name);
  if (shown == 0 || name[shown - 1] == '/') return ZIP_SKIP;
  if (shown >= 9 && memcmp(name, "__MACOSX/", 9) == 0) return ZIP_SKIP;
  if (last_len >= 2 && last[0] == '.' && last[1] == '_') return ZIP_SKIP;
  if (!nds_name(name, shown)) return ZIP_SKIP;
  if (nul || len > (size_t)ZIP_NAME_MAX) return ZIP_UNNAMEABLE;
  for (size_t i = 0; i < len; i++)
    if ((unsigned char)name[i] < ' ' || name[i] == 0x7F) return ZIP_UNNAMEABLE;
  return ZIP_ROM;
}

// The header of the ROM member of the zip fd (see rom_header_read).
static long zip_header(int fd, unsigned char header[ROM_HEADER_SIZE]) {
  struct stat st;
  if (fstat(fd, &st) != 0) return -1;
  ZipTable t;
  int got = zip_table_read(fd, (long long)st.st_size, &t);
  // An archive whose figures are elsewhere: the build's unzip may still read it.
  if (got == ZIP_ZIP64 || got == ZIP_IN_PIECES) return -2;
  if (got != ZIP_TABLE_READ) return 0;
  long result = 0;
  long long pos = 0;
  ZipEntry m;
  for (unsigned i = 0; i < t.count && zip_member_next(&t, &pos, &m); i++) {
    int kind = rom_zip_name(m.name, m.name_len);
    if (kind == ZIP_SKIP) continue;
    // The first member the rule takes is the ROM, as for the build script.
    int unreadable = zip_member_unreadable(&m);
    if (kind == ZIP_UNNAMEABLE) result = -3;
    else if (unreadable == ZIP_MEMBER_ENCRYPTED || unreadable == ZIP_MEMBER_ZIP64) result = -2;
    else if (m.usize > ROM_MAX) result = -4;  // refused before a byte is copied
    else if (unreadable == ZIP_MEMBER_METHOD) result = -2;
    else {
      long long data = zip_member_data(fd, &m);
      if (data < 0) result = 0;
      else if (m.method == ZIP_DEFLATED) result = inflate_head(fd, data, m.csize, header);
      else
        result = file_read_at(fd, header, m.csize < ROM_HEADER_SIZE ? (size_t)m.csize : ROM_HEADER_SIZE,
                              data);
    }
    break;
  }
  zip_table_free(&t);
  return result;
}

long rom_header_read(int fd, int zip, unsigned char header[ROM_HEADER_SIZE]) {
  memset(header, 0, ROM_HEADER_SIZE);
  return zip ? zip_header(fd, header) : file_read_at(fd, header, ROM_HEADER_SIZE, 0);
}

// ----------------------------------------------------------------- [list] --

int rom_list_parse(const char *text, size_t len, RomList *list) {
  memset(list, 0, sizeof *list);
  int skipped = 0;
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  for (size_t at = 0; at < len;) {
    size_t end = at;
    while (end < len && text[end] != '\n') end++;
    size_t p = at;
    while (p < end && blank(text[p])) p++;
    size_t word = p;
    while (p < end && !blank(text[p])) p++;
    size_t n = p - word;
    at = end + 1;
    if (n == 0 || text[word] == '#') continue;
    int code = n == CODE_LEN;
    for (size_t i = 0; code && i < n; i++) {
      char c = text[word + i];
      code = (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    }
    if (!code) {
      skipped++;
      continue;
    }
    if (list->count < ROM_LIST_MAX) {
      memcpy(list->code[list->count], text + word, CODE_LEN);
      list->count++;
    } else {
      list->over = 1;
    }
  }
  return skipped;
}

int rom_list_load(const char *path, RomList *list) {
  memset(list, 0, sizeof *list);
  char *text = nullptr;
  size_t len = 0;
  if (file_read_all(path, ROM_LIST_FILE_MAX, &text, &len) != 1) {
    // Refused when too large, never taken as no list: the build script
    // refuses it as well.
    struct stat st;
    list->over = stat(path, &st) == 0 && S_ISREG(st.st_mode) &&
                 (unsigned long long)st.st_size > ROM_LIST_FILE_MAX;
    return list->over ? -1 : 0;
  }
  int skipped = rom_list_parse(text, len, list);
  free(text);
  if (skipped) fprintf(stderr, "launcher: %s: %d lines without a game code skipped\n", path, skipped);
  if (list->over) {
    list->count = 0;
    return -1;
  }
  return list->count > 0;
}

// -------------------------------------------------------------- [verdict] --

int rom_judge(int is_ds, const RomId *id, const RomList *list) {
  if (!is_ds) return ROM_NOT_DS;
  if (!list || list->count == 0) return ROM_ACCEPTED;
  int same_game = 0;
  for (int i = 0; i < list->count; i++) {
    if (memcmp(list->code[i], id->code, CODE_LEN) == 0) return ROM_ACCEPTED;
    if (memcmp(list->code[i], id->code, CODE_LEN - 1) == 0) same_game = 1;
  }
  return same_game ? ROM_OTHER_REGION : ROM_OTHER_GAME;
}

int rom_name_kind(const char *name) {
  size_t len = name ? strlen(name) : 0;
  return len < 4 ? 0 : name_end_kind((const unsigned char *)name + len - 4);
}

void rom_file_name(const char *path, char *out, size_t size) {
  if (size == 0) return;
  const char *slash = strrchr(path, '/');
  const unsigned char *name = (const unsigned char *)(slash ? slash + 1 : path);
  size_t n = 0;
  for (; name[n] && n + 1 < size; n++) out[n] = name[n] < ' ' || name[n] == 0x7F ? '?' : (char)name[n];
  out[n] = 0;
}

int rom_check_fd(int fd, const char *path, const RomList *list, RomCheck *check) {
  memset(check, 0, sizeof *check);
  rom_file_name(path, check->file, sizeof check->file);
  struct stat st;
  if (fstat(fd, &st) != 0) return -1;
  int zip = rom_name_kind(path) == ROM_NAME_ZIP;
  if (st.st_size > ROM_MAX + (zip ? ZIP_SLACK : 0)) return check->verdict = ROM_TOO_BIG;
  unsigned char header[ROM_HEADER_SIZE];
  long got = rom_header_read(fd, zip, header);
  if (got == -1) return -1;
  if (got == -2) return check->verdict = ROM_UNKNOWN;
  if (got == -3) return check->verdict = ROM_BAD_NAME;
  if (got == -4) return check->verdict = ROM_TOO_BIG;
  int is_ds = rom_header_parse(header, (size_t)got, &check->id);
  return check->verdict = rom_judge(is_ds, &check->id, list);
}

int rom_check(const char *path, const RomList *list, RomCheck *check) {
  Fd f(file_open(path));
  if (f.fd < 0) {
    memset(check, 0, sizeof *check);
    return -1;
  }
  return rom_check_fd(f.fd, path, list, check);
}

// The name of the ROM's region for the refusal, as a text key; null when the
// letter is none of the known regions.
static const char *region_key(char letter) {
  for (const Region &r : REGIONS)
    if (r.letter == letter) return r.key;
  return nullptr;
}

const char *rom_region(const RomId *id) {
  return id->code[0] ? region_key(id->code[CODE_LEN - 1]) : nullptr;
}

const char *rom_refusal(const RomCheck *c, char *a, size_t asize, char *b, size_t bsize) {
  if (asize == 0 || bsize == 0) return nullptr;
  text_copy(a, asize, c->file);
  b[0] = 0;
  switch (c->verdict) {
    case ROM_NOT_DS: return "rom_not_ds";
    case ROM_TOO_BIG: return "rom_too_big";
    case ROM_BAD_NAME: return "rom_bad_name";
    case ROM_OTHER_GAME:
      if (c->id.title[0])
        snprintf(b, bsize, "%s (%s)", c->id.title, c->id.code);
      else
        snprintf(b, bsize, "(%s)", c->id.code);
      return "rom_other_game";
    case ROM_OTHER_REGION: {
      const char *region = region_key(c->id.code[CODE_LEN - 1]);
      text_copy(b, bsize, region ? region : c->id.code);
      return region ? "rom_region" : "rom_region_other";
    }
    default: return nullptr;
  }
}

void rom_list_regions(const RomList *list, char *out, size_t size) {
  if (size == 0) return;
  out[0] = 0;
  size_t at = 0;
  for (int i = 0; list && i < list->count; i++) {
    const char *key = region_key(list->code[i][CODE_LEN - 1]);
    if (!key || strstr(out, key)) continue;  // each region once (no key is part of another)
    int n = snprintf(out + at, size - at, "%s%s", at ? " " : "", key);
    if (n < 0 || (size_t)n >= size - at) {
      out[at] = 0;  // a key cut in two would name nothing
      return;
    }
    at += (size_t)n;
  }
}

int rom_copy_whole(const char *path) {
  Fd f(file_open(path));
  if (f.fd < 0) return -1;
  unsigned char header[ROM_HEADER_SIZE];
  RomId id;
  struct stat st;
  if (rom_header_read(f.fd, 0, header) != ROM_HEADER_SIZE ||
      !rom_header_parse(header, ROM_HEADER_SIZE, &id) || fstat(f.fd, &st) != 0)
    return 0;
  return st.st_size >= (off_t)le32(header + ROM_USED_SIZE_AT);
}

// --------------------------------------------------------------- [banner] --

// A 5-bit colour component stretched to 8 bits: 0 stays 0, 31 becomes 255.
static uint32_t widen(uint32_t c) { return (c * 8) | (c / 4); }

int rom_banner_read(const char *path, unsigned char banner[ROM_BANNER_SIZE]) {
  Fd file(file_open(path));
  if (file.fd < 0) return 0;
  unsigned char header[ROM_HEADER_SIZE];
  if (rom_header_read(file.fd, 0, header) < ROM_BANNER_OFFSET_AT + 4) return 0;
  uint32_t offset = le32(header + ROM_BANNER_OFFSET_AT);
  if (offset == 0) return 0;
  return read_exact(file.fd, banner, ROM_BANNER_SIZE, offset) == 1;
}

void rom_banner_icon(const unsigned char banner[ROM_BANNER_SIZE],
                     uint32_t px[ROM_ICON_SIDE * ROM_ICON_SIDE]) {
  uint32_t table[16];
  for (int i = 0; i < 16; i++) {
    uint32_t word = le16(banner + BANNER_PALETTE_AT + 2 * i);
    uint32_t r = widen(word & 31), g = widen(word >> 5 & 31), b = widen(word >> 10 & 31);
    uint32_t alpha = i == 0 ? 0u : 255u;  // entry 0 is the see-through one
    table[i] = alpha << 24 | r << 16 | g << 8 | b;
  }
  for (int y = 0; y < ROM_ICON_SIDE; y++) {
    for (int x = 0; x < ROM_ICON_SIDE; x++) {
      int sx = x / 2, sy = y / 2;
      int tile = (sy / 8) * 4 + sx / 8;
      unsigned char byte = banner[BANNER_BITMAP_AT + 32 * tile + 4 * (sy % 8) + (sx % 8) / 2];
      int nibble = sx % 2 == 0 ? byte & 15 : byte >> 4;
      px[y * ROM_ICON_SIDE + x] = table[nibble];
    }
  }
}
