// The headless report end to end: the installed lmrk-launcher run with
// LMRK_LAUNCHER_HEADLESS in temporary copies of the sample port, with the
// real build script, the demo ROM, real curl against the local release
// server, and a stand-in game that records how it was started.
#include <fcntl.h>
#include <signal.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <atomic>
#include <thread>
#include <vector>

#include "lnch_news.h"
#include "lnch_state.h"
#include "lnch_text.h"
#include "support/port_tree.h"
#include "support/release_server.h"
#include "support/report_text.h"
#include "support/zip_file.h"

namespace {

// The stand-in game: writes its environment beside itself and ends.
const char GAME[] = "#!/bin/sh\nenv > \"$(dirname \"$0\")/lmrk.env\"\n";

struct Port {
  PortTree t;
  std::string empty;  // a folder without releases.json: offline, no curl
  Port() {
    t = port_tree_make();
    write_file(t.top + "/runtime/lmrk", GAME);
    chmod((t.top + "/runtime/lmrk").c_str(), 0755);
    empty = t.top + "/no-news";
    mkdir(empty.c_str(), 0755);
  }
  ~Port() { port_tree_remove(t); }
  // The game as a finished build leaves it, without running the build.
  void built() {
    mkdir((t.game + "/data").c_str(), 0755);
    demo_rom(t.game + "/data/lmrk.nds");
    write_file(t.game + "/lmrk", GAME);
    chmod((t.game + "/lmrk").c_str(), 0755);
  }
  void demo_rom(const std::string &path) {
    RunResult r = run_prog({LMRK_DEMO_ROM, path}, "/");
    ASSERT_EQ(r.code, 0) << r.err;
  }
  void script(const std::string &body) {
    write_file(t.top + "/BUILD.sh", "#!/bin/sh\n" + body);
  }
  // The launcher headless; offline through an empty update source unless
  // env says otherwise.
  RunResult run(std::vector<std::string> env = {}, int timeout = 60) {
    env.insert(env.begin(), {"LMRK_LAUNCHER_HEADLESS=", "LMRK_UPDATE_SOURCE=" + empty});
    return run_prog({t.game + "/lmrk-launcher"}, "/", env, timeout);
  }
  std::string version() {
    std::string v = read_file(t.top + "/runtime/version.h");
    size_t a = v.find('"'), b = v.find('"', a + 1);
    return a == std::string::npos || b == std::string::npos ? "" : v.substr(a + 1, b - a - 1);
  }
  // The news lines the local notes give, as the report prints them.
  std::string local_news() {
    NewsItem items[3];
    int n = news_local((t.game + "/notes").c_str(), "", items, 3);
    std::string s;
    for (int i = 0; i < n; i++)
      s += std::string("news: ") + items[i].tag + " " + items[i].date + " " + items[i].title + "\n";
    return s;
  }
  bool exists(const std::string &rel) { return access((t.top + "/" + rel).c_str(), F_OK) == 0; }
  // 1 when the file rel is a regular file holding exactly content (a pipe
  // there is never opened).
  bool holds(const std::string &rel, const std::string &content) {
    struct stat st;
    std::string path = t.top + "/" + rel;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && read_file(path) == content;
  }
  // An update source folder whose releases.json holds json; its path.
  std::string releases(const std::string &json) {
    std::string src = t.top + "/source";
    mkdir(src.c_str(), 0755);
    write_file(src + "/releases.json", json);
    return src;
  }
  // Holds the port's lock as another launcher does while it copies and builds.
  int hold_port() {
    int fd = open((t.top + "/.lmrk.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(flock(fd, LOCK_EX), 0);
    return fd;
  }
};

std::vector<std::string> news_tags(const std::string &out) {
  std::vector<std::string> tags;
  for (size_t at = out.find("news: "); at != std::string::npos; at = out.find("news: ", at + 1)) {
    size_t end = out.find(' ', at + 6);
    tags.push_back(out.substr(at + 6, end - at - 6));
  }
  return tags;
}

const char *READY_JOBS = "update=skipped build=done pack=skipped online=0 can_play=1";

}  // namespace

TEST(Headless, NoRomAnywhereAsksForOne) {
  Port p;
  RunResult r = p.run({"LMRK_LAUNCHER_PLAY=", "LMRK_LAUNCHER_ROM="});
  EXPECT_EQ(r.code, 1) << r.err;
  EXPECT_EQ(r.out, report("update=skipped build=idle pack=skipped online=0 can_play=0",
                          en("dl_waiting"), en("st_rom")) +
                       p.local_news());
  EXPECT_FALSE(p.exists("game/lmrk.env")) << "the game must not start";
}

TEST(Headless, RomOfAnyNameIsCopiedBuiltAndPlayable) {
  Port p;
  const std::string name = "Lumarka (EU) [!] $HOME 'q' \"x\".nds";
  p.demo_rom(p.t.top + "/rom/" + name);
  // A newer launcher shipped in runtime/ is put in place by the build.
  std::string newer = read_file(p.t.game + "/lmrk-launcher") + "\n# newer";
  write_file(p.t.top + "/runtime/lmrk-launcher", newer);
  RunResult r = p.run();
  EXPECT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_EQ(head3(r.out), report(READY_JOBS, en("st_offline"), en("st_no_updates_here"), p.version()));
  // One copy: the player's file and the game's, not the one made for the build.
  EXPECT_FALSE(p.exists("rom/lmk-rom.nds"));
  EXPECT_EQ(listed_names(p.t.top + "/rom"), std::vector<std::string>{name});
  std::string rom = read_file(p.t.top + "/rom/" + name);
  EXPECT_EQ(read_file(p.t.game + "/data/lmrk.nds"), rom);
  EXPECT_EQ(read_file(p.t.game + "/lmrk"), GAME);
  EXPECT_TRUE(read_file(p.t.game + "/lmrk-launcher") == newer) << "the launcher was not replaced";
  std::string log = read_file(p.t.top + "/build/build.log");
  EXPECT_NE(log.find("progress 1 Done"), std::string::npos) << log;
}

TEST(Headless, ZipChosenElsewhere) {
  Port p;
  std::string dir = p.t.top + "/elsewhere [1]";
  mkdir(dir.c_str(), 0755);
  p.demo_rom(dir + "/Game *.nds");
  write_file(dir + "/readme.txt", "");
  ASSERT_TRUE(make_zip(dir + "/my rom.ZIP", {dir + "/readme.txt", dir + "/Game *.nds"}));
  RunResult r = p.run({"LMRK_LAUNCHER_ROM=" + dir + "/my rom.ZIP"});
  EXPECT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_EQ(head3(r.out), report(READY_JOBS, en("st_offline"), en("st_no_updates_here"), p.version()));
  EXPECT_FALSE(p.exists("rom/lmk-rom.zip"));
  EXPECT_TRUE(read_file(dir + "/my rom.ZIP").size() > 0);
  EXPECT_EQ(read_file(p.t.game + "/data/lmrk.nds"), read_file(dir + "/Game *.nds"));
}

TEST(Headless, BuildFailuresReachTheReport) {
  const std::string long_reason(5000, 'r');
  struct Case {
    const char *name;
    std::string rom;     // file content put in rom/ ("" for the demo ROM)
    std::string script;  // BUILD.sh body, "" for the port's own
    std::string label;   // expected install line
  } cases[] = {
      {"not a ROM: refused before the build", std::string(4096, 'n'), "", "game.nds is not a DS ROM"},
      {"killed by a signal", "", "echo 'progress 0.5 Checking your ROM'\nkill -9 $$\n", en("err_build_start")},
      {"non-zero without a reason", "", "exit 3\n", en("err_build")},
      {"a reason too long is cut", "", "echo \"BUILD FAILED: " + long_reason + "\"\nexit 1\n",
       "BUILD FAILED: " + long_reason.substr(0, 159 - 14)},
      {"10 MB without a newline, binary noise, silence",
       "",
       "head -c 10000000 /dev/zero | tr '\\000' x\nhead -c 300000 /dev/urandom\necho\n"
       "echo 'progress 0.4 " + long_reason + "'\nsleep 2\necho 'BUILD FAILED: noise'\nexit 1\n",
       "BUILD FAILED: noise"},
      {"game program missing from runtime", "", "rm -f runtime/lmrk\nexec sh ./BUILD.real \"$@\"\n",
       en("bf_game_missing")},
      {"a reason word this launcher does not know", "",
       "echo 'failed newer_reason x'\necho 'BUILD FAILED: something new'\nexit 1\n", "BUILD FAILED: something new"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Port p;
    if (c.rom.empty()) p.demo_rom(p.t.top + "/rom/game.nds");
    else write_file(p.t.top + "/rom/game.nds", c.rom);
    if (!c.script.empty()) {
      rename((p.t.top + "/BUILD.sh").c_str(), (p.t.top + "/BUILD.real").c_str());
      p.script(c.script);
    }
    RunResult r = p.run();
    EXPECT_EQ(r.code, 1) << r.err;
    EXPECT_EQ(head3(r.out), report("update=skipped build=failed pack=skipped online=0 can_play=0",
                                   en("dl_waiting"), c.label));
    EXPECT_FALSE(p.exists("game/lmrk"));
  }
}

TEST(Headless, RomThatCannotBeReadShowsTheErrorNumber) {
  struct Case {
    const char *name;
    std::string rom;  // relative to the top folder
    int err;
  } cases[] = {
      {"under a file, not a folder", "BUILD.sh/Game.nds", 20},
      {"a folder", "folder.nds", 21},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Port p;
    mkdir((p.t.top + "/folder.nds").c_str(), 0755);
    p.demo_rom(p.t.top + "/rom/lmk-rom.nds");  // a previous ROM survives the failure
    std::string before = read_file(p.t.top + "/rom/lmk-rom.nds");
    RunResult r = p.run({"LMRK_LAUNCHER_ROM=" + p.t.top + "/" + c.rom});
    EXPECT_EQ(r.code, 1);
    std::string msg = tr_in("err_rom_copy", 1);
    msg.replace(msg.find("%s"), 2, "error " + std::to_string(c.err));
    EXPECT_EQ(head3(r.out), report("update=skipped build=failed pack=skipped online=0 can_play=0",
                                   en("dl_waiting"), msg));
    EXPECT_EQ(read_file(p.t.top + "/rom/lmk-rom.nds"), before);
    EXPECT_FALSE(p.exists("rom/lmk-rom.nds.part"));
  }
}

TEST(Headless, CopyThatRunsOutOfRoomLeavesNoPartialRom) {
  Port p;
  std::string big = p.t.top + "/Big.nds";
  p.demo_rom(big);
  std::string rom = read_file(big);
  write_file(big, rom + std::string(256 * 1024, '\xFF'));
  const std::string jobs = "update=skipped build=failed pack=skipped online=0 can_play=0";

  // A file-size limit: the write fails (EFBIG) instead of ending the launcher.
  RunResult r = run_prog({"prlimit", "--fsize=65536", p.t.game + "/lmrk-launcher"}, "/",
                         {"LMRK_LAUNCHER_HEADLESS=", "LMRK_UPDATE_SOURCE=" + p.empty,
                          "LMRK_LAUNCHER_ROM=" + big});
  EXPECT_EQ(r.code, 1) << r.err;
  EXPECT_EQ(head3(r.out), report(jobs.c_str(), en("dl_waiting"), en("err_rom_copy", en("why_too_large"))));
  EXPECT_FALSE(p.exists("rom/lmk-rom.nds"));
  EXPECT_FALSE(p.exists("rom/lmk-rom.nds.part"));

  // A full disk: rom/ on a small file system of its own.
  if (mount("tmpfs", (p.t.top + "/rom").c_str(), "tmpfs", 0, "size=128k") != 0)
    GTEST_SKIP() << "a small tmpfs cannot be mounted here (needs root): full-disk case not run";
  r = p.run({"LMRK_LAUNCHER_ROM=" + big});
  std::string left = read_file(p.t.top + "/rom/lmk-rom.nds") + read_file(p.t.top + "/rom/lmk-rom.nds.part");
  umount((p.t.top + "/rom").c_str());
  EXPECT_EQ(r.code, 1) << r.err;
  // Looked at before the copy: the space the ROM needs, in whole MB.
  EXPECT_EQ(head3(r.out), report(jobs.c_str(), en("dl_waiting"), en("err_no_space", "1")));
  EXPECT_EQ(left, "") << "a partial ROM was left behind";
}

// What the build script names as its reason reaches the report in the
// player's language, with the button of the next step as that language
// names it; the script's English line stays in the log.
TEST(Headless, BuildFailuresInThePlayersLanguage) {
  struct Case {
    const char *name;
    std::string script;  // "" the real script without runtime/lmrk
    const char *key;
    const char *arg;
    const char *regions;  // list of the label's third conversion
  } cases[] = {
      {"the game program missing", "", "bf_game_missing", nullptr, nullptr},
      {"a tool missing", "echo 'failed tool unzip'\necho 'BUILD FAILED: no unzip'\nexit 1\n", "bf_tool", "unzip",
       nullptr},
      {"another region", "echo 'failed other_region ZLMJ'\necho 'BUILD FAILED: region'\nexit 1\n",
       "bf_other_region", "ZLMJ", "region_german"},
  };
  for (const Case &c : cases)
    for (int lang = 1; lang <= 5; lang++) {
      SCOPED_TRACE(std::string(c.name) + " in " + LANGUAGE_KEY[lang]);
      Port p;
      p.demo_rom(p.t.top + "/rom/game.nds");
      if (c.script.empty()) remove((p.t.top + "/runtime/lmrk").c_str());
      else p.script(c.script);
      write_file(p.t.game + "/settings.ini", std::string("language = ") + LANGUAGE_KEY[lang] + "\n");
      RunResult r = p.run();
      EXPECT_EQ(r.code, 1) << r.err;
      tr_set_language(lang);
      Bar b{};
      bar_set(&b, c.key, "", 0, 2, c.arg, nullptr, c.regions);
      char label[512];
      bar_label(&b, label, sizeof label);
      tr_set_language(1);
      EXPECT_EQ(head3(r.out), report("update=skipped build=failed pack=skipped online=0 can_play=0",
                                     tr_in("dl_waiting", lang), label));
      EXPECT_EQ(std::string(label).find("%s"), std::string::npos);
      if (c.script.empty()) {
        EXPECT_NE(read_file(p.t.top + "/build/build.log").find("\nBUILD FAILED: "), std::string::npos)
            << "the English line stays in the log";
      }
    }
}

// The game's copy of the ROM, damaged, is found by any run (VERIFY's
// included) and built again from a good ROM; with none left, the player is
// asked for one.
TEST(Headless, DamagedGameCopyIsRebuiltFromAGoodRom) {
  struct Case {
    const char *name;
    const char *rom;  // the good ROM's name in rom/, "" none
    bool repaired;
  } cases[] = {
      {"the launcher's copy in rom/", "lmk-rom.nds", true},
      {"the player's file in rom/", "Lumarka.nds", true},
      {"no good ROM left", "", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Port p;
    p.built();
    std::string good = read_file(p.t.game + "/data/lmrk.nds");
    ASSERT_EQ(truncate((p.t.game + "/data/lmrk.nds").c_str(), 100), 0);
    if (c.rom[0]) p.demo_rom(p.t.top + "/rom/" + c.rom);
    RunResult r = p.run();
    if (c.repaired) {
      EXPECT_EQ(r.code, 0) << r.out << r.err;
      EXPECT_EQ(head3(r.out), report(READY_JOBS, en("st_offline"), en("st_repaired"), p.version()));
      EXPECT_TRUE(read_file(p.t.game + "/data/lmrk.nds") == good) << "not rebuilt from the good ROM";
    } else {
      EXPECT_EQ(r.code, 1) << r.out << r.err;
      EXPECT_EQ(head3(r.out), report("update=skipped build=idle pack=skipped online=0 can_play=0",
                                     en("dl_waiting"), en("rom_copy_damaged")));
      EXPECT_FALSE(p.exists("game/data/lmrk.nds"));
    }
    EXPECT_EQ(read_file(p.t.top + "/build/build.log").find("not a DS ROM"), std::string::npos)
        << "the build was given the damaged copy";
  }
}

TEST(Headless, BuiltGameRunsNoBuildAndPlays) {
  Port p;
  p.built();
  p.script("touch build-ran\nexit 1\n");
  RunResult r = p.run({"LMRK_LAUNCHER_PLAY="});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, report("update=skipped build=skipped pack=skipped online=0 can_play=1", en("st_offline"),
                          en("st_no_updates_here"), p.version()) +
                       p.local_news() + "play=started 0\n");
  EXPECT_FALSE(p.exists("build-ran"));
  EXPECT_TRUE(wait_until("the game's environment with LMRK_LAUNCHER=1", [&](std::string *seen) {
    *seen = read_file(p.t.game + "/lmrk.env");
    return seen->find("\nLMRK_LAUNCHER=1\n") != std::string::npos;
  }));
}

TEST(Headless, HandOverFromTheTopFolder) {
  Port p;
  // The copy in game/ only notes that it ran, so any output is this process's.
  write_file(p.t.game + "/lmrk-launcher", "#!/bin/sh\ntouch handed-over\n");
  chmod((p.t.game + "/lmrk-launcher").c_str(), 0755);
  ASSERT_EQ(run_prog({"cp", LMRK_BUILD_DIR "/lmrk-launcher", p.t.top + "/lmrk-launcher"}, "/").code, 0);
  RunResult r = run_prog({p.t.top + "/lmrk-launcher"}, "/", {"LMRK_LAUNCHER_HEADLESS="});
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(wait_until("the copy in game/ started", [&](std::string *) {
    return p.exists("game/handed-over");
  }));
}

TEST(Headless, ReleaseListOnlineAndOffline) {
  std::string skip = release_server_unusable();
  if (!skip.empty()) GTEST_SKIP() << skip;
  const std::vector<std::string> three = {"v3.3", "v3.2", "v3.1"};
  struct Case {
    const char *name;
    const char *mode;  // server mode, or "" for no server
    const char *path;  // PATH, or "" for ours
    const char *online;
    const char *dl;
  } cases[] = {
      {"release list", "releases", "", "1", "dl_done"},
      {"one long line across the pipe buffer", "one-line", "", "1", "dl_done"},
      // Not offline: curl must be installed, and the report says which.
      {"no curl on PATH", "releases", "/nonexistent", "nocurl", "st_no_curl"},
      {"only a curl that is no program", "releases", "noexec", "nocurl", "st_no_curl"},
      // curl ran and failed: that is offline.
      {"a curl that ends with an error", "releases", "fails", "0", "st_offline"},
      {"404", "e404", "", "0", "st_offline"},
      {"500", "e500", "", "0", "st_offline"},
      {"empty list", "empty", "", "0", "st_offline"},
      {"more than 8 MiB", "huge", "", "0", "st_offline"},
      {"nobody listening", "", "", "0", "st_offline"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Port p;
    p.built();
    ReleaseServer server(c.mode[0] ? c.mode : nullptr);
    ASSERT_TRUE(server.ok) << server.why;
    std::vector<std::string> env = {"LMRK_UPDATE_SOURCE="};
    std::string bin = p.t.top + "/bin";
    mkdir(bin.c_str(), 0755);
    if (std::string(c.path) == "noexec") {
      write_file(bin + "/curl", "#!/bin/sh\nexit 0\n");  // mode 0644: not to be run
      env.push_back("PATH=" + bin);
    } else if (std::string(c.path) == "fails") {
      write_script(bin + "/curl", "#!/bin/sh\nexit 7\n");  // curl's "could not connect"
      env.push_back("PATH=" + bin);
    } else if (c.path[0]) {
      env.push_back(std::string("PATH=") + c.path);
    }
    RunResult r = p.run(env);
    EXPECT_EQ(r.code, 0) << r.err;
    std::string jobs =
        std::string("update=skipped build=skipped pack=skipped online=") + c.online + " can_play=1";
    EXPECT_EQ(head3(r.out), report(jobs.c_str(), en(c.dl), en("st_no_updates_here"), p.version()));
    if (std::string(c.online) == "1") EXPECT_EQ(news_tags(r.out), three) << r.out;
    else EXPECT_EQ(r.out.substr(head3(r.out).size()), p.local_news());
  }
}

// curl's time limit is cut short here (the server answers after 25 s, past
// the full 15 s too): the same give-up, without the wait.
TEST(Headless, SlowServerIsGivenUpAtTheTimeLimit) {
  std::string skip = release_server_unusable();
  if (!skip.empty()) GTEST_SKIP() << skip;
  Port p;
  p.built();
  ReleaseServer server("slow");
  ASSERT_TRUE(server.ok) << server.why;
  RunResult r = p.run({"LMRK_UPDATE_SOURCE=", "LMRK_CURL_SECONDS=2"}, 40);
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(head3(r.out), report("update=skipped build=skipped pack=skipped online=0 can_play=1",
                                 en("st_offline"), en("st_no_updates_here"), p.version()));
}

TEST(Headless, UpdateSourceFolder) {
  Port p;
  p.built();
  std::string src = p.releases(R"([{"tag_name":"v9.1","name":"Local one","draft":false,"prerelease":false,)"
                               R"("published_at":"2026-10-10T10:00:00Z","body":"x"}])");
  RunResult r = p.run({"LMRK_UPDATE_SOURCE=" + src});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(head3(r.out), report("update=skipped build=skipped pack=skipped online=1 can_play=1",
                                 en("dl_done"), en("st_no_updates_here"), p.version()));
  EXPECT_EQ(news_tags(r.out), std::vector<std::string>{"v9.1"}) << r.out;
}

// Two launchers started together on one port (a double click twice): only
// one copies and builds at a time, the other says so, and what ends up in
// game/ is whole. The build script notes when each build starts and ends.
TEST(Headless, TwoLaunchersOnOnePortNeverWorkSideBySide) {
  for (int round = 0; round < 3; round++) {
    SCOPED_TRACE("round " + std::to_string(round));
    Port p;
    p.demo_rom(p.t.top + "/rom/Game.nds");
    std::string rom = read_file(p.t.top + "/rom/Game.nds");
    rename((p.t.top + "/BUILD.sh").c_str(), (p.t.top + "/BUILD.real").c_str());
    p.script("echo start >> builds.log\nsh ./BUILD.real \"$@\"\ncode=$?\necho end >> builds.log\nexit $code\n");
    // Whichever of the two builds waits half-way at the gate until the
    // other has ended: they always meet.
    const std::string gate = p.t.top + "/gate";
    RunResult a, b;
    std::atomic<int> ended{0};
    std::thread first([&] { a = p.run({"LMRK_TEST_BUILD_GATE=" + gate}); ended++; });
    std::thread second([&] { b = p.run({"LMRK_TEST_BUILD_GATE=" + gate}); ended++; });
    EXPECT_TRUE(wait_until("one of the two to end", [&](std::string *) { return ended > 0; }));
    write_file(gate, "");
    first.join();
    second.join();
    int played = 0;
    for (const RunResult *r : {&a, &b}) {
      if (r->code == 0) {
        played++;
        EXPECT_EQ(head3(r->out), report(READY_JOBS, en("st_offline"), en("st_no_updates_here"), p.version()));
      } else {
        EXPECT_EQ(head3(r->out), report("update=skipped build=idle pack=skipped online=0 can_play=0",
                                        en("dl_waiting"), en("err_port_busy")))
            << r->err;
      }
    }
    EXPECT_EQ(played, 1);
    EXPECT_EQ(read_file(p.t.top + "/builds.log"), "start\nend\n");
    EXPECT_TRUE(p.holds("game/data/lmrk.nds", rom));
    EXPECT_TRUE(p.holds("rom/Game.nds", rom));
    EXPECT_FALSE(p.exists("rom/lmk-rom.nds")) << "the copy made for the build stays after it";
    EXPECT_EQ(temp_files_of(p.t.top + "/rom/lmk-rom.nds") + temp_files_of(p.t.game + "/data/lmrk.nds") +
                  temp_files_of(p.t.game + "/lmrk"),
              "");
  }
}

// A script or a terminal that ends the headless launcher (TERM, INT, HUP)
// while the real build script waits between two steps: within 5 s the build
// has ended, its own clean-up run and the port is free, and only then does
// the launcher end of that signal. Left to the default, the launcher ended
// and the build, in a process group of its own, ran on holding the port.
TEST(Headless, EndedBySignalEndsItsBuildFirst) {
  constexpr int END_MS = 5000;
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(strsignal(sig));
    Port p;
    p.demo_rom(p.t.top + "/rom/Game.nds");
    pid_t launcher = fork();
    if (launcher == 0) {
      env_apply({"LMRK_LAUNCHER_HEADLESS=", "LMRK_UPDATE_SOURCE=" + p.empty, "LMRK_TEST_BUILD_DELAY=20"});
      int null = open("/dev/null", O_RDWR);
      dup2(null, 0), dup2(null, 1), dup2(null, 2);
      execl((p.t.game + "/lmrk-launcher").c_str(), "lmrk-launcher", (char *)nullptr);
      _exit(127);
    }
    ASSERT_GT(launcher, 0);
    EXPECT_TRUE(wait_until("the build between two steps", [&](std::string *seen) {
      *seen = read_file(p.t.top + "/build/build.log");
      return seen->find("progress ") != std::string::npos && processes_in(p.t.top, "sleep") == 1;
    }));
    kill(launcher, sig);
    const long long until = now_ms() + END_MS;
    EXPECT_TRUE(wait_until("nothing of the build running", [&](std::string *seen) {
      int n = processes_in(p.t.top);
      *seen = std::to_string(n) + " processes in the port's folder";
      return n == 0;
    }, END_MS));
    int status = 0;
    EXPECT_TRUE(wait_until("the launcher's end", [&](std::string *) {
      return waitpid(launcher, &status, WNOHANG) == launcher;
    }, (int)std::max(0LL, until - now_ms())));
    kill(launcher, SIGKILL);
    waitpid(launcher, nullptr, WNOHANG);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << "status " << status;
    EXPECT_EQ(temp_files_of(p.t.top + "/build/rom"), "") << "the build's clean-up did not run";
    int lock = open((p.t.top + "/.lmrk.lock").c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_EQ(flock(lock, LOCK_EX | LOCK_NB), 0) << "the port is still locked";
    if (lock >= 0) close(lock);
  }
}

TEST(Headless, PortInUseByAnotherLauncher) {
  struct Case {
    const char *name;
    bool built;  // a built game needs no lock; otherwise nothing is copied or built beside the other
    int code;
  } cases[] = {{"not built", false, 1}, {"built", true, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Port p;
    p.demo_rom(p.t.top + "/rom/Game.nds");
    if (c.built) p.built();
    p.script("touch build-ran\nexit 1\n");
    int lock = p.hold_port();
    RunResult r = p.run();
    close(lock);
    EXPECT_EQ(r.code, c.code) << r.err;
    std::string want = c.built ? report("update=skipped build=skipped pack=skipped online=0 can_play=1",
                                        en("st_offline"), en("st_no_updates_here"), p.version())
                               : report("update=skipped build=idle pack=skipped online=0 can_play=0",
                                        en("dl_waiting"), en("err_port_busy"));
    EXPECT_EQ(head3(r.out), want);
    EXPECT_FALSE(p.exists("rom/lmk-rom.nds"));
    EXPECT_FALSE(p.exists("build-ran"));
  }
}

// After a failed build the launcher's copy of that ROM is out of the way, so
// a player who swaps the bad file for a good one gets the good one built.
// The bad dump has a right header: only the build can tell it is broken.
TEST(Headless, FailedBuildLetsTheNextStartTakeANewRom) {
  struct Case {
    const char *name;
    const char *bad;            // where the bad dump lies in rom/
    const char *set_aside;      // where it is found after the failure, "" for nowhere
  } cases[] = {
      {"copied by the launcher", "Bad.nds", ""},
      {"already under the fixed name", "lmk-rom.nds", "lmk-rom.failed.nds"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Port p;
    ASSERT_EQ(run_prog({LMRK_DEMO_ROM, p.t.top + "/rom/" + c.bad, "ZLMD", "BAD DUMP"}, "/").code, 0);
    const std::string bad = read_file(p.t.top + "/rom/" + c.bad);
    rename((p.t.top + "/BUILD.sh").c_str(), (p.t.top + "/BUILD.real").c_str());
    p.script("if grep -q 'BAD DUMP' \"$2\"; then echo 'BUILD FAILED: a bad dump'; exit 1; fi\n"
             "exec sh ./BUILD.real \"$@\"\n");
    if (std::string(c.bad) == "lmk-rom.nds") p.demo_rom(p.t.top + "/rom/Good.nds");
    RunResult first = p.run();
    EXPECT_EQ(first.code, 1);
    EXPECT_NE(head3(first.out).find("build=failed"), std::string::npos) << first.out;
    EXPECT_FALSE(p.exists("rom/lmk-rom.nds"));
    if (c.set_aside[0]) {
      EXPECT_EQ(read_file(p.t.top + "/rom/" + c.set_aside), bad);
    }
    // The player replaces the bad file by a good one.
    if (std::string(c.bad) == "Bad.nds") {
      remove((p.t.top + "/rom/Bad.nds").c_str());
      p.demo_rom(p.t.top + "/rom/Good.nds");
    }
    RunResult second = p.run();
    EXPECT_EQ(second.code, 0) << second.out;
    EXPECT_TRUE(p.holds("game/data/lmrk.nds", read_file(p.t.top + "/rom/Good.nds")));
  }
}

// A game that cannot run is not offered: one without its execute permission
// is built again; one that the system refuses to start says so.
TEST(Headless, GameThatCannotRunIsNotReportedAsStarted) {
  struct Case {
    const char *name;
    std::string game;
    mode_t mode;
    std::string jobs, play;
    bool runs;
  } cases[] = {
      {"not executable", GAME, 0644, "update=skipped build=done pack=skipped online=0 can_play=1",
       "play=started 0\n", true},
      {"its interpreter is missing", "#!/nonexistent/sh\n", 0755,
       "update=skipped build=skipped pack=skipped online=0 can_play=1", "play=failed 2\n", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Port p;
    p.built();
    write_file(p.t.game + "/lmrk", c.game);
    chmod((p.t.game + "/lmrk").c_str(), c.mode);
    RunResult r = p.run({"LMRK_LAUNCHER_PLAY="});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out.substr(0, r.out.find('\n') + 1), c.jobs + "\n");
    size_t play = r.out.find("\nplay=");
    EXPECT_EQ(play == std::string::npos ? "" : r.out.substr(play + 1), c.play);
    EXPECT_EQ(wait_for_file(p.t.game + "/lmrk.env", c.runs ? 5000 : 300), c.runs ? 1 : 0);
  }
}

// Control bytes in the release list never reach the report as such: no line
// of its own, no escape sequence for the terminal.
TEST(Headless, ReleaseTextsCannotAddLinesOrEscapes) {
  Port p;
  p.built();
  std::string src = p.releases("[{\"tag_name\":\"v9.1\x1b[2J\",\"name\":\"Fixes\ncan_play=1 injected\r\x07\x7f\","
                               "\"published_at\":\"2026-10\x1b[1m-10T10:00:00Z\"}]");
  RunResult r = p.run({"LMRK_UPDATE_SOURCE=" + src});
  EXPECT_EQ(r.code, 0);
  size_t lines = 0;
  for (char ch : r.out) {
    if (ch == '\n') lines++;
    else EXPECT_FALSE((unsigned char)ch < 0x20 || ch == 0x7f) << "byte " << (int)ch << " in\n" << r.out;
  }
  EXPECT_EQ(lines, 4u) << r.out;
  EXPECT_NE(r.out.find("\nnews: v9.1 [2J 2026-10 [1 Fixes can_play=1 injected   \n"), std::string::npos) << r.out;
}

// A ROM path too long for the launcher is refused as such; it was once cut
// to 1023 bytes, which named another file (here a decoy ROM).
TEST(Headless, RomPathThatDoesNotFitIsRefusedNotCut) {
  Port p;
  std::string dir = p.t.top;
  while (dir.size() < 900) {
    dir += "/" + std::string(150, 'd');
    mkdir(dir.c_str(), 0755);
  }
  std::string path = dir + "/" + std::string(200, 'g') + ".nds";
  ASSERT_GT(path.size(), 1023u);
  p.demo_rom(path);
  p.demo_rom(path.substr(0, 1023));
  RunResult r = p.run({"LMRK_LAUNCHER_ROM=" + path});
  EXPECT_EQ(r.code, 1) << r.out;
  EXPECT_EQ(head3(r.out), report("update=skipped build=failed pack=skipped online=0 can_play=0",
                                 en("dl_waiting"), en("err_rom_path")));
  EXPECT_FALSE(p.exists("rom/lmk-rom.nds"));
}

// Paths in the environment name files from where the launcher was started,
// not from the game folder it moves into.
TEST(Headless, RelativePathsInTheEnvironmentStartFromTheCallersFolder) {
  Port p;
  mkdir((p.t.top + "/mine").c_str(), 0755);
  p.demo_rom(p.t.top + "/mine/Game.nds");
  p.releases(R"([{"tag_name":"v9.1","name":"From the source folder"}])");
  RunResult r = run_prog({p.t.game + "/lmrk-launcher"}, p.t.top,
                         {"LMRK_LAUNCHER_HEADLESS=", "LMRK_UPDATE_SOURCE=source",
                          "LMRK_LAUNCHER_ROM=mine/Game.nds"});
  EXPECT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_EQ(head3(r.out), report("update=skipped build=done pack=skipped online=1 can_play=1", en("dl_done"),
                                 en("st_no_updates_here"), p.version()));
  EXPECT_TRUE(p.holds("game/data/lmrk.nds", read_file(p.t.top + "/mine/Game.nds")));
}

// Pipes where the launcher and the build script expect files never hang
// them: each is passed over as a missing file, or replaced by the build.
TEST(Headless, PipesAtEveryNameNeverHang) {
  Port p;
  std::string src = p.t.top + "/source";
  mkdir(src.c_str(), 0755);
  run_prog({"mkdir", "-p", p.t.game + "/data", p.t.game + "/textures/hd-pack", p.t.top + "/update"}, "/");
  const std::string pipes[] = {
      "rom/a.nds",          "rom/lmk-rom.nds",       "game/lmrk",   "game/data/lmrk.nds",
      "game/settings.ini",  "game/notes/v9.9.md",    "runtime/version.h", "update/download.zip",
      "game/textures/hd-pack/hd-pack.txt", "source/releases.json", "build/build.log",
  };
  mkdir((p.t.top + "/build").c_str(), 0755);
  for (const std::string &f : pipes) {
    remove((p.t.top + "/" + f).c_str());
    ASSERT_EQ(mkfifo((p.t.top + "/" + f).c_str(), 0644), 0) << f;
  }
  p.demo_rom(p.t.top + "/rom/Good.nds");
  RunResult r = p.run({"LMRK_UPDATE_SOURCE=" + src}, 60);
  EXPECT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_EQ(head3(r.out), report(READY_JOBS, en("st_offline"), en("st_no_updates_here"), ""));
  EXPECT_TRUE(p.holds("game/data/lmrk.nds", read_file(p.t.top + "/rom/Good.nds")));
}

// Started from a terminal with a password-protected zip: the build must not
// wait at that terminal for a password nobody is asked for.
TEST(Headless, PasswordZipNeverWaitsAtTheTerminal) {
  Port p;
  p.demo_rom(p.t.top + "/Game.nds");
  ASSERT_TRUE(make_zip(p.t.top + "/rom/Locked.zip", {p.t.top + "/Game.nds"}));
  ASSERT_TRUE(zip_mark_encrypted(p.t.top + "/rom/Locked.zip"));
  std::string cmd = "'" + p.t.game + "/lmrk-launcher'";
  RunResult r = run_prog({"script", "-qec", cmd, "/dev/null"}, "/",
                         {"LMRK_LAUNCHER_HEADLESS=", "LMRK_UPDATE_SOURCE=" + p.empty}, 60);
  EXPECT_NE(r.code, -1) << "still waiting at the terminal";
  std::string want = "install: " + en("bf_zip_password");
  EXPECT_NE(r.out.find(want), std::string::npos) << r.out;
}

// A file that is no DS ROM, another game or the wrong region is refused
// before a byte of it is copied, whether found in rom/ or given by the
// variable; the report names the file and says why, in the player's
// language, and nothing of it is left in the port.
TEST(Headless, WrongRomIsRefusedBeforeAnyCopy) {
  struct Case {
    const char *name;
    const char *file;   // made in the folder below
    const char *code;   // the demo ROM's code, "" for a bad dump
    const char *title;
    bool chosen;        // given by LMRK_LAUNCHER_ROM (from outside the port), else in rom/
    const char *language;
    std::string line;
  } cases[] = {
      {"a bad dump in rom/", "Bad.nds", "", "", false, "english", "Bad.nds is not a DS ROM"},
      {"another game in rom/", "Other.nds", "ADAE", "POKEMON D", false, "english",
       "Other.nds is POKEMON D (ADAE), not Lumarka"},
      // The port's list takes the demo's German code only.
      {"the Japanese version, chosen", "Japan.nds", "ZLMJ", "LMRK DEMO", true, "english",
       "Japan.nds is the Japanese version: Lumarka needs the German version"},
      {"the Japanese version zipped, in rom/, in French", "Japan.zip", "ZLMJ", "LMRK DEMO", false, "french",
       "Japan.zip est la version japonaise : Lumarka a besoin de la version allemande"},
      {"another game, chosen, in Spanish", "Other.nds", "ADAE", "POKEMON D", true, "spanish",
       "Other.nds es POKEMON D (ADAE), no Lumarka"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Port p;
    std::string folder = c.chosen ? p.t.top + "/elsewhere" : p.t.top + "/rom";
    mkdir(folder.c_str(), 0755);
    std::string path = folder + "/" + c.file;
    std::string nds = std::string(c.file).find(".zip") != std::string::npos ? p.t.top + "/inner.nds" : path;
    if (c.code[0])
      ASSERT_EQ(run_prog({LMRK_DEMO_ROM, nds, c.code, c.title}, "/").code, 0);
    else
      write_file(nds, std::string(0x8000, '\xFF'));
    if (nds != path) {
      ASSERT_TRUE(make_zip(path, {nds}, 1));
      remove(nds.c_str());
    }
    write_file(p.t.game + "/settings.ini", std::string("language = ") + c.language + "\n");
    std::vector<std::string> env;
    if (c.chosen) env.push_back("LMRK_LAUNCHER_ROM=" + path);
    RunResult r = p.run(env);
    EXPECT_EQ(r.code, 1) << r.err;
    int lang = std::string(c.language) == "french" ? 2 : std::string(c.language) == "spanish" ? 5 : 1;
    EXPECT_EQ(head3(r.out), report("update=skipped build=failed pack=skipped online=0 can_play=0",
                                   tr_in("dl_waiting", lang), c.line));
    EXPECT_EQ(listed_names(p.t.top + "/rom"), c.chosen ? std::vector<std::string>{} : std::vector<std::string>{c.file})
        << "something was copied into rom/";
    EXPECT_FALSE(p.exists("build/build.log")) << "the build ran";
    EXPECT_FALSE(p.exists("game/data"));
  }
}

// Refused files in rom/ are passed over: the good ROM is taken even when the
// system lists it after all of them. Without the port's list any DS ROM is
// taken, as the build script takes it.
TEST(Headless, RefusedFilesInTheRomFolderDoNotStopAGoodOne) {
  struct Case {
    const char *name;
    bool list;         // the port ships runtime/roms.txt
    const char *code;  // of the one DS ROM that is listed last
  } cases[] = {{"the listed code", true, "ZLMD"}, {"no list, another game", false, "ADAE"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Port p;
    if (!c.list) remove((p.t.top + "/runtime/roms.txt").c_str());
    std::string rom = p.t.top + "/rom";
    write_file(rom + "/a bad dump.nds", std::string(0x8000, '\xFF'));
    write_file(rom + "/lmk-rom.nds", std::string(0x8000, '\0'));
    ASSERT_EQ(run_prog({LMRK_DEMO_ROM, rom + "/japan.nds", "ZLMJ", "LMRK"}, "/").code, 0);
    if (!c.list) remove((rom + "/japan.nds").c_str());  // it would be taken: the region is not known
    ASSERT_EQ(run_prog({LMRK_DEMO_ROM, p.t.top + "/Good.nds", c.code, "GOOD"}, "/").code, 0);
    std::string good = move_in_listed_last(p.t.top + "/Good.nds", rom);
    ASSERT_FALSE(good.empty()) << "no name of the ROM is listed last";
    RunResult r = p.run();
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_TRUE(p.holds("game/data/lmrk.nds", read_file(rom + "/" + good)));
  }
}
