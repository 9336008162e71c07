// The port's build script run as the launcher runs it (sh ./BUILD.sh
// --prepare <rom> in the top folder), in temporary copies of the sample port.
#include <ctype.h>
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <string.h>
#include <sys/wait.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <random>
#include <set>
#include <string>
#include <thread>

#include "lnch_rom.h"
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
    std::string reason;   // the reason line before it
  } cases[] = {
      {"missing", "-", "nds", "BUILD FAILED: your ROM file was not found: rom/x.nds",
       "failed rom_missing rom/x.nds"},
      {"too short", std::string(100, 'a'), "nds",
       "BUILD FAILED: this file is not a DS ROM (its header check does not match)", "failed not_ds"},
      {"a header with a wrong check", std::string(0x8000, '\0'), "nds",
       "BUILD FAILED: this file is not a DS ROM (its header check does not match)", "failed not_ds"},
      {"a zip without a ROM", "zip:readme.txt", "zip", "BUILD FAILED: the .zip file holds no .nds ROM",
       "failed zip_empty"},
      {"not a zip at all", "plain text", "zip", "BUILD FAILED: your .zip file can't be opened (is it damaged?)",
       "failed zip_damaged"},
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
    EXPECT_EQ(last_line(r.out.substr(0, r.out.size() - c.failure.size() - 1)), c.reason) << c.name;
    EXPECT_NE(access((p.t.game + "/data/lmrk.nds").c_str(), F_OK), 0) << c.name;
  }
}

// Every reason word the script can name is one the launcher says in each
// language: the script's own text is read for them, so a new failure
// without its words fails here.
TEST(BuildScript, EveryReasonWordIsKnownToTheLauncher) {
  std::string script;  // without its comment lines
  {
    std::string text = read_file(stage_dir() + "/BUILD.sh");
    ASSERT_FALSE(text.empty());
    for (size_t at = 0; at < text.size();) {
      size_t nl = text.find('\n', at);
      std::string line = text.substr(at, nl - at);
      at = nl == std::string::npos ? text.size() : nl + 1;
      size_t first = line.find_first_not_of(" \t");
      if (first == std::string::npos || line[first] != '#') script += line + "\n";
    }
  }
  // Each call "fail word " or "reason word ", and each word an update's
  // check leaves for its refusal ("why_word=word"), after a line start or
  // one of " \t;|&{"; "$1" in the functions' own bodies is not a word.
  // Scanned by hand: std::regex costs the file seconds of compiling in every
  // tree.
  std::set<std::string> words;
  int fails = 0;
  for (size_t at = 0; at < script.size(); at++) {
    if (at > 0 && !strchr(" \t\n;|&{", script[at - 1])) continue;
    bool fail = script.compare(at, 5, "fail ") == 0;
    bool why = script.compare(at, 9, "why_word=") == 0;
    if (!fail && !why && script.compare(at, 7, "reason ") != 0) continue;
    size_t start = at + (fail ? 5 : why ? 9 : 7), end = start;
    while (end < script.size() && (islower((unsigned char)script[end]) || isdigit((unsigned char)script[end]) ||
                                   script[end] == '_'))
      end++;
    if (end == start || end >= script.size() || !(script[end] == ' ' || (why && script[end] == '\n'))) continue;
    words.insert(script.substr(start, end - start));
    fails += fail;
  }
  EXPECT_GE(fails, 25) << "the script's failures were not all found";
  EXPECT_GE(words.size(), 20u);
  for (const std::string &w : words) {
    std::string key = "bf_" + w;
    for (int lang = 1; lang <= 5; lang++)
      EXPECT_STRNE(tr_in(key.c_str(), lang), key.c_str()) << "the launcher does not know the word " << w;
  }
  // No failure line is printed but through fail or after a reason line.
  size_t at = 0;
  while ((at = script.find("say \"BUILD FAILED", at)) != std::string::npos) {
    size_t line = script.rfind('\n', at);
    size_t before = script.rfind('\n', line - 1);
    std::string prev = script.substr(before + 1, line - before - 1);
    std::string here = script.substr(line + 1, at - line - 1);
    EXPECT_TRUE(prev.find("reason ") != std::string::npos || here.find("reason ") != std::string::npos ||
                script.compare(at, 22, "say \"BUILD FAILED: $3\"") == 0)
        << "a BUILD FAILED line without a reason word: " << script.substr(at, 80);
    at++;
  }
}

// The game's own copy is what a rebuild starts from: damaged, it is never
// taken for the player's ROM; it goes, and the build says so.
TEST(BuildScript, DamagedGameCopyIsRemovedNotBlamedOnTheRom) {
  struct Case {
    const char *name;
    size_t keep;  // bytes of the demo ROM left in game/data/lmrk.nds
  } cases[] = {
      {"cut to 100 bytes", 100},
      {"a whole header, the rest cut", 0x4000},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Tree p;
    mkdir((p.t.game + "/data").c_str(), 0755);
    std::string rom = p.demo_rom("game/data/lmrk.nds");
    ASSERT_GT(rom.size(), c.keep);
    ASSERT_EQ(truncate((p.t.game + "/data/lmrk.nds").c_str(), (off_t)c.keep), 0);
    RunResult r = p.build("game/data/lmrk.nds");
    EXPECT_NE(r.code, 0);
    EXPECT_NE(r.out.find("\nfailed copy_damaged\n"), std::string::npos) << r.out;
    EXPECT_EQ(access((p.t.game + "/data/lmrk.nds").c_str(), F_OK), -1);
  }
  // The whole copy builds.
  Tree p;
  mkdir((p.t.game + "/data").c_str(), 0755);
  p.demo_rom("game/data/lmrk.nds");
  RunResult r = p.build("game/data/lmrk.nds");
  EXPECT_EQ(r.code, 0) << r.out;
}

// The game's copy of the ROM is only started with room for all of it.
TEST(BuildScript, NoRoomForTheGameCopyIsSaidWithTheSpaceNeeded) {
  Tree p;
  std::string rom = p.demo_rom("rom/lmk-rom.nds", 3u << 20);
  std::string data = p.t.game + "/data";
  mkdir(data.c_str(), 0755);
  if (mount("tmpfs", data.c_str(), "tmpfs", 0, "size=1m") != 0)
    GTEST_SKIP() << "a small tmpfs cannot be mounted here (needs root)";
  RunResult r = p.build("rom/lmk-rom.nds");
  std::string left = temp_files_of(data + "/lmrk.nds") + read_file(data + "/lmrk.nds");
  umount(data.c_str());
  EXPECT_NE(r.code, 0);
  std::string mb = std::to_string((rom.size() + 999999) / 1000000);
  EXPECT_NE(r.out.find("\nfailed no_space " + mb + "\n"), std::string::npos) << r.out;
  EXPECT_EQ(left, "");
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
// each write their own temporary files, so what they publish is whole. A
// suite of its own: its two threads put it under ThreadSanitizer, where the
// rest of the script's tests, with none, have nothing to show.
TEST(BuildScriptBuildsAtOnce, NeverPublishHalfAFile) {
  for (int round = 0; round < 3; round++) {
    SCOPED_TRACE("round " + std::to_string(round));
    Tree p;
    // A ROM large enough for the two copies to overlap, made and compared
    // outside the test program: 48 MiB through a sanitizer's shadow memory
    // cost far more than the builds.
    p.demo_rom("rom/lmk-rom.nds");
    ASSERT_EQ(run_prog({"sh", "-c", "head -c 50331648 /dev/zero | tr '\\0' '\\377' >> rom/lmk-rom.nds && "
                                    "cp rom/lmk-rom.nds expected.nds"},
                       p.t.top)
                  .code,
              0);
    RunResult a, b;
    std::thread other([&] { b = p.build("rom/lmk-rom.nds"); });
    a = p.build("rom/lmk-rom.nds");
    other.join();
    EXPECT_EQ(a.code, 0) << a.out;
    EXPECT_EQ(b.code, 0) << b.out;
    EXPECT_EQ(run_prog({"cmp", "-s", "expected.nds", "game/data/lmrk.nds"}, p.t.top).code, 0)
        << "game/data/lmrk.nds is not the ROM";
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

// The launcher and the script take the same member of a zip by the same
// rule, and so agree on every zip: Mac junk (__MACOSX/, ._*) and folders are
// passed over, the first member ending in .nds as unzip shows it (a NUL ends
// a name there) is the ROM, and a ROM whose name unzip cannot be given back
// (a control byte, a NUL, over 255 bytes) or whose stated size is too large
// is refused by both.
TEST(BuildScript, LauncherAndScriptTakeTheSameZipMember) {
  struct Case {
    const char *name;
    std::vector<std::pair<std::string, int>> members;  // name, 0 the ROM, 1 junk, 2 empty
    long long stated;  // >= 0: one member, the ROM, padded, stating this size
    bool builds;
  } cases[] = {
      {"a plain ROM", {{"Game.nds", 0}}, -1, true},
      {"Mac junk first", {{"__MACOSX/._Game.nds", 1}, {"Game.nds", 0}}, -1, true},
      {"an AppleDouble file in a folder", {{"roms/", 2}, {"roms/._Game.NDS", 1}, {"roms/Game.NDS", 0}}, -1, true},
      {"junk not skipped by another name", {{"Junk.nds", 1}, {"Game.nds", 0}}, -1, false},
      {"a line feed in the name", {{"Ga\nme.nds", 0}}, -1, false},
      {"a control byte, a good one after it", {{"Ga\x01me.nds", 0}, {"Game.nds", 0}}, -1, false},
      {"a NUL ends the name before .nds", {{std::string("abc\0def.nds", 11), 1}, {"Game.nds", 0}}, -1, true},
      {"a NUL after .nds", {{std::string("Game.nds\0junk", 13), 0}}, -1, false},
      {"a name of 255 bytes", {{std::string(251, 'a') + ".nds", 0}}, -1, true},
      {"a name of 256 bytes", {{std::string(252, 'a') + ".nds", 0}}, -1, false},
      {"a name of 8000 bytes", {{std::string(7996, 'a') + ".nds", 0}}, -1, false},
      {"a stated size of 0xF0000000", {}, 0xF0000000LL, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Tree p;
    p.demo_rom("good.bin");
    write_file(p.t.top + "/junk.bin", std::string(0x8000, '\xFF'));
    std::string zip = p.t.top + "/rom/x.zip";
    if (c.stated >= 0) {
      ASSERT_TRUE(make_padded_zip(zip, "Game.nds", p.t.top + "/good.bin", 1 << 20, c.stated));
    } else {
      std::vector<ZipMember> members;
      const std::string files[] = {p.t.top + "/good.bin", p.t.top + "/junk.bin", ""};
      for (const auto &[name, kind] : c.members) members.push_back({.name = name, .file = files[kind]});
      ASSERT_TRUE(make_zip_of(zip, members));
    }
    RomList list;
    rom_list_load((p.t.top + "/runtime/roms.txt").c_str(), &list);
    RomCheck check;
    int verdict = rom_check(zip.c_str(), &list, &check);
    RunResult r = p.build("rom/x.zip");
    EXPECT_EQ(verdict == ROM_ACCEPTED, c.builds) << "launcher's verdict " << verdict;
    EXPECT_EQ(r.code == 0, c.builds) << r.out;
    if (c.builds) {
      EXPECT_EQ(read_file(p.t.game + "/data/lmrk.nds"), read_file(p.t.top + "/good.bin"));
    }
    EXPECT_EQ(p.leftovers(), "");
  }
}

// roms.txt is read whole by both: codes after many others or after a long
// comment count; a list too large to be one is refused by both, with the
// script naming it.
TEST(BuildScript, LauncherAndScriptReadTheWholeList) {
  std::string others, comments(70000, '#');
  for (int i = 0; i < 41; i++) others += "A" + std::to_string(100 + i) + " other\n";
  std::string many;
  for (int i = 0; i < ROM_LIST_MAX + 1; i++) many += "B" + std::to_string(1000 + i).substr(1) + "\n";
  struct Case {
    const char *name;
    std::string list;
    int load;              // rom_list_load's result
    std::string failure;   // the script's last line, "" for a good build
  } cases[] = {
      {"41 other codes first", others + "ZLMD demo\n", 1, ""},
      {"70 KB of comment first", comments + "\nZLMD demo\n", 1, ""},
      {"the code alone, at the 1024th place", many.substr(0, many.size() - 10) + "ZLMD\n", 1, ""},
      {"1025 codes", many + "ZLMD\n", -1,
       "BUILD FAILED: runtime/roms.txt is too large to be a list of ROMs (over 1048576 bytes or 1024 codes); download the port again"},
      {"over 1 MiB", std::string(ROM_LIST_FILE_MAX, '#') + "\nZLMD\n", -1,
       "BUILD FAILED: runtime/roms.txt is too large to be a list of ROMs (over 1048576 bytes or 1024 codes); download the port again"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Tree p;
    write_file(p.t.top + "/runtime/roms.txt", c.list);
    p.demo_rom("rom/x.nds");
    RomList list;
    EXPECT_EQ(rom_list_load((p.t.top + "/runtime/roms.txt").c_str(), &list), c.load);
    RomCheck check;
    if (c.load == 1) {
      EXPECT_EQ(rom_check((p.t.top + "/rom/x.nds").c_str(), &list, &check), ROM_ACCEPTED);
    }
    RunResult r = p.build("rom/x.nds");
    EXPECT_EQ(r.code == 0, c.failure.empty()) << r.out;
    if (!c.failure.empty()) {
      EXPECT_EQ(last_line(r.out), c.failure);
    }
  }
}

// Whatever signal ends the script half-way (the launcher closed: TERM; a
// terminal closed: HUP; Ctrl+C: INT; its reader gone: PIPE), its temporary
// files go with it, and so do the programs it started.
TEST(BuildScript, EverySignalItCanCatchRemovesItsTemporaries) {
  const int signals[] = {SIGTERM, SIGHUP, SIGINT, SIGPIPE};
  for (int sig : signals) {
    SCOPED_TRACE(strsignal(sig));
    Tree p;
    p.demo_rom("good.bin");
    ASSERT_TRUE(make_zip_of(p.t.top + "/rom/x.zip", {{.name = "Game.nds", .file = p.t.top + "/good.bin"}}));
    pid_t pid = fork();
    if (pid == 0) {
      setpgid(0, 0);
      if (chdir(p.t.top.c_str()) != 0) _exit(127);
      // A gate never opened: the script waits there, in a program it
      // started, with the unpacked ROM beside it.
      env_apply({"LMRK_NOPAUSE=1", "LMRK_TEST_BUILD_GATE=" + p.t.top + "/never"});
      int null = open("/dev/null", O_RDWR);
      dup2(null, 0), dup2(null, 1), dup2(null, 2);
      execlp("sh", "sh", "./BUILD.sh", "--prepare", "rom/x.zip", (char *)nullptr);
      _exit(127);
    }
    ASSERT_GT(pid, 0);
    setpgid(pid, pid);
    ASSERT_TRUE(wait_until("the ROM unpacked into a temporary file", [&](std::string *seen) {
      *seen = read_file(p.t.top + "/build/build.log") + "; files: " + p.leftovers();
      return read_file(p.t.top + "/build/build.log").find("progress 0.35") != std::string::npos &&
             p.leftovers().find("rom.") != std::string::npos;
    }));
    kill(-pid, sig);
    int status = 0;
    EXPECT_TRUE(wait_until("the script ended", [&](std::string *) {
      return waitpid(pid, &status, WNOHANG) == pid;
    }));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << status;
    EXPECT_EQ(p.leftovers(), "") << "temporary files left in build/";
    EXPECT_NE(kill(-pid, SIGKILL), 0) << "a program of the build ran on";
  }
}
