// Temporary port trees and the child-program runner of the tests.
#include <dirent.h>
#include "port_tree.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

// Gives tests a throwaway copy of the staged port, runs programs to completion with their output
// captured, and looks at what those programs leave behind in files, folders and /proc. run_prog is
// the centre: making and removing a tree go through it with cp, chmod and rm, and it builds the
// child's environment with env_with, as env_apply does for the calling process. The helpers share
// no state of their own; they work on the file system, the process table and the environment. Each
// port_tree_make needs a later port_tree_remove, since nothing here removes a tree by itself.
std::string stage_dir(void) { return std::string(LMRK_BUILD_DIR) + "/stage"; }

PortTree port_tree_make(void) {
  PortTree t;
  char tmpl[] = "/tmp/lmrk-port-XXXXXX";
  // mkdtemp writes the final name over the X's, so tmpl must be a writable array.
  if (!mkdtemp(tmpl)) {
    ADD_FAILURE() << "mkdtemp failed";
    return t;
  }
  t.top = tmpl;
  t.game = t.top + "/game";
  // The "/." copies what is in the stage folder, dot files included, rather than the folder
  // itself. If the copy fails, t keeps its paths, so port_tree_remove can still clear the partial
  // tree.
  RunResult r = run_prog({"cp", "-a", stage_dir() + "/.", t.top}, "/");
  if (r.code != 0) ADD_FAILURE() << "copying the sample port failed: " << r.err;
  return t;
}

void port_tree_remove(const PortTree &t) {
  // A made tree's path has 21 characters; an empty or very short one never reaches rm -rf.
  if (t.top.size() < 10) return;
  run_prog({"chmod", "-R", "u+rwX", t.top}, "/");
  run_prog({"rm", "-rf", t.top}, "/");
}

// Reads until end of file or an error. On a non-blocking pipe, "nothing there yet" is such an
// error, so the call returns instead of waiting.
static void drain(int fd, std::string &into) {
  char buf[4096];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n > 0) into.append(buf, (size_t)n);
    if (n <= 0) return;
  }
}

// The environment of a child: ours with env's entries applied.
static std::vector<std::string> env_with(const std::vector<std::string> &env) {
  std::vector<std::string> all;
  for (char **e = environ; *e; e++) all.push_back(*e);
  for (const std::string &e : env) {
    // Without '=', find gives npos and name is the whole entry, so the size test below adds
    // nothing back: "A" removes A, while "A=" sets it to empty.
    const std::string name = e.substr(0, e.find('='));
    std::erase_if(all, [&](const std::string &have) {
      // The '=' is compared too, so that PATH does not also remove PATHEXT.
      return have.compare(0, name.size() + 1, name + "=") == 0;
    });
    if (name.size() < e.size()) all.push_back(e);
  }
  return all;
}

void env_apply(const std::vector<std::string> &env) {
  // Taken before clearenv, because env_with reads environ.
  const std::vector<std::string> all = env_with(env);
  clearenv();
  for (const std::string &v : all) putenv(strdup(v.c_str()));  // kept until the exec
}

RunResult run_prog(const std::vector<std::string> &argv, const std::string &cwd,
                   const std::vector<std::string> &env, int timeout_s) {
  RunResult res{-1, "", ""};
  int out[2], err[2];
  if (pipe(out) != 0) return res;
  if (pipe(err) != 0) {
    close(out[0]);
    close(out[1]);
    return res;
  }
  // Spawned rather than forked: a fork of a sanitizer-built test program
  // copies its page tables, which cost more than most of the children run.
  std::vector<char *> args, envp;
  for (const std::string &a : argv) args.push_back(const_cast<char *>(a.c_str()));
  args.push_back(nullptr);
  // envp points into these strings, so vars must live until the spawn returns.
  const std::vector<std::string> vars = env_with(env);
  for (const std::string &v : vars) envp.push_back(const_cast<char *>(v.c_str()));
  envp.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&fa, out[1], 1);
  posix_spawn_file_actions_adddup2(&fa, err[1], 2);
  posix_spawn_file_actions_addclose(&fa, out[0]);
  posix_spawn_file_actions_addclose(&fa, err[0]);
  posix_spawn_file_actions_addchdir_np(&fa, cwd.c_str());
  pid_t pid = -1;
  // As a shell says it: 127 for a program that cannot be run.
  if (posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), envp.data()) != 0) {
    pid = -1;
    res.code = 127;
  }
  posix_spawn_file_actions_destroy(&fa);
  close(out[1]);
  close(err[1]);
  if (pid < 0) {
    close(out[0]);
    close(err[0]);
    return res;
  }
  // A descendant may hold a write end open after the child exits; a blocking read in drain would
  // then outlast both the child and the timeout.
  fcntl(out[0], F_SETFL, O_NONBLOCK);
  fcntl(err[0], F_SETFL, O_NONBLOCK);
  time_t end = time(nullptr) + timeout_s;
  int status = 0;
  bool reaped = false;
  // The launcher may leave children (the game, a handed-over copy) holding
  // the pipes, so the end is the launcher's own exit, not the pipes' end.
  while (time(nullptr) < end) {
    struct pollfd p[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    // The 50 ms limit lets waitpid notice the exit of a child that prints nothing.
    poll(p, 2, 50);
    drain(out[0], res.out);
    drain(err[0], res.err);
    if (waitpid(pid, &status, WNOHANG) == pid) {
      reaped = true;
      break;
    }
  }
  if (!reaped) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  // Picks up what was written between the loop's last drain and the child's end.
  drain(out[0], res.out);
  drain(err[0], res.err);
  close(out[0]);
  close(err[0]);
  res.code = (reaped && WIFEXITED(status)) ? WEXITSTATUS(status) : -1;
  return res;
}

std::string read_file(const std::string &path) {
  std::string s;
  FILE *f = fopen(path.c_str(), "rb");
  if (!f) return s;
  char buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
  fclose(f);
  return s;
}

int write_file(const std::string &path, const std::string &content) {
  FILE *f = fopen(path.c_str(), "wb");
  if (!f) return 0;
  size_t n = fwrite(content.data(), 1, content.size(), f);
  // fclose comes first so that the file is closed even after a short write; it also reports errors
  // of the buffered data.
  return (fclose(f) == 0 && n == content.size()) ? 1 : 0;
}

std::string temp_files_of(const std::string &path) {
  size_t slash = path.rfind('/');
  std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
  std::string prefix = (slash == std::string::npos ? path : path.substr(slash + 1)) + ".";
  std::string found;
  DIR *d = opendir(folder.c_str());
  if (!d) return found;
  while (struct dirent *e = readdir(d))
    if (strncmp(e->d_name, prefix.c_str(), prefix.size()) == 0) found += std::string(e->d_name) + " ";
  closedir(d);
  return found;
}

std::vector<std::string> listed_names(const std::string &dir) {
  std::vector<std::string> names;
  DIR *d = opendir(dir.c_str());
  while (struct dirent *e = d ? readdir(d) : nullptr)
    if (e->d_name[0] != '.') names.push_back(e->d_name);
  if (d) closedir(d);
  return names;
}

// Each try uses a new number, hence another place in a hash order. Newest first, the list [Good 0,
// a, b] becomes [a, Good 0, b] and then [b, a, Good 0] as a and b are renamed.
std::string move_in_listed_last(const std::string &src, const std::string &dir) {
  for (int i = 0; i < 100; i++) {
    std::string name = "Good " + std::to_string(i) + ".nds";
    std::string path = dir + "/" + name;
    if (rename(src.c_str(), path.c_str()) != 0) return "";
    if (listed_names(dir).back() == name) return name;
    // A file system that lists its newest entry first (tmpfs) puts a name
    // last only once every other entry is newer: each is moved out and back.
    for (const std::string &other : listed_names(dir)) {
      if (other == name) continue;
      // The leading dot keeps this name out of listed_names.
      std::string there = dir + "/" + other, aside = dir + "/.aside";
      if (rename(there.c_str(), aside.c_str()) == 0) rename(aside.c_str(), there.c_str());
    }
    if (listed_names(dir).back() == name) return name;
    // Puts src back for the next try, or for the caller after the last.
    rename(path.c_str(), src.c_str());
  }
  return "";
}

int wait_for_file(const std::string &path, int timeout_ms) {
  return (bool)wait_until(
      path,
      [&](std::string *) {
        struct stat st;
        // An empty file does not count: its writer may have only just created it.
        return stat(path.c_str(), &st) == 0 && st.st_size > 0;
      },
      timeout_ms);
}

int write_script(const std::string &path, const std::string &body) {
  if (!write_file(path, "#!/bin/sh\n" + body)) return 0;
  return chmod(path.c_str(), 0755) == 0;
}

bool process_gone(int pid) {
  // Signal 0 only checks for existence. EPERM means the process is there but belongs to another
  // user.
  if (kill(pid, 0) != 0) return errno == ESRCH;
  std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
  // The command name stands in parentheses and may itself hold spaces or ')', so the state is
  // sought after the last one: in "42 (a) b) Z 1" it is the Z.
  size_t paren = stat.rfind(')');
  return paren != std::string::npos && paren + 2 < stat.size() && stat[paren + 2] == 'Z';
}

int processes_in(const std::string &dir, const std::string &name, int *pid) {
  int n = 0;
  DIR *d = opendir("/proc");
  while (struct dirent *e = d ? readdir(d) : nullptr) {
    if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
    char link[300], where[4096];
    snprintf(link, sizeof link, "/proc/%s/cwd", e->d_name);
    ssize_t len = readlink(link, where, sizeof where - 1);
    // readlink adds no terminating null, hence the length. The kernel gives a resolved absolute
    // path, so dir must be one too.
    if (len <= 0 || std::string(where, (size_t)len) != dir) continue;
    // The kernel cuts comm to 15 characters, so a longer name never matches.
    if (!name.empty() && read_file(std::string("/proc/") + e->d_name + "/comm") != name + "\n")
      continue;
    n++;
    if (pid) *pid = atoi(e->d_name);
  }
  if (d) closedir(d);
  return n;
}
