// The port's HD pack tool, the real program in temporary port trees: parts
// served by the suite's release server, signed at test time by the real
// minisign with a key the tree's runtime/update.pub holds.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sodium.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "pack_status.h"
#include "support/hd_pack.h"
#include "support/port_tree.h"
#include "support/release_server.h"
#include "support/signer.h"
#include "support/zip_file.h"

namespace {

const int NEW = 3;  // the pack being installed
const int OLD = 2;  // the pack installed before it

struct Pack {
  PortTree t;
  Signer maintainer;
  std::string served;  // the release server's folder

  Pack() {
    t = port_tree_make();
    char tmpl[] = "/tmp/lmrk-served-XXXXXX";
    if (mkdtemp(tmpl)) served = tmpl;
    write_file(t.top + "/runtime/update.pub", read_file(maintainer.pub()));
  }
  ~Pack() {
    port_tree_remove(t);
    run_prog({"rm", "-rf", served}, "/");
  }
  std::string zip(int k) const { return served + "/hd-pack-" + std::to_string(NEW) + "-" + std::to_string(k) + ".zip"; }
  std::string textures(const std::string &rel = "") const { return t.game + "/textures/" + rel; }

  // Serves part k holding members, signed by signer with the trusted
  // comment (part k of 2 of the new pack when empty).
  void part(int k, const std::vector<ZipMember> &members, const std::string &comment = "",
            const Signer *signer = nullptr) {
    ASSERT_TRUE(make_zip_of(zip(k), members, 1));
    (signer ? signer : &maintainer)
        ->sign(zip(k), zip(k) + ".minisig", comment.empty() ? hd_part_comment(NEW, k) : comment);
  }
  // The tool's plan for the parts served now; the first one's digest given.
  void plan(int parts = 2) {
    std::string text = "hd-pack " + std::to_string(NEW) + "\n";
    for (int k = 1; k <= parts; k++) {
      std::string data = read_file(zip(k)), url = release_url("/dl/" + zip(k).substr(served.size() + 1));
      std::string digest = "-";
      if (k == 1) {
        unsigned char sha[32];
        crypto_hash_sha256(sha, (const unsigned char *)data.data(), data.size());
        char hex[65];
        for (int i = 0; i < 32; i++) snprintf(hex + 2 * i, 3, "%02x", sha[i]);
        digest = "sha256:" + std::string(hex);
      }
      text += "part " + std::to_string(data.size()) + " " + digest + " " + url + " " +
              std::to_string(read_file(zip(k) + ".minisig").size()) + " " + url + ".minisig\n";
    }
    write_file(t.game + "/hd-pack.plan", text);
  }
  // Serves part 1: one member of a few megabytes in a few kilobytes.
  void part_one() {
    ASSERT_TRUE(write_file(served + "/sky.head", "sky"));
    ASSERT_TRUE(make_padded_zip(zip(1), "tex/field/sky.png", served + "/sky.head", HD_SKY_ZEROS));
    maintainer.sign(zip(1), zip(1) + ".minisig", hd_part_comment(NEW, 1));
  }
  void both_parts() {
    part_one();
    part(2, hd_part_two());
    plan();
  }
  // An older pack, whole, in place.
  void install_old() {
    run_prog({"mkdir", "-p", textures("hd-pack")}, "/");
    write_file(textures("hd-pack/old.png"), "old");
    write_file(textures("hd-pack/hd-pack.txt"), "hd-pack " + std::to_string(OLD) + "\n");
  }
  std::vector<std::string> tool() const { return {t.game + "/lmrk-hdpack", "hd-pack.plan"}; }
  RunResult run() const { return run_prog(tool(), t.game, {}, 120); }
  // Starts argv in the game folder without waiting for it, its output dropped.
  pid_t start(const std::vector<std::string> &argv, const std::vector<std::string> &env = {}) const {
    pid_t pid = fork();
    if (pid == 0) {
      int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
      dup2(null, 2);
      env_apply(env);
      if (chdir(t.game.c_str()) != 0) _exit(127);
      std::vector<char *> args;
      for (const std::string &a : argv) args.push_back((char *)a.c_str());
      args.push_back(nullptr);
      execv(args[0], args.data());
      _exit(127);
    }
    return pid;
  }
  bool has(const std::string &rel) const { return access(textures(rel).c_str(), F_OK) == 0; }
  // Which pack is in place, checked whole against its files.
  std::string pack_in_place() const { return hd_pack_in_place(textures()); }
};

// The last line of the tool's output.
std::string last_line(const std::string &out) {
  std::string s = out;
  while (!s.empty() && s.back() == '\n') s.pop_back();
  return s.substr(s.rfind('\n') == std::string::npos ? 0 : s.rfind('\n') + 1);
}

#define NEED_SERVER()                                   \
  do {                                                  \
    std::string skip = release_server_unusable();       \
    if (!skip.empty()) GTEST_SKIP() << skip;            \
  } while (0)

}  // namespace

TEST(Hdpack, InstallsTwoPartsOverTheOldPackThenIsUpToDate) {
  NEED_SERVER();
  Pack p;
  p.both_parts();
  p.install_old();
  ReleaseServer server("folder", p.served.c_str());
  ASSERT_TRUE(server.ok) << server.why;
  RunResult r = p.run();
  EXPECT_EQ(r.code, 0) << r.out;
  // Every line is a status line; the bytes only go up, and both bars end full.
  long long total = (long long)(read_file(p.zip(1)).size() + read_file(p.zip(2)).size());
  long long last_d = -1, last_i = -1;
  std::string last_download, last_install;
  size_t at = 0;
  while (at < r.out.size()) {
    size_t nl = r.out.find('\n', at);
    std::string line = r.out.substr(at, nl - at);
    at = nl == std::string::npos ? r.out.size() : nl + 1;
    PackStatus s;
    ASSERT_EQ(parse_pack_status(line.c_str(), &s), 1) << line;
    if (s.kind == 'd') {
      EXPECT_GE(s.done, last_d) << line;
      EXPECT_EQ(s.total, total) << line;
      last_d = s.done;
      last_download = line;
    }
    if (s.kind == 'i') {
      EXPECT_GE(s.done, last_i) << line;
      last_i = s.done;
      last_install = line;
    }
  }
  std::string t = std::to_string(total);
  EXPECT_EQ(last_download, "download " + t + " " + t + " 2 2");
  EXPECT_EQ(last_install, "install " + t + " " + t);
  EXPECT_EQ(last_line(r.out), "done");
  EXPECT_EQ(p.pack_in_place(), "new");
  for (const char *left : {"hd-pack.new", "hd-pack.unpack", "hd-pack.dl"})
    EXPECT_FALSE(p.has(left)) << left << " left behind";
  EXPECT_NE(read_file(p.t.game + "/hd-pack.log").find("hd-pack-3 installed"), std::string::npos);

  r = p.run();
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, "uptodate\n");

  // The game uses it, and holds it while it runs: the tool is then busy.
  ASSERT_EQ(run_prog({"cp", p.t.top + "/runtime/lmrk", p.t.game + "/lmrk"}, "/").code, 0);
  r = run_prog({p.t.game + "/lmrk"}, "/", {"LMRK_GAME_DUMP=1"});
  EXPECT_NE(r.out.find("\nhd_pack = hd-pack-3\n"), std::string::npos) << r.out;
  pid_t game = p.start({p.t.game + "/lmrk"}, {"LMRK_GAME_SECONDS=60", "SDL_VIDEODRIVER=offscreen"});
  // The game takes its shared lock without waiting, so a tool run that
  // overlapped its start would leave it without the pack: ask the tool only
  // once the game holds the lock (a READ flock of its pid in /proc/locks).
  ASSERT_TRUE(wait_until("the game holding the pack's lock", [&](std::string *seen) {
    std::istringstream locks(read_file("/proc/locks"));
    for (std::string line; std::getline(locks, line);) {
      std::istringstream words(line);
      std::string n, kind, how, mode, pid;
      words >> n >> kind >> how >> mode >> pid;
      if (kind == "FLOCK" && mode == "READ" && pid == std::to_string(game)) return true;
    }
    *seen = "no shared lock of pid " + std::to_string(game);
    return false;
  }));
  EXPECT_TRUE(wait_until("the tool kept out by the game", [&](std::string *seen) {
    *seen = p.run().out;
    return *seen == "failed busy: the HD pack is in use by the game or another install\n";
  }));
  kill(game, SIGKILL);
  waitpid(game, nullptr, 0);
}

TEST(Hdpack, RefusesABadPartAndKeepsTheOldPack) {
  NEED_SERVER();
  Signer stranger;
  struct Case {
    const char *name;
    std::function<void(Pack &)> serve;  // part 2 as it is served, and the plan
    const char *says;                   // in the failed line
  } cases[] = {
      {"a tampered byte",
       [](Pack &p) {
         p.part(2, hd_part_two());
         std::string z = read_file(p.zip(2));
         z[z.size() / 2] ^= 1;
         write_file(p.zip(2), z);
         p.plan();
       },
       "failed damaged 2: part 2 of hd-pack-3 refused: its signature does not hold"},
      {"signed for another pack",
       [](Pack &p) { p.part(2, hd_part_two(), hd_part_comment(4, 2)), p.plan(); },
       "failed signature 2: part 2 of hd-pack-3 refused: it is signed for another pack than hd-pack-3"},
      {"signed with another key",
       [&](Pack &p) { p.part(2, hd_part_two(), "", &stranger), p.plan(); },
       "failed signature 2: part 2 of hd-pack-3 refused: it is signed with another key"},
      {"part 1 served as part 2",
       [](Pack &p) {
         write_file(p.zip(2), read_file(p.zip(1)));
         write_file(p.zip(2) + ".minisig", read_file(p.zip(1) + ".minisig"));
         p.plan();
       },
       "failed signature 2: part 2 of hd-pack-3 refused: it is signed as part 1 of 2, not part 2 of 2"},
      {"a list that withholds part 2",
       [](Pack &p) { p.part(2, hd_part_two()), p.plan(1); },
       "failed signature 1: part 1 of hd-pack-3 refused: it is signed as part 1 of 2, not part 1 of 1"},
      {"a part of a pack of three listed as the last of two",
       [](Pack &p) { p.part(2, hd_part_two(), hd_part_comment(NEW, 2, 3)), p.plan(); },
       "failed signature 2: part 2 of hd-pack-3 refused: it is signed as part 2 of 3, not part 2 of 2"},
      {"a signature that names the pack alone",
       [](Pack &p) { p.part(2, hd_part_two(), "hd-pack:3"), p.plan(); },
       "failed signature 2: part 2 of hd-pack-3 refused: its signature does not say which part of which "
       "pack it is"},
      {"more bytes than listed",
       [](Pack &p) {
         p.part(2, hd_part_two());
         p.plan();
         write_file(p.zip(2) + ".how", "more");
       },
       "failed damaged 2: "},
      {"a member climbing out",
       [](Pack &p) { p.part(2, {{"tex/ok.png", "ok"}, {"../../escaped.txt", "x"}}), p.plan(); },
       "failed malformed 3: part 2 of hd-pack-3 refused: member \"../../escaped.txt\" would land outside the pack"},
      {"an absolute member",
       [](Pack &p) { p.part(2, {{"/tmp/lmrk-hdpack-escaped.txt", "x"}}), p.plan(); },
       "would land outside the pack"},
      {"a link",
       [](Pack &p) { p.part(2, {{"tex/ok.png", "ok"}, {"tex/field", "/tmp", 0120777}}), p.plan(); },
       "failed malformed 3: part 2 of hd-pack-3 refused: member \"tex/field\" is a link"},
      // A malformed pack: parts that disagree on what a name is, or a part
      // that puts a member under one of its own files.
      {"a file in part 2 where part 1 has a folder",
       [](Pack &p) { p.part(2, {{"tex/town/roof.png", "roof"}, {"tex/field", "a file"}}), p.plan(); },
       "failed malformed 3: hd-pack-3 is malformed: \"tex/field\" is a file in part 2 and a folder in an earlier part"},
      {"a folder in part 2 where part 1 has a file",
       [](Pack &p) { p.part(1, {{"tex/field", "a file"}}), p.part(2, hd_part_two()), p.plan(); },
       "failed malformed 3: hd-pack-3 is malformed: \"tex/field\" is a folder in part 2 and a file in an earlier part"},
      {"a member under a file of its own part",
       [](Pack &p) { p.part(2, {{"tex/a", "x"}, {"tex/a/b.png", "y"}}), p.plan(); },
       "failed malformed 3: part 2 of hd-pack-3 refused: member \"tex/a/b.png\" lies under the file \"tex/a\""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Pack p;
    p.part_one();
    c.serve(p);
    p.install_old();
    ReleaseServer server("folder", p.served.c_str());
    ASSERT_TRUE(server.ok) << server.why;
    RunResult r = p.run();
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_NE(last_line(r.out).find(c.says), std::string::npos) << r.out;
    EXPECT_EQ(p.pack_in_place(), "old");
    EXPECT_EQ(read_file(p.t.game + "/escaped.txt"), "");
    EXPECT_NE(access("/tmp/lmrk-hdpack-escaped.txt", F_OK), 0);
    // The refused part is not kept: the next run fetches it anew.
    EXPECT_FALSE(p.has("hd-pack.dl/hd-pack-3-2.zip.part"));
    EXPECT_FALSE(p.has("hd-pack.dl/hd-pack-3-2.zip"));
    // Nothing of a refused part 2 went in beside part 1.
    EXPECT_FALSE(p.has("hd-pack.unpack"));
    EXPECT_FALSE(p.has("hd-pack.new/tex/town"));
    PackStatus s;
    parse_pack_status(last_line(r.out).c_str(), &s);
    EXPECT_EQ(s.kind, 'f');
  }
}

// The tool's own files and folders with something else under their names,
// laid by another user or left by anything: a link to someone's folder or
// file, a pipe, another user's folder. The tool removes what it finds (a
// link itself), installs the pack, and what a link pointed to is untouched.
TEST(Hdpack, TakesOnlyItsOwnFilesAndFoldersAndNeverGoesThroughALink) {
  NEED_SERVER();
  struct Case {
    const char *name;
    std::string path;  // from the game folder
    std::function<bool(Pack &, const std::string &path, const std::string &outside)> lay;
  } cases[] = {
      {"the downloads' folder a link to another folder", "textures/hd-pack.dl",
       [](Pack &, const std::string &path, const std::string &outside) {
         return symlink(outside.c_str(), path.c_str()) == 0;
       }},
      {"the log a link to another file", "hd-pack.log",
       [](Pack &, const std::string &path, const std::string &outside) {
         return symlink((outside + "/hd-pack-9-1.zip").c_str(), path.c_str()) == 0;
       }},
      {"the lock a pipe", "textures/hd-pack.lock",
       [](Pack &, const std::string &path, const std::string &) { return mkfifo(path.c_str(), 0644) == 0; }},
      {"the installed pack a link to a folder with a mark", "textures/hd-pack",
       [](Pack &, const std::string &path, const std::string &outside) {
         return write_file(outside + "/hd-pack.txt", "hd-pack 2\n") &&
                symlink(outside.c_str(), path.c_str()) == 0;
       }},
      {"textures a link", "textures",
       [](Pack &, const std::string &path, const std::string &outside) {
         return symlink(outside.c_str(), path.c_str()) == 0;
       }},
      // Another user's folder, laid as a whole pack but part 2: taken as
      // it stands, it would have put that user's files in the pack.
      {"another user's new pack", "textures/hd-pack.new",
       [](Pack &, const std::string &path, const std::string &) {
         return mkdir(path.c_str(), 0755) == 0 && write_file(path + "/.parts", "hd-pack 3 2/2\n") &&
                write_file(path + "/planted.png", "x") &&
                run_prog({"chown", "-R", "65534:65534", path}, "/").code == 0;
       }},
      // Last: an opening that blocks would hold the run up to its time limit.
      {"the log a pipe", "hd-pack.log",
       [](Pack &, const std::string &path, const std::string &) { return mkfifo(path.c_str(), 0644) == 0; }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Pack p;
    p.both_parts();
    std::string outside = p.served + "/outside", path = p.t.game + "/" + c.path;
    ASSERT_EQ(mkdir(outside.c_str(), 0755), 0);
    ASSERT_TRUE(write_file(outside + "/hd-pack-9-1.zip", "someone's file"));
    run_prog({"mkdir", "-p", p.textures()}, "/");
    if (c.path == "textures") run_prog({"rmdir", p.textures()}, "/");
    if (!c.lay(p, path, outside)) {
      if (geteuid() != 0 && c.path == "textures/hd-pack.new") continue;  // chown needs root
      FAIL() << "cannot lay " << c.path;
    }
    ReleaseServer server("folder", p.served.c_str());
    ASSERT_TRUE(server.ok) << server.why;
    RunResult r = p.run();
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(last_line(r.out), "done");
    EXPECT_EQ(p.pack_in_place(), "new");
    EXPECT_FALSE(p.has("hd-pack/planted.png"));
    // Nothing of the outside folder changed.
    EXPECT_EQ(listed_names(outside).size(), c.path == "textures/hd-pack" ? 2u : 1u);
    EXPECT_EQ(read_file(outside + "/hd-pack-9-1.zip"), "someone's file");
    if (c.path == "textures/hd-pack") {
      EXPECT_EQ(read_file(outside + "/hd-pack.txt"), "hd-pack 2\n");
    }
    struct stat st;
    for (const char *own : {"textures", "textures/hd-pack", "textures/hd-pack.lock", "hd-pack.log"}) {
      EXPECT_TRUE(lstat((p.t.game + "/" + own).c_str(), &st) == 0 &&
                  (S_ISDIR(st.st_mode) || S_ISREG(st.st_mode)))
          << own;
    }
  }
}

TEST(Hdpack, ResumesACutTransferWhereItStopped) {
  NEED_SERVER();
  Pack p;
  p.both_parts();
  write_file(p.zip(1) + ".how", "cut");
  ReleaseServer server("folder", p.served.c_str());
  ASSERT_TRUE(server.ok) << server.why;
  RunResult r = p.run();
  EXPECT_EQ(r.code, 1);
  // Where the pack's download stopped, of all of it, in the nearest whole
  // megabytes.
  PackStatus cut;
  ASSERT_EQ(parse_pack_status(last_line(r.out).c_str(), &cut), 1) << r.out;
  long long total = (long long)(read_file(p.zip(1)).size() + read_file(p.zip(2)).size());
  EXPECT_STREQ(cut.word, "download_cut") << r.out;
  EXPECT_STREQ(cut.arg[0], "0") << r.out;
  EXPECT_EQ(cut.arg[1], std::to_string((total + 500000) / 1000000)) << r.out;
  std::string whole = read_file(p.zip(1));
  size_t have = read_file(p.textures("hd-pack.dl/hd-pack-3-1.zip.part")).size();
  ASSERT_GT(have, 0u);
  ASSERT_LT(have, whole.size());
  EXPECT_EQ(p.pack_in_place(), "none");
  // The bytes already here are not asked for again: spoil them on the
  // server, and only a transfer that continues still gets the signed file.
  std::string spoiled = whole;
  for (size_t i = 0; i < have; i++) spoiled[i] = 'X';
  write_file(p.zip(1), spoiled);
  remove((p.zip(1) + ".how").c_str());
  r = p.run();
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(p.pack_in_place(), "new");
}

TEST(Hdpack, SecondRunIsBusyAndAKillMidPartLeavesTheOldPack) {
  NEED_SERVER();
  Pack p;
  p.both_parts();
  p.install_old();
  write_file(p.zip(2) + ".how", "slow");
  ReleaseServer server("folder", p.served.c_str());
  ASSERT_TRUE(server.ok) << server.why;
  pid_t pid = p.start(p.tool());
  std::string part = p.textures("hd-pack.dl/hd-pack-3-2.zip.part");
  ASSERT_TRUE(wait_until("part 2 coming in", [&](std::string *) {
    return read_file(part).size() > 50000;
  }));
  RunResult second = p.run();
  EXPECT_EQ(second.code, 2);
  EXPECT_EQ(second.out, "failed busy: the HD pack is in use by the game or another install\n");
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  EXPECT_EQ(p.pack_in_place(), "old");
  // The next run takes the lock and finishes the same pack.
  remove((p.zip(2) + ".how").c_str());
  RunResult r = p.run();
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(p.pack_in_place(), "new");
}

TEST(Hdpack, SaysHowMuchRoomItNeedsOnAFullDisk) {
  NEED_SERVER();
  Pack p;
  p.both_parts();
  run_prog({"mkdir", "-p", p.textures()}, "/");
  if (mount("tmpfs", p.textures().c_str(), "tmpfs", 0, "size=1m") != 0)
    GTEST_SKIP() << "a small tmpfs cannot be mounted here (needs root)";
  ReleaseServer server("folder", p.served.c_str());
  ASSERT_TRUE(server.ok) << server.why;
  RunResult r = p.run();
  std::string line = last_line(r.out);
  umount(p.textures().c_str());
  EXPECT_EQ(r.code, 1);
  // Room to fetch and unpack both parts, and some to spare.
  long long zips = (long long)(read_file(p.zip(1)).size() + read_file(p.zip(2)).size());
  long long need = (64000000 + 2 * zips + 999999) / 1000000;
  EXPECT_EQ(line, "failed no_space " + std::to_string(need) + " 1: the HD pack needs " +
                      std::to_string(need) + " MB free in textures, 1 MB are free");
  EXPECT_EQ(p.pack_in_place(), "none");
}

// What stops the tool before a part is in, each said with its word and
// arguments for the launcher, the English after them.
TEST(Hdpack, SaysWhatStoppedItAsAWord) {
  NEED_SERVER();
  struct Case {
    const char *name;
    std::function<bool(Pack &)> lay;  // false: cannot be laid here
    std::vector<std::string> env;
    std::string word, a;
  } cases[] = {
      {"the server unreachable",
       [](Pack &p) {
         // Nobody listens on the port the plan names.
         std::string plan = read_file(p.t.game + "/hd-pack.plan");
         std::string from = release_url(""), to = "http://127.0.0.1:9";
         for (size_t at; (at = plan.find(from)) != std::string::npos;) plan.replace(at, from.size(), to);
         return write_file(p.t.game + "/hd-pack.plan", plan);
       },
       {}, "offline", ""},
      {"curl not installed", [](Pack &) { return true; }, {"PATH=/nonexistent"}, "tool", "curl"},
      {"the port's key unreadable",
       [](Pack &p) { return write_file(p.t.top + "/runtime/update.pub", "not a key\n"); }, {}, "key", ""},
      {"textures read-only",
       [](Pack &p) {
         return mkdir(p.textures().c_str(), 0755) == 0 &&
                mount("tmpfs", p.textures().c_str(), "tmpfs", MS_RDONLY, "size=1m") == 0;
       },
       {}, "folder", "textures"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Pack p;
    p.both_parts();
    if (!c.lay(p)) {
      if (geteuid() != 0) continue;  // a mount needs root
      FAIL() << "cannot lay the case";
    }
    ReleaseServer server("folder", p.served.c_str());
    ASSERT_TRUE(server.ok) << server.why;
    RunResult r = run_prog(p.tool(), p.t.game, c.env, 120);
    umount(p.textures().c_str());
    EXPECT_EQ(r.code, 1) << r.out;
    PackStatus s;
    ASSERT_EQ(parse_pack_status(last_line(r.out).c_str(), &s), 1) << r.out;
    EXPECT_EQ(s.kind, 'f');
    EXPECT_EQ(s.word, c.word) << r.out;
    EXPECT_EQ(s.arg[0], c.a) << r.out;
    EXPECT_EQ(p.pack_in_place(), "none");
  }
}

TEST(Hdpack, NeedsNoSdl) {
  // The tool stands on the shared modules alone: it runs where no desktop
  // library is installed.
  RunResult r = run_prog({"readelf", "-d", LMRK_BUILD_DIR "/port/hdpack/lmrk-hdpack"}, "/");
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("(NEEDED)"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("libSDL"), std::string::npos) << r.out;
}
