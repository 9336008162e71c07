// The scan of the installation, in temporary copies of the sample port:
// every fact it reads from the game folder, the version and the HD pack.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "lnch_scan.h"
#include "lnch_state.h"
#include "support/work_fixture.h"

namespace {

// Runs scan_local() on a table of small installations, each written into a port tree of its own,
// and compares what it leaves in the global model g_m with the facts expected. A case goes through
// four steps: enter the new tree's game folder, add the files, scan, then check a copy of the
// model taken under its lock. The working directory and g_m outlive a case, so the loop sets
// online again each time and returns to the fixture's folder before the tree goes.
class Scan : public WorkFixture {};

}  // namespace

TEST_F(Scan, ScanReadsTheInstallation) {
  demo_rom(t.top + "/demo.nds");
  const std::string rom = read_file(t.top + "/demo.nds");
  struct Case {
    const char *name;
    std::vector<std::pair<std::string, std::string>> files;  // from the top folder
    // need_rom and built are separate facts: a copy of the ROM cut short by one byte still gives
    // need_rom 0, but built 0 as well.
    int built, need_rom, pack_installed, update_zip;
    std::string version, pack;
    mode_t game_mode = 0755;  // of game/lmrk when the case writes it
  } cases[] = {
      {"nothing", {}, 0, 1, 0, 0, "v3.2", ""},
      {"rom but no game", {{"game/data/lmrk.nds", "r"}}, 0, 0, 0, 0, "v3.2", ""},
      {"built", {{"game/data/lmrk.nds", rom}, {"game/lmrk", "g"}}, 1, 0, 0, 0, "v3.2", ""},
      // The game's copy cut short, or no DS ROM at all: a game that would break.
      {"a copy cut short", {{"game/data/lmrk.nds", rom.substr(0, rom.size() - 1)}, {"game/lmrk", "g"}}, 0, 0, 0,
       0, "v3.2", ""},
      {"a copy that is no ROM", {{"game/data/lmrk.nds", "r"}, {"game/lmrk", "g"}}, 0, 0, 0, 0, "v3.2", ""},
      {"a game that may not be run", {{"game/data/lmrk.nds", "r"}, {"game/lmrk", "g"}}, 0, 0, 0, 0, "v3.2", "",
       0644},
      {"pack 3", {{"game/textures/hd-pack/hd-pack.txt", "hd-pack 3\n"}}, 0, 1, 1, 0, "v3.2", "hd-pack-3"},
      {"pack 0", {{"game/textures/hd-pack/hd-pack.txt", "hd-pack 0\n"}}, 0, 1, 1, 0, "v3.2", ""},
      {"pack junk", {{"game/textures/hd-pack/hd-pack.txt", "textures\n"}}, 0, 1, 1, 0, "v3.2", ""},
      {"pack number no int holds", {{"game/textures/hd-pack/hd-pack.txt", "hd-pack 99999999999\n"}}, 0, 1, 1, 0,
       "v3.2", ""},
      {"update waiting", {{"update/download.zip", "z"}}, 0, 1, 0, 1, "v3.2", ""},
      {"long version", {{"runtime/version.h", "// x\n#define LMRK_VERSION \"" + std::string(40, '9') + "\"\n"}},
       0, 1, 0, 0, std::string(31, '9'), ""},
      {"no quote at the end", {{"runtime/version.h", "#define LMRK_VERSION \"v1\n#define LMRK_VERSION \"v2\"\n"}},
       0, 1, 0, 0, "", ""},
      {"no version file", {{"runtime/version.h", ""}}, 0, 1, 0, 0, "", ""},
  };
  for (const Case &c : cases) {
    PortTree fresh = port_tree_make();
    ASSERT_EQ(chdir(fresh.game.c_str()), 0);
    for (const auto &f : c.files) {
      std::string path = fresh.top + "/" + f.first;
      run_prog({"mkdir", "-p", path.substr(0, path.rfind('/'))}, "/");
      write_file(path, f.second);
      // chmod is not subject to the umask, so the file gets exactly the mode of its case, 0755
      // unless the row names another.
      if (f.first == "game/lmrk") chmod(path.c_str(), c.game_mode);
    }
    // The loop can only write files, so this case's version.h is written first and taken away
    // here, by a path relative to the tree's game folder.
    if (std::string(c.name) == "no version file") remove("../runtime/version.h");
    SDL_LockMutex(g_m.lock);
    g_m.st.online = 1;
    SDL_UnlockMutex(g_m.lock);
    scan_local();
    SDL_LockMutex(g_m.lock);
    // Copying the model under the lock lets the checks below run without holding it.
    Model m = g_m;
    SDL_UnlockMutex(g_m.lock);
    EXPECT_EQ(m.st.built, c.built) << c.name;
    EXPECT_EQ(m.st.need_rom, c.need_rom) << c.name;
    EXPECT_EQ(m.st.pack_installed, c.pack_installed) << c.name;
    EXPECT_EQ(m.st.update_zip, c.update_zip) << c.name;
    EXPECT_EQ(m.st.updates_here, 0) << c.name;
    EXPECT_EQ(m.st.online, 1) << c.name << ": the scan leaves online alone";
    EXPECT_EQ(std::string(m.st.version), c.version) << c.name;
    EXPECT_EQ(std::string(m.pack), c.pack) << c.name;
    ASSERT_EQ(chdir(t.game.c_str()), 0);
    port_tree_remove(fresh);
  }
}
