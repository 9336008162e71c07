// The run flow of the work module with real files, a real sh build script
// and the real work thread, in temporary copies of the sample port: the
// bars a run leaves, VERIFY, the language, a restart and a closed window.
// The process works inside the copy's game folder, as the launcher does.
// These tests also run under ThreadSanitizer (ctest -L threads).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "lnch_build.h"
#include "lnch_copy.h"
#include "lnch_news.h"
#include "lnch_state.h"
#include "lnch_text.h"
#include "lnch_work.h"
#include "support/bar_text.h"
#include "support/hd_pack.h"
#include "support/work_fixture.h"
#include "support/zip_file.h"

namespace {

class LnchWork : public WorkFixture {};

}  // namespace

TEST_F(LnchWork, RunsEndWithTheRightBars) {
  const char *version = "v3.2";
  write_file(t.top + "/runtime/version.h", "#define LMRK_VERSION \"v3.2\"\n");
  struct Case {
    const char *name;
    int setup;  // 0 nothing, 1 built, 2 a ROM in rom/, 3 data/lmrk.nds only,
                // 4 a file in rom/ that is no DS ROM, 5 a choice that cannot be read,
                // 6 built with an HD pack
    std::string dl;
    float dl_frac;
    int dl_state;
    std::string in;
    std::string in_detail;
    float in_frac;
    int in_state;
    JobState build_job;
  } cases[] = {
      {"no ROM", 0, tr("dl_waiting"), 0, 0, tr("st_rom"), "", 0, 0, JOB_IDLE},
      {"built", 1, tr("st_offline"), 0, 0, tr("st_no_updates_here"), version, 1, 1, JOB_SKIPPED},
      {"ROM in rom/", 2, tr("st_offline"), 0, 0, tr("st_no_updates_here"), version, 1, 1, JOB_DONE},
      {"only data/lmrk.nds", 3, tr("st_offline"), 0, 0, tr("st_no_updates_here"), version, 1, 1, JOB_DONE},
      {"refused before the copy", 4, tr("dl_waiting"), 0, 0, "Any name.nds is not a DS ROM", "", 0, 2,
       JOB_FAILED},
      {"copy fails", 5, tr("dl_waiting"), 0, 0, framed("err_rom_copy", "error 20"), "", 0, 2, JOB_FAILED},
      {"built with a pack", 6, tr("st_offline"), 0, 0, tr("st_no_updates_here"),
       std::string(version) + " \xC2\xB7 hd-pack-3", 1, 1, JOB_SKIPPED},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    run_prog({"rm", "-rf", t.game + "/data", t.game + "/lmrk", t.game + "/textures", t.top + "/rom"}, "/");
    mkdir((t.top + "/rom").c_str(), 0755);
    g_rom_src[0] = 0;
    if (c.setup == 1 || c.setup == 6) built();
    if (c.setup == 4) write_file(t.top + "/rom/Any name.nds", std::string(4096, 'n'));
    if (c.setup == 5) snprintf(g_rom_src, sizeof g_rom_src, "%s/BUILD.sh/Game.nds", t.top.c_str());
    if (c.setup == 6) {
      run_prog({"mkdir", "-p", t.game + "/textures/hd-pack"}, "/");
      write_file(t.game + "/textures/hd-pack/hd-pack.txt", "hd-pack 3\n");
    }
    if (c.setup == 2) demo_rom(t.top + "/rom/Any name.nds");
    if (c.setup == 3) {
      mkdir("data", 0755);
      demo_rom(t.game + "/data/lmrk.nds");
    }
    offline();
    work_init("");
    work_start();
    wait_done();
    Model m = copy();
    EXPECT_EQ(m.busy, 0);
    EXPECT_EQ(m.st.online, 0);
    EXPECT_EQ(label(m.dl), c.dl);
    EXPECT_FLOAT_EQ(m.dl.frac, c.dl_frac);
    EXPECT_EQ(m.dl.state, c.dl_state);
    EXPECT_EQ(label(m.in), c.in);
    EXPECT_EQ(std::string(m.in.detail), c.in_detail);
    EXPECT_FLOAT_EQ(m.in.frac, c.in_frac);
    EXPECT_EQ(m.in.state, c.in_state);
    EXPECT_EQ(m.st.build_job, c.build_job);
    EXPECT_EQ(m.st.update_job, JOB_SKIPPED);
    EXPECT_EQ(m.st.pack_job, JOB_SKIPPED);
    if (c.setup == 3) {
      std::string log = read_file(t.top + "/build/build.log");
      EXPECT_FALSE(exists("rom/lmk-rom.nds")) << "no copy when the game has its ROM";
      EXPECT_NE(log.find("progress 1 Done"), std::string::npos) << log;
    }
  }
  g_rom_src[0] = 0;
}

// A launcher started by one whose update replaced it says which version
// was installed, from what it was handed (cleaned as a text of the release
// list, cut to a tag's size); any other start says nothing of an update.
TEST_F(LnchWork, TheVersionAnUpdateInstalledIsHandedOver) {
  built();
  offline();
  const struct {
    const char *handed;  // null: not set
    const char *updated;
  } cases[] = {{"v3.3", "v3.3"}, {nullptr, ""}, {"", ""}, {"v3.3\x1b[2J", "v3.3 [2J"},
               {"v1234567890123456789012345678901234567890", "v123456789012345678901234567890"}};
  for (const auto &c : cases) {
    if (c.handed) setenv(UPDATED_ENV, c.handed, 1);
    else unsetenv(UPDATED_ENV);
    work_init("");
    EXPECT_STREQ(copy().st.updated, c.updated) << (c.handed ? c.handed : "(none)");
  }
  unsetenv(UPDATED_ENV);
}

// VERIFY answers when all is well; a run not asked for by VERIFY keeps
// its usual status line.
TEST_F(LnchWork, VerifySaysWhatItFound) {
  built();
  offline();
  work_init("");
  struct Step {
    void (*start)(void);
    const char *key;
  } steps[] = {{work_verify, "st_verified"}, {work_start, "st_no_updates_here"}, {work_retry, "st_no_updates_here"}};
  for (const Step &s : steps) {
    s.start();
    wait_done();
    Model m = copy();
    EXPECT_EQ(label(m.in), tr(s.key));
    EXPECT_EQ(m.in.state, 1);
    EXPECT_EQ(m.st.build_job, JOB_SKIPPED);
  }
}

// What the bars and the line under the news say when the release list
// cannot be had for want of curl (not the network's), or names a release
// nobody signed, in every language; a port that takes updates says it in
// both bars, one that does not in the upper one.
TEST_F(LnchWork, NoCurlAndUnsignedReleaseInTheBars) {
  built();
  write_file(t.top + "/runtime/version.h", "#define LMRK_VERSION \"v3.2\"\n");
  write_file(t.game + "/settings.ini", "mode = classic\n");
  std::string list = t.top + "/list", offline = t.top + "/offline";
  mkdir(list.c_str(), 0755);
  mkdir(offline.c_str(), 0755);
  write_file(list + "/releases.json",
             R"([{"tag_name":"v3.3","draft":false,"prerelease":false,"assets":[)"
             R"({"name":"L-v3.3-linux-x86_64.zip","size":1000,)"
             R"("browser_download_url":"https://dl.example/v3.3.zip"}]}])");
  std::string path = getenv("PATH") ? getenv("PATH") : "";
  struct Case {
    const char *name;
    bool updates_here;
    const char *source;  // LMRK_UPDATE_SOURCE, or null: through curl, which is not on PATH
    const char *dl, *in;
    int online;
    const char *notes;  // the line under the news, or null: the news came from the list
  } cases[] = {
      {"no curl", true, nullptr, "st_no_curl", "st_no_curl", 0, "notes_news"},
      {"no curl, no updates here", false, nullptr, "st_no_curl", "st_no_updates_here", 0, "notes_news"},
      {"offline", true, offline.c_str(), "st_offline", "st_offline", 0, "offline_news"},
      {"unsigned release", true, list.c_str(), "dl_unsigned", "st_playable", 1, nullptr},
      {"unsigned release, no updates here", false, list.c_str(), "dl_done", "st_no_updates_here", 1,
       nullptr},
  };
  for (int lang = 1; lang <= 5; lang++) {
    tr_set_language(lang);
    for (const Case &c : cases) {
      SCOPED_TRACE(std::string(c.name) + " in " + LANGUAGE_KEY[lang]);
      if (c.updates_here)
        write_file(t.top + "/runtime/update.pub", "key");
      else
        remove((t.top + "/runtime/update.pub").c_str());
      if (c.source) {
        setenv("LMRK_UPDATE_SOURCE", c.source, 1);
      } else {
        unsetenv("LMRK_UPDATE_SOURCE");
        setenv("PATH", "/nonexistent", 1);
      }
      work_init("");
      work_start();
      wait_done();
      setenv("PATH", path.c_str(), 1);
      Model m = copy();
      EXPECT_EQ(m.st.online, c.online);
      EXPECT_EQ(label(m.dl), framed(c.dl, "v3.3"));
      EXPECT_EQ(label(m.in), tr(c.in));
      EXPECT_EQ(std::string(m.in.detail), "v3.2");
      EXPECT_EQ(m.news_from_notes, c.notes != nullptr);
      if (c.notes) {
        EXPECT_STREQ(lstate_notes_key(&m.st), c.notes);
      }
      EXPECT_EQ(m.st.update_job, JOB_SKIPPED);
      EXPECT_EQ(lstate_can_play(&m.st), 1);
      EXPECT_FALSE(exists("update")) << "nothing is fetched";
    }
  }
  tr_set_language(1);
}

TEST_F(LnchWork, ChoiceDuringABuildStartsNoSecondRun) {
  script("echo 'progress 0.2 Compiling'\nwhile [ ! -e go ]; do sleep 0.02; done\nexit 1\n");
  demo_rom(t.top + "/rom/a.nds");
  offline();
  work_init("");
  work_start();
  ASSERT_TRUE(wait_until("the build to run", [&](std::string *) { return copy().st.build_job == JOB_RUNNING; }));
  SDL_Thread *running = g_thread;
  work_set_rom("/elsewhere/b.nds");
  work_start();
  work_stop();  // returns at once while the run goes on
  EXPECT_EQ(g_thread, running);
  EXPECT_EQ(SDL_AtomicGet(&g_done), 0);
  EXPECT_EQ(copy().busy, 1);
  write_file(t.top + "/go", "");
  wait_done();
  EXPECT_EQ(g_thread, nullptr);
  Model m = copy();
  EXPECT_EQ(m.st.build_job, JOB_FAILED);
  EXPECT_EQ(label(m.in), tr("err_build"));
  EXPECT_EQ(m.in.state, 2);
  SDL_LockMutex(g_m.lock);
  EXPECT_STREQ(g_rom_src, "/elsewhere/b.nds") << "kept for the next run";
  g_rom_src[0] = 0;
  SDL_UnlockMutex(g_m.lock);
}

// Every bar text follows a language change at once: finished lines, the
// offline line (not a finished one) and an error line with its arguments.
TEST_F(LnchWork, LanguageChangeRetranslatesEveryBar) {
  built();
  offline();
  work_init("");
  work_start();
  wait_done();
  tr_set_language(3);
  work_news_language("de");
  Model m = copy();
  EXPECT_EQ(label(m.dl), tr_in("st_offline", 3));
  EXPECT_EQ(label(m.in), tr_in("st_no_updates_here", 3));

  // A failed build whose fix is the rollback: the frame and the key inside it.
  mkdir((t.top + "/update").c_str(), 0755);
  write_file(t.top + "/update/download.zip", "zip");
  write_file(t.top + "/update/rollback.sh", "bat");
  script("exit 3\n");
  tr_set_language(1);
  EXPECT_EQ(do_build("rom/lmk-rom.nds"), 0);
  std::string german = tr_in("err_build_rollback", 3);
  german.replace(german.find("%s"), 2, tr_in("err_build", 3));
  tr_set_language(3);
  EXPECT_EQ(label(copy().in), german);
  tr_set_language(1);
}

// The title news_local or the notes of lang give a tag, as the news shows it.
static std::string notes_title(const std::string &lang, const char *tag) {
  std::string text = read_file("notes/" + (lang.empty() ? "" : lang + "/") + tag + ".md");
  char title[160] = "";
  news_title_from_notes(text.c_str(), title, sizeof title);
  return title;
}

TEST_F(LnchWork, LanguageChangeKeepsTheNewsSourceAndWaitsForTheRun) {
  built();
  write_file(t.top + "/releases.json",
             "[{\"tag_name\":\"v3.2\",\"name\":\"From the server\",\"published_at\":\"2026-01-02T00:00:00Z\"},"
             "{\"tag_name\":\"v9.9\",\"name\":\"No notes here\"},{\"tag_name\":\"v3.1\",\"name\":\"x\"}]");
  setenv("LMRK_UPDATE_SOURCE", t.top.c_str(), 1);
  ASSERT_NE(notes_title("fr", "v3.2"), notes_title("", "v3.2")) << "the port ships French notes";
  work_init("");
  {
    // Before any run the list is the notes'; a new language refills it.
    tr_set_language(2);
    work_news_language("fr");
    Model m = copy();
    EXPECT_EQ(m.news_from_notes, 1);
    ASSERT_GE(m.news_count, 1);
    EXPECT_STREQ(m.news[0].tag, "v3.2");
    EXPECT_EQ(std::string(m.news[0].title), notes_title("fr", "v3.2"));
    tr_set_language(1);
    work_news_language("");
  }
  work_start();
  wait_done();
  Model m = copy();
  ASSERT_EQ(m.news_count, 3);
  EXPECT_EQ(m.news_from_notes, 0);
  EXPECT_EQ(std::string(m.news[0].title), notes_title("", "v3.2"));
  EXPECT_STREQ(m.news[1].title, "No notes here");
  EXPECT_EQ(m.dl.state, 1);
  EXPECT_EQ(m.in.state, 1);

  // While a run goes, the list and the bars follow the language.
  SDL_LockMutex(g_m.lock);
  g_m.busy = 1;
  SDL_UnlockMutex(g_m.lock);
  tr_set_language(2);
  work_news_language("fr");
  m = copy();
  EXPECT_EQ(label(m.dl), tr_in("dl_done", 2));
  EXPECT_EQ(label(m.in), tr_in("st_no_updates_here", 2));
  SDL_LockMutex(g_m.lock);
  g_m.busy = 0;
  SDL_UnlockMutex(g_m.lock);

  // Idle: the releases stay, only their titles change.
  work_news_language("fr");
  m = copy();
  ASSERT_EQ(m.news_count, 3);
  EXPECT_EQ(m.news_from_notes, 0);
  const char *tags[] = {"v3.2", "v9.9", "v3.1"};
  for (int i = 0; i < 3; i++) EXPECT_STREQ(m.news[i].tag, tags[i]);
  EXPECT_STREQ(m.news[0].date, "2026-01-02");
  EXPECT_EQ(std::string(m.news[0].title), notes_title("fr", "v3.2"));
  EXPECT_STREQ(m.news[1].title, "No notes here");
  EXPECT_EQ(std::string(m.news[2].title), notes_title("fr", "v3.1"));
  EXPECT_EQ(label(m.dl), tr_in("dl_done", 2));
  EXPECT_EQ(label(m.in), tr_in("st_no_updates_here", 2));
  tr_set_language(1);
}

TEST_F(LnchWork, RestartStartsTheNewLauncher) {
  // It records how it was started: argument zero and count, its own process
  // id beside its session's (a session leader has both the same), then env.
  write_file(t.game + "/lmrk-launcher",
             "#!/bin/sh\nprintf '%s|%s\\n' \"$0\" \"$#\" > restarted.args\n"
             "echo \"$$ $(cut -d' ' -f6 /proc/$$/stat)\" > restarted.session\nenv > restarted.env\n");
  chmod((t.game + "/lmrk-launcher").c_str(), 0755);
  {
    ModelLock l;
    snprintf(g_m.st.updated, sizeof g_m.st.updated, "v3.3");
  }
  SDL_AtomicSet(&g_restart, 1);
  EXPECT_EQ(work_poll(), 1) << "this launcher must close";
  EXPECT_EQ(getenv("LMRK_LAUNCHER_RESTARTED"), nullptr) << "only the new launcher has it";
  EXPECT_EQ(SDL_AtomicGet(&g_restart), 0);
  EXPECT_EQ(work_poll(), 0) << "once";
  EXPECT_TRUE(wait_until("the new launcher's environment", [&](std::string *seen) {
    *seen = read_file(t.game + "/restarted.env");
    return seen->find("LMRK_LAUNCHER_RESTARTED=1\n") != std::string::npos;
  }));
  EXPECT_NE(read_file(t.game + "/restarted.env").find("LMRK_LAUNCHER_UPDATED=v3.3\n"), std::string::npos)
      << "the version the update installed is handed over";
  EXPECT_EQ(read_file(t.game + "/restarted.args"), "./lmrk-launcher|0\n");
  std::string session = read_file(t.game + "/restarted.session");
  size_t blank = session.find(' ');
  ASSERT_NE(blank, std::string::npos) << session;
  EXPECT_EQ(session.substr(0, blank) + "\n", session.substr(blank + 1)) << "not in a session of its own";
}

// A build that outlasts its TERM -- its trap goes on, and a grandchild that
// ignores TERM keeps the pipe open -- told to end before it started and
// while it runs: the run still ends within a few seconds, and nothing of the
// build is left. Before, the run waited on the pipe for as long as the
// build went on.
TEST_F(LnchWork, CancelEndsABuildThatOutlastsItsTerm) {
  struct Case {
    const char *when;
    bool running;  // cancelled once the build runs, else right after the start
  } cases[] = {{"at the start", false}, {"during the build", true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.when);
    script("trap 'echo ignored' TERM\n(trap '' TERM; exec \"" LMRK_CHILD_PROC
           "\" sleep:600000) &\necho $! > grandchild\necho 'progress 0.4 Compiling'\n"
           "while :; do sleep 0.05; done\n");
    remove((t.top + "/grandchild").c_str());
    demo_rom(t.top + "/rom/Good.nds");
    offline();
    work_init("");
    work_start();
    int grandchild = 0;
    if (c.running) {
      ASSERT_TRUE(wait_until("the build's grandchild running", [&](std::string *seen) {
        grandchild = atoi(read_file(t.top + "/grandchild").c_str());
        *seen = grandchild > 0 ? read_file("/proc/" + std::to_string(grandchild) + "/cmdline") : "";
        return seen->find("sleep:600000") != std::string::npos;
      }));
    }
    work_cancel();
    EXPECT_TRUE(wait_until("the run's end", [&](std::string *) { return SDL_AtomicGet(&g_done) == 1; },
                           5000));
    wait_done();
    EXPECT_TRUE(wait_until("nothing of the build left", [&](std::string *seen) {
      int n = processes_in(t.top);
      *seen = std::to_string(n) + " processes in the port's folder";
      return n == 0;
    }));
    if (grandchild > 0) {
      EXPECT_TRUE(process_gone(grandchild));
    }
  }
}

// Closing the window mid-build ends the script and everything it started;
// the script's own clean-up runs, the ROM stays as it was for the next run,
// and no program of the build runs on. The script holds the port's lock
// while it runs, so that even one outliving a killed launcher keeps others
// away.
TEST_F(LnchWork, CancelEndsTheBuildAndAllItStarted) {
  script("touch temp-file\ntrap 'rm -f temp-file; exit 1' TERM\n"
         "for f in /proc/$$/fd/*; do readlink \"$f\"; done | grep -c '/.lmrk.lock$' > lock-held\n"
         "echo 'progress 0.4 Compiling'\n\"" LMRK_CHILD_PROC "\" sleep:600000 &\necho $! > grandchild\nwait\n");
  demo_rom(t.top + "/rom/Good.nds");
  offline();
  work_init("");
  work_start();
  // The script writes the child's number right after the fork: a signal
  // before the child's exec could be lost in the shell's own fork path, so
  // the test waits for the program itself.
  int grandchild = 0;
  ASSERT_TRUE(wait_until("the build waiting in its child", [&](std::string *seen) {
    grandchild = atoi(read_file(t.top + "/grandchild").c_str());
    *seen = grandchild > 0 ? read_file("/proc/" + std::to_string(grandchild) + "/cmdline") : "";
    return seen->find("sleep:600000") != std::string::npos;
  }));
  int lock = open((t.top + "/.lmrk.lock").c_str(), O_RDONLY | O_CLOEXEC);
  EXPECT_NE(flock(lock, LOCK_EX | LOCK_NB), 0) << "the port's lock is free during the build";
  close(lock);
  work_cancel();
  wait_done();
  EXPECT_FALSE(exists("temp-file")) << "the script's clean-up did not run";
  EXPECT_TRUE(exists("rom/lmk-rom.nds")) << "the ROM was set aside for a build that was only stopped";
  EXPECT_EQ(read_file(t.top + "/lock-held"), "1\n") << "the script did not hold the port's lock";
  EXPECT_TRUE(wait_until("the build's child ended", [&](std::string *) { return process_gone(grandchild); }));
}

// What a run decides from the facts it reads, before its update or build
// step (ready 0) and after it (the pack): every rule that can go wrong on
// its own, each case a change of one ready port.
TEST(LnchWorkRunPlan, DecidesFromTheFactsAlone) {
  auto port = [] {
    RunFacts f{};
    f.st.updates_here = 1;
    f.st.online = 1;
    f.st.update_check = 1;
    f.st.pack_wanted = 1;
    f.st.built = 1;
    strcpy(f.st.version, "v3.2");
    strcpy(f.st.latest, "v3.2");
    f.has_pack = 1;
    f.pack_wants = 1;
    f.ready = 1;
    return f;
  };
  struct Case {
    const char *name;
    void (*edit)(RunFacts &);
    int fetch, apply, build, pack;
  } cases[] = {
      {"up to date, pack wanted", [](RunFacts &) {}, 0, 0, 0, 1},
      {"a newer release", [](RunFacts &f) { strcpy(f.st.latest, "v3.3"); }, 1, 1, 0, 1},
      {"an older release", [](RunFacts &f) { strcpy(f.st.latest, "v3.1"); }, 0, 0, 0, 1},
      {"a newer release, check off",
       [](RunFacts &f) {
         strcpy(f.st.latest, "v3.3");
         f.st.update_check = 0;
       },
       0, 0, 0, 1},
      {"a newer release set aside",
       [](RunFacts &f) {
         strcpy(f.st.latest, "v3.3");
         f.st.update_aside = 1;
       },
       0, 0, 0, 1},
      {"a newer release, offline",
       [](RunFacts &f) {
         strcpy(f.st.latest, "v3.3");
         f.st.online = 0;
       },
       0, 0, 0, 1},
      {"a newer release, the port takes no updates",
       [](RunFacts &f) {
         strcpy(f.st.latest, "v3.3");
         f.st.updates_here = 0;
       },
       0, 0, 0, 0},
      {"no release known", [](RunFacts &f) { f.st.latest[0] = 0; }, 0, 0, 0, 1},
      {"an update left in place", [](RunFacts &f) { f.st.update_zip = 1; }, 0, 1, 0, 1},
      {"an update left in place, offline",
       [](RunFacts &f) {
         f.st.update_zip = 1;
         f.st.online = 0;
       },
       0, 1, 0, 1},
      {"an update left where none are taken",
       [](RunFacts &f) {
         f.st.update_zip = 1;
         f.st.updates_here = 0;
       },
       0, 0, 0, 0},
      {"not built", [](RunFacts &f) { f.st.built = 0; }, 0, 0, 1, 1},
      {"not built, a newer release",
       [](RunFacts &f) {
         f.st.built = 0;
         strcpy(f.st.latest, "v3.3");
       },
       1, 1, 0, 1},
      {"the step left the game unready", [](RunFacts &f) { f.ready = 0; }, 0, 0, 0, 0},
      {"no pack published", [](RunFacts &f) { f.has_pack = 0; }, 0, 0, 0, 0},
      {"the pack is not wanted (Classic, or the setting)", [](RunFacts &f) { f.st.pack_wanted = 0; },
       0, 0, 0, 0},
      {"the pack installed is that one or newer", [](RunFacts &f) { f.pack_wants = 0; }, 0, 0, 0,
       0},
  };
  for (const Case &c : cases) {
    RunFacts f = port();
    c.edit(f);
    RunPlan p = run_plan(&f);
    EXPECT_EQ(p.fetch, c.fetch) << c.name;
    EXPECT_EQ(p.apply, c.apply) << c.name;
    EXPECT_EQ(p.build, c.build) << c.name;
    EXPECT_EQ(p.pack, c.pack) << c.name;
  }
}

// RETRY after an update was set aside for want of a program applies the
// zip the build script kept, once the player has the program: nothing is
// fetched (the run is offline, with no release list at all). An update set
// aside for any other reason is only forgotten, to be fetched again.
TEST_F(LnchWork, RetryAppliesTheUpdateKeptForWantOfAProgram) {
  struct Case {
    const char *name;
    std::string note;     // update/set-aside
    const char *version;  // the version after RETRY's run
  } cases[] = {
      {"set aside for want of a program", "v3.3\ntool lmrk-no-such-tool\n", "v3.3"},
      {"set aside for another reason", "v3.3\n", "v3.2"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    built();
    write_file(t.top + "/runtime/version.h", "#define LMRK_VERSION \"v3.2\"\n");
    write_file(t.top + "/runtime/update.pub", "a key the run never reads offline\n");
    mkdir((t.top + "/update").c_str(), 0755);
    ASSERT_TRUE(make_zip_of(t.top + "/update/set-aside.zip",
                            {{"runtime/version.h", "#define LMRK_VERSION \"v3.3\"\n"},
                             {"runtime/lmrk", "#!/bin/sh\n# v3.3\n", 0100755}}));
    write_file(t.top + "/update/set-aside", c.note);
    offline();
    work_init("");
    work_retry();
    wait_done();
    Model m = copy();
    EXPECT_EQ(read_file(t.top + "/runtime/version.h"), std::string("#define LMRK_VERSION \"") + c.version + "\"\n");
    EXPECT_FALSE(exists("update/set-aside"));
    EXPECT_FALSE(exists("update/download.zip"));
    bool applied = std::string(c.version) == "v3.3";
    EXPECT_EQ(m.st.update_job, applied ? JOB_DONE : JOB_SKIPPED);
    EXPECT_EQ(exists("update/set-aside.zip"), !applied);
    EXPECT_EQ(lstate_can_play(&m.st), 1) << label(m.in);
    run_prog({"rm", "-rf", t.top + "/update"}, "/");
  }
}

// Later and PLAY during the HD pack's run, through the real work thread and
// a stand-in for the port's tool: while it downloads, either stops it (PLAY
// returning once the run has let go of everything), keeps the run's end
// playable and says the download waits for the next start; once it puts
// the pack in place, neither stops it and PLAY is off until it is done.
TEST_F(LnchWork, LaterAndPlayStopThePacksDownloadButNotItsExchange) {
  built();
  write_file(t.top + "/runtime/update.pub", "key");
  // It downloads for ever, or, with swap in the top folder, says every part
  // is in and puts the pack in place once go is there.
  ASSERT_TRUE(hd_pack_stand_in(t.top, t.game,
                               "if [ -e ../swap ]; then\n  echo 'install 1000 1000'\n"
                               "  while [ ! -e ../go ]; do sleep 0.02; done\n  echo done\n"
                               "  exit 0\nfi\nwhile :; do echo 'download 10 1000 1 1'; sleep 0.05; done\n"));
  setenv("LMRK_UPDATE_SOURCE", t.top.c_str(), 1);
  struct Case {
    const char *name;
    bool swap;
    int (*press)(void);
    int pressed;        // what the press returns
    JobState pack_job;  // at the run's end
    const char *dl;     // the upper bar's text key then
  } cases[] = {
      {"Later in the download", false, work_later, 1, JOB_SKIPPED, "dl_later"},
      {"PLAY in the download", false, work_play, 1, JOB_SKIPPED, "dl_later"},
      {"Later in the exchange", true, work_later, 0, JOB_DONE, "dl_done"},
      {"PLAY in the exchange", true, work_play, 0, JOB_DONE, "dl_done"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    remove((t.top + "/go").c_str());
    if (c.swap)
      write_file(t.top + "/swap", "");
    else
      remove((t.top + "/swap").c_str());
    work_init("");
    work_start();
    ASSERT_TRUE(wait_until("the tool's first line", [&](std::string *) {
      Model m = copy();
      return m.st.pack_job == JOB_RUNNING && (m.st.downloading || !strcmp(m.in.key, "in_pack"));
    }));
    Model going = copy();
    EXPECT_EQ(lstate_can_play(&going.st), c.swap ? 0 : 1);
    EXPECT_EQ(c.press(), c.pressed);
    if (c.press == work_play && c.pressed) {
      EXPECT_EQ(SDL_AtomicGet(&g_done), 1) << "PLAY returned before the run let go";
      EXPECT_EQ(processes_in(t.game, "lmrk-hdpack") + processes_in(t.game, "sleep"), 0)
          << "the tool outlived PLAY";
    }
    if (c.swap) {
      EXPECT_EQ(copy().busy, 1) << "the exchange was stopped";
      write_file(t.top + "/go", "");
    }
    wait_done();
    Model m = copy();
    EXPECT_EQ(m.st.pack_job, c.pack_job);
    EXPECT_EQ(m.st.later, c.swap ? 0 : DOWNLOADING_PACK);
    EXPECT_EQ(m.st.downloading, DOWNLOADING_NONE);
    EXPECT_STREQ(m.dl.key, c.dl);
    EXPECT_EQ(lstate_can_play(&m.st), 1);
  }
}
