// Busy loops on every core, for the tests that must hold on a loaded
// machine: while a BusyCores lives, the program under test, its children
// and the X server all wait for a core. Each loop is the suite's child
// program spinning for at most ms, so that none outlives a test that
// crashed; the destructor ends them at once.
#pragma once
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

struct BusyCores {
  std::vector<pid_t> pids;
  explicit BusyCores(int ms) {
    const std::string spin = "spin:" + std::to_string(ms);
    for (long n = sysconf(_SC_NPROCESSORS_ONLN); n > 0; n--) {
      pid_t pid = fork();
      if (pid == 0) {
        execl(LMRK_CHILD_PROC, LMRK_CHILD_PROC, spin.c_str(), (char *)nullptr);
        _exit(127);
      }
      if (pid > 0) pids.push_back(pid);
    }
  }
  BusyCores(const BusyCores &) = delete;
  BusyCores &operator=(const BusyCores &) = delete;
  ~BusyCores() {
    for (pid_t pid : pids) kill(pid, SIGKILL);
    for (pid_t pid : pids) waitpid(pid, nullptr, 0);
  }
};
