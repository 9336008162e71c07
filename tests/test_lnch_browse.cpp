// The ROM browser's listing and places, on folders made for each test: what
// is listed and in which order, what is left out, a folder that will not
// open, the parent folder, the Downloads folder of user-dirs.dirs, and the
// media under their roots.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <iterator>
#include <string>
#include <vector>

#include "lnch_browse.h"
#include "support/ds_header.h"
#include "support/port_tree.h"
#include "support/scratch_dir.h"
#include "support/wait_until.h"

namespace {

class LnchBrowseFolders : public ScratchDir {
 protected:
  void folder(const std::string &path) { ASSERT_EQ(mkdir((dir + "/" + path).c_str(), 0755), 0); }
  void file(const std::string &path) { ASSERT_TRUE(write_file(dir + "/" + path, "x")); }

  // The listing as "name/" for folders, "name" for files, ".." for the parent.
  static std::vector<std::string> listing() {
    std::vector<std::string> v;
    for (int i = 0; i < g_browse.count; i++) {
      const BrowseEntry &e = g_browse.entries[i];
      v.push_back(std::string(e.name) + (e.kind == BROWSE_FOLDER ? "/" : ""));
    }
    return v;
  }
};

using Names = std::vector<std::string>;

}  // namespace

TEST_F(LnchBrowseFolders, FoldersThenRomsSortedWithoutRegardToCase) {
  folder("roms");
  for (const char *f : {"roms/zeta", "roms/Alpha", "roms/.hidden", "roms/beta.nds"}) folder(f);
  for (const char *f : {"roms/b.NDS", "roms/A.zip", "roms/c.nds", "roms/readme.txt", "roms/.x.nds",
                        "roms/nds", "roms/.nds"})
    file(f);
  ASSERT_EQ(symlink("../roms/Alpha", (dir + "/roms/link").c_str()), 0);        // a link to a folder
  ASSERT_EQ(symlink((dir + "/roms/c.nds").c_str(), (dir + "/roms/d.nds").c_str()), 0);  // to a ROM
  ASSERT_EQ(symlink("nowhere.nds", (dir + "/roms/broken.nds").c_str()), 0);
  ASSERT_EQ(mkfifo((dir + "/roms/pipe.nds").c_str(), 0644), 0);  // not a regular file

  ASSERT_EQ(browse_list("roms"), 1);
  EXPECT_EQ(std::string(g_browse.folder), dir + "/roms") << "resolved";
  EXPECT_EQ(listing(), (Names{"..", "Alpha/", "beta.nds/", "link/", "zeta/", "A.zip", "b.NDS",
                              "c.nds", "d.nds"}));
  char path[BROWSE_PATH];
  ASSERT_EQ(browse_path(0, path, sizeof path), 1);
  EXPECT_EQ(std::string(path), dir) << "the parent entry";
  ASSERT_EQ(browse_path(5, path, sizeof path), 1);
  EXPECT_EQ(std::string(path), dir + "/roms/A.zip");
  EXPECT_EQ(browse_path(9, path, sizeof path), 0);
  EXPECT_EQ(browse_path(-1, path, sizeof path), 0);
  EXPECT_EQ(browse_path(5, path, 8), 0) << "a path that does not fit";
  EXPECT_EQ(browse_find("zeta"), 4);
  EXPECT_EQ(browse_find(".."), -1) << "the parent is not a folder of that name";
}

TEST_F(LnchBrowseFolders, RootHasNoParentAndAFolderThatWontOpenChangesNothing) {
  ASSERT_EQ(browse_list("/"), 1);
  EXPECT_STREQ(g_browse.folder, "/");
  ASSERT_GT(g_browse.count, 0);
  EXPECT_NE(g_browse.entries[0].kind, BROWSE_PARENT);
  char path[BROWSE_PATH];
  ASSERT_EQ(browse_path(0, path, sizeof path), 1);
  EXPECT_EQ(path[0], '/');
  EXPECT_NE(path[1], '/') << "no double slash under the root";

  folder("empty");
  ASSERT_EQ(browse_list("empty"), 1);
  EXPECT_EQ(listing(), (Names{".."}));
  EXPECT_EQ(browse_list("no-such-folder"), 0);
  file("plain.nds");
  EXPECT_EQ(browse_list("plain.nds"), 0) << "a file is no folder";
  EXPECT_EQ(std::string(g_browse.folder), dir + "/empty") << "the listing stays";
  EXPECT_EQ(browse_list(nullptr), 0);
}

TEST(LnchBrowse, ParentOfAPath) {
  struct Case {
    const char *path, *parent;
  } cases[] = {{"/a/b/c", "/a/b"}, {"/a", "/"}, {"/", "/"}, {"", "/"}, {"/a/b/", "/a/b"}};
  for (const Case &c : cases) {
    char out[BROWSE_PATH];
    browse_parent(c.path, out, sizeof out);
    EXPECT_STREQ(out, c.parent) << c.path;
  }
}

TEST(LnchBrowse, DownloadsFolderFromUserDirs) {
  struct Case {
    const char *text;
    int found;
    const char *path;
  } cases[] = {
      {"XDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n", 1, "/home/p/Downloads"},
      {"# written by xdg-user-dirs-update\nXDG_DOWNLOAD_DIR=\"$HOME/Téléchargements\"", 1,
       "/home/p/Téléchargements"},
      {"  XDG_DOWNLOAD_DIR=\"/data/dl\"\n", 1, "/data/dl"},
      {"XDG_DOWNLOAD_DIR=\"$HOME/a\"\nXDG_DOWNLOAD_DIR=\"$HOME/b\"\n", 1, "/home/p/b"},  // the last
      {"XDG_DOWNLOAD_DIR=\"$HOME/\"\n", 0, ""},   // home itself: none
      {"XDG_DOWNLOAD_DIR=\"$HOME\"\n", 0, ""},
      {"XDG_DOWNLOAD_DIR=\"$HOMEx/dl\"\n", 0, ""},
      {"XDG_DOWNLOAD_DIR=\"dl\"\n", 0, ""},       // neither absolute nor under $HOME
      {"XDG_DOWNLOAD_DIR=\"$HOME/dl\n", 0, ""},   // never closed
      {"XDG_DOWNLOAD_DIR=$HOME/dl\n", 0, ""},     // not quoted
      {"#XDG_DOWNLOAD_DIR=\"$HOME/dl\"\n", 0, ""},
      {"", 0, ""},
  };
  for (const Case &c : cases) {
    char out[BROWSE_PATH] = "old";
    EXPECT_EQ(browse_downloads_in(c.text, "/home/p", out, sizeof out), c.found) << c.text;
    EXPECT_STREQ(out, c.path) << c.text;
  }
  char small[8];
  EXPECT_EQ(browse_downloads_in("XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"", "/home/p", small, sizeof small), 0)
      << "a path that does not fit is none";
  EXPECT_EQ(browse_downloads_in(nullptr, "/home/p", small, sizeof small), 0);
}

TEST_F(LnchBrowseFolders, PlacesThatExistInOrder) {
  for (const char *f : {"port", "port/game", "port/rom", "home", "home/Téléchargements", "home/Downloads", "media",
                        "media/player", "media/player/SD card", "media/player/USB", "media/cdrom",
                        "media/.hidden", "run", "run/deck", "run/deck/mmcblk0p1", "run/other"})
    folder(f);
  std::string user_dirs = "XDG_DOWNLOAD_DIR=\"$HOME/Téléchargements\"\n";
  std::string media = dir + "/media", run = dir + "/run";
  const char *roots[] = {media.c_str(), run.c_str(), "/no/such/root", nullptr};
  BrowsePlace places[BROWSE_PLACES];
  std::string home = dir + "/home";
  int n = browse_places(places, BROWSE_PLACES, (dir + "/port/game/../rom").c_str(), home.c_str(),
                        user_dirs.c_str(), "player", roots);
  struct Want {
    const char *key, *name, *path;
  } want[] = {
      {"roms_place_rom", "", "/port/rom"},
      {"roms_place_home", "", "/home"},
      {"roms_place_downloads", "", "/home/Téléchargements"},
      {nullptr, "cdrom", "/media/cdrom"},
      {nullptr, "SD card", "/media/player/SD card"},
      {nullptr, "USB", "/media/player/USB"},
      {nullptr, "deck", "/run/deck"},  // another user's folder is itself a place
      {nullptr, "other", "/run/other"},
  };
  ASSERT_EQ(n, (int)std::size(want));
  for (int i = 0; i < n; i++) {
    EXPECT_STREQ(places[i].key ? places[i].key : "", want[i].key ? want[i].key : "") << i;
    EXPECT_STREQ(places[i].name, want[i].name) << i;
    EXPECT_EQ(std::string(places[i].path), dir + want[i].path) << i;
  }
  // Without user-dirs.dirs, home/Downloads; with no rom folder, none; and no
  // more than asked for.
  n = browse_places(places, 3, (dir + "/no-rom").c_str(), home.c_str(), nullptr, "player", roots);
  ASSERT_EQ(n, 3);
  EXPECT_EQ(std::string(places[0].path), home);
  EXPECT_EQ(std::string(places[1].path), home + "/Downloads");
  EXPECT_EQ(std::string(places[2].path), dir + "/media/cdrom");
}

// A folder with more entries than a listing keeps: those that sort first
// are kept, whatever order the folder gives them in, and the rest counted.
TEST_F(LnchBrowseFolders, SortedBeforeCapped) {
  folder("many");
  const int files = BROWSE_MAX + 199;
  // Made in reverse, so that the folder's own order is far from the sorted one.
  for (int k = files - 1; k >= 0; k--) {
    char name[32];
    snprintf(name, sizeof name, "many/game %04d.nds", k);
    file(name);
  }
  folder("many/zz last folder");  // folders come first, however they sort
  file("many/A player's ROM.zip");
  ASSERT_EQ(browse_list("many"), 1);
  Names want = {"..", "zz last folder/", "A player's ROM.zip"};
  for (int k = 0; (int)want.size() < BROWSE_MAX; k++) {
    char name[32];
    snprintf(name, sizeof name, "game %04d.nds", k);
    want.push_back(name);
  }
  EXPECT_EQ(listing(), want);
  EXPECT_EQ(g_browse.left_out, files + 2 - (BROWSE_MAX - 1));

  folder("few");
  file("few/a.nds");
  ASSERT_EQ(browse_list("few"), 1);
  EXPECT_EQ(g_browse.left_out, 0);
}

// Each file listed carries what the copy would say of it, judged against
// the port's list as the copy reads it from the game folder.
TEST_F(LnchBrowseFolders, FilesCarryTheCopysVerdict) {
  for (const char *f : {"runtime", "game", "roms", "roms/sub"}) folder(f);
  ASSERT_TRUE(write_file(dir + "/runtime/roms.txt", "ALMP europe\nALME america\n"));
  ASSERT_TRUE(write_file(dir + "/roms/Lumarka (Europe).nds", header("LUMARKA", "ALMP")));
  ASSERT_TRUE(write_file(dir + "/roms/Lumarka (Japan).nds", header("LUMARKA", "ALMJ")));
  ASSERT_TRUE(write_file(dir + "/roms/Other.nds", header("OTHER GAME", "BXYE")));
  file("roms/notes.nds");
  ASSERT_EQ(chdir("game"), 0);
  ASSERT_EQ(browse_list("../roms"), 1);
  struct Want {
    const char *name;
    int verdict;
    const char *title, *code;
  } want[] = {
      {"sub", 0, "", ""},
      {"Lumarka (Europe).nds", ROM_ACCEPTED, "LUMARKA", "ALMP"},
      {"Lumarka (Japan).nds", ROM_OTHER_REGION, "LUMARKA", "ALMJ"},
      {"notes.nds", ROM_NOT_DS, "", ""},
      {"Other.nds", ROM_OTHER_GAME, "OTHER GAME", "BXYE"},
  };
  ASSERT_EQ(g_browse.count, 1 + (int)std::size(want));
  for (int i = 0; i < (int)std::size(want); i++) {
    const BrowseEntry &e = g_browse.entries[i + 1];
    EXPECT_STREQ(e.name, want[i].name);
    EXPECT_EQ(e.rom.verdict, want[i].verdict) << e.name;
    EXPECT_STREQ(e.rom.id.title, want[i].title) << e.name;
    EXPECT_STREQ(e.rom.id.code, want[i].code) << e.name;
  }
  EXPECT_STREQ(rom_region(&g_browse.entries[2].rom.id), "region_european");
  EXPECT_EQ(g_browse.entries[2].has_icon, 0) << "a header without a banner";
  // A whole ROM with its banner brings its icon.
  ASSERT_EQ(run_prog({LMRK_DEMO_ROM, dir + "/roms/sub/Demo.nds"}, "/").code, 0);
  ASSERT_EQ(browse_list("../roms/sub"), 1);
  ASSERT_EQ(g_browse.count, 2);
  EXPECT_EQ(g_browse.entries[1].has_icon, 1);
  // Without a list any DS ROM is taken, as by the copy.
  ASSERT_EQ(remove((dir + "/runtime/roms.txt").c_str()), 0);
  ASSERT_EQ(browse_list("../roms"), 1);
  EXPECT_EQ(g_browse.entries[3].rom.verdict, ROM_ACCEPTED);
  EXPECT_EQ(g_browse.entries[5].rom.verdict, ROM_ACCEPTED);
  EXPECT_EQ(g_browse.entries[4].rom.verdict, ROM_NOT_DS);
}

// Where a picker opens: the first of the remembered folder, the rom folder
// when it holds something, Downloads, the rom folder, home, that the
// player can enter.
TEST_F(LnchBrowseFolders, PickersOpenWhereTheRomIsLikely) {
  for (const char *f : {"home", "home/Downloads", "home/Fichiers", "rom", "full", "full/a", "last"})
    folder(f);
  file("full/Game.nds");
  file("plain");
  std::string home = dir + "/home", rom = dir + "/rom", full = dir + "/full", last = dir + "/last";
  std::string dirs = "XDG_DOWNLOAD_DIR=\"$HOME/Fichiers\"\n";
  struct Case {
    const char *name;
    std::string last;
    const char *rom;  // null: a desktop chooser, which skips the rom folder
    const char *user_dirs;
    std::string home, want;
  } cases[] = {
      {"remembered", last, "rom", nullptr, home, last},
      {"remembered, for a chooser", last, nullptr, nullptr, home, last},
      {"remembered but gone", dir + "/gone", nullptr, nullptr, home, home + "/Downloads"},
      {"remembered is a file", dir + "/plain", nullptr, nullptr, home, home + "/Downloads"},
      {"a rom folder with something in it", "", "full", nullptr, home, "full"},
      {"an empty rom folder: Downloads", "", "rom", nullptr, home, home + "/Downloads"},
      {"Downloads as user-dirs names it", "", "rom", dirs.c_str(), home, home + "/Fichiers"},
      {"no Downloads: the empty rom folder", "", "rom", nullptr, rom, "rom"},
      {"no Downloads, a chooser: home", "", nullptr, nullptr, rom, rom},
      {"no home at all", "", nullptr, nullptr, "", "/"},
  };
  for (const Case &c : cases) {
    char out[BROWSE_PATH];
    ASSERT_EQ(browse_first_folder(c.last.c_str(), c.rom, c.home.c_str(), c.user_dirs, out, sizeof out), 1)
        << c.name;
    EXPECT_EQ(std::string(out), c.want) << c.name;
  }
  // A folder that does not fit is passed over, never cut.
  char small[8];
  ASSERT_EQ(browse_first_folder(last.c_str(), nullptr, home.c_str(), nullptr, small, sizeof small), 1);
  EXPECT_STREQ(small, "/");
  EXPECT_EQ(browse_has_entries(full.c_str()), 1);
  EXPECT_EQ(browse_has_entries(rom.c_str()), 0);
}

// The listing read on a thread of its own comes out as browse_list's; one
// asked for after it wins over it, and a folder that will not open changes
// nothing.
class LnchBrowseThread : public LnchBrowseFolders {
 protected:
  static void count_done(void) { done_calls++; }
  static inline std::atomic<int> done_calls{0};
};

TEST_F(LnchBrowseThread, ListedOffTheCallersThread) {
  folder("a");
  file("a/one.nds");
  folder("b");
  file("b/two.nds");
  EXPECT_EQ(browse_poll(), -1) << "nothing started";

  ASSERT_EQ(browse_start("a", count_done), 1);
  ASSERT_TRUE(wait_until("the listing of a", [](std::string *) { return browse_poll() != 2; }));
  EXPECT_EQ(std::string(g_browse.folder), dir + "/a");
  EXPECT_EQ(listing(), (Names{"..", "one.nds"}));
  EXPECT_TRUE(wait_until("told that it ended", [](std::string *) { return done_calls.load() == 1; }));
  EXPECT_EQ(browse_poll(), -1) << "taken once";

  // b started at once after a: only b is ever taken.
  ASSERT_EQ(browse_start("a", nullptr), 1);
  ASSERT_EQ(browse_start("b", nullptr), 1);
  EXPECT_EQ(browse_wait(EFFECT_WAIT_MS), 1);
  EXPECT_EQ(std::string(g_browse.folder), dir + "/b");
  EXPECT_EQ(browse_poll(), -1);

  ASSERT_EQ(browse_start("no-such-folder", nullptr), 1);
  EXPECT_EQ(browse_wait(EFFECT_WAIT_MS), 0);
  EXPECT_EQ(std::string(g_browse.folder), dir + "/b") << "the listing stays";

  // A listing let go is never taken.
  ASSERT_EQ(browse_start("a", nullptr), 1);
  browse_cancel();
  EXPECT_EQ(browse_wait(EFFECT_WAIT_MS), -1);
  EXPECT_EQ(std::string(g_browse.folder), dir + "/b");
  EXPECT_EQ(browse_start(nullptr, nullptr), 0);
}

// The places looked for on a thread of their own are browse_places's, the
// user-dirs text read there; a search let go for a newer one is never taken.
TEST_F(LnchBrowseThread, PlacesLookedForOffTheCallersThread) {
  for (const char *f : {"config", "home", "home/Fichiers", "rom", "media", "media/SD"}) folder(f);
  ASSERT_TRUE(write_file(dir + "/config/user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"$HOME/Fichiers\"\n"));
  setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
  static std::string media;
  media = dir + "/media";
  static const char *roots[] = {media.c_str(), nullptr};
  std::string home = dir + "/home";
  BrowsePlace places[BROWSE_PLACES];
  EXPECT_EQ(browse_places_poll(places, BROWSE_PLACES), -1) << "nothing started";
  done_calls = 0;
  ASSERT_EQ(browse_places_start("/no/such/rom", "/nowhere", "player", roots, nullptr), 1);
  ASSERT_EQ(browse_places_start("rom", home.c_str(), "player", roots, count_done), 1);
  int n = -2;
  ASSERT_TRUE(wait_until("the places", [&](std::string *) {
    return (n = browse_places_poll(places, BROWSE_PLACES)) != -2;
  }));
  unsetenv("XDG_CONFIG_HOME");
  ASSERT_EQ(n, 4);
  const std::string want[] = {dir + "/rom", home, home + "/Fichiers", media + "/SD"};
  for (int i = 0; i < n; i++) EXPECT_EQ(std::string(places[i].path), want[i]) << i;
  EXPECT_TRUE(wait_until("told that it ended", [](std::string *) { return done_calls.load() == 1; }));
  EXPECT_EQ(browse_places_poll(places, BROWSE_PLACES), -1) << "taken once";
}

// The XDG rule, one reading for every caller: the variable when absolute,
// else the fallback under an absolute home; refused, never cut, when it
// does not fit.
TEST(LnchBrowse, XdgPaths) {
  const std::string long_value = "/" + std::string(BROWSE_PATH, 'c');
  struct Case {
    const char *value, *home, *leaf;
    size_t size;
    int ok;
    const char *path;  // when ok
  } cases[] = {
      {"/xdg/config", "/home/p", "user-dirs.dirs", 64, 1, "/xdg/config/user-dirs.dirs"},
      {"relative", "/home/p", "user-dirs.dirs", 64, 1, "/home/p/.config/user-dirs.dirs"},
      {"", "/home/p", nullptr, 64, 1, "/home/p/.config"},
      {nullptr, "/home/p", nullptr, 64, 1, "/home/p/.config"},
      {nullptr, "home/p", nullptr, 64, 0, ""},  // no absolute home: none
      {nullptr, nullptr, nullptr, 64, 0, ""},
      {"/xdg/config", "/home/p", "user-dirs.dirs", 26, 0, ""},  // one byte short
      {"/xdg/config", "/home/p", "user-dirs.dirs", 27, 1, "/xdg/config/user-dirs.dirs"},
      {long_value.c_str(), "/home/p", "user-dirs.dirs", BROWSE_PATH, 0, ""},
  };
  for (const Case &c : cases) {
    char out[BROWSE_PATH + 64] = "old";
    int r = xdg_path(c.value, c.home, ".config", c.leaf, out, c.size);
    EXPECT_EQ(r, c.ok) << (c.value ? c.value : "(null)") << " size " << c.size;
    EXPECT_STREQ(out, c.path) << (c.value ? c.value : "(null)") << " size " << c.size;
  }
}

// user-dirs.dirs under a configuration folder whose path is longer than
// the browser's paths is still read whole; a place whose path does not fit
// is left out rather than cut.
TEST_F(LnchBrowseFolders, LongPathsAreReadWholeOrLeftOut) {
  std::string deep = "";
  while (deep.size() < BROWSE_PATH + 100) {
    deep += (deep.empty() ? "" : "/") + std::string(200, 'd');
    folder(deep);
  }
  std::string config = dir + "/" + deep;
  ASSERT_TRUE(write_file(config + "/user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"$HOME/dl\"\n"));
  const char *old_config = getenv("XDG_CONFIG_HOME");
  std::string keep = old_config ? old_config : "";
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  char *text = xdg_user_dirs();
  ASSERT_NE(text, nullptr) << "a configuration folder of " << config.size() << " bytes";
  EXPECT_STREQ(text, "XDG_DOWNLOAD_DIR=\"$HOME/dl\"\n");
  free(text);
  setenv("XDG_CONFIG_HOME", (config + "/" + std::string(4096, 'x')).c_str(), 1);
  EXPECT_EQ(xdg_user_dirs(), nullptr) << "a path too long to name is no file";
  if (old_config) setenv("XDG_CONFIG_HOME", keep.c_str(), 1);
  else unsetenv("XDG_CONFIG_HOME");

  BrowsePlace places[BROWSE_PLACES];
  const char *roots[] = {nullptr};
  int n = browse_places(places, BROWSE_PLACES, nullptr, config.c_str(), nullptr, "player", roots);
  EXPECT_EQ(n, 0) << "a home of " << config.size() << " bytes is left out, not cut";
}
