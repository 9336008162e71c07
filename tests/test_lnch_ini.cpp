// settings.ini and launcher.ini: the text rules, the reader of the shell's
// globals, and writes that fail for real (read-only folder, file-size limit,
// refused rename, unreadable file) without touching the old file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "lnch_ini.h"
#include "support/port_tree.h"
#include "support/show_text.h"

namespace {

// A fresh folder that every user may enter, removed at the end; the test runs
// with it as the current folder (settings_read reads ./settings.ini).
struct TempDir {
  std::string path;
  std::string old_cwd;
  TempDir() {
    char tmpl[] = "/tmp/lmrk-ini-XXXXXX";
    if (mkdtemp(tmpl)) path = tmpl;
    chmod(path.c_str(), 0755);
    char buf[4096];
    if (getcwd(buf, sizeof buf)) old_cwd = buf;
    if (chdir(path.c_str()) != 0) ADD_FAILURE() << "cannot enter " << path;
  }
  ~TempDir() {
    if (chdir(old_cwd.c_str()) != 0) ADD_FAILURE() << "cannot go back to " << old_cwd;
    run_prog({"chmod", "-R", "u+rwX", path}, "/");
    run_prog({"rm", "-rf", path}, "/");
  }
  std::string operator/(const std::string &name) const { return path + "/" + name; }
};

// Runs fn in a forked child and hands back the text it returns. With
// as_nobody, the child first drops to user 65534 when we are root, so file
// modes bind it as they bind a player. Ignores SIGXFSZ in the child, as the
// launcher does, so that a file-size limit becomes a failed write.
std::string in_child(bool as_nobody, const std::function<std::string()> &fn,
                     const std::function<void()> &setup = {}) {
  int p[2];
  if (pipe(p) != 0) return "pipe failed";
  pid_t pid = fork();
  if (pid == 0) {
    close(p[0]);
    signal(SIGXFSZ, SIG_IGN);
    if (as_nobody && geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
    if (setup) setup();
    std::string r = fn();
    if (write(p[1], r.data(), r.size()) < 0) _exit(4);
    _exit(0);
  }
  close(p[1]);
  std::string out;
  char buf[512];
  ssize_t n;
  while ((n = read(p[0], buf, sizeof buf)) > 0) out.append(buf, (size_t)n);
  close(p[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "child failed";
  return out;
}

}  // namespace

// ----------------------------------------------------------------- [text] --

TEST(LnchIniText, GetFindsTheLastLineSettingExactlyTheKey) {
  struct Case {
    const char *text, *key;
    int found;
    const char *value;
  } cases[] = {
      {nullptr, "mode", 0, ""},
      {"", "mode", 0, ""},
      {"mode = enhanced", "mode", 1, "enhanced"},
      {"mode = classic\nmode = enhanced\n", "mode", 1, "enhanced"},
      {"   mode\t=\t classic  \r\n", "mode", 1, "classic"},
      {"mode=\n", "mode", 1, ""},
      {"mode =   \r\n", "mode", 1, ""},
      {"key = a = b # c ; \"d\"  ", "key", 1, "a = b # c ; \"d\""},
      {"modes = x\nmode2 = y\nMode = z\n", "mode", 0, ""},
      {"mode\nmode x = y\n", "mode", 0, ""},
      {"# mode = a\n; mode = b\n[mode]\n", "mode", 0, ""},
      {"[section]\nmode = a\n# mode = b", "mode", 1, "a"},
      {"mode = a\r\nvolume = 5", "volume", 1, "5"},
      {"mode = a\n\n\nmode = b\n\n", "mode", 1, "b"},
      {"= x\n", "", 0, ""},
  };
  for (const Case &c : cases) {
    char dst[64] = "untouched";
    int got = ini_get(c.text, c.key, dst, sizeof dst);
    EXPECT_EQ(c.found, got) << "text " << show(c.text) << " key " << c.key;
    EXPECT_STREQ(c.found ? c.value : "untouched", dst) << "text " << show(c.text) << " key " << c.key;
  }
  char small[4];
  EXPECT_EQ(1, ini_get("k = abcdef", "k", small, sizeof small));
  EXPECT_STREQ("abc", small);
}

TEST(LnchIniText, SetRewritesOnlyTheValueOfTheLastLine) {
  struct Case {
    const char *text, *key, *value, *expected;
  } cases[] = {
      {"mode = classic\nmode = enhanced\n", "mode", "classic", "mode = classic\nmode = classic\n"},
      {"a = 1\r\n   mode\t=\t classic  \r\nb = 2\r\n", "mode", "enhanced",
       "a = 1\r\n   mode\t=\t enhanced  \r\nb = 2\r\n"},
      {"volume = 5", "volume", "80", "volume = 80"},
      {"mode =\n", "mode", "classic", "mode =classic\n"},
      {"a = 1", "b", "2", "a = 1\nb = 2\n"},
      {"a = 1\n", "b", "2", "a = 1\nb = 2\n"},
      {"", "b", "2", "b = 2\n"},
      {nullptr, "b", "2", "b = 2\n"},
      {"modes = x\n# mode = y\n", "mode", "classic", "modes = x\n# mode = y\nmode = classic\n"},
      {"size = 100\n", "size", "", "size = \n"},
      {"k = 1\n", "k", "x = y # z", "k = x = y # z\n"},
  };
  for (const Case &c : cases) {
    char *got = ini_set(c.text, c.key, c.value);
    EXPECT_STREQ(c.expected, got) << "text " << show(c.text) << " key " << c.key << " value "
                                  << show(c.value) << " gave " << show(got);
    free(got);
  }
}

TEST(LnchIniText, SetRefusesWhatCouldNotBeReadBack) {
  // Each of these would either be lost or would change another key.
  struct Case {
    const char *key, *value;
  } cases[] = {
      {"", "1"}, {nullptr, "1"}, {" mode", "1"}, {"a=b", "1"},
      {"mo\nde", "1"}, {"mode", "classic\nvolume = 0"}, {"mode", "classic\r"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(nullptr, ini_set("mode = enhanced\n", c.key, c.value))
        << "key " << show(c.key) << " value " << show(c.value);
}

TEST(LnchIniText, IntegersReadLikeTheGameReadsThem) {
  struct Case {
    const char *text;
    long long expected;
  } cases[] = {
      {"42", 42}, {"42abc", 42}, {"-5", -5}, {"+7", 7}, {"", 0}, {"yes", 0},
      {"  12", 12}, {"- 3", 0}, {nullptr, 0}, {"99999999999999999999999", 1000000000000000000LL},
      {"-99999999999999999999999", -1000000000000000000LL},
  };
  for (const Case &c : cases) EXPECT_EQ(c.expected, ini_int(c.text)) << "text " << show(c.text);
}

// -------------------------------------------------------- [settings_read] --

TEST(LnchIniSettingsRead, FillsTheShellsGlobals) {
  struct Case {
    const char *content;  // null: no file
    int lang, classic, fullscreen, volume;
    int hd_pack = 1, updates = 1;  // the switches, on unless turned off
  } cases[] = {
      {nullptr, 1, 0, 0, 100},
      {"", 1, 0, 0, 100},
      {"mode = classic\nmode = enhanced\n", 1, 0, 0, 100},
      {"   mode\t=\t classic  \r\n", 1, 1, 0, 100},
      {"mode = Enhanced\n", 1, 1, 0, 100},
      {"mode = enhanced\r\nfullscreen = 1\r\nvolume = 30\r\n", 1, 0, 1, 30},
      {"volume = -5\n", 1, 0, 0, 100},
      {"volume = 250\n", 1, 0, 0, 100},
      {"volume =\n", 1, 0, 0, 0},
      {"volume = 42abc\n", 1, 0, 0, 42},
      {"volume = 0\n", 1, 0, 0, 0},
      {"volume = 99999999999999999999\n", 1, 0, 0, 100},
      {"fullscreen = yes\n", 1, 0, 0, 100},
      {"fullscreen = -3\n", 1, 0, 1, 100},
      {"menu_language = english\nlanguage = french\n", 2, 0, 0, 100},
      {"menu_language = german\nlanguage = french\n", 3, 0, 0, 100},
      {"menu_language = klingon\nlanguage = italian\n", 4, 0, 0, 100},
      {"language = spanish", 5, 0, 0, 100},
      {"menu_language = French\n", 1, 0, 0, 100},
      {"\x89PNG\x01\x02\xff\xfe volume = 3\n", 1, 0, 0, 100},
      {"hd_pack_download = 0\nupdate_check = off\n", 1, 0, 0, 100, 0, 0},
      {"hd_pack_download = 2\nupdate_check = 1\nupdate_check = 0\n", 1, 0, 0, 100, 1, 0},
      {"mode = classic\nhd_pack_download = 1\nupdate_check =\n", 1, 1, 0, 100, 1, 0},
  };
  TempDir dir;
  for (const Case &c : cases) {
    remove("settings.ini");
    if (c.content) {
      ASSERT_TRUE(write_file("settings.ini", c.content));
    }
    g_lang = g_classic = g_fullscreen = g_volume = g_settings_unreadable = g_hd_pack = g_update_check = 77;
    settings_read();
    std::string in = show(c.content);
    EXPECT_EQ(c.hd_pack, g_hd_pack) << in;
    EXPECT_EQ(c.updates, g_update_check) << in;
    EXPECT_EQ(c.lang, g_lang) << in;
    EXPECT_EQ(c.classic, g_classic) << in;
    EXPECT_EQ(c.fullscreen, g_fullscreen) << in;
    EXPECT_EQ(c.volume, g_volume) << in;
    EXPECT_EQ(0, g_settings_unreadable) << in;
  }
}

TEST(LnchIniSettingsRead, UnreadableFilesGiveDefaults) {
  TempDir dir;
  const std::string settings = "mode = classic\nvolume = 5\nmenu_language = german\n";
  auto read_globals = [] {
    settings_read();
    return std::to_string(g_lang) + " " + std::to_string(g_classic) + " " +
           std::to_string(g_fullscreen) + " " + std::to_string(g_volume) + " " +
           std::to_string(g_settings_unreadable);
  };
  const char *defaults = "1 0 0 100 1";

  // Too large: the settings at its start are not used.
  ASSERT_TRUE(write_file("settings.ini", settings + std::string(INI_MAX_FILE, '#')));
  EXPECT_EQ(defaults, read_globals()) << "file of " << INI_MAX_FILE + settings.size() << " bytes";

  // A NUL byte: the text could not carry the rest of the file.
  ASSERT_TRUE(write_file("settings.ini", settings + std::string("\0volume = 9\n", 12)));
  EXPECT_EQ(defaults, read_globals()) << "file with a NUL byte";

  // A folder where the file should be.
  remove("settings.ini");
  ASSERT_EQ(0, mkdir("settings.ini", 0755));
  EXPECT_EQ(defaults, read_globals()) << "folder settings.ini";
  rmdir("settings.ini");

  // No read permission, for a player (not root, whom modes do not bind).
  ASSERT_TRUE(write_file("settings.ini", settings));
  chmod("settings.ini", 0);
  EXPECT_EQ(defaults, in_child(true, read_globals)) << "settings.ini with mode 000";
}

// ------------------------------------------------------------- [ini_load] --

TEST(LnchIniLoad, SizesKindsAndMissingFiles) {
  TempDir dir;
  char *text = nullptr;

  EXPECT_EQ(0, ini_load("missing.ini", &text));
  ASSERT_NE(nullptr, text);
  EXPECT_STREQ("", text);
  free(text);

  std::string exact(INI_MAX_FILE, 'x');
  exact.replace(0, 9, "size = 1\n");
  ASSERT_TRUE(write_file("exact.ini", exact));
  EXPECT_EQ(1, ini_load("exact.ini", &text)) << "file of exactly " << INI_MAX_FILE << " bytes";
  EXPECT_EQ(exact.size(), strlen(text));
  free(text);

  ASSERT_TRUE(write_file("over.ini", exact + "x"));
  EXPECT_EQ(-1, ini_load("over.ini", &text)) << "file of " << INI_MAX_FILE + 1 << " bytes";
  EXPECT_STREQ("", text);
  free(text);

  ASSERT_TRUE(write_file("crlf.ini", "a = 1\r\nb = 2"));
  EXPECT_EQ(1, ini_load("crlf.ini", &text));
  EXPECT_STREQ("a = 1\r\nb = 2", text);
  free(text);

  ASSERT_TRUE(write_file("empty.ini", ""));
  EXPECT_EQ(1, ini_load("empty.ini", &text));
  EXPECT_STREQ("", text);
  free(text);

  // A pipe where the file should be must not stall the caller.
  ASSERT_EQ(0, mkfifo("fifo.ini", 0644));
  EXPECT_EQ(-1, ini_load("fifo.ini", &text));
  free(text);
}

// --------------------------------------------------------------- [writes] --

TEST(LnchIniSettingsUpdate, CreatesAndRewritesFiles) {
  TempDir dir;
  EXPECT_EQ(1, settings_update("launcher.ini", "size", "125"));
  EXPECT_EQ("settings_version = 5\nsize = 125\n", read_file("launcher.ini"));
  EXPECT_EQ(1, settings_update("launcher.ini", "size", "150"));
  EXPECT_EQ("settings_version = 5\nsize = 150\n", read_file("launcher.ini"));

  ASSERT_TRUE(write_file("settings.ini", "game_only = 1\r\nmode = enhanced"));
  chmod("settings.ini", 0600);
  EXPECT_EQ(1, settings_update("settings.ini", "volume", "40"));
  EXPECT_EQ("game_only = 1\r\nmode = enhanced\nvolume = 40\n", read_file("settings.ini"));
  struct stat st;
  ASSERT_EQ(0, stat("settings.ini", &st));
  EXPECT_EQ(0600u, st.st_mode & 07777) << "the file keeps its permissions";
  EXPECT_EQ(temp_files_of("settings.ini"), "") << "no temporary file is left";

  // A file of exactly the limit can still be written; one byte more is refused.
  std::string exact(INI_MAX_FILE - 11, '#');
  exact = "mode = a\n#" + exact + "\n";
  ASSERT_EQ((size_t)INI_MAX_FILE, exact.size());
  ASSERT_TRUE(write_file("big.ini", exact));
  EXPECT_EQ(1, settings_update("big.ini", "mode", "b"));
  EXPECT_EQ("mode = b\n#", read_file("big.ini").substr(0, 10));
  std::string over = exact + "x";
  ASSERT_TRUE(write_file("big.ini", over));
  EXPECT_EQ(0, settings_update("big.ini", "mode", "c"));
  EXPECT_TRUE(read_file("big.ini") == over) << "an oversized file is never replaced";

  // A path whose temporary name would reach 1100 bytes.
  std::string long_path = "./" + std::string(1094, 'a');
  EXPECT_EQ(0, ini_save(long_path.c_str(), "x = 1\n"));
  std::string fits = "./" + std::string(200, 'a');
  EXPECT_EQ(1, ini_save(fits.c_str(), "x = 1\n"));
}

TEST(LnchIniSettingsUpdate, FailedWritesLeaveTheOldFileAsItWas) {
  TempDir dir;
  const std::string old = "mode = classic\r\nvolume = 5\nunknown_game_key = keep me";
  auto update_volume = [](const std::string &path) {
    return [path] { return std::to_string(settings_update(path.c_str(), "volume", "90")); };
  };
  struct Case {
    const char *name;
    std::string folder;  // holds settings.ini
    mode_t folder_mode;
    mode_t file_mode;
    bool as_nobody;
    long size_limit;  // 0: none
  } cases[] = {
      // The player may read the file but not create the temporary file.
      {"read-only folder", dir / "ro", 0755, 0644, true, 0},
      // The temporary file cannot grow to the whole text.
      {"file-size limit", dir / "fsize", 0755, 0644, false, 20},
      // In a sticky folder, nobody may replace root's file: the rename fails.
      {"rename refused", dir / "sticky", 01777, 0644, true, 0},
      // Readable to nobody, in a folder where the player could write.
      {"unreadable file", dir / "noread", 0777, 0, true, 0},
  };
  for (const Case &c : cases) {
    ASSERT_EQ(0, mkdir(c.folder.c_str(), 0755));
    std::string path = c.folder + "/settings.ini";
    ASSERT_TRUE(write_file(path, old));
    chmod(path.c_str(), c.file_mode);
    chmod(c.folder.c_str(), c.folder_mode);
    long limit = c.size_limit;
    std::string got = in_child(c.as_nobody, update_volume(path), [limit] {
      if (limit) {
        struct rlimit rl = {(rlim_t)limit, (rlim_t)limit};
        setrlimit(RLIMIT_FSIZE, &rl);
      }
    });
    EXPECT_EQ("0", got) << c.name;
    EXPECT_TRUE(read_file(path) == old) << c.name << ": the old file changed to "
                                        << show(read_file(path).c_str());
    EXPECT_EQ(temp_files_of(path), "") << c.name << ": no temporary file is left";
  }

  // The same writes succeed once the obstacle is gone.
  std::string path = dir / "sticky/settings.ini";
  EXPECT_EQ("1", in_child(false, update_volume(path)));
  EXPECT_EQ("mode = classic\r\nvolume = 90\nunknown_game_key = keep me", read_file(path));

  // A folder where the file should be is never written over.
  ASSERT_EQ(0, mkdir("settings.ini", 0755));
  EXPECT_EQ(0, settings_update("settings.ini", "volume", "90"));
  struct stat st;
  ASSERT_EQ(0, stat("settings.ini", &st));
  EXPECT_TRUE(S_ISDIR(st.st_mode));
}
