// A fixture that runs each test inside a fresh empty folder of its own (the
// modules under test read and write files of the current folder) and goes
// back and removes the folder afterwards.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "port_tree.h"

class ScratchDir : public ::testing::Test {
 protected:
  std::string dir;  // the folder the test runs in
  void SetUp() override {
    char cwd[4096];
    old_cwd_ = getcwd(cwd, sizeof cwd) ? cwd : "/";
    char tmpl[] = "/tmp/lmrk-test-XXXXXX";
    ASSERT_TRUE(mkdtemp(tmpl));
    dir = tmpl;
    ASSERT_EQ(chdir(dir.c_str()), 0);
  }
  void TearDown() override {
    if (chdir(old_cwd_.c_str()) != 0) ADD_FAILURE() << "cannot go back to " << old_cwd_;
    run_prog({"chmod", "-R", "u+rwX", dir}, "/");
    run_prog({"rm", "-rf", dir}, "/");
  }

 private:
  std::string old_cwd_;
};
