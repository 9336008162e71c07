// Keeps the threads label honest: ctest tells each test its label
// (LMRK_TEST_LABEL; unset when the test program runs by hand), and a test
// not labelled threads that started a thread in this process fails at its
// end, so that it is listed for the ThreadSanitizer run
// (tests/CMakeLists.txt). ctest runs one test a process, so glibc's
// once-only "a thread was ever started" flag speaks for that test alone.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <sys/single_threaded.h>

namespace {

class ThreadLabel : public ::testing::Environment {
 public:
  void TearDown() override {
    const char *label = getenv("LMRK_TEST_LABEL");
    if (label && !strstr(label, "threads") && !__libc_single_threaded)
      ADD_FAILURE() << "this test started a thread without the threads label: add its suite to "
                       "LMRK_THREAD_SUITES in tests/CMakeLists.txt";
  }
};

const ::testing::Environment *const g_thread_label =
    ::testing::AddGlobalTestEnvironment(new ThreadLabel);

}  // namespace
