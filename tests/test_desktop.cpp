// The launcher's entry in the desktop's applications menu: written as a
// valid XDG desktop entry (checked by desktop-file-validate) whose Exec line
// names this launcher however odd its folder's name, with the game's icon
// from the ROM's banner, and taken away again by the same action.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "launcher.h"
#include "lnch_state.h"
#include "lnch_text.h"
#include "support/bar_text.h"
#include "support/picture.h"
#include "support/port_tree.h"
#include "support/scratch_dir.h"

namespace {

// A game folder whose path holds every character the Exec line must quote,
// and a data folder of its own; g_m ready for the install bar.
class MenuEntry : public ScratchDir {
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
    game = dir + "/Lumarka \"100%\" $HOME `x` \\ 'q' \u00e9t\u00e9";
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

  std::string entry_path() { return data + "/applications/lumarka-modern.desktop"; }
  std::string icon_path(int n) {
    return data + "/icons/hicolor/" + std::to_string(n) + "x" + std::to_string(n) + "/apps/lumarka-modern.png";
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

TEST_F(MenuEntry, AddedValidWithTheRomsIconThenRemoved) {
  mkdir("data", 0755);
  RunResult made = run_prog({LMRK_DEMO_ROM, game + "/data/lmrk.nds"}, "/");
  ASSERT_EQ(made.code, 0) << made.err;
  EXPECT_EQ(app_menu_present(), 0);

  action(ACT_APP_MENU);
  EXPECT_EQ(app_menu_present(), 1);
  EXPECT_EQ(g_m.in.state, 0) << label(g_m.in);
  RunResult check = run_prog({"desktop-file-validate", entry_path()}, "/");
  EXPECT_EQ(check.code, 0) << check.out << check.err;
  EXPECT_EQ(check.out + check.err, "") << "warnings or hints";
  std::string entry = read_file(entry_path());
  EXPECT_EQ(exec_program(value_of(entry, "Exec")), game + "/lmrk-launcher") << entry;
  EXPECT_EQ(value_of(entry, "Icon"), "lumarka-modern");

  // Each icon is the banner's, each of its pixels a square block.
  unsigned char banner[0x240];
  ASSERT_EQ(icon_banner_read("data/lmrk.nds", banner), 1);
  static uint32_t px[64 * 64];
  icon_from_banner(banner, px);
  for (int n : {32, 64, 128}) {
    Picture p = picture_load(icon_path(n));
    ASSERT_EQ(p.w, n) << icon_path(n);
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
  EXPECT_FALSE(exists(entry_path()));
  for (int n : {32, 64, 128}) EXPECT_FALSE(exists(icon_path(n))) << n;
}

// Without a built game there is no banner: the entry goes without an icon.
// A data folder that cannot be made says so in the install bar.
TEST_F(MenuEntry, NoRomNoIconAndAFailureShown) {
  action(ACT_APP_MENU);
  RunResult check = run_prog({"desktop-file-validate", entry_path()}, "/");
  EXPECT_EQ(check.code, 0) << check.out << check.err;
  EXPECT_EQ(value_of(read_file(entry_path()), "Icon"), "");
  EXPECT_FALSE(exists(icon_path(64)));
  action(ACT_APP_MENU);
  EXPECT_FALSE(exists(entry_path()));

  write_file(dir + "/a file", "");
  setenv("XDG_DATA_HOME", (dir + "/a file").c_str(), 1);
  action(ACT_APP_MENU);
  EXPECT_EQ(label(g_m.in), "The applications menu entry couldn't be changed (error 20)");
  EXPECT_EQ(g_m.in.state, 2);
  EXPECT_EQ(app_menu_present(), 0);
}
