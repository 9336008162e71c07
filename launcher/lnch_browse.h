// lnch_browse: what the launcher's own ROM browser lists. A folder's
// sub-folders and its ROM files (.nds, .zip), sorted, with the parent folder
// first; and the places to jump to: the port's rom folder, the home folder,
// the Downloads folder (as the desktop names it in user-dirs.dirs) and
// removable media under /media and /run/media. The browser is for a player
// without a file chooser of the desktop, a handheld in game mode above all.
// Main thread only: the listing is module state the browser page draws.
#pragma once
#include <stddef.h>

constexpr int BROWSE_MAX = 1000;   // entries a listing keeps; the rest is left out
constexpr int BROWSE_PATH = 1024;  // a folder or file path, with its NUL
constexpr int BROWSE_NAME = 256;   // an entry's name, with its NUL
constexpr int BROWSE_PLACES = 8;   // places offered at most

enum { BROWSE_FILE = 0, BROWSE_FOLDER = 1, BROWSE_PARENT = 2 };

struct BrowseEntry {
  char name[BROWSE_NAME];  // the name in its folder; ".." for the parent
  int kind;                // BROWSE_FILE, BROWSE_FOLDER or BROWSE_PARENT
};

// One folder's listing.
struct Browse {
  char folder[BROWSE_PATH];  // absolute, resolved, no "/" at the end but for "/"
  BrowseEntry entries[BROWSE_MAX];
  int count;  // entries in use
};
extern Browse g_browse;

struct BrowsePlace {
  const char *key;          // text key of a fixed place's name, or null
  char name[64];            // a medium's name (its folder's), when key is null
  char path[BROWSE_PATH];   // absolute
};

// Lists folder (resolved first, so "../rom" becomes its absolute path) into
// g_browse: the parent entry first unless folder is "/", then the folders,
// then the ROM files (names that rom_kind_ok takes, regular files), each
// group sorted by name without regard to letter case. Hidden names (a
// leading ".") and anything else are left out; links count as what they
// point to. 1 done; 0 the folder could not be resolved or opened, or its
// path is too long, and g_browse is as it was.
int browse_list(const char *folder);
// The path of entry i of g_browse into out (size bytes): the folder and the
// name, or the parent folder for the parent entry. 1 done; 0 no such entry,
// or the path does not fit.
int browse_path(int i, char *out, size_t size);
// The folder above path (absolute) into out: "/a/b" gives "/a", "/a" and
// "/" give "/". Cut to size - 1.
void browse_parent(const char *path, char *out, size_t size);
// The index in g_browse of the entry named name, or -1.
int browse_find(const char *name);

// The Downloads folder that a user-dirs.dirs text names (its line
// XDG_DOWNLOAD_DIR="$HOME/..." or ="/..."), with "$HOME" replaced by home,
// into out (cut to size - 1). 1 found; 0 no such line, a value that is
// neither absolute nor under $HOME, or one that is the home folder itself
// (how the file says there is none). Text null reads as empty. Any thread.
int browse_downloads_in(const char *text, const char *home, char *out, size_t size);

// The places that exist, in order: the port's rom folder (rom_folder, null
// for none), home, its Downloads folder (from user_dirs, the text of
// user-dirs.dirs or null, else home/Downloads), then the media: every
// folder in each of media_roots (null-terminated list), and for a folder
// named user the folders inside it instead, sorted by name, hidden ones
// left out. At most max into out; returns how many.
int browse_places(BrowsePlace *out, int max, const char *rom_folder, const char *home,
                  const char *user_dirs, const char *user, const char *const *media_roots);
