// Child processes: the real child program of the suite (child_proc.cpp) run
// through proc_start, read line by line as the launcher reads it.
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <string.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "lnch_proc.h"
#include "support/port_tree.h"

namespace {

struct Outcome {
  std::vector<std::string> lines;
  int code = -2;
  int polls = 0;  // answers of "nothing yet"
};

// Reads p to its end with a buffer of size bytes, as the callers poll.
Outcome drain(Proc *p, size_t size) {
  Outcome o;
  std::vector<char> buf(size);
  EXPECT_TRUE(wait_until("the child's output to end", [&](std::string *seen) {
    int r;
    while ((r = proc_read_line(p, buf.data(), size)) == 1) o.lines.emplace_back(buf.data());
    if (r == 0) o.polls++;
    *seen = std::to_string(o.lines.size()) + " lines";
    return r < 0;
  }));
  o.code = proc_exit_code(p);
  proc_free(p);
  return o;
}

// argv for the child program with the given steps.
std::vector<char *> child_argv(std::vector<std::string> &steps) {
  std::vector<char *> v{(char *)LMRK_CHILD_PROC};
  for (std::string &s : steps) v.push_back(s.data());
  v.push_back(nullptr);
  return v;
}

std::string show(const std::vector<std::string> &lines) {
  std::string s;
  for (const std::string &l : lines) s += "[" + (l.size() > 40 ? l.substr(0, 20) + "...(" + std::to_string(l.size()) + ")" : l) + "]";
  return s;
}

}  // namespace

TEST(LnchProc, LinesAndExitCodes) {
  const std::string x1023(1023, 'x');
  struct Case {
    const char *name;
    std::vector<std::string> steps;
    size_t buf;
    std::vector<std::string> lines;
    int code;
  } cases[] = {
      {"CR LF then a last line without one", {"out:a\\r\\nb"}, 1024, {"a", "b"}, 0},
      {"empty lines stay lines", {"out:a\\n\\n\\nb\\n"}, 1024, {"a", "", "", "b"}, 0},
      {"any mix of CR and LF at the end", {"out:a\\r\\r\\n\\rb\\n\\r\\n"}, 1024, {"a", "\rb", ""}, 0},
      {"stderr shares the pipe", {"out:one\\n", "err:two\\n", "out:three"}, 1024, {"one", "two", "three"}, 0},
      {"10000 bytes, no newline, 1024 buffer", {"flood:10000"}, 1024, {x1023, x1023}, 0},
      {"a line cut to the caller's buffer", {"out:abcdefgh\\n"}, 4, {"abc"}, 0},
      {"exit status kept", {"out:bye\\n", "exit:3"}, 1024, {"bye"}, 3},
      {"partial line, then sleep, then its end", {"out:par", "sleep:150", "out:tial\\n"}, 1024, {"partial"}, 0},
      {"ended by a signal", {"out:x\\n", "kill:9"}, 1024, {"x"}, -1},
      {"output closed early, exit later", {"out:early\\n", "close", "sleep:200", "exit:5"}, 1024, {"early"}, 5},
  };
  for (Case &c : cases) {
    std::vector<std::string> steps = c.steps;
    std::vector<char *> argv = child_argv(steps);
    Proc *p = proc_start(argv.data(), nullptr, nullptr);
    ASSERT_NE(p, nullptr) << c.name;
    Outcome o = drain(p, c.buf);
    EXPECT_EQ(o.lines, c.lines) << c.name << "\n expected " << show(c.lines) << "\n actual   " << show(o.lines);
    EXPECT_EQ(o.code, c.code) << c.name;
  }
}

TEST(LnchProc, LongLineComesInChunksOfTheBuffer) {
  // 8192 + 100 bytes and a newline, read with a buffer large enough to see
  // the chunks whole: the first piece is exactly one pipe buffer.
  std::vector<std::string> steps = {"flood:8292", "out:\\n"};
  std::vector<char *> argv = child_argv(steps);
  Outcome o = drain(proc_start(argv.data(), nullptr, nullptr), 65536);
  ASSERT_EQ(o.lines.size(), 2u) << show(o.lines);
  EXPECT_EQ(o.lines[0].size(), (size_t)PROC_BUF);
  EXPECT_EQ(o.lines[1].size(), 100u);
}

TEST(LnchProc, WhatCannotRunEndsWith127) {
  struct Case {
    const char *name;
    const char *program;
    const char *dir;
  } cases[] = {
      {"no such program", "lmrk-no-such-program-here", nullptr},
      {"no such folder", LMRK_CHILD_PROC, "/nonexistent/folder/for/the/test"},
  };
  for (const Case &c : cases) {
    char *argv[] = {(char *)c.program, (char *)"out:ran\\n", nullptr};
    Proc *p = proc_start(argv, nullptr, c.dir);
    ASSERT_NE(p, nullptr) << c.name;
    Outcome o = drain(p, 1024);
    EXPECT_TRUE(o.lines.empty()) << c.name << ": " << show(o.lines);
    EXPECT_EQ(o.code, 127) << c.name;
  }
}

TEST(LnchProc, EnvironmentFolderAndSignalsOfTheChild) {
  char extra[] = "LMRK_PROC_TEST=hello there";
  char *env[] = {extra, nullptr};
  // The launcher ignores SIGXFSZ, and SDL's threads block TERM and others;
  // its children must inherit neither.
  void (*old)(int) = signal(SIGXFSZ, SIG_IGN);
  sigset_t blocked, before;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGTERM);
  sigaddset(&blocked, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &blocked, &before);
  std::vector<std::string> steps = {"env:LMRK_PROC_TEST", "env:HOME", "pwd", "xfsz"};
  std::vector<char *> argv = child_argv(steps);
  Outcome o = drain(proc_start(argv.data(), env, "/tmp"), 1024);
  char *sh_argv[] = {(char *)"sh", (char *)"-c", (char *)"grep SigBlk /proc/self/status", nullptr};
  Outcome mask = drain(proc_start(sh_argv, nullptr, nullptr), 1024);
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  signal(SIGXFSZ, old);
  EXPECT_EQ(mask.lines, std::vector<std::string>{"SigBlk:\t0000000000000000"});
  const char *home = getenv("HOME");
  std::vector<std::string> want = {"hello there", home ? home : "(unset)", "/tmp", "xfsz=default"};
  EXPECT_EQ(o.lines, want) << "expected " << show(want) << " actual " << show(o.lines);
  EXPECT_EQ(getenv("LMRK_PROC_TEST"), nullptr) << "the entry leaked into our own environment";
}

TEST(LnchProc, NeverBlocksWhileTheChildIsQuiet) {
  std::vector<std::string> steps = {"sleep:3000", "out:late\\n"};
  std::vector<char *> argv = child_argv(steps);
  Proc *p = proc_start(argv.data(), nullptr, nullptr);
  ASSERT_NE(p, nullptr);
  char buf[64];
  // A blocking read would wait for the line; the answer must be "nothing yet".
  for (int i = 0; i < 3; i++) EXPECT_EQ(proc_read_line(p, buf, sizeof buf), 0);
  EXPECT_EQ(proc_exit_code(p), -1);
  kill(p->pid, SIGKILL);
  Outcome o = drain(p, sizeof buf);
  EXPECT_TRUE(o.lines.empty());
  EXPECT_EQ(o.code, -1);
}

// A wait for the next line also ends when the caller is asked to stop (a
// closed window), however long the child stays quiet, and keeps ending so
// while the request stands; the child runs on until it is ended.
TEST(LnchProc, WaitEndsWhenAskedToStop) {
  std::vector<std::string> steps = {"out:first\\n", "sleep:600000"};
  std::vector<char *> argv = child_argv(steps);
  int stop = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  ASSERT_GE(stop, 0);
  Proc *p = proc_start(argv.data(), nullptr, nullptr);
  ASSERT_NE(p, nullptr);
  char buf[64];
  ASSERT_EQ(proc_wait_line(p, buf, sizeof buf, stop), 1);
  EXPECT_STREQ(buf, "first");
  const uint64_t one = 1;
  ASSERT_EQ(write(stop, &one, sizeof one), (ssize_t)sizeof one);
  EXPECT_EQ(proc_wait_line(p, buf, sizeof buf, stop), 0);
  EXPECT_EQ(proc_wait_line(p, buf, sizeof buf, stop), 0);
  EXPECT_FALSE(process_gone(p->pid)) << "asked to stop, the wait ended the child itself";
  proc_end(p, 0);
  EXPECT_EQ(proc_wait_line(p, buf, sizeof buf, stop), -1);
  EXPECT_EQ(proc_exit_code(p), -1);
  proc_free(p);
  close(stop);
}

TEST(LnchProc, AfterTheEndReadingAgainKeepsTheExitCode) {
  std::vector<std::string> steps = {"exit:7"};
  std::vector<char *> argv = child_argv(steps);
  Proc *p = proc_start(argv.data(), nullptr, nullptr);
  ASSERT_NE(p, nullptr);
  char buf[16];
  int r = 0;
  ASSERT_TRUE(wait_until("the child's end",
                         [&](std::string *) { return (r = proc_read_line(p, buf, sizeof buf)) != 0; }));
  EXPECT_EQ(r, -1);
  EXPECT_EQ(proc_read_line(p, buf, sizeof buf), -1);
  EXPECT_EQ(proc_exit_code(p), 7);
  proc_free(p);
  proc_free(nullptr);  // does nothing
}

// Children started from two threads at once: a pipe made by one thread must
// not leak into a child the other forks meanwhile, or a read waits for the
// end of that unrelated child. One thread keeps starting children that sleep
// long past the deadline, the other starts short ones and reads each to its
// end; the short ones must all be read while every sleeper still runs.
TEST(LnchProc, ChildrenOfTwoThreadsNeverHoldEachOthersPipes) {
  std::atomic<bool> reading{true};
  std::atomic<int> read_rounds{0};
  std::vector<Proc *> sleepers;
  std::thread starter([&] {
    while (reading && sleepers.size() < 300) {
      std::vector<std::string> steps = {"sleep:600000"};
      std::vector<char *> argv = child_argv(steps);
      if (Proc *p = proc_start(argv.data(), nullptr, nullptr)) sleepers.push_back(p);
    }
  });
  std::thread reader([&] {
    for (int i = 0; i < 100; i++) {
      std::vector<std::string> steps = {"out:hi\\n"};
      std::vector<char *> argv = child_argv(steps);
      Proc *p = proc_start(argv.data(), nullptr, nullptr);
      if (!p) continue;
      char buf[16];
      while (proc_wait_line(p, buf, sizeof buf) == 1) {
      }
      proc_free(p);
      read_rounds++;
    }
    reading = false;
  });
  EXPECT_TRUE(wait_until("100 short children read to their end", [&](std::string *seen) {
    *seen = std::to_string(read_rounds) + " read";
    return !reading;
  }));
  reading = false;
  starter.join();
  // Only now do the sleepers end: a reader stalled on one of them comes free.
  for (Proc *p : sleepers) {
    proc_stop(p);
    proc_free(p);
  }
  reader.join();
  EXPECT_GT(sleepers.size(), 0u);
}

// A child started in a group of its own: it keeps the descriptor it was
// given (and only that one), and proc_end gives the whole group a chance to
// clean up, then ends it, grandchildren included.
TEST(LnchProc, GroupEndsWholeAndKeepsTheGivenDescriptor) {
  int kept = open("/dev/null", O_RDONLY | O_CLOEXEC);
  int other = open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(kept, 0);
  // The grandchild says so once it runs: a signal that came before its exec
  // would meet the shell's handler, not the program.
  std::string script = "for fd in " + std::to_string(kept) + " " + std::to_string(other) +
                       "; do [ -e /proc/$$/fd/$fd ] && echo has $fd; done\n"
                       "trap 'exit 1' TERM\n"
                       "\"$0\" out:running\\\\n sleep:600000 &\necho grandchild $!\nwait\n";
  char *argv[] = {(char *)"sh", (char *)"-c", script.data(), (char *)LMRK_CHILD_PROC, nullptr};
  Proc *p = proc_start_group(argv, nullptr, nullptr, kept);
  ASSERT_NE(p, nullptr);
  std::vector<std::string> lines;
  char buf[128];
  int grandchild = 0;
  bool running = false;
  while (!(grandchild && running) && proc_wait_line(p, buf, sizeof buf) == 1) {
    lines.emplace_back(buf);
    if (!strncmp(buf, "grandchild ", 11)) grandchild = atoi(buf + 11);
    running |= lines.back() == "running";
  }
  ASSERT_TRUE(grandchild > 0 && running) << show(lines);
  EXPECT_EQ(lines[0], "has " + std::to_string(kept));
  EXPECT_NE(lines[1], "has " + std::to_string(other));
  proc_end(p, 30000);
  EXPECT_EQ(proc_read_line(p, buf, sizeof buf), -1);
  EXPECT_EQ(proc_exit_code(p), 1) << "the script's trap ran";
  EXPECT_TRUE(wait_until("the grandchild gone", [&](std::string *) { return process_gone(grandchild); }));
  proc_free(p);
  close(kept);
  close(other);
}

// A detached program that the system will not run is reported to the caller
// with the reason, instead of vanishing in the child.
TEST(LnchProc, DetachReportsAProgramThatCannotRun) {
  char tmpl[] = "/tmp/lmrk-detach-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  std::string dir = tmpl;
  write_file(dir + "/plain", "#!/bin/sh\n");
  chmod((dir + "/plain").c_str(), 0644);
  write_file(dir + "/no-interpreter", "#!/nonexistent/sh\n");
  chmod((dir + "/no-interpreter").c_str(), 0755);
  write_file(dir + "/runs", "#!/bin/sh\necho ran > \"$0.ran\"\n");
  chmod((dir + "/runs").c_str(), 0755);
  struct Case {
    std::string path;
    int result, err;
  } cases[] = {
      {dir + "/missing", 0, ENOENT},
      {dir + "/plain", 0, EACCES},
      {dir + "/no-interpreter", 0, ENOENT},
      {dir, 0, EACCES},
      {dir + "/runs", 1, 0},
  };
  for (const Case &c : cases) {
    errno = 0;
    int r = proc_detach(c.path.c_str(), nullptr);
    int err = errno;
    EXPECT_EQ(r, c.result) << c.path;
    if (!c.result) {
      EXPECT_EQ(err, c.err) << c.path;
    }
  }
  EXPECT_TRUE(wait_for_file(dir + "/runs.ran", 5000));
  run_prog({"rm", "-rf", dir}, "/");
}
