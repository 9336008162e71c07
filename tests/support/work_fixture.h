// The fixture of the background work's tests (test_lnch_work and the tests
// of its step modules): a temporary copy of the sample port whose game
// folder is this process's working folder, as the launcher's is, with g_m
// and the work modules' globals reset. Each test file derives its suite
// from it; TearDown waits for a run the test left going.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <string>

#include "lnch_build.h"
#include "lnch_copy.h"
#include "lnch_state.h"
#include "lnch_text.h"
#include "lnch_work.h"
#include "port_tree.h"

class WorkFixture : public ::testing::Test {
 protected:
  PortTree t;
  std::string home;  // our folder before the test

  void SetUp() override {
    if (!g_m.lock) g_m.lock = SDL_CreateMutex();
    SDL_mutex *lock = g_m.lock;
    memset((void *)&g_m, 0, sizeof g_m);
    g_m.lock = lock;
    g_rom_src[0] = 0;
    g_in_lo = 0.0f;
    g_in_hi = 1.0f;
    SDL_AtomicSet(&g_restart, 0);
    tr_set_language(1);
    unsetenv("LMRK_UPDATE_SOURCE");
    char cwd[4096];
    home = getcwd(cwd, sizeof cwd) ? cwd : "/";
    t = port_tree_make();
    write_file(t.top + "/runtime/lmrk", "#!/bin/sh\n");
    chmod((t.top + "/runtime/lmrk").c_str(), 0755);
    ASSERT_EQ(chdir(t.game.c_str()), 0);
  }
  void TearDown() override {
    wait_done();
    if (chdir(home.c_str()) != 0) ADD_FAILURE() << "cannot go back to " << home;
    port_tree_remove(t);
    unsetenv("LMRK_UPDATE_SOURCE");
  }

  void wait_done() {
    EXPECT_TRUE(wait_until("the run to end", [](std::string *) { return SDL_AtomicGet(&g_done) != 0; }));
    work_stop();
  }
  void script(const std::string &body) { write_file(t.top + "/BUILD.sh", "#!/bin/sh\n" + body); }
  void demo_rom(const std::string &path) {
    RunResult r = run_prog({LMRK_DEMO_ROM, path}, "/");
    ASSERT_EQ(r.code, 0) << r.err;
  }
  void built() {
    mkdir("data", 0755);
    demo_rom(t.game + "/data/lmrk.nds");
    write_file(t.game + "/lmrk", "#!/bin/sh\n");
    chmod((t.game + "/lmrk").c_str(), 0755);
  }
  bool exists(const std::string &rel) { return access((t.top + "/" + rel).c_str(), F_OK) == 0; }
  Model copy() {
    SDL_LockMutex(g_m.lock);
    Model m = g_m;
    SDL_UnlockMutex(g_m.lock);
    return m;
  }
  // Offline without curl: an update source folder with no releases.json.
  void offline() { setenv("LMRK_UPDATE_SOURCE", t.top.c_str(), 1); }
};

// 1 when the name ends in .zip, any case.
inline bool zip_name_of(const std::string &name) {
  std::string end = name.size() >= 4 ? name.substr(name.size() - 4) : "";
  for (char &ch : end) ch = (char)tolower((unsigned char)ch);
  return end == ".zip";
}

// The text of key with arg in place of its "%s".
inline std::string framed(const char *key, const std::string &arg) {
  std::string s = tr(key);
  size_t at = s.find("%s");
  if (at != std::string::npos) s.replace(at, 2, arg);
  return s;
}
