// The launcher's entry in the desktop's applications menu: written as a
// valid XDG desktop entry (checked by desktop-file-validate) in five
// languages whose Exec line names this launcher however odd its folder's
// name, with the game's icon from the ROM's banner, one entry per port, and
// taken away again by the same action; a folder no Exec line can start is
// refused. What happened is said in the note, never in the install bar.
#include <gtest/gtest.h>
#include <dirent.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "launcher.h"
#include "lnch_link.h"
#include "lnch_rom.h"
#include "lnch_state.h"
#include "lnch_text.h"
#include "support/bar_text.h"
#include "support/picture.h"
#include "support/port_tree.h"
#include "support/scratch_dir.h"

namespace {

// A game folder whose path holds every character the Exec line must quote,
// and a data folder of its own; g_m ready for the install bar.
class DesktopMenuEntry : public ScratchDir {
 protected:
  std::string game, data;
  std::string old_xdg;

  void SetUp() override {
    ScratchDir::SetUp();
    if (!g_m.lock) g_m.lock = SDL_CreateMutex();
    SDL_mutex *lock = g_m.lock;
    g_m = Model{};
    g_m.lock = lock;
    tr_set_language(1);
    old_xdg = getenv("XDG_DATA_HOME") ? getenv("XDG_DATA_HOME") : "";
    game = dir + "/Lumarka \"100\" $HOME `x` \\ 'q' \u00e9t\u00e9";
    data = dir + "/data home";
    ASSERT_EQ(mkdir(game.c_str(), 0755), 0);
    ASSERT_EQ(chdir(game.c_str()), 0);
    setenv("XDG_DATA_HOME", data.c_str(), 1);
  }
  void TearDown() override {
    if (old_xdg.empty()) unsetenv("XDG_DATA_HOME");
    else setenv("XDG_DATA_HOME", old_xdg.c_str(), 1);
    ScratchDir::TearDown();
  }

  // The entries in the applications folder, by file name.
  std::vector<std::string> entries() {
    std::vector<std::string> names;
    DIR *d = opendir((data + "/applications").c_str());
    if (!d) return names;
    while (struct dirent *e = readdir(d))
      if (e->d_name[0] != '.') names.push_back(e->d_name);
    closedir(d);
    std::sort(names.begin(), names.end());
    return names;
  }
  // This port's one entry, "" when there is none (or more than one).
  std::string entry_path() {
    std::vector<std::string> names = entries();
    return names.size() == 1 ? data + "/applications/" + names[0] : "";
  }
  std::string icon_path(const std::string &id, int n) {
    return data + "/icons/hicolor/" + std::to_string(n) + "x" + std::to_string(n) + "/apps/" + id + ".png";
  }
  bool exists(const std::string &path) { return access(path.c_str(), F_OK) == 0; }
};

// The value of key in the entry's text, "" when it has none.
std::string value_of(const std::string &entry, const std::string &key) {
  size_t at = entry.find("\n" + key + "=");
  if (at == std::string::npos) return "";
  at += key.size() + 2;
  return entry.substr(at, entry.find('\n', at) - at);
}

// The program an Exec value starts, read the way a freedesktop desktop
// reads it: first the string escapes, then one quoted argument with its
// backslash escapes, then "%%" as "%".
std::string exec_program(const std::string &value) {
  std::string s;
  for (size_t i = 0; i < value.size(); i++) {
    if (value[i] != '\\' || i + 1 == value.size()) {
      s += value[i];
      continue;
    }
    char c = value[++i];
    s += c == 's' ? ' ' : c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c == '\\' ? '\\' : '?';
  }
  if (s.size() < 2 || s.front() != '"' || s.back() != '"') return "<not one quoted argument>";
  std::string arg;
  for (size_t i = 1; i + 1 < s.size(); i++) {
    if (s[i] == '\\' && i + 2 < s.size() && strchr("\"`$\\", s[i + 1])) {
      arg += s[++i];
    } else if (s[i] == '"' || s[i] == '`' || s[i] == '$' || s[i] == '\\') {
      return "<unescaped " + std::string(1, s[i]) + ">";
    } else if (s[i] == '%') {
      if (s[i + 1] != '%') return "<field code>";
      arg += s[i++];
    } else {
      arg += s[i];
    }
  }
  return arg;
}

}  // namespace

TEST_F(DesktopMenuEntry, AddedValidWithTheRomsIconThenRemoved) {
  mkdir("data", 0755);
  RunResult made = run_prog({LMRK_DEMO_ROM, game + "/data/lmrk.nds"}, "/");
  ASSERT_EQ(made.code, 0) << made.err;
  EXPECT_EQ(app_menu_present(), 0);

  tr_set_language(2);  // the note speaks the player's language
  action(ACT_APP_MENU);
  EXPECT_EQ(app_menu_present(), 1);
  EXPECT_EQ(g_m.in.state, 0) << label(g_m.in);
  EXPECT_STREQ(g_note.key, "app_menu_added");
  EXPECT_EQ(g_note.failed, 0);
  EXPECT_STREQ(tr(g_note.key), "Ajouté au menu des applications");
  tr_set_language(1);
  ASSERT_NE(entry_path(), "") << "one entry";
  RunResult check = run_prog({"desktop-file-validate", entry_path()}, "/");
  EXPECT_EQ(check.code, 0) << check.out << check.err;
  EXPECT_EQ(check.out + check.err, "") << "warnings or hints";
  std::string entry = read_file(entry_path());
  EXPECT_EQ(exec_program(value_of(entry, "Exec")), game + "/lmrk-launcher") << entry;
  std::string id = entry_path().substr(data.size() + 14);
  id = id.substr(0, id.size() - 8);
  EXPECT_EQ(id.rfind("lumarka-modern-", 0), 0u) << id;
  EXPECT_EQ(value_of(entry, "Icon"), id);
  EXPECT_EQ(value_of(entry, "StartupWMClass"), "lmrk-launcher");
  // Every text in the five languages, English the default.
  struct Text {
    const char *key, *locale, *value;
  } texts[] = {
      {"Name", "", "Lumarka Modern"},
      {"Name", "[de]", "Lumarka Modern"},
      {"GenericName", "", "Game launcher"},
      {"GenericName", "[fr]", "Lanceur de jeu"},
      {"GenericName", "[it]", "Launcher del gioco"},
      {"Comment", "", "Build, set up and play Lumarka Modern"},
      {"Comment", "[fr]", "Créer, configurer et jouer à Lumarka Modern"},
      {"Comment", "[de]", "Lumarka Modern bauen, einrichten und spielen"},
      {"Comment", "[it]", "Crea, configura e gioca a Lumarka Modern"},
      {"Comment", "[es]", "Crea, configura y juega a Lumarka Modern"},
  };
  for (const Text &t : texts)
    EXPECT_EQ(value_of(entry, std::string(t.key) + t.locale), t.value) << t.key << t.locale;

  // Each icon is the banner's, each of its pixels a square block.
  unsigned char banner[0x240];
  ASSERT_EQ(rom_banner_read("data/lmrk.nds", banner), 1);
  static uint32_t px[64 * 64];
  rom_banner_icon(banner, px);
  for (int n : {32, 64, 128}) {
    Picture p = picture_load(icon_path(id, n));
    ASSERT_EQ(p.w, n) << icon_path(id, n);
    ASSERT_EQ(p.h, n);
    int wrong = 0;
    for (int y = 0; y < n; y++)
      for (int x = 0; x < n; x++) {
        uint32_t want = px[(y * 64 / n) * 64 + x * 64 / n];
        const unsigned char *got = &p.px[4 * (y * n + x)];
        uint32_t argb = (uint32_t)got[3] << 24 | got[0] << 16 | got[1] << 8 | got[2];
        if ((want >> 24) == 0 ? got[3] != 0 : argb != want) wrong++;
      }
    EXPECT_EQ(wrong, 0) << n << " x " << n;
  }

  action(ACT_APP_MENU);
  EXPECT_EQ(app_menu_present(), 0);
  EXPECT_STREQ(g_note.key, "app_menu_removed");
  EXPECT_EQ(entries(), std::vector<std::string>{});
  for (int n : {32, 64, 128}) EXPECT_FALSE(exists(icon_path(id, n))) << n;
}

// Without a built game there is no banner: the entry goes without an icon.
// A data folder that cannot be made says so in the install bar.
// The failure is the note's: the install bar keeps its own message and
// offers no RETRY for it.
TEST_F(DesktopMenuEntry, NoRomNoIconAndAFailureShown) {
  action(ACT_APP_MENU);
  ASSERT_NE(entry_path(), "");
  RunResult check = run_prog({"desktop-file-validate", entry_path()}, "/");
  EXPECT_EQ(check.code, 0) << check.out << check.err;
  EXPECT_EQ(value_of(read_file(entry_path()), "Icon"), "");
  EXPECT_FALSE(exists(data + "/icons"));
  action(ACT_APP_MENU);
  EXPECT_EQ(entries(), std::vector<std::string>{});

  write_file(dir + "/a file", "");
  setenv("XDG_DATA_HOME", (dir + "/a file").c_str(), 1);
  bar_set(&g_m.in, "st_failed", "", 0.5f, 2);
  g_m.in.offer = OFFER_LOG;
  action(ACT_APP_MENU);
  char said[512];
  tr_fill(said, sizeof said, tr(g_note.key), g_note.arg);
  EXPECT_STREQ(said, "The applications menu entry couldn't be changed (error 20)");
  EXPECT_EQ(g_note.failed, 1);
  EXPECT_EQ(label(g_m.in), tr("st_failed")) << "the failure before stays";
  EXPECT_EQ(g_m.in.offer, OFFER_LOG);
  EXPECT_EQ(app_menu_present(), 0);
}

// Two ports each keep their own entry: each offers to add its own, and
// removes only its own. An entry of the older name counts as this port's
// only when its Exec line starts this launcher.
TEST_F(DesktopMenuEntry, EachPortKeepsItsOwnEntry) {
  std::string other = dir + "/Other port";
  ASSERT_EQ(mkdir(other.c_str(), 0755), 0);
  action(ACT_APP_MENU);  // port A's
  std::vector<std::string> a = entries();
  ASSERT_EQ(a.size(), 1u);
  ASSERT_EQ(chdir(other.c_str()), 0);
  EXPECT_EQ(app_menu_present(), 0) << "port B sees no entry of its own";
  action(ACT_APP_MENU);  // port B's
  EXPECT_EQ(entries().size(), 2u);
  EXPECT_EQ(app_menu_present(), 1);
  action(ACT_APP_MENU);  // port B takes its own away
  EXPECT_EQ(entries(), a) << "port A's entry stays";

  // The older name: another port's is not ours, ours is.
  std::string legacy = data + "/applications/lumarka-modern.desktop";
  char exec[4096];
  ASSERT_EQ(link_exec_arg((game + "/lmrk-launcher").c_str(), exec, sizeof exec), 1);
  ASSERT_TRUE(write_file(legacy, "[Desktop Entry]\nType=Application\nName=Lumarka Modern\n"
                                 "Exec=" + std::string(exec) + "\n"));
  EXPECT_EQ(app_menu_present(), 0) << "port B";
  ASSERT_EQ(chdir(game.c_str()), 0);
  action(ACT_APP_MENU);  // port A removes both of its entries
  EXPECT_EQ(entries(), std::vector<std::string>{});
  ASSERT_TRUE(write_file(legacy, "[Desktop Entry]\nExec=\"/elsewhere/lmrk-launcher\"\n"));
  EXPECT_EQ(app_menu_present(), 0);
}

// A folder whose path no desktop could start the launcher from: refused
// with the note, nothing written.
TEST_F(DesktopMenuEntry, AFolderNoExecLineCanStartIsRefused) {
  for (const char *name : {"100% done", "bell\a", "bad \xff byte"}) {
    std::string odd = dir + "/" + name;
    ASSERT_EQ(mkdir(odd.c_str(), 0755), 0) << name;
    ASSERT_EQ(chdir(odd.c_str()), 0);
    action(ACT_APP_MENU);
    EXPECT_STREQ(g_note.key, "err_app_menu_path") << name;
    EXPECT_EQ(g_note.failed, 1);
    EXPECT_EQ(entries(), std::vector<std::string>{}) << name;
    EXPECT_FALSE(exists(data + "/icons")) << name;
    EXPECT_EQ(app_menu_present(), 0);
  }
}
