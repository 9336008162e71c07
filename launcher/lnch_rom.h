// lnch_rom: what a file is before the launcher copies it as the player's
// ROM. It reads the DS cartridge header (of a .nds file, or of the first .nds
// member of a .zip, inflated only as far as the header), checks its header
// checksum and its game code against the port's list of accepted codes, and
// words the refusal for the player; it also reads the banner's icon, which
// the window and the applications menu show. Nothing here writes a file or
// keeps state; any thread.
#pragma once
#include <stddef.h>
#include <stdint.h>

// The header up to and with its stored checksum: the CRC-16 of bytes
// 0x000..0x15D is kept at 0x15E.
constexpr int ROM_HEADER_SIZE = 0x160;
// The largest DS cartridge holds 512 MiB; a zip of one adds its own headers.
constexpr long long ROM_MAX = 512LL << 20;
constexpr long long ZIP_SLACK = 1LL << 20;
// The port's list of accepted game codes, from the game folder.
constexpr const char ROM_LIST_PATH[] = "../runtime/roms.txt";
// A list longer than either cap is refused, by the build script as well:
// the port's own list is a few lines, and a larger one is not the port's.
constexpr int ROM_LIST_MAX = 1024;                 // codes a list may hold
constexpr size_t ROM_LIST_FILE_MAX = 1u << 20;     // bytes of roms.txt at most
// The longest member name unzip can name back; the build script gives it
// the name of the member to unpack.
constexpr int ZIP_NAME_MAX = 255;
constexpr int ROM_FILE_NAME = 96;  // bytes of a file name kept for the message

// What the header says, as text safe to show and print.
struct RomId {
  char title[13];  // game title (0x000, 12 bytes): printable ASCII, others
                   // as '?', ends at the first NUL, trailing blanks cut
  char code[5];    // game code (0x00C, 4 bytes): printable ASCII, others '?'
};

// The accepted game codes of a port.
struct RomList {
  int count;                   // codes in code[], 0..ROM_LIST_MAX
  int over;                    // 1 the text held more than ROM_LIST_MAX codes
  char code[ROM_LIST_MAX][5];  // each 4 letters or digits
};

enum RomVerdict {
  ROM_ACCEPTED = 0,      // a DS ROM of a listed code (or any, without a list)
  ROM_UNKNOWN = 1,       // a zip whose member cannot be read here (encrypted,
                         // zip64, another compression): the build decides
  ROM_NOT_DS = 2,        // no DS header: too short, a bad checksum, not a zip,
                         // a zip without a .nds member
  ROM_OTHER_GAME = 3,    // a DS ROM of a code not on the list
  ROM_OTHER_REGION = 4,  // the listed game of another region (the code's first
                         // three characters match, the region letter not)
  ROM_TOO_BIG = 5,       // more than any cartridge holds (the file, or the
                         // size a zip states for its member)
  ROM_BAD_NAME = 6,      // a zip whose ROM member has a name unzip cannot
                         // name back (a NUL or control byte, too long)
};

// The verdict on one file and what the refusal names.
struct RomCheck {
  int verdict;               // a RomVerdict
  char file[ROM_FILE_NAME];  // the file's name without its folder; control
                             // bytes as '?', cut to ROM_FILE_NAME - 1 bytes
  RomId id;                  // empty unless the header was read
};

// What a name says a file is, by its end: ROM_NAME_NDS for ".nds",
// ROM_NAME_ZIP for ".zip", in any letter case, else 0 (null included). The
// name may be a path or a zip member's; ".nds" alone counts, as the build
// script's patterns take it. The one rule for "is this a ROM's name".
enum { ROM_NAME_NDS = 1, ROM_NAME_ZIP = 2 };
int rom_name_kind(const char *name);

// The name of the file at path without its folder, for a message: control
// bytes as '?', cut to size - 1 bytes, into out.
void rom_file_name(const char *path, char *out, size_t size);

// The CRC-16 of the DS header check (reflected polynomial 0xA001, start
// 0xFFFF) over n bytes.
unsigned rom_crc16(const unsigned char *bytes, size_t n);

// Takes the identity out of the first len bytes of a file. 1 when they hold
// a DS header (len >= ROM_HEADER_SIZE and the stored checksum matches), with
// id filled; 0 otherwise, with id empty.
int rom_header_parse(const unsigned char *bytes, size_t len, RomId *id);

// How a zip member's name counts, by the rule the build script follows with
// unzip: ZIP_SKIP a folder, or junk a Mac leaves in a zip ("__MACOSX/..." or
// a name whose last part starts with "._"), or a name that does not end in
// ".nds" (any case) as unzip shows it, that is up to a NUL; ZIP_ROM the ROM;
// ZIP_UNNAMEABLE the ROM, but a name unzip cannot give back to itself (a
// NUL, a control byte, more than ZIP_NAME_MAX bytes). The first member that
// is not ZIP_SKIP decides. name holds len bytes, need not end in a NUL.
enum ZipName { ZIP_SKIP = 0, ZIP_ROM = 1, ZIP_UNNAMEABLE = 2 };
int rom_zip_name(const char *name, size_t len);

// Reads the start of the ROM in the open regular file fd: the file itself,
// or, when zip is 1, the zip's ROM member (see rom_zip_name), inflated only
// up to ROM_HEADER_SIZE bytes. Returns the number of header bytes got
// (0..ROM_HEADER_SIZE; fewer for a short file or a damaged member, 0 for a
// zip that is none, is cut short or has no ROM member); -1 when reading the
// plain file or the member's data failed (errno); -2 when the zip's member
// cannot be read here (encrypted, zip64, a method other than stored or
// deflated); -3 the member's name is ZIP_UNNAMEABLE; -4 the size the zip
// states for the member is more than ROM_MAX.
long rom_header_read(int fd, int zip, unsigned char header[ROM_HEADER_SIZE]);

// Reads the text of a roms.txt (len bytes, need not end in a NUL): one game
// code a line, its first word, followed by its region for the reader
// ("ALMP europe"); blank lines and lines whose first non-blank character is
// '#' are comments; carriage returns count as blanks. A first word that is
// not exactly four ASCII capital letters or digits is skipped. Fills list
// (at most ROM_LIST_MAX codes; over set when there were more) and returns
// the number of lines skipped.
int rom_list_parse(const char *text, size_t len, RomList *list);

// Reads the whole list at path. 1 a list of at least one code; 0 no list to
// check against (no file, or no code in it: any DS ROM is taken, and a file
// that cannot be read counts as none); list->count is 0 then; -1 a list
// larger than ROM_LIST_FILE_MAX bytes or ROM_LIST_MAX codes, which no ROM
// may pass (list->count 0, over 1). Skipped lines are reported on standard
// error.
int rom_list_load(const char *path, RomList *list);

// The verdict on a DS header (is_ds as rom_header_parse gave it) against
// list (null or empty: any DS ROM is accepted).
int rom_judge(int is_ds, const RomId *id, const RomList *list);

// The whole check of the open regular file fd, named path, against list
// (null: no list): its size, then the header of the file or, for a name
// ending in ".zip" (any case), of its first .nds member. Returns the verdict
// with check filled (check->file from path's last part); -1 when a read
// failed (errno kept). The file's position is left where it was.
int rom_check_fd(int fd, const char *path, const RomList *list, RomCheck *check);
// The same for the file at path, opened as file_open does; -1 also when it
// cannot be opened or is no regular file (errno kept).
int rom_check(const char *path, const RomList *list, RomCheck *check);

// The player's line for a refused file ("<file> is not a DS ROM", "<file> is
// <title> (<code>), not Lumarka", "<file> is the Japanese version"...) as a
// text key with its arguments, for a bar that is drawn in whatever language
// is current (bar_label): the file's name into a, and into b the
// "<title> (<code>)", the region's text key or the code ("" when the key
// takes one argument). Null for ROM_ACCEPTED and ROM_UNKNOWN.
const char *rom_refusal(const RomCheck *check, char *a, size_t asize, char *b, size_t bsize);

// The regions the list's codes are for, as text keys ("region_european
// region_american"), each once, in the list's order, separated by blanks,
// into out (cut before a key that does not fit; "" for no list or no known
// region letter).
void rom_list_regions(const RomList *list, char *out, size_t size);

// Where the header keeps the size of the part of the cartridge the game
// uses: a dump is at least that long.
constexpr int ROM_USED_SIZE_AT = 0x80;
// Whether the plain .nds file at path is a sound copy: a DS header that
// checks out, and at least the size the header says the game uses (a copy
// cut short fails). 1 sound; 0 damaged; -1 it cannot be opened (errno).
int rom_copy_whole(const char *path);

// The text key of the region the game code's last letter names
// ("region_european", ...), for showing what a ROM is; null when the code
// is empty or its letter is none of the known regions.
const char *rom_region(const RomId *id);

// --------------------------------------------------------------- [banner] --

// The banner: the icon and the titles the DS menu shows, at the file offset
// the header's field at ROM_BANNER_OFFSET_AT names. Only its first
// ROM_BANNER_SIZE bytes are read: version, checksums, the 32 x 32 icon
// (4 x 4 tiles of 8 x 8 pixels, 4 bits each) and its 16-colour palette.
constexpr int ROM_BANNER_OFFSET_AT = 0x68;
constexpr int ROM_BANNER_SIZE = 0x240;
constexpr int ROM_ICON_SIDE = 64;  // the icon as rom_banner_icon gives it

// Reads the first ROM_BANNER_SIZE bytes of the banner of the ROM at path (a
// plain .nds file): 1 when they were all there; 0 for no file, a header too
// short to name the banner, a banner offset of 0, or a short banner.
int rom_banner_read(const char *path, unsigned char banner[ROM_BANNER_SIZE]);
// Decodes a banner's icon into a ROM_ICON_SIDE x ROM_ICON_SIDE ARGB8888
// picture, each icon pixel doubled (so it stays crisp in task bars and
// menus); palette entry 0 is transparent.
void rom_banner_icon(const unsigned char banner[ROM_BANNER_SIZE],
                     uint32_t px[ROM_ICON_SIDE * ROM_ICON_SIDE]);
