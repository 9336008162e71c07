// lnch_browse: what the launcher's own ROM browser lists. A folder's
// sub-folders and its ROM files (.nds, .zip), sorted, with the parent folder
// first; and the places to jump to: the port's rom folder, the home folder,
// the Downloads folder (as the desktop names it in user-dirs.dirs) and
// removable media under /media and /run/media. The browser is for a player
// without a file chooser of the desktop, a handheld in game mode above all.
// Main thread only: the listing is module state the browser page draws; a
// folder may be read, and the places looked for, on threads of the module's
// own (browse_start, browse_places_start).
#pragma once
#include <stddef.h>

#include "lnch_rom.h"

constexpr int BROWSE_MAX = 1000;   // entries a listing keeps, those that sort first
constexpr int BROWSE_PATH = 1024;  // a folder or file path, with its NUL
constexpr int BROWSE_NAME = 256;   // an entry's name, with its NUL
constexpr int BROWSE_PLACES = 8;   // places offered at most

enum { BROWSE_FILE = 0, BROWSE_FOLDER = 1, BROWSE_PARENT = 2 };

struct BrowseEntry {
  char name[BROWSE_NAME];  // the name in its folder; ".." for the parent
  int kind;                // BROWSE_FILE, BROWSE_FOLDER or BROWSE_PARENT
  RomCheck rom;            // a file's check as the copy would judge it (rom_check
                           // against the port's list): its verdict, -1 when it
                           // could not be read, and the header's identity;
                           // zero for folders
  int has_icon;            // 1 when banner holds a .nds file's banner
  unsigned char banner[ROM_BANNER_SIZE];  // its icon (rom_banner_icon)
};

// One folder's listing.
struct Browse {
  char folder[BROWSE_PATH];  // absolute, resolved, no "/" at the end but for "/"
  BrowseEntry entries[BROWSE_MAX];
  int count;     // entries in use
  int left_out;  // entries past BROWSE_MAX that the listing left out
  int serial;    // a new number each time g_browse takes a new listing
};
extern Browse g_browse;

struct BrowsePlace {
  const char *key;          // text key of a fixed place's name, or null
  char name[64];            // a medium's name (its folder's), when key is null
  char path[BROWSE_PATH];   // absolute
};

// Lists folder (resolved first, so "../rom" becomes its absolute path) into
// g_browse: the parent entry first unless folder is "/", then the folders,
// then the ROM files (names that rom_name_kind takes, regular files), each
// group sorted by name without regard to letter case. Each file kept is
// checked as the copy would check it (rom_check against ROM_LIST_PATH, read
// once a listing), so the browser can show what it is before it is taken,
// and a DS ROM's banner is read for its icon (.nds files only: a zip's
// member is inflated only as far as its header). Hidden names (a
// leading ".") and anything else are left out; links count as what they
// point to. Of a folder holding more than BROWSE_MAX entries, those that
// sort first are kept, and left_out counts the others. 1 done; 0 the folder
// could not be resolved or opened, or its path is too long, and g_browse is
// as it was.
int browse_list(const char *folder);
// The same listing read on a thread of its own, for the browser to go on
// drawing meanwhile: 1 started, 0 none could be started (folder null or too
// long, no thread). A listing started before and not yet taken is let go
// (its thread ends on its own). done, when not null, is called on the
// listing's thread once it has ended; it must be safe from any thread.
int browse_start(const char *folder, void (*done)(void));
// Takes the started listing's end without waiting: 2 it is still being
// read; 1 it is done and g_browse holds it now; 0 the folder could not be
// listed (g_browse as it was); -1 no listing is waiting to be taken.
int browse_poll(void);
// The same after waiting up to ms milliseconds for the listing to end.
int browse_wait(int ms);
// Lets go of the started listing: it is never taken, g_browse stays.
void browse_cancel(void);
// The path of entry i of g_browse into out (size bytes): the folder and the
// name, or the parent folder for the parent entry. 1 done; 0 no such entry,
// or the path does not fit.
int browse_path(int i, char *out, size_t size);
// The folder above path (absolute) into out: "/a/b" gives "/a", "/a" and
// "/" give "/". Cut to size - 1.
void browse_parent(const char *path, char *out, size_t size);
// The index in g_browse of the entry named name, or -1.
int browse_find(const char *name);

// A file or folder under an XDG base folder, into out: value (the
// variable's, such as $XDG_DATA_HOME) when it is an absolute path, else
// home + "/" + fallback (".local/share") when home is absolute; then "/" +
// leaf unless leaf is null. 1 done; 0 there is none (errno ENOENT) or the
// path does not fit in size bytes (ENAMETOOLONG: it is refused, never cut),
// with out empty. The one reading of the XDG rule. Any thread.
int xdg_path(const char *value, const char *home, const char *fallback, const char *leaf,
             char *out, size_t size);
// The text of the user's user-dirs.dirs ($XDG_CONFIG_HOME, else
// $HOME/.config, by xdg_path), read whole; the caller frees it. Null when
// there is none, it cannot be read, or its path is too long. Any thread.
char *xdg_user_dirs(void);

// The Downloads folder that a user-dirs.dirs text names (its line
// XDG_DOWNLOAD_DIR="$HOME/..." or ="/..."), with "$HOME" replaced by home,
// into out (cut to size - 1). 1 found; 0 no such line, a value that is
// neither absolute nor under $HOME, or one that is the home folder itself
// (how the file says there is none). Text null reads as empty. Any thread.
int browse_downloads_in(const char *text, const char *home, char *out, size_t size);

// The Downloads folder of home into out: the one user_dirs (the text of
// user-dirs.dirs, or null) names, else home/Downloads. 1 done; 0 home is
// not absolute or the path does not fit (refused, never cut). Whether it
// exists is not asked. Any thread.
int browse_downloads(const char *home, const char *user_dirs, char *out, size_t size);

// 1 when folder holds anything the browser lists (a visible folder or a ROM
// file), 0 when it holds nothing of that or cannot be read. Any thread.
int browse_has_entries(const char *folder);

// Where a file chooser opens, into out (size bytes), the first of these
// that is a folder the player may enter: last (the folder of the last ROM
// chosen, or the browser's last folder; null or "" for none); then, when
// rom_folder is given, the rom folder if it holds anything to list; the
// Downloads folder of home (see browse_downloads); the rom folder even
// empty; home; "/". A path that does not fit is skipped, never cut. 1 done;
// 0 for size 0. Any thread.
int browse_first_folder(const char *last, const char *rom_folder, const char *home,
                        const char *user_dirs, char *out, size_t size);

// The places that exist, in order (a path of BROWSE_PATH bytes or more is
// left out, never cut): the port's rom folder (rom_folder, null
// for none), home, its Downloads folder (from user_dirs, the text of
// user-dirs.dirs or null, else home/Downloads), then the media: every
// folder in each of media_roots (null-terminated list), and for a folder
// named user the folders inside it instead, sorted by name, hidden ones
// left out. At most max into out; returns how many.
int browse_places(BrowsePlace *out, int max, const char *rom_folder, const char *home,
                  const char *user_dirs, const char *user, const char *const *media_roots);
// The same read on a thread of its own, since a hung mount under a media
// root would hang the caller: the user-dirs text is read there too
// (xdg_user_dirs). Arguments as for browse_places; the strings are copied,
// media_roots must outlive the thread (a static list). 1 started, 0 not
// (a string too long, no thread). A search started before and not yet taken
// is let go. done as for browse_start.
int browse_places_start(const char *rom_folder, const char *home, const char *user,
                        const char *const *media_roots, void (*done)(void));
// Takes the places found without waiting: the number copied into out (at
// most max) once they are; -2 while they are still being looked for; -1
// when no search is waiting to be taken.
int browse_places_poll(BrowsePlace *out, int max);
