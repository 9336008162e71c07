// A private X server for the tests that drive real windows (the launcher, a
// file chooser) as a person would, with xdotool. Each server takes a free
// display number of its own, so tests may run side by side.
#pragma once
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "port_tree.h"

struct Xvfb {
  pid_t pid = -1;
  std::string display;  // ":N", empty when the server did not start
};

// Starts Xvfb with one screen of w x h pixels; display is empty on failure.
inline Xvfb xvfb_start(int w, int h) {
  Xvfb x;
  int fds[2];
  if (pipe(fds) != 0) return x;
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    char fd[16], screen[32];
    snprintf(fd, sizeof fd, "%d", fds[1]);
    snprintf(screen, sizeof screen, "%dx%dx24", w, h);
    freopen("/dev/null", "w", stderr);
    execlp("Xvfb", "Xvfb", "-displayfd", fd, "-screen", "0", screen, "-nolisten", "tcp",
           (char *)nullptr);
    _exit(127);
  }
  close(fds[1]);
  if (pid < 0) {
    close(fds[0]);
    return x;
  }
  char buf[32] = "";
  ssize_t n = 0, got;
  while (n < (ssize_t)sizeof buf - 1 && (got = read(fds[0], buf + n, 1)) == 1 && buf[n] != '\n')
    n++;
  close(fds[0]);
  buf[n] = 0;
  x.pid = pid;
  if (n > 0) x.display = std::string(":") + buf;
  return x;
}

inline void xvfb_stop(Xvfb &x) {
  if (x.pid > 0) {
    kill(x.pid, SIGTERM);
    waitpid(x.pid, nullptr, 0);
  }
  x.pid = -1;
}

// Runs xdotool with args on the display; its standard output, trimmed.
inline std::string xdo(const Xvfb &x, std::vector<std::string> args, int timeout_s = 20) {
  args.insert(args.begin(), "xdotool");
  RunResult r = run_prog(args, "/", {"DISPLAY=" + x.display}, timeout_s);
  while (!r.out.empty() && (r.out.back() == '\n' || r.out.back() == ' ')) r.out.pop_back();
  return r.out;
}

// The whole screen into a PNG file (for a person to look at).
inline void xshot(const Xvfb &x, const std::string &png) {
  run_prog({"import", "-window", "root", png}, "/", {"DISPLAY=" + x.display}, 30);
}
