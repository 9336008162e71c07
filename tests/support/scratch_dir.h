// A fixture that runs each test inside a fresh empty folder of its own (the
// modules under test read and write files of the current folder) and goes
// back and removes the folder afterwards.
#pragma once
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <string>

#include "port_tree.h"

class ScratchDir : public ::testing::Test {
 protected:
  std::string dir;  // the folder the test runs in

  // Every later write of a file by this process fails until the test ends,
  // as on a full disk (a file-size limit of 0; the tests run as root, whom
  // permissions do not stop). Reads go on as before.
  void refuse_writes(void) {
    signal(SIGXFSZ, SIG_IGN);  // as the launcher does: a write fails instead
    struct rlimit none = {0, old_fsize_.rlim_max};
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &none), 0);
    refusing_ = true;
  }
  void SetUp() override {
    getrlimit(RLIMIT_FSIZE, &old_fsize_);
    char cwd[4096];
    old_cwd_ = getcwd(cwd, sizeof cwd) ? cwd : "/";
    char tmpl[] = "/tmp/lmrk-test-XXXXXX";
    ASSERT_TRUE(mkdtemp(tmpl));
    dir = tmpl;
    ASSERT_EQ(chdir(dir.c_str()), 0);
  }
  void TearDown() override {
    if (refusing_) setrlimit(RLIMIT_FSIZE, &old_fsize_);
    refusing_ = false;
    if (chdir(old_cwd_.c_str()) != 0) ADD_FAILURE() << "cannot go back to " << old_cwd_;
    run_prog({"chmod", "-R", "u+rwX", dir}, "/");
    run_prog({"rm", "-rf", dir}, "/");
  }

 private:
  std::string old_cwd_;
  struct rlimit old_fsize_ = {};
  bool refusing_ = false;
};
