// The port's build script run as the launcher runs it (sh ./BUILD.sh
// --prepare <rom> in the top folder), in temporary copies of the sample port.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "lnch_state.h"
#include "lnch_text.h"
#include "support/port_tree.h"
#include "support/zip_file.h"

namespace {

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
};

}  // namespace

TEST(BuildScript, SpeaksTheLineProtocol) {
  Tree p;
  ASSERT_EQ(run_prog({LMRK_DEMO_ROM, p.t.top + "/rom/lmk-rom.nds"}, "/").code, 0);
  RunResult r = p.build("rom/lmk-rom.nds");
  EXPECT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_EQ(read_file(p.t.top + "/build/build.log"), r.out);
  // Every line is a progress line with a rising fraction and a text the
  // launcher translates; the last one says Done.
  float last = -1;
  size_t lines = 0;
  for (size_t at = 0; at < r.out.size();) {
    size_t nl = r.out.find('\n', at);
    std::string line = r.out.substr(at, nl - at);
    at = nl == std::string::npos ? r.out.size() : nl + 1;
    float frac = -1;
    char text[160];
    ASSERT_EQ(parse_build_line(line.c_str(), &frac, text, sizeof text), 1) << line;
    EXPECT_GT(frac, last) << line;
    EXPECT_STRNE(tr_in(text, 2), text) << "not a text the launcher translates: " << text;
    last = frac;
    lines++;
  }
  EXPECT_GE(lines, 5u);
  EXPECT_EQ(last, 1.0f);
  EXPECT_EQ(read_file(p.t.game + "/data/lmrk.nds"), read_file(p.t.top + "/rom/lmk-rom.nds"));
  EXPECT_EQ(read_file(p.t.game + "/lmrk"), "#!/bin/sh\n");
  EXPECT_EQ(access((p.t.game + "/lmrk").c_str(), X_OK), 0);
}

TEST(BuildScript, WrongFilesFailWithAReason) {
  struct Case {
    const char *name;
    std::string file;     // content of rom/x.<ext>, or "-" for none
    const char *ext;
    std::string failure;  // the BUILD FAILED line
  } cases[] = {
      {"missing", "-", "nds", "BUILD FAILED: your ROM file was not found: rom/x.nds"},
      {"too short", std::string(100, 'a'), "nds",
       "BUILD FAILED: this file is not a DS ROM (its header check does not match)"},
      {"a header with a wrong check", std::string(0x8000, '\0'), "nds",
       "BUILD FAILED: this file is not a DS ROM (its header check does not match)"},
      {"a zip without a ROM", "zip:readme.txt", "zip", "BUILD FAILED: the .zip file holds no .nds ROM"},
      {"not a zip at all", "plain text", "zip", "BUILD FAILED: your .zip file can't be opened (is it damaged?)"},
  };
  for (const Case &c : cases) {
    Tree p;
    std::string rom = std::string("rom/x.") + c.ext;
    if (c.file.rfind("zip:", 0) == 0) {
      write_file(p.t.top + "/rom/" + c.file.substr(4), "hello");
      ASSERT_TRUE(make_zip(p.t.top + "/" + rom, {p.t.top + "/rom/" + c.file.substr(4)}));
    } else if (c.file != "-") {
      write_file(p.t.top + "/" + rom, c.file);
    }
    RunResult r = p.build(rom);
    EXPECT_NE(r.code, 0) << c.name;
    std::string last = r.out.substr(r.out.rfind('\n', r.out.size() - 2) + 1);
    EXPECT_EQ(last, c.failure + "\n") << c.name << "\n" << r.out;
    EXPECT_NE(access((p.t.game + "/data/lmrk.nds").c_str(), F_OK), 0) << c.name;
  }
}

TEST(BuildScript, PausesOnlyForSomeoneAtATerminal) {
  Tree p;
  ASSERT_EQ(run_prog({LMRK_DEMO_ROM, p.t.top + "/rom/lmk-rom.nds"}, "/").code, 0);
  // script(1) gives the build a terminal; its input ends at once, which
  // answers the question.
  const char *cmd = "sh ./BUILD.sh --prepare rom/lmk-rom.nds";
  RunResult at_tty = run_prog({"script", "-qec", cmd, "/dev/null"}, p.t.top, {"LMRK_NOPAUSE"}, 30);
  RunResult no_pause = run_prog({"script", "-qec", cmd, "/dev/null"}, p.t.top, {"LMRK_NOPAUSE=1"}, 30);
  RunResult piped = p.build("rom/lmk-rom.nds", {"LMRK_NOPAUSE"});
  EXPECT_NE(at_tty.out.find("Press Enter"), std::string::npos) << at_tty.out;
  EXPECT_EQ(no_pause.out.find("Press Enter"), std::string::npos) << no_pause.out;
  EXPECT_EQ(piped.out.find("Press Enter"), std::string::npos) << piped.out;
  EXPECT_EQ(piped.code, 0);
}
