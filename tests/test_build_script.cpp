// The port's build script run as the launcher runs it (sh ./BUILD.sh
// --prepare <rom> in the top folder), in temporary copies of the sample port.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <random>
#include <string>
#include <thread>

#include "lnch_state.h"
#include "lnch_text.h"
#include "support/build_tree.h"
#include "support/port_tree.h"
#include "support/zip_file.h"

namespace {

const char TOO_LARGE[] = "BUILD FAILED: your ROM is larger than 512 MiB, more than any DS cartridge holds";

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
    EXPECT_EQ(last_line(r.out), c.failure) << c.name << "\n" << r.out;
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

// A zip is looked into before anything is unpacked whole: the size it
// states, its member's header, then at most 512 MiB of the member (the
// largest DS cartridge), whatever the zip says; a plain ROM of that size is
// refused too. Whatever stops the build, its temporary files go.
TEST(BuildScript, ZipsAndLargeFilesAreCheckedBeforeTheyCostTheDisk) {
  struct Case {
    const char *name;
    int kind;         // 0 zip of head + zeros, 1 sparse .nds, 2 zip unpacked into a full build folder
    bool head;        // the member begins with a real ROM header
    long long zeros;  // bytes after the head (the .nds's size for kind 1)
    long long stated;  // the member's size as the zip states it, -1 the true one
    long fsize;       // a file-size limit for the build, 0 none
    std::string failure;
  } cases[] = {
      // Under a 1 MiB file-size limit, unpacking past the header would fail.
      {"no ROM header: nothing unpacked past it", 0, false, 400LL << 20, -1, 1L << 20,
       "BUILD FAILED: this file is not a DS ROM (its header check does not match)"},
      {"a good header and 600 MiB after it", 0, true, 600LL << 20, -1, 0, TOO_LARGE},
      {"the same, stating 1000 bytes", 0, true, 600LL << 20, 1000, 0, TOO_LARGE},
      {"a sparse .nds just over 512 MiB", 1, false, (512LL << 20) + 1, -1, 0, TOO_LARGE},
      {"no room left while unpacking", 2, true, 1LL << 20, -1, 0,
       "BUILD FAILED: the ROM inside the .zip file could not be unpacked"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Tree p;
    std::string rom = c.kind == 1 ? "rom/Big.nds" : "rom/Big.zip";
    if (c.kind == 1) {
      ASSERT_TRUE(write_file(p.t.top + "/" + rom, ""));
      ASSERT_EQ(truncate((p.t.top + "/" + rom).c_str(), c.zeros), 0);
    } else {
      std::string head = p.t.top + "/head.bin";
      if (c.head) p.demo_rom("head.bin");
      else write_file(head, "");
      ASSERT_TRUE(make_padded_zip(p.t.top + "/" + rom, "Game.nds", head, c.zeros, c.stated));
    }
    bool mounted = false;
    if (c.kind == 2) {
      mkdir((p.t.top + "/build").c_str(), 0755);
      mounted = mount("tmpfs", (p.t.top + "/build").c_str(), "tmpfs", 0, "size=256k") == 0;
      if (!mounted) {
        ADD_FAILURE() << "a small tmpfs cannot be mounted here (needs root)";
        continue;
      }
    }
    std::vector<std::string> argv = {"sh", "./BUILD.sh", "--prepare", rom};
    if (c.fsize) argv.insert(argv.begin(), {"prlimit", "--fsize=" + std::to_string(c.fsize)});
    RunResult r = run_prog(argv, p.t.top, {"LMRK_NOPAUSE=1"}, 120);
    std::string left = p.leftovers();
    if (mounted) umount((p.t.top + "/build").c_str());
    EXPECT_NE(r.code, 0);
    EXPECT_EQ(last_line(r.out), c.failure) << r.out;
    EXPECT_EQ(left, "") << "temporary files left in build/";
    EXPECT_NE(access((p.t.game + "/data/lmrk.nds").c_str(), F_OK), 0);
  }
}

// Two builds of one port at once (a script run by hand beside a launcher)
// each write their own temporary files, so what they publish is whole.
TEST(BuildScript, TwoAtOnceNeverPublishHalfAFile) {
  for (int round = 0; round < 3; round++) {
    SCOPED_TRACE("round " + std::to_string(round));
    Tree p;
    std::string rom = p.demo_rom("rom/lmk-rom.nds", 48u << 20);
    RunResult a, b;
    std::thread other([&] { b = p.build("rom/lmk-rom.nds"); });
    a = p.build("rom/lmk-rom.nds");
    other.join();
    EXPECT_EQ(a.code, 0) << a.out;
    EXPECT_EQ(b.code, 0) << b.out;
    EXPECT_TRUE(read_file(p.t.game + "/data/lmrk.nds") == rom) << "game/data/lmrk.nds is not the ROM";
    EXPECT_EQ(read_file(p.t.game + "/lmrk"), "#!/bin/sh\n");
    EXPECT_EQ(temp_files_of(p.t.game + "/data/lmrk.nds") + temp_files_of(p.t.game + "/lmrk"), "");
  }
}

// The script's header check against the rule it implements: CRC-16 (0xA001,
// from 0xFFFF) over bytes 0x000..0x15D equals the little-endian value at
// 0x15E. Random headers, half of them given the right value, and the edges.
TEST(BuildScript, HeaderCheckIsTheCrcOfTheHeader) {
  auto crc16 = [](const std::string &h) {
    unsigned crc = 0xFFFF;
    for (int i = 0; i < 0x15E; i++) {
      crc ^= (unsigned char)h[i];
      for (int k = 0; k < 8; k++) crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
    }
    return crc;
  };
  auto with_crc = [&](std::string h) {
    unsigned crc = crc16(h);
    h[0x15E] = (char)(crc & 0xFF);
    h[0x15F] = (char)(crc >> 8);
    return h;
  };
  std::mt19937 rng(20261214);
  struct Case {
    std::string name, file;  // the whole ROM file: a header and what follows
  };
  const std::string body(64, 'r');
  std::vector<Case> cases = {
      {"zeros, right value", with_crc(std::string(0x160, '\0')) + body},
      {"0xFF, right value", with_crc(std::string(0x160, '\xFF')) + body},
      {"zeros, value 0", std::string(0x160, '\0') + body},
      {"a right header one byte short", with_crc(std::string(0x160, 'a')).substr(0, 0x15F)},
  };
  for (int i = 0; i < 12; i++) {
    std::string h(0x160, '\0');
    for (char &ch : h) ch = (char)(rng() & 0xFF);
    bool right = i % 2;
    cases.push_back({"random " + std::to_string(i) + (right ? ", right value" : ""), (right ? with_crc(h) : h) + body});
  }
  Tree p;
  remove((p.t.top + "/runtime/roms.txt").c_str());  // any game code will do
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    write_file(p.t.top + "/rom/x.nds", c.file);
    auto byte = [&](int at) { return (unsigned)(unsigned char)c.file[at]; };
    bool good = c.file.size() >= 0x160 && crc16(c.file) == (byte(0x15E) | byte(0x15F) << 8);
    RunResult r = p.build("rom/x.nds");
    EXPECT_EQ(r.code == 0, good) << r.out;
    EXPECT_EQ(r.out.find("BUILD FAILED: this file is not a DS ROM") == std::string::npos, good) << r.out;
  }
}

// The script takes only the game codes of runtime/roms.txt, as the launcher
// does: any DS ROM without the list or with no code in it.
TEST(BuildScript, GameCodesOfThePortsList) {
  struct Case {
    const char *name;
    const char *list;  // runtime/roms.txt, null for none
    const char *code, *title;
    std::string failure;  // "" for a good build
  } cases[] = {
      {"listed", "# comment\r\n  ALMP europe\r\nALME\tamerica\n", "ALME", "LUMARKA", ""},
      {"another game", "ALMP europe\nALME america\n", "ADAE", "POKEMON D  ",
       "BUILD FAILED: this ROM is POKEMON D (ADAE), not Lumarka (runtime/roms.txt lists the ROMs this port builds from)"},
      {"a title with odd bytes", "ALMP europe\n", "A*?E", "$(x) `y` \\", 
       "BUILD FAILED: this ROM is $(x) `y` \\ (A*?E), not Lumarka (runtime/roms.txt lists the ROMs this port builds from)"},
      {"another region", "ALMP europe\nALME america\n", "ALMJ", "LUMARKA",
       "BUILD FAILED: this ROM is the version of another region (ALMJ); runtime/roms.txt lists the ones this port builds from"},
      {"no list", nullptr, "ADAE", "POKEMON D", ""},
      {"a list without codes", "# none yet\nalmp\n", "ADAE", "POKEMON D", ""},
      {"a last line without its line feed", "ALMP europe\nADAE", "ADAE", "POKEMON D", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Tree p;
    remove((p.t.top + "/runtime/roms.txt").c_str());
    if (c.list) write_file(p.t.top + "/runtime/roms.txt", c.list);
    ASSERT_EQ(run_prog({LMRK_DEMO_ROM, p.t.top + "/rom/x.nds", c.code, c.title}, "/").code, 0);
    RunResult r = p.build("rom/x.nds");
    EXPECT_EQ(r.code == 0, c.failure.empty()) << r.out;
    if (!c.failure.empty()) {
      EXPECT_EQ(last_line(r.out), c.failure);
    }
  }
}
