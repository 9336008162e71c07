// A port maintainer's signing key made at test time by the real minisign
// (no private key is ever kept in the repository), and signatures made with
// it, as a maintainer makes them for a release.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "port_tree.h"

struct Signer {
  std::string dir;  // holds pub and key
  std::string pub() const { return dir + "/pub"; }

  // A new key pair without a password (minisign -G -W).
  Signer() {
    char tmpl[] = "/tmp/lmrk-key-XXXXXX";
    if (!mkdtemp(tmpl)) return;
    dir = tmpl;
    RunResult r = run_prog({"minisign", "-G", "-W", "-p", pub(), "-s", dir + "/key"}, dir);
    if (r.code != 0) ADD_FAILURE() << "minisign -G failed: " << r.err;
  }
  ~Signer() { run_prog({"rm", "-rf", dir}, "/"); }
  Signer(const Signer &) = delete;
  Signer &operator=(const Signer &) = delete;

  // Signs file (a path from the current folder) into sig_path with the trusted comment; legacy: the old form
  // over the bytes themselves (-l). 1 done.
  int sign(const std::string &file, const std::string &sig_path, const std::string &comment,
           bool legacy = false) const {
    std::vector<std::string> argv = {"minisign", "-S", "-s", dir + "/key", "-m", file,
                                     "-x", sig_path, "-t", comment};
    if (legacy) argv.push_back("-l");
    RunResult r = run_prog(argv, ".");
    if (r.code != 0) ADD_FAILURE() << "minisign -S failed: " << r.err;
    return r.code == 0;
  }
};
