// A ROM's identity: the DS header and its check, the header of the first
// .nds member of a zip, the port's list of game codes, the verdict and the
// player's line for a refused file; and the banner the window's icon comes
// from, read out of a ROM file, its 4-bit tiles and 15-bit palette decoded
// into a doubled picture.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "files.h"
#include "lnch_rom.h"
#include "lnch_state.h"
#include "lnch_text.h"
#include "support/bar_text.h"
#include "support/ds_header.h"
#include "support/port_tree.h"
#include "support/scratch_dir.h"
#include "support/zip_file.h"

namespace {

// The refusal as the install bar shows it in the current language.
std::string refusal_line(const RomCheck &check) {
  char a[ROM_FILE_NAME], b[64];
  const char *key = rom_refusal(&check, a, sizeof a, b, sizeof b);
  if (!key) return "";
  Bar bar{};
  bar_set(&bar, key, "", 0, 2, a, b);
  return label(bar);
}

RomList list_of(const char *text) {
  RomList l;
  rom_list_parse(text, strlen(text), &l);
  return l;
}

// The demo ROM with a code and title of our choosing, at path.
void demo_rom(const std::string &path, const char *code = "ZLMD", const char *title = "LMRK DEMO") {
  RunResult r = run_prog({LMRK_DEMO_ROM, path, code, title}, "/");
  ASSERT_EQ(r.code, 0) << r.err;
}

// Tests that make files run in a folder of their own.
class LnchRomFiles : public ScratchDir {};

}  // namespace

// One answer to "is this a ROM's name", for a chosen file, a file in the rom
// folder and a zip member alike: the build script's *.nds and *.zip.
TEST(LnchRomName, ByItsEndInAnyCase) {
  struct Case {
    const char *name;
    int kind;
  } cases[] = {
      {"a.NdS", ROM_NAME_NDS}, {"x.zip", ROM_NAME_ZIP}, {"Game.ZIP", ROM_NAME_ZIP},
      {".nds", ROM_NAME_NDS},  {".zip", ROM_NAME_ZIP},  {"/home/p/.nds", ROM_NAME_NDS},
      {"dir/game.nds", ROM_NAME_NDS}, {"lmk-rom.nds", ROM_NAME_NDS},
      {"game.nds.txt", 0}, {"gamends", 0}, {"game.7z", 0}, {"a.nd", 0}, {"nds", 0},
      {"game.nds/", 0}, {"", 0}, {nullptr, 0},
  };
  for (const Case &c : cases)
    EXPECT_EQ(rom_name_kind(c.name), c.kind) << (c.name ? c.name : "(null)");
}

TEST(LnchRomHeader, ChecksumTitleAndCode) {
  // The check value of CRC-16 with this polynomial and start ("MODBUS").
  EXPECT_EQ(rom_crc16((const unsigned char *)"123456789", 9), 0x4B37u);

  std::string flipped = header("LUMARKA", "ALMP");
  flipped[0x40] ^= 1;
  struct Case {
    const char *name;
    std::string bytes;
    int is_ds;
    const char *title, *code;
  } cases[] = {
      {"a plain header", header("LUMARKA", "ALMP"), 1, "LUMARKA", "ALMP"},
      {"a full title, no NUL", header("ABCDEFGHIJKL", "ALME"), 1, "ABCDEFGHIJKL", "ALME"},
      {"trailing blanks cut", header("POKEMON D   ", "ADAE"), 1, "POKEMON D", "ADAE"},
      {"control and high bytes shown as ?", header("A\x01\xC3\xA9\n", "A\nB\xFF"), 1, "A???\?", "A?B?"},
      {"a NUL in the code", header("X", std::string("AB\0D", 4)), 1, "X", "AB?D"},
      {"one byte changed", flipped, 0, "", ""},
      {"one byte short", header("LUMARKA", "ALMP").substr(0, 0x15F), 0, "", ""},
      {"all zeros", std::string(ROM_HEADER_SIZE, '\0'), 0, "", ""},
  };
  for (const Case &c : cases) {
    RomId id;
    memset(&id, 'x', sizeof id);
    EXPECT_EQ(rom_header_parse((const unsigned char *)c.bytes.data(), c.bytes.size(), &id), c.is_ds) << c.name;
    EXPECT_STREQ(id.title, c.title) << c.name;
    EXPECT_STREQ(id.code, c.code) << c.name;
  }
}

// The header comes from the file itself, or from the first .nds member of a
// zip, stored or deflated, whatever comes before or after it.
TEST_F(LnchRomFiles, HeaderFromFilesAndZips) {
  const std::string d = dir;
  demo_rom(d + "/First.nds", "ZLMJ", "FIRST");
  demo_rom(d + "/Second.NDS", "ZLMD", "SECOND");
  write_file(d + "/readme.txt", "not a ROM");
  write_file(d + "/short.nds", header("S", "SSSS").substr(0, 100));
  ASSERT_TRUE(make_zip(d + "/stored.zip", {d + "/readme.txt", d + "/First.nds", d + "/Second.NDS"}));
  ASSERT_TRUE(make_zip(d + "/deflated.zip", {d + "/readme.txt", d + "/Second.NDS", d + "/First.nds"}, 1));
  ASSERT_TRUE(make_zip(d + "/no-rom.zip", {d + "/readme.txt"}, 1));
  ASSERT_TRUE(make_zip(d + "/short.zip", {d + "/short.nds"}, 1));
  ASSERT_TRUE(make_zip(d + "/locked.zip", {d + "/First.nds"}, 1));
  ASSERT_TRUE(zip_mark_encrypted(d + "/locked.zip"));
  // The end record's offset pointing nowhere, as a cut download leaves it.
  std::string cut = read_file(d + "/stored.zip");
  write_file(d + "/cut.zip", cut.substr(0, cut.size() / 2) + cut.substr(cut.size() - 22));
  write_file(d + "/text.zip", "plain text, no zip");

  struct Case {
    const char *file;
    int zip;
    long got;          // rom_header_read's result
    const char *code;  // of the header read, "" when it is no DS header
  } cases[] = {
      {"First.nds", 0, ROM_HEADER_SIZE, "ZLMJ"},
      {"short.nds", 0, 100, ""},
      {"stored.zip", 1, ROM_HEADER_SIZE, "ZLMJ"},
      {"deflated.zip", 1, ROM_HEADER_SIZE, "ZLMD"},
      {"no-rom.zip", 1, 0, ""},
      {"short.zip", 1, 100, ""},
      {"locked.zip", 1, -2, ""},
      {"cut.zip", 1, 0, ""},
      {"text.zip", 1, 0, ""},
      {"readme.txt", 0, 9, ""},
  };
  for (const Case &c : cases) {
    Fd f(file_open((d + "/" + c.file).c_str()));
    ASSERT_GE(f.fd, 0) << c.file;
    unsigned char h[ROM_HEADER_SIZE];
    long got = rom_header_read(f.fd, c.zip, h);
    EXPECT_EQ(got, c.got) << c.file;
    RomId id;
    rom_header_parse(h, got > 0 ? (size_t)got : 0, &id);
    EXPECT_STREQ(id.code, c.code) << c.file;
    EXPECT_EQ(lseek(f.fd, 0, SEEK_CUR), 0) << c.file << ": the position moved";
  }
}

// What a refusal says is needed: the regions of the list's codes, each once.
TEST(LnchRomList, RegionsTheListTakes) {
  struct Case {
    const char *text;
    size_t size;  // of the output
    const char *regions;
  } cases[] = {
      {"ALMP europe\nALME america\n", 64, "region_european region_american"},
      {"ALMP europe\nBLMP europe again\nALME america\nALMP\n", 64, "region_european region_american"},
      {"ALMX unknown letter\nALMJ\n", 64, "region_japanese"},
      {"ALMP\nALME\n", 20, "region_european"},  // the second key does not fit: left out whole
      {"", 64, ""},
  };
  for (const Case &c : cases) {
    static RomList l;
    rom_list_parse(c.text, strlen(c.text), &l);
    char out[64] = "stale";
    rom_list_regions(&l, out, c.size);
    EXPECT_STREQ(out, c.regions) << c.text;
  }
  char out[8] = "stale";
  rom_list_regions(nullptr, out, sizeof out);
  EXPECT_STREQ(out, "");
}

TEST(LnchRomList, OneCodeALineCommentsAndBadLines) {
  struct Case {
    const char *name, *text;
    std::vector<std::string> codes;
    int skipped;
  } cases[] = {
      {"codes and regions", "ALMP europe\nALME america\n", {"ALMP", "ALME"}, 0},
      {"comments, blanks, CRLF, no last line feed",
       "# the list\n\n   # indented comment\r\n\tALMP\teurope\r\n  \r\nALME", {"ALMP", "ALME"}, 0},
      {"a code alone", "ZLMD", {"ZLMD"}, 0},
      {"digits count as letters", "A1B2 test\n", {"A1B2"}, 0},
      {"small letters, wrong lengths, other bytes",
       "almp europe\nALM europe\nALMPX europe\nAL-P x\nALM\xC3\x89 x\nALMP\n", {"ALMP"}, 5},
      {"empty", "", {}, 0},
  };
  for (const Case &c : cases) {
    RomList l;
    memset(&l, 'x', sizeof l);
    EXPECT_EQ(rom_list_parse(c.text, strlen(c.text), &l), c.skipped) << c.name;
    std::vector<std::string> got;
    for (int i = 0; i < l.count; i++) got.push_back(l.code[i]);
    EXPECT_EQ(got, c.codes) << c.name;
  }
  // A NUL inside a line: the whole text is read, not only up to the NUL.
  const char with_nul[] = "AL\0P x\nALME\n";
  RomList l;
  EXPECT_EQ(rom_list_parse(with_nul, sizeof with_nul - 1, &l), 1);
  ASSERT_EQ(l.count, 1);
  EXPECT_STREQ(l.code[0], "ALME");

  // Every code up to the cap is kept; one more marks the list as over it.
  for (int extra : {0, 1}) {
    std::string many;
    for (int i = 0; i < ROM_LIST_MAX + extra; i++) many += "A" + std::to_string(1000 + i) .substr(1) + " x\n";
    EXPECT_EQ(rom_list_parse(many.c_str(), many.size(), &l), 0);
    EXPECT_EQ(l.count, ROM_LIST_MAX);
    EXPECT_EQ(l.over, extra);
    EXPECT_STREQ(l.code[ROM_LIST_MAX - 1], ("A" + std::to_string(1000 + ROM_LIST_MAX - 1).substr(1)).c_str());
  }
}

// The member of a zip taken as the ROM, by the rule the build script
// follows with what unzip shows of each name.
TEST(LnchRomZipName, JunkFoldersAndNamesUnzipCannotGiveBack) {
  struct Case {
    std::string name;
    int kind;
  } cases[] = {
      {"Game.nds", ZIP_ROM},
      {"roms/Game.NdS", ZIP_ROM},
      {".nds", ZIP_ROM},
      {"Game.zip", ZIP_SKIP},
      {"roms/", ZIP_SKIP},
      {"x.nds/", ZIP_SKIP},
      {"__MACOSX/Game.nds", ZIP_SKIP},
      {"__MACOSX/._Game.nds", ZIP_SKIP},
      {"._Game.nds", ZIP_SKIP},
      {"roms/._Game.nds", ZIP_SKIP},
      {"roms/.Game.nds", ZIP_ROM},
      {"__MACOSXGame.nds", ZIP_ROM},
      {"Ga\nme.nds", ZIP_UNNAMEABLE},
      {"Ga\x7fme.nds", ZIP_UNNAMEABLE},
      {std::string("abc\0def.nds", 11), ZIP_SKIP},
      {std::string("Game.nds\0zz", 11), ZIP_UNNAMEABLE},
      {std::string(251, 'a') + ".nds", ZIP_ROM},
      {std::string(252, 'a') + ".nds", ZIP_UNNAMEABLE},
      {"", ZIP_SKIP},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(rom_zip_name(c.name.data(), c.name.size()), c.kind) << "[" << c.name << "] " << c.name.size();
  }
}

TEST_F(LnchRomFiles, MissingOrEmptyListTakesAnyRom) {
  struct Case {
    const char *name;
    const char *text;  // null: no file
    int result, count;
  } cases[] = {
      {"no file", nullptr, 0, 0},
      {"only comments", "# nothing yet\n", 0, 0},
      {"only bad lines", "lumarka\n", 0, 0},
      {"a list", "ALMP europe\n", 1, 1},
  };
  for (const Case &c : cases) {
    std::string path = dir + "/roms.txt";
    remove(path.c_str());
    if (c.text) write_file(path, c.text);
    RomList l;
    EXPECT_EQ(rom_list_load(path.c_str(), &l), c.result) << c.name;
    EXPECT_EQ(l.count, c.count) << c.name;
  }
}

TEST(LnchRomVerdict, JudgedAgainstTheList) {
  RomList lumarka = list_of("ALMP europe\nALME america\n");
  RomList empty = list_of("");
  struct Case {
    const char *name;
    int is_ds;
    const char *code;
    const RomList *list;
    int verdict;
  } cases[] = {
      {"listed, Europe", 1, "ALMP", &lumarka, ROM_ACCEPTED},
      {"listed, America", 1, "ALME", &lumarka, ROM_ACCEPTED},
      {"the Japanese one", 1, "ALMJ", &lumarka, ROM_OTHER_REGION},
      {"another game", 1, "ADAE", &lumarka, ROM_OTHER_GAME},
      {"same region letter, other game", 1, "BLMP", &lumarka, ROM_OTHER_GAME},
      {"no list", 1, "ADAE", nullptr, ROM_ACCEPTED},
      {"an empty list", 1, "ADAE", &empty, ROM_ACCEPTED},
      {"a bad header, listed code", 0, "ALMP", &lumarka, ROM_NOT_DS},
      {"a bad header, no list", 0, "ALMP", nullptr, ROM_NOT_DS},
  };
  for (const Case &c : cases) {
    RomId id{};
    snprintf(id.code, sizeof id.code, "%s", c.code);
    EXPECT_EQ(rom_judge(c.is_ds, &id, c.list), c.verdict) << c.name;
  }
}

// The whole check of a file, and the line that names it: in English and in
// German, for every kind of refusal.
TEST_F(LnchRomFiles, RefusalNamesTheFileAndWhy) {
  const std::string d = dir;
  RomList lumarka = list_of("ALMP europe\nALME america\n");
  demo_rom(d + "/Good.nds", "ALMP", "LUMARKA");
  demo_rom(d + "/Japan.nds", "ALMJ", "LUMARKA");
  demo_rom(d + "/Odd region.nds", "ALMQ", "LUMARKA");
  demo_rom(d + "/Other.nds", "ADAE", "POKEMON D");
  write_file(d + "/nameless.nds", header("", "XXXE"));
  write_file(d + "/Bad\ndump.nds", std::string(0x8000, '\xFF'));
  ASSERT_TRUE(make_zip(d + "/Japan.zip", {d + "/Japan.nds"}, 1));
  write_file(d + "/Huge.nds", "");
  ASSERT_EQ(truncate((d + "/Huge.nds").c_str(), ROM_MAX + 1), 0);
  ASSERT_TRUE(make_zip(d + "/locked.zip", {d + "/Good.nds"}, 1));
  ASSERT_TRUE(zip_mark_encrypted(d + "/locked.zip"));
  ASSERT_TRUE(make_zip_of(d + "/Odd name.zip", {{.name = "Ga\tme.nds", .file = d + "/Good.nds"}}));
  ASSERT_TRUE(make_padded_zip(d + "/Stated.zip", "Game.nds", d + "/Good.nds", 4096, 0xF0000000LL));

  struct Case {
    const char *file;
    int verdict;
    const char *english, *german;
  } cases[] = {
      {"Good.nds", ROM_ACCEPTED, "", ""},
      {"locked.zip", ROM_UNKNOWN, "", ""},
      {"Japan.nds", ROM_OTHER_REGION, "Japan.nds is the Japanese version",
       "Japan.nds ist die japanische Version"},
      {"Japan.zip", ROM_OTHER_REGION, "Japan.zip is the Japanese version",
       "Japan.zip ist die japanische Version"},
      {"Odd region.nds", ROM_OTHER_REGION, "Odd region.nds is the version for another region (ALMQ)",
       "Odd region.nds ist die Version für eine andere Region (ALMQ)"},
      {"Other.nds", ROM_OTHER_GAME, "Other.nds is POKEMON D (ADAE), not Lumarka",
       "Other.nds ist POKEMON D (ADAE), nicht Lumarka"},
      {"nameless.nds", ROM_OTHER_GAME, "nameless.nds is (XXXE), not Lumarka",
       "nameless.nds ist (XXXE), nicht Lumarka"},
      {"Bad\ndump.nds", ROM_NOT_DS, "Bad?dump.nds is not a DS ROM", "Bad?dump.nds ist keine DS-ROM"},
      {"Huge.nds", ROM_TOO_BIG,
       "Huge.nds is larger than 512 MiB, more than any DS cartridge holds: it can't be your ROM",
       "Huge.nds ist größer als 512 MiB, mehr als jedes DS-Modul fasst: Das kann nicht deine ROM sein"},
      {"Stated.zip", ROM_TOO_BIG,
       "Stated.zip is larger than 512 MiB, more than any DS cartridge holds: it can't be your ROM",
       "Stated.zip ist größer als 512 MiB, mehr als jedes DS-Modul fasst: Das kann nicht deine ROM sein"},
      {"Odd name.zip", ROM_BAD_NAME,
       "Odd name.zip holds a ROM whose name can't be read back: unpack it yourself and choose the .nds file",
       "Odd name.zip enthält eine ROM mit unlesbarem Namen: Entpack sie selbst und wähl die .nds-Datei"},
  };
  for (const Case &c : cases) {
    RomCheck check;
    EXPECT_EQ(rom_check((d + "/" + c.file).c_str(), &lumarka, &check), c.verdict) << c.file;
    tr_set_language(1);
    EXPECT_EQ(refusal_line(check), c.english) << c.file;
    tr_set_language(3);
    EXPECT_EQ(refusal_line(check), c.german) << c.file;
  }
  tr_set_language(1);

  RomCheck check;
  mkdir((d + "/folder.nds").c_str(), 0755);
  EXPECT_EQ(rom_check((d + "/folder.nds").c_str(), &lumarka, &check), -1);
  EXPECT_EQ(errno, EISDIR);
  EXPECT_EQ(rom_check((d + "/gone.nds").c_str(), &lumarka, &check), -1);
  EXPECT_EQ(errno, ENOENT);
}

// --------------------------------------------------------------- [banner] --

namespace {

constexpr int BANNER = 0x240;

// A banner whose icon pixel (x, y) uses palette entry (x + y) % 16, and whose
// palette gives entry i the 15-bit colour of `colours[i]`.
std::vector<unsigned char> make_banner(const uint16_t colours[16]) {
  std::vector<unsigned char> b(BANNER, 0);
  for (int y = 0; y < 32; y++)
    for (int x = 0; x < 32; x++) {
      int at = 0x20 + 32 * ((y / 8) * 4 + x / 8) + 4 * (y % 8) + (x % 8) / 2;
      int v = (x + y) % 16;
      b[at] |= (unsigned char)(x % 2 == 0 ? v : v << 4);
    }
  for (int i = 0; i < 16; i++) {
    b[0x220 + 2 * i] = (unsigned char)(colours[i] & 0xFF);
    b[0x220 + 2 * i + 1] = (unsigned char)(colours[i] >> 8);
  }
  return b;
}

uint32_t argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
  return a << 24 | r << 16 | g << 8 | b;
}

std::string temp_path(const char *name) {
  char dir[] = "/tmp/lmrk-icon-XXXXXX";
  if (!mkdtemp(dir)) return "";
  return std::string(dir) + "/" + name;
}

}  // namespace

TEST(LnchRomBanner, DecodesPaletteAndDoublesPixels) {
  uint16_t colours[16];
  for (int i = 0; i < 16; i++) colours[i] = (uint16_t)(i * 2 | (31 - i) << 5 | i << 10);
  colours[0] = 0x7FFF;           // white, yet entry 0 must stay see-through
  colours[1] = 0x001F;           // pure red
  colours[2] = 0x801F;           // red again with bit 15 set
  colours[3] = 0x7C00;           // pure blue
  std::vector<unsigned char> banner = make_banner(colours);
  static uint32_t px[64 * 64];
  rom_banner_icon(banner.data(), px);

  struct Case {
    int entry;
    uint32_t want;
  } cases[] = {
      {0, argb(0, 255, 255, 255)},
      {1, argb(255, 255, 0, 0)},
      {2, argb(255, 255, 0, 0)},
      {3, argb(255, 0, 0, 255)},
      // 8 red (c = 16 -> 128 | 4), 23 green (c = 23 -> 184 | 5), 8 blue
      {8, argb(255, 132, 189, 66)},
  };
  for (const Case &c : cases) {
    // The icon pixel at (c.entry, 0) uses palette entry c.entry.
    uint32_t got = px[0 * 64 + 2 * c.entry];
    EXPECT_EQ(got, c.want) << "palette entry " << c.entry << ": expected " << std::hex << c.want
                           << ", got " << got;
  }
  // Every source pixel is a 2 x 2 block of one colour, in tile order.
  for (int y = 0; y < 64; y++)
    for (int x = 0; x < 64; x++) {
      uint32_t want = px[(y & ~1) * 64 + (x & ~1)];
      ASSERT_EQ(px[y * 64 + x], want) << "pixel " << x << "," << y;
      int entry = (x / 2 + y / 2) % 16;
      uint32_t expect = px[0 * 64 + 2 * entry];
      ASSERT_EQ(px[y * 64 + x], expect) << "pixel " << x << "," << y << " wants entry " << entry;
    }
}

TEST(LnchRomBanner, ReadsTheBannerOrNothing) {
  uint16_t colours[16] = {};
  std::vector<unsigned char> banner = make_banner(colours);
  std::string dir_file = temp_path("x");
  ASSERT_FALSE(dir_file.empty());
  std::string dir = dir_file.substr(0, dir_file.size() - 2);

  // A ROM: 0x200 bytes of header, banner offset 0x300, then the banner.
  auto rom = [&](uint32_t offset, size_t banner_bytes) {
    std::string s(0x300, '\0');
    s[0x68] = (char)(offset & 0xFF);
    s[0x69] = (char)(offset >> 8 & 0xFF);
    s[0x6A] = (char)(offset >> 16 & 0xFF);
    s[0x6B] = (char)(offset >> 24 & 0xFF);
    s.append((const char *)banner.data(), banner_bytes);
    return s;
  };
  struct Case {
    const char *name;
    std::string bytes;
    int want;
  } cases[] = {
      {"whole", rom(0x300, BANNER), 1},
      {"offset_zero", rom(0, BANNER), 0},
      {"banner_short", rom(0x300, BANNER - 1), 0},
      {"header_short", std::string(107, '\0'), 0},
      {"offset_past_end", rom(0x7FFFFFF0, BANNER), 0},
  };
  for (const Case &c : cases) {
    std::string path = dir + "/" + c.name + ".nds";
    ASSERT_TRUE(write_file(path, c.bytes));
    unsigned char got[BANNER];
    int r = rom_banner_read(path.c_str(), got);
    EXPECT_EQ(r, c.want) << c.name << ": expected " << c.want << ", got " << r;
    if (r == 1) {
      EXPECT_EQ(0, memcmp(got, banner.data(), BANNER)) << c.name;
    }
    unlink(path.c_str());
  }
  unsigned char got[BANNER];
  EXPECT_EQ(rom_banner_read((dir + "/missing.nds").c_str(), got), 0) << "missing file";
  rmdir(dir.c_str());
}
