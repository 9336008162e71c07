// lnch_ini: the flat "key = value" text files settings.ini and launcher.ini.
// A file is read whole, one key is looked up or replaced in the text, and the
// whole text goes back through a complete temporary file renamed over the old
// one, so a reader sees the old file or the new one, never half of either.
// The text functions are pure (any thread); settings_update and settings_read
// belong to the main thread; the work thread only loads settings.ini.
//
// The format as the reader sees it: lines separated by "\n". A line sets key K
// when, after leading spaces and tabs, it begins with exactly K, then any
// spaces and tabs, then "=". The value runs from after "=" and its following
// blanks to the end of the line less trailing spaces, tabs and carriage
// returns. No sections, comments or escapes; the last line setting a key wins.
#pragma once
#include <stddef.h>

// Files above this size count as unreadable.
constexpr long INI_MAX_FILE = 1048576;

// 1 when some line sets `key`; then [*start, *end) delimits the value of the
// last such line inside `text` (start or end may be null when not wanted).
// 0 otherwise, also for a null text or a null or empty key.
int find_last(const char *text, const char *key, const char **start, const char **end);

// 1 and the value copied into dst (cut to dst_size - 1, NUL-terminated) when
// the key is set; 0 and dst untouched when it is not.
int ini_get(const char *text, const char *key, char *dst, size_t dst_size);

// A new text with `key` set to `value`: the value of the last line setting the
// key replaced and every other byte kept, or, when no line sets it, "key =
// value\n" appended (after a "\n" if the text does not end in one). The caller
// frees it. `text` is never changed; null text or value read as empty.
// Null when memory runs out, and also when the pair could not be read back
// as written without touching other keys: an empty key, a key beginning with
// a blank or holding "=", "\r" or "\n", or a value holding "\r" or "\n".
char *ini_set(const char *text, const char *key, const char *value);

// The integer at the start of a value: blanks skipped, an optional sign,
// decimal digits up to the first other character; no digits reads as 0.
// Huge numbers saturate at +-10^18 instead of overflowing. Null reads as 0.
long long ini_int(const char *s);

// A switch that is on unless the player turned it off: 1 when no line of
// text sets key or its value (cut to 31 characters) reads as a non-zero
// number by ini_int; 0 when it reads as 0 or a word. Null text reads as
// empty.
int ini_switch_on(const char *text, const char *key);

// 1 the file was read; 0 it does not exist; -1 it exists but cannot be read,
// is not a regular file, is larger than INI_MAX_FILE, holds a NUL byte (the
// text could not carry it), or memory ran out. *text always receives an
// allocated NUL-terminated string the caller frees: the content on 1, empty
// otherwise (null only when even that allocation failed).
int ini_load(const char *path, char **text);

// 1 when the text was written whole to a temporary file of its own beside
// path ("<path>.XXXXXX", created exclusively), flushed to disk and renamed
// over path (the old file's permissions are kept); 0 otherwise, and then path
// is exactly as it was and no temporary file is left. A temporary name of
// 1100 bytes or more is refused.
int ini_save(const char *path, const char *text);

// 1 when key = value was written to the file at path; 0 otherwise, with the
// file unchanged. A file that exists but cannot be read (ini_load -1) is never
// replaced. A new file starts with "settings_version = 5\n".
int settings_update(const char *path, const char *key, const char *value);

// The shell's copy of settings.ini (main thread).
extern int g_lang;                 // language number 1..5
extern int g_classic;              // 1 when mode is present and not "enhanced"
extern int g_fullscreen;           // 1 when fullscreen is non-zero
extern int g_volume;               // 0..100
extern int g_hd_pack;              // hd_pack_download is on (ini_switch_on)
extern int g_update_check;         // update_check is on (ini_switch_on)
extern int g_settings_unreadable;  // settings.ini exists but could not be read

// Reads settings.ini from the current folder into the globals above: language
// from menu_language, else from language (english when neither names one of
// the five); volume outside 0..100 gives 100; the two switches as
// ini_switch_on reads them. An unreadable file gives the
// defaults and sets g_settings_unreadable.
void settings_read(void);

// --------------------------------------------------------- [launcher.ini] --

// The launcher's frame at size 100, in pixels, and the sizes launcher.ini
// may hold, smallest first: each the frame's scale in percent.
constexpr int LAUNCHER_W = 1100;
constexpr int LAUNCHER_H = 674;
constexpr int LAUNCHER_SIZES[] = {100, 125, 150};
// The launcher size's last step: the window full screen, the design frame
// scaled into it. Stored in launcher.ini as "full", which launchers that do
// not know it read as automatic.
constexpr int SIZE_FULL = 1;
constexpr const char SIZE_FULL_WORD[] = "full";

// launcher.ini's size as a number: one of LAUNCHER_SIZES when its value
// reads so in decimal, SIZE_FULL for "full", 0 (automatic) for anything
// else, for no size value and for a null text. Any thread.
int size_read(const char *ini_text);
// The launcher size to use for wanted (0 automatic, else one of
// LAUNCHER_SIZES) on a display whose usable area is usable_w x usable_h
// pixels: the largest size up to wanted that takes at most 85 % of the width
// and 92 % of the height, else 100. Any thread.
int size_fit_in(int wanted, int usable_w, int usable_h);

// The text size launcher.ini asks for (its text_size): TEXT_NORMAL draws
// every page as the design frame scaled to the window; TEXT_LARGE lays the
// pages out again for a window smaller than the design frame, with text a
// handheld's screen can be read at. TEXT_AUTO, for no value or any other
// word: large on such a window, normal on a larger one.
enum { TEXT_AUTO = 0, TEXT_NORMAL = 1, TEXT_LARGE = 2 };
constexpr const char TEXT_SIZE_WORDS[3][8] = {"", "normal", "large"};
// text_size as one of the three. Null text reads as TEXT_AUTO. Any thread.
int text_size_read(const char *ini_text);
// A size of "<w>x<h>" (decimal, each 64..8192) into *w and *h: the size in
// pixels of the picture the screenshot mode draws, for looking at the
// layout at a handheld's screen size. 1 when it reads so; else 0 and *w, *h
// untouched (a window reads such a value as automatic). Any thread.
int size_pixels_read(const char *ini_text, int *w, int *h);
