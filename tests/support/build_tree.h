// The port's build script run as the launcher runs it (sh ./BUILD.sh
// --prepare <rom> in the top folder), in a temporary copy of the sample port
// with a stand-in game in runtime/lmrk.
#pragma once
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "port_tree.h"

struct Tree {
  PortTree t = port_tree_make();
  Tree() {
    write_file(t.top + "/runtime/lmrk", "#!/bin/sh\n");
    chmod((t.top + "/runtime/lmrk").c_str(), 0755);
  }
  ~Tree() { port_tree_remove(t); }
  RunResult build(const std::string &rom, std::vector<std::string> env = {"LMRK_NOPAUSE=1"}) {
    return run_prog({"sh", "./BUILD.sh", "--prepare", rom}, t.top, env, 60);
  }
  // The demo ROM at path (from the top folder), with pad bytes of 0xFF after it.
  std::string demo_rom(const std::string &path, size_t pad = 0) {
    EXPECT_EQ(run_prog({LMRK_DEMO_ROM, t.top + "/" + path}, "/").code, 0);
    std::string rom = read_file(t.top + "/" + path) + std::string(pad, '\xFF');
    if (pad) write_file(t.top + "/" + path, rom);
    return rom;
  }
  // What the build folder holds besides its log, space-separated.
  std::string leftovers() {
    std::string found;
    DIR *d = opendir((t.top + "/build").c_str());
    if (!d) return found;
    while (struct dirent *e = readdir(d)) {
      std::string n = e->d_name;
      if (n != "." && n != ".." && n != "build.log") found += n + " ";
    }
    closedir(d);
    return found;
  }
};

// The last line of the script's output, without its line feed.
inline std::string last_line(std::string out) {
  if (!out.empty() && out.back() == '\n') out.pop_back();
  size_t at = out.rfind('\n');
  return at == std::string::npos ? out : out.substr(at + 1);
}
