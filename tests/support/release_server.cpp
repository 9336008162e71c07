// Starts and stops the suite's local release server.
#include "release_server.h"

#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include "lnch_proc.h"

static const char LOCAL_API[] = "http://127.0.0.1:47617";

std::string release_server_unusable(void) {
  if (strcmp(LMRK_RELEASES_API, LOCAL_API) != 0)
    return std::string("this build asks ") + LMRK_RELEASES_API +
           " for releases; configure with -DLMRK_RELEASES_API=" + LOCAL_API +
           " to run the tests that use the local release server";
  return "";
}

ReleaseServer::ReleaseServer(const char *mode, const char *folder) {
  why = release_server_unusable();
  if (!why.empty()) return;
  lock_fd = open("/tmp/lmrk-release-server.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (lock_fd < 0 || flock(lock_fd, LOCK_EX) != 0) {
    why = "cannot take /tmp/lmrk-release-server.lock";
    return;
  }
  if (!mode) {
    ok = true;
    return;
  }
  std::string script = std::string(LMRK_SOURCE_DIR) + "/tests/support/release_server.py";
  std::string path = std::string("/repos/") + LMRK_OWNER + "/" + LMRK_REPO + "/releases?per_page=10";
  char *argv[] = {(char *)"python3", script.data(), (char *)mode, path.data(), (char *)folder,
                  nullptr};
  // proc_start merges the server's log into the pipe; only "ready" matters.
  Proc *p = proc_start(argv, nullptr, nullptr);
  if (!p) {
    why = "python3 could not be started";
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
  if (!ok) why = "the release server did not start (is port 47617 taken?)";
}

ReleaseServer::~ReleaseServer() {
  if (pid > 0) {
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
  }
  if (lock_fd >= 0) close(lock_fd);
}
