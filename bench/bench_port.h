// What the benchmarks that run the real launcher share: a copy of the sample
// port the build installs (<build>/stage), child programs started with a few
// environment entries, and what /proc tells about a running child.
#pragma once
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

// The folder of this benchmark program.
inline std::string bench_dir(void) {
  char exe[4096];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  std::string self = n > 0 ? std::string(exe, (size_t)n) : "./bench";
  return self.substr(0, self.rfind('/'));
}

// Starts argv in cwd with the entries added to the environment, output to
// /dev/null. The child's pid, or -1.
inline pid_t bench_spawn(const std::vector<std::string> &argv, const std::string &cwd,
                         const std::vector<std::string> &env) {
  pid_t pid = fork();
  if (pid != 0) return pid;
  int devnull = open("/dev/null", O_RDWR);
  dup2(devnull, 0);
  dup2(devnull, 1);
  dup2(devnull, 2);
  if (chdir(cwd.c_str()) != 0) _exit(126);
  for (const std::string &e : env) putenv(strdup(e.c_str()));
  std::vector<char *> args;
  for (const std::string &a : argv) args.push_back(const_cast<char *>(a.c_str()));
  args.push_back(nullptr);
  execvp(args[0], args.data());
  _exit(127);
}

// Runs argv to its end; the CPU seconds (user and system) it and the children
// it waited for used, or -1 when it did not exit with 0.
inline double bench_cpu_of_run(const std::vector<std::string> &argv, const std::string &cwd,
                               const std::vector<std::string> &env) {
  pid_t pid = bench_spawn(argv, cwd, env);
  if (pid < 0) return -1;
  int status = 0;
  rusage ru;
  if (wait4(pid, &status, 0, &ru) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return (double)ru.ru_utime.tv_sec + ru.ru_utime.tv_usec / 1e6 + (double)ru.ru_stime.tv_sec +
         ru.ru_stime.tv_usec / 1e6;
}

// CPU seconds a running process has used so far: its own threads, and with
// children the children it has waited for (utime and stime of /proc, and
// cutime and cstime). -1 when it cannot be read.
inline double bench_cpu_now(pid_t pid, bool children = false) {
  char path[64], buf[1024];
  snprintf(path, sizeof path, "/proc/%d/stat", (int)pid);
  FILE *f = fopen(path, "r");
  if (!f) return -1;
  size_t n = fread(buf, 1, sizeof buf - 1, f);
  fclose(f);
  buf[n] = 0;
  const char *p = strrchr(buf, ')');  // the name may hold spaces
  unsigned long long t[4] = {0, 0, 0, 0};
  if (!p || sscanf(p + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu %llu %llu", &t[0],
                   &t[1], &t[2], &t[3]) != 4)
    return -1;
  unsigned long long ticks = t[0] + t[1] + (children ? t[2] + t[3] : 0);
  return (double)ticks / (double)sysconf(_SC_CLK_TCK);
}

// CPU seconds all threads of a running process have used so far, from the
// nanoseconds of each thread's schedstat (the clock ticks of /proc's stat
// would round a figure of a few milliseconds away); with children, plus the
// ticks of the children it has waited for. -1 when it cannot be read.
inline double bench_cpu_ns(pid_t pid, bool children = false) {
  std::string dir = "/proc/" + std::to_string(pid) + "/task";
  DIR *d = opendir(dir.c_str());
  if (!d) return -1;
  double sum = 0;
  while (dirent *e = readdir(d)) {
    if (e->d_name[0] == '.') continue;
    FILE *f = fopen((dir + "/" + e->d_name + "/schedstat").c_str(), "r");
    unsigned long long ns = 0;
    if (f && fscanf(f, "%llu", &ns) == 1) sum += (double)ns / 1e9;
    if (f) fclose(f);
  }
  closedir(d);
  if (!children) return sum;
  double all = bench_cpu_now(pid, true), own = bench_cpu_now(pid, false);
  return all < 0 || own < 0 ? -1 : sum + (all - own);
}

// The peak resident memory of a running process in kB (VmHWM), or -1.
inline long bench_peak_kb(pid_t pid) {
  char path[64], line[256];
  snprintf(path, sizeof path, "/proc/%d/status", (int)pid);
  FILE *f = fopen(path, "r");
  if (!f) return -1;
  long kb = -1;
  while (fgets(line, sizeof line, f))
    if (sscanf(line, "VmHWM: %ld", &kb) == 1) break;
  fclose(f);
  return kb;
}

// Ends a child the way a desktop would ask (SDL turns SIGTERM into a quit)
// and reaps it.
inline void bench_end(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  for (int i = 0; i < 100; i++) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) return;
    usleep(50 * 1000);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

// A fresh copy of the sample port in a new temporary folder; "" on failure.
inline std::string bench_port_copy(const std::string &stage) {
  char tmpl[] = "/tmp/lmrk-bench-port-XXXXXX";
  if (!mkdtemp(tmpl)) return "";
  std::string top = tmpl;
  if (bench_cpu_of_run({"cp", "-a", stage + "/.", top}, "/", {}) < 0) return "";
  return top;
}

inline void bench_remove(const std::string &top) {
  if (top.size() > 10) bench_cpu_of_run({"rm", "-rf", top}, "/", {});
}

// A small release list for LMRK_UPDATE_SOURCE, so that no run asks the
// network. 1 when it was written to folder/releases.json.
inline int bench_releases(const std::string &folder) {
  static const char RELEASES[] =
      "[{\"tag_name\":\"v3.2\",\"name\":\"Installing and updating work again\","
      "\"published_at\":\"2026-11-22T10:00:00Z\",\"draft\":false,\"prerelease\":false}]";
  mkdir(folder.c_str(), 0755);
  FILE *f = fopen((folder + "/releases.json").c_str(), "w");
  if (!f) return 0;
  fputs(RELEASES, f);
  return fclose(f) == 0;
}

// The median of rounds and their spread (the lowest and the highest), as
// every benchmark reports its figures: one round can meet a busy moment of
// the machine, and the best would hide how often that happens.
struct BenchSpread {
  double median, lo, hi;
  size_t n;
};

inline BenchSpread bench_spread(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  if (v.empty()) return BenchSpread{0, 0, 0, 0};
  size_t n = v.size();
  double median = n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
  return BenchSpread{median, v.front(), v.back(), n};
}

// "<median> (<lo> .. <hi>, <n> rounds)" with the given printf format for
// each figure, into a string.
inline std::string bench_text(const BenchSpread &s, const char *fmt = "%.2f") {
  char a[32], b[32], c[32], out[128];
  snprintf(a, sizeof a, fmt, s.median);
  snprintf(b, sizeof b, fmt, s.lo);
  snprintf(c, sizeof c, fmt, s.hi);
  snprintf(out, sizeof out, "%s (%s .. %s, %zu rounds)", a, b, c, s.n);
  return out;
}
