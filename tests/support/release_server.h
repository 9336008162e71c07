// The suite's local release server (release_server.py) on 127.0.0.1, at the
// port of this build's LMRK_RELEASES_API, started for one test and stopped
// with it. Tests that use it hold a lock file of that port for their whole
// life, so that two of them (in this suite or in another build's asking the
// same port) never share it.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>

struct ReleaseServer {
  int lock_fd = -1;
  int pid = -1;
  bool ok = false;  // the server said "ready"
  std::string why;  // why it is not usable (for GTEST_SKIP / failures)
  // Null mode: only hold the port, with nobody listening on it. folder: the
  // "folder" mode's folder of releases.json and downloads.
  explicit ReleaseServer(const char *mode, const char *folder = nullptr);
  ~ReleaseServer();
  ReleaseServer(const ReleaseServer &) = delete;
  ReleaseServer &operator=(const ReleaseServer &) = delete;
};

// "" when this build asks the local server for its releases; otherwise why
// the tests that need it must be skipped.
std::string release_server_unusable(void);

// The server's address of path ("/dl/name"), as the launcher reaches it.
std::string release_url(const std::string &path);

// Starts a "folder" server of folder into server (the one before it is
// stopped first) for a test fixture that serves until it ends; fails with
// why the server is not usable.
inline ::testing::AssertionResult serve_folder(std::unique_ptr<ReleaseServer> &server,
                                               const std::string &folder) {
  server.reset();
  server = std::make_unique<ReleaseServer>("folder", folder.c_str());
  if (server->ok) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << server->why;
}
