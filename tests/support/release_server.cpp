// Starts and stops the suite's local release server.
#include "release_server.h"

#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include "lnch_proc.h"

// Each build tree may name its own port, so that the suites of several
// trees can run at once on one machine.
static const char LOCAL_API[] = "http://127.0.0.1:";

// The port this build asks for releases on 127.0.0.1, or 0 when it asks
// somewhere else.
static int local_port(void) {
  const char *api = LMRK_RELEASES_API;
  size_t n = strlen(LOCAL_API);
  if (strncmp(api, LOCAL_API, n) != 0) return 0;
  int port = 0;
  for (const char *c = api + n; *c; c++) {
    if (*c < '0' || *c > '9' || port > 6553) return 0;
    port = port * 10 + (*c - '0');
  }
  return port >= 1024 && port <= 65535 ? port : 0;
}

std::string release_server_unusable(void) {
  if (!local_port())
    return std::string("this build asks ") + LMRK_RELEASES_API +
           " for releases; configure with -DLMRK_RELEASES_API=" + LOCAL_API +
           "<port> to run the tests that use the local release server";
  return "";
}

std::string release_url(const std::string &path) { return LMRK_RELEASES_API + path; }

ReleaseServer::ReleaseServer(const char *mode, const char *folder) {
  why = release_server_unusable();
  if (!why.empty()) return;
  std::string port = std::to_string(local_port());
  std::string lock = "/tmp/lmrk-release-server-" + port + ".lock";
  lock_fd = open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (lock_fd < 0 || flock(lock_fd, LOCK_EX) != 0) {
    why = "cannot take " + lock;
    return;
  }
  if (!mode) {
    ok = true;
    return;
  }
  std::string script = std::string(LMRK_SOURCE_DIR) + "/tests/support/release_server.py";
  std::string path = std::string("/repos/") + LMRK_OWNER + "/" + LMRK_REPO + "/releases?per_page=10";
  char *argv[] = {(char *)LMRK_PYTHON, (char *)"-S", script.data(), port.data(), (char *)mode,
                  path.data(), (char *)folder, nullptr};
  // proc_start merges the server's log into the pipe; only "ready" matters.
  Proc *p = proc_start(argv, nullptr, nullptr);
  if (!p) {
    why = std::string(LMRK_PYTHON) + " could not be started";
    return;
  }
  pid = p->pid;
  char line[256];
  for (int waited = 0; waited < 5000;) {
    int r = proc_read_line(p, line, sizeof line);
    if (r == 1 && strcmp(line, "ready") == 0) {
      ok = true;
      break;
    }
    if (r == 1) continue;
    if (r < 0) {
      pid = -1;  // already reaped
      break;
    }
    usleep(10000);
    waited += 10;
  }
  // The server keeps writing its log; a closed pipe would only cost it
  // those lines, so the handle can go now.
  proc_free(p);
  if (!ok) why = "the release server did not start (is port " + port + " taken?)";
}

ReleaseServer::~ReleaseServer() {
  if (pid > 0) {
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
  }
  if (lock_fd >= 0) close(lock_fd);
}
