// The release's check of what each program asks of a player's system
// (dev/elf_check.sh), run on small programs compiled here with the host's
// cc, and the portable build's refusals before it starts (dev/portable.sh).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "support/port_tree.h"
#include "support/scratch_dir.h"

namespace {

const std::string ELF_CHECK = std::string(LMRK_SOURCE_DIR) + "/dev/elf_check.sh";

// A program without the C runtime's start files, so that it asks glibc for
// the symbols its body calls and nothing else: which ones, and which
// libraries it is linked with, each case chooses.
struct Program {
  const char *name;
  const char *body;  // the C code of _start
  const char *libs;  // linked whether used or not
};

const char *const HEADER = "#include <math.h>\n#include <stdio.h>\n#include <stdlib.h>\n"
                           "#include <sys/stat.h>\n#include <zlib.h>\n";

// Compiles p into dir/p.name; empty when it was compiled, else cc's words.
std::string compile(const Program &p, const std::string &dir) {
  std::string src = dir + "/" + p.name + ".c";
  if (!write_file(src, std::string(HEADER) + "void _start(void) {\n" + p.body + "\n}\n")) return "cannot write " + src;
  RunResult r = run_prog({"sh", "-c",
                          std::string("cc -O1 -nostartfiles -o '") + dir + "/" + p.name + "' '" + src +
                              "' -Wl,--no-as-needed " + p.libs},
                         "/");
  return r.code == 0 ? "" : r.out + r.err;
}

class PortableElfCheck : public ScratchDir {};
class PortableBuild : public ScratchDir {};

}  // namespace

TEST_F(PortableElfCheck, JudgesEachProgramByItsLibrariesAndGlibcVersions) {
  struct Case {
    Program program;
    int code;
    std::vector<std::string> out;  // in standard output
    std::vector<std::string> err;  // in standard error, each a fault
  };
  // Each fault line names the file, the rule and what broke it.
  const Case cases[] = {
      {{"old_libc", "puts(\"x\"); exit(0);", "-lm"},
       0,
       {"old_libc: ", "NEEDED: libm.so.6 libc.so.6; highest GLIBC_2.2.5"},
       {}},
      {{"with_cxx_runtime", "exit(0);", "-lstdc++ -lgcc_s"},
       1,
       {"NEEDED: libstdc++.so.6 libgcc_s.so.1 libc.so.6"},
       {"with_cxx_runtime: needs a library outside glibc: libstdc++.so.6",
        "with_cxx_runtime: needs a library outside glibc: libgcc_s.so.1"}},
      {{"with_zlib", "puts(zlibVersion()); exit(0);", "-lz -lm"},
       1,
       {"NEEDED: libz.so.1 libm.so.6 libc.so.6"},
       {"with_zlib: needs a library outside glibc: libz.so.1"}},
      {{"new_stat", "struct stat s; exit(stat(\"/\", &s));", ""},
       1,
       {"highest GLIBC_2.33"},
       {"new_stat: asks for glibc above 2.31: GLIBC_2.33 stat@GLIBC_2.33"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.program.name);
    ASSERT_EQ(compile(c.program, dir), "");
    RunResult r = run_prog({"sh", ELF_CHECK, dir + "/" + c.program.name}, dir);
    EXPECT_EQ(r.code, c.code) << r.out << r.err;
    for (const std::string &s : c.out) EXPECT_NE(r.out.find(s), std::string::npos) << s << " not in\n" << r.out;
    for (const std::string &s : c.err) EXPECT_NE(r.err.find(s), std::string::npos) << s << " not in\n" << r.err;
    if (c.err.empty()) {
      EXPECT_EQ(r.err, "");
    }
  }
}

TEST_F(PortableElfCheck, SearchesFoldersForProgramsAndRefusesWrongCalls) {
  ASSERT_EQ(mkdir("port", 0755), 0);
  ASSERT_EQ(mkdir("port/game", 0755), 0);
  ASSERT_EQ(compile({"good", "exit(0);", ""}, dir + "/port"), "");
  ASSERT_EQ(compile({"bad", "exit((int)zlibVersion()[0]);", "-lz"}, dir + "/port/game"), "");
  ASSERT_TRUE(write_file("port/game/notes.txt", "not a program"));
  ASSERT_TRUE(write_file("port/game/run.sh", "#!/bin/sh\n"));

  // Every ELF file under the folder is judged, whatever else is there; one
  // bad program fails the whole folder.
  RunResult r = run_prog({"sh", ELF_CHECK, "port"}, dir);
  EXPECT_EQ(r.code, 1) << r.out << r.err;
  EXPECT_NE(r.out.find("port/good: "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("port/game/bad: "), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("notes.txt"), std::string::npos) << r.out;
  EXPECT_EQ(r.err, "elf_check: port/game/bad: needs a library outside glibc: libz.so.1\n");

  // A call that checks nothing is an error, not a pass.
  const std::vector<std::vector<std::string>> wrong = {
      {"sh", ELF_CHECK}, {"sh", ELF_CHECK, "missing"}, {"sh", ELF_CHECK, "port/game/notes.txt"}};
  for (const auto &argv : wrong) EXPECT_EQ(run_prog(argv, dir).code, 2) << argv.back();
  ASSERT_EQ(remove("port/good"), 0);
  ASSERT_EQ(remove("port/game/bad"), 0);
  r = run_prog({"sh", ELF_CHECK, "port"}, dir);
  EXPECT_EQ(r.code, 2) << r.out << r.err;
  EXPECT_NE(r.err.find("no ELF file"), std::string::npos) << r.err;
}

TEST_F(PortableBuild, RefusesAFolderThatHoldsSomething) {
  // The release's folder is filled from nothing: a leftover file would ship.
  const std::string portable = std::string(LMRK_SOURCE_DIR) + "/dev/portable.sh";
  ASSERT_EQ(mkdir("out", 0755), 0);
  ASSERT_TRUE(write_file("out/old.txt", "left over"));
  RunResult r = run_prog({"sh", portable, "--out", "out"}, dir);
  EXPECT_EQ(r.code, 1) << r.out << r.err;
  EXPECT_EQ(r.err, "portable: out is not empty\n");
  EXPECT_EQ(read_file("out/old.txt"), "left over");
  // Without a folder, or with what it does not know, it only says how to call it.
  for (const std::vector<std::string> &argv :
       {std::vector<std::string>{"sh", portable}, {"sh", portable, "--out", "x", "-DCMAKE_BUILD_TYPE=Debug"}}) {
    r = run_prog(argv, dir);
    EXPECT_EQ(r.code, 2) << r.err;
    EXPECT_NE(r.err.find("usage: dev/portable.sh --out <folder>"), std::string::npos) << r.err;
  }
}
