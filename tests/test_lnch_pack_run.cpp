// The HD pack end to end: the installed launcher in a port that signs its
// releases (runtime/update.pub from a key the real minisign makes now), the
// release list and the pack's parts served by the suite's release server
// (with ranges), and the port's real tool lmrk-hdpack run by the launcher.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "lnch_text.h"
#include "support/busy_cores.h"
#include "support/desktop.h"
#include "support/hd_pack.h"
#include "support/port_tree.h"
#include "support/release_server.h"
#include "support/report_text.h"
#include "support/signer.h"
#include "support/zip_file.h"

namespace {

const int NEW = 3;                 // the pack the release publishes
// Size of the file at path, -1 when there is none.
long long size_of(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? (long long)st.st_size : -1;
}

struct PackPort {
  PortTree t;
  Signer maintainer;
  std::string served;  // what the release server serves
  std::unique_ptr<ReleaseServer> server;

  // A built game in a port that takes signed releases; settings.ini holds
  // mode, when given.
  explicit PackPort(const std::string &mode = "") {
    t = port_tree_make();
    mkdir((t.game + "/data").c_str(), 0755);
    EXPECT_EQ(run_prog({LMRK_DEMO_ROM, t.game + "/data/lmrk.nds"}, "/").code, 0);
    EXPECT_EQ(run_prog({"cp", t.top + "/runtime/lmrk", t.game + "/lmrk"}, "/").code, 0);
    write_file(t.top + "/runtime/update.pub", read_file(maintainer.pub()));
    if (!mode.empty()) write_file(t.game + "/settings.ini", "mode = " + mode + "\n");
    served = t.top + "/served";
    mkdir(served.c_str(), 0755);
  }
  ~PackPort() {
    server.reset();
    port_tree_remove(t);
  }

  ::testing::AssertionResult serve() {
    return serve_folder(server, served);
  }

  static std::string name(int k) { return "hd-pack-" + std::to_string(NEW) + "-" + std::to_string(k) + ".zip"; }
  std::string zip(int k) const { return served + "/" + name(k); }
  std::string textures(const std::string &rel = "") const { return t.game + "/textures/" + rel; }
  bool has(const std::string &rel) const { return access(textures(rel).c_str(), F_OK) == 0; }

  // Part k holding members, signed with the trusted comment (part k of 2
  // of the new pack when empty).
  void part(int k, const std::vector<ZipMember> &members, const std::string &comment = "") {
    ASSERT_TRUE(make_zip_of(zip(k), members, 1));
    maintainer.sign(zip(k), zip(k) + ".minisig", comment.empty() ? hd_part_comment(NEW, k) : comment);
  }
  // Part 1 (one member of sky_zeros bytes, a few kilobytes zipped) and part 2.
  void both_parts() {
    ASSERT_TRUE(write_file(served + "/sky.head", "sky"));
    ASSERT_TRUE(make_padded_zip(zip(1), "tex/field/sky.png", served + "/sky.head", sky_zeros));
    maintainer.sign(zip(1), zip(1) + ".minisig", hd_part_comment(NEW, 1));
    part(2, hd_part_two());
  }
  // The release list: v3.2, the version installed (no update), publishing
  // the parts served now, or no pack when parts is 0; each part said to be
  // claimed bytes large when that is above 0.
  void list(int parts = 2, long long claimed = 0) {
    std::string assets;
    for (int k = 1; k <= parts; k++) {
      std::string url = release_url("/dl/" + name(k));
      long long size = claimed > 0 ? claimed : (long long)read_file(zip(k)).size();
      assets += std::string(k > 1 ? "," : "") + "{\"name\":\"" + name(k) + "\",\"size\":" +
                std::to_string(size) + ",\"browser_download_url\":\"" + url +
                "\"},{\"name\":\"" + name(k) + ".minisig\",\"size\":" +
                std::to_string(read_file(zip(k) + ".minisig").size()) +
                ",\"browser_download_url\":\"" + url + ".minisig\"}";
    }
    write_file(served + "/releases.json",
               "[{\"tag_name\":\"v3.2\",\"name\":\"Textures\",\"draft\":false,\"prerelease\":false,"
               "\"published_at\":\"2026-12-01T12:00:00Z\",\"body\":\"x\",\"assets\":[" + assets + "]}]");
  }
  // Both parts published and served, over an older pack.
  ::testing::AssertionResult over_old_pack() {
    both_parts();
    list();
    install_old();
    return serve();
  }
  // An older pack, whole, in place.
  void install_old() {
    run_prog({"mkdir", "-p", textures("hd-pack")}, "/");
    write_file(textures("hd-pack/old.png"), "old");
    write_file(textures("hd-pack/hd-pack.txt"), "hd-pack 2\n");
  }
  std::vector<std::string> env(std::vector<std::string> more = {}) const {
    more.insert(more.begin(), {"LMRK_LAUNCHER_HEADLESS=", "LMRK_UPDATE_SOURCE="});
    return more;
  }
  RunResult run() const { return run_prog({t.game + "/lmrk-launcher"}, "/", env(), 120); }
  // Which pack is in place, checked whole against its files.
  std::string pack_in_place() const { return hd_pack_in_place(textures(), sky_zeros); }
  long long sky_zeros = HD_SKY_ZEROS;
};

// Line n (0-based) of out, without its line feed.
std::string line_of(const std::string &out, int n) {
  size_t at = 0;
  for (int i = 0; i < n && at != std::string::npos; i++) {
    at = out.find('\n', at);
    if (at != std::string::npos) at++;
  }
  if (at == std::string::npos) return "";
  return out.substr(at, out.find('\n', at) - at);
}

#define NEED_SERVER()                                   \
  do {                                                  \
    std::string skip = release_server_unusable();       \
    if (!skip.empty()) GTEST_SKIP() << skip;            \
  } while (0)

const std::string DETAIL_OLD = "v3.2 \xC2\xB7 hd-pack-2";

// A French text as the report prints it, its conversions filled with a and b.
std::string fr(const char *key, const std::string &a = "", const std::string &b = "") {
  char out[512];
  tr_fill(out, sizeof out, tr_in(key, 2), a.c_str(), b.c_str());
  return out;
}
const std::string DETAIL_NEW = "v3.2 \xC2\xB7 hd-pack-3";

}  // namespace

TEST(LnchPackRun, InstalledOverTheOldPackThenLeftAlone) {
  NEED_SERVER();
  PackPort p;
  ASSERT_TRUE(p.over_old_pack());
  RunResult r = p.run();
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(head3(r.out), report("update=skipped build=skipped pack=done online=1 can_play=1",
                                 en("dl_done"), en("st_ready"), DETAIL_NEW))
      << r.err;
  EXPECT_EQ(p.pack_in_place(), "new");
  for (const char *left : {"hd-pack.new", "hd-pack.unpack", "hd-pack.dl"})
    EXPECT_FALSE(p.has(left)) << left;
  EXPECT_NE(access((p.t.game + "/hd-pack.plan").c_str(), F_OK), 0) << "the plan is not left behind";
  // The pack the release publishes is in place: the next start runs no tool.
  std::string log = read_file(p.t.game + "/hd-pack.log");
  r = p.run();
  EXPECT_EQ(head3(r.out), report("update=skipped build=skipped pack=skipped online=1 can_play=1",
                                 en("dl_done"), en("st_ready"), DETAIL_NEW));
  EXPECT_EQ(read_file(p.t.game + "/hd-pack.log"), log);
}

// An older tool marked a pack whole without checking its parts against one
// another, so a list that left part 2 out made "hd-pack 3" of part 1 alone:
// the full list now puts the whole pack in its place.
TEST(LnchPackRun, APackMarkedWithoutItsPartsIsInstalledAgainWhole) {
  NEED_SERVER();
  PackPort p;
  p.both_parts();
  p.list();
  ASSERT_TRUE(p.serve());
  run_prog({"mkdir", "-p", p.textures("hd-pack/tex/field")}, "/");
  write_file(p.textures("hd-pack/tex/field/sky.png"), "sky");
  write_file(p.textures("hd-pack/hd-pack.txt"), "hd-pack 3\n");
  RunResult r = p.run();
  EXPECT_EQ(line_of(r.out, 0), "update=skipped build=skipped pack=done online=1 can_play=1") << r.err;
  EXPECT_EQ(p.pack_in_place(), "new");
}

// A later release that publishes an older pack, validly signed, neither
// makes the launcher run the tool nor, in a plan handed to the tool, takes
// the player back to it.
TEST(LnchPackRun, AnOlderPackPublishedLaterNeverReplacesTheNewerOne) {
  NEED_SERVER();
  PackPort p;
  ASSERT_TRUE(p.over_old_pack());
  ASSERT_EQ(line_of(p.run().out, 0), "update=skipped build=skipped pack=done online=1 can_play=1");
  const std::string name = "hd-pack-2-1.zip", zip = p.served + "/" + name;
  ASSERT_TRUE(make_zip_of(zip, {{"old.png", "old"}}, 1));
  p.maintainer.sign(zip, zip + ".minisig", hd_part_comment(2, 1, 1));
  std::string url = release_url("/dl/" + name), size = std::to_string(read_file(zip).size()),
              sig = std::to_string(read_file(zip + ".minisig").size());
  write_file(p.served + "/releases.json",
             "[{\"tag_name\":\"v3.3\",\"name\":\"Old textures\",\"draft\":false,\"prerelease\":false,"
             "\"published_at\":\"2026-12-20T12:00:00Z\",\"body\":\"x\",\"assets\":[{\"name\":\"" + name +
             "\",\"size\":" + size + ",\"browser_download_url\":\"" + url + "\"},{\"name\":\"" + name +
             ".minisig\",\"size\":" + sig + ",\"browser_download_url\":\"" + url + ".minisig\"}]}]");
  RunResult r = p.run();
  EXPECT_EQ(line_of(r.out, 0), "update=skipped build=skipped pack=skipped online=1 can_play=1") << r.err;
  EXPECT_EQ(p.pack_in_place(), "new");
  write_file(p.t.game + "/hd-pack.plan", "hd-pack 2\npart " + size + " - " + url + " " + sig + " " + url + ".minisig\n");
  r = run_prog({p.t.game + "/lmrk-hdpack", "hd-pack.plan"}, p.t.game, {}, 120);
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, "uptodate\n");
  EXPECT_EQ(p.pack_in_place(), "new");
  EXPECT_NE(read_file(p.t.game + "/hd-pack.log").find("hd-pack-3 is installed, newer than hd-pack-2: kept"),
            std::string::npos);
}

TEST(LnchPackRun, ARefusedPartFailsThePackAndKeepsTheOldOne) {
  NEED_SERVER();
  struct Case {
    const char *what;
    std::function<void(PackPort &)> spoil;  // part 2 as it is served
    std::string says;                      // the install bar's text
  } cases[] = {
      {"a tampered byte",
       [](PackPort &p) {
         std::string z = read_file(p.zip(2));
         z[z.size() / 2] ^= 1;
         write_file(p.zip(2), z);
       },
       en("pk_damaged", "2")},
      {"signed for another pack number", [](PackPort &p) { p.part(2, hd_part_two(), hd_part_comment(4, 2)); },
       en("pk_signature", "2")},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    PackPort p;
    p.both_parts();
    c.spoil(p);
    p.list();
    p.install_old();
    ASSERT_TRUE(p.serve());
    RunResult r = p.run();
    // A failed pack never takes PLAY away: Modern plays without it, and the
    // upper bar says so.
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(line_of(r.out, 0), "update=skipped build=skipped pack=failed online=1 can_play=1");
    EXPECT_EQ(line_of(r.out, 1), "download: " + en("dl_pack_without") + " | ") << r.out;
    EXPECT_EQ(line_of(r.out, 2), "install: " + c.says + " | " + DETAIL_OLD);
    EXPECT_EQ(p.pack_in_place(), "old");
  }
}

// What keeps a pack from being installed, and what the player is told.
TEST(LnchPackRun, EveryReasonForNoNewPackIsSaid) {
  NEED_SERVER();
  struct Case {
    const char *what;
    std::string mode;                       // settings.ini's mode, "" none
    std::function<void(PackPort &)> setup;  // after both parts are served
    bool offline;
    std::string jobs, dl, in;
  } cases[] = {
      {"the tool missing", "", [](PackPort &p) { remove((p.t.game + "/lmrk-hdpack").c_str()); }, false,
       "update=skipped build=skipped pack=failed online=1 can_play=1", en("dl_pack_without"),
       en("err_hdpack_missing")},
      {"no pack published: Modern plays without", "", [](PackPort &p) { p.list(0); }, false,
       "update=skipped build=skipped pack=skipped online=1 can_play=1", en("dl_done"), en("st_no_pack")},
      {"Classic: no pack wanted", "classic", [](PackPort &) {}, false,
       "update=skipped build=skipped pack=skipped online=1 can_play=1", en("dl_done"), en("st_ready")},
      {"offline in Classic", "classic", [](PackPort &) {}, true,
       "update=skipped build=skipped pack=skipped online=0 can_play=1", en("st_offline"), en("st_offline")},
      {"offline in Modern", "", [](PackPort &) {}, true,
       "update=skipped build=skipped pack=skipped online=0 can_play=1", en("st_offline"), en("st_offline")},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    PackPort p(c.mode);
    p.both_parts();
    p.list();
    c.setup(p);
    if (c.offline)
      p.server = std::make_unique<ReleaseServer>(nullptr);  // the port held, nobody answering
    else
      ASSERT_TRUE(p.serve());
    RunResult r = p.run();
    EXPECT_EQ(head3(r.out), report(c.jobs, c.dl, c.in, "v3.2")) << r.err;
    EXPECT_EQ(p.pack_in_place(), "none");
  }
}

// Whatever stops the tool is said in the player's language with the next
// step, from the tool's word and its arguments; its English is only in the
// logs. In French, so that no English gets through unseen.
TEST(LnchPackRun, EachFailureOfTheToolIsSaidWithItsNextStep) {
  NEED_SERVER();
  struct Case {
    const char *what;
    std::function<bool(PackPort &)> lay;  // false: cannot be laid here
    std::function<std::string(PackPort &)> says;  // the install bar's text, in French; @ any figure
    bool tool_ran = true;  // false: the launcher found it before starting the tool
  } cases[] = {
      {"the parts' server unreachable",
       [](PackPort &p) {
         // The list names a port nobody listens on for the parts.
         std::string j = read_file(p.served + "/releases.json"), from = release_url("");
         for (size_t at; (at = j.find(from)) != std::string::npos;) j.replace(at, from.size(), "http://127.0.0.1:9");
         return write_file(p.served + "/releases.json", j);
       },
       [](PackPort &) { return fr("pk_offline"); }},
      {"the transfer cut", [](PackPort &p) { return write_file(p.zip(2) + ".how", "cut"); },
       [](PackPort &p) {
         // Where it stopped, of the whole pack, in the nearest megabytes.
         long long one = (long long)read_file(p.zip(1)).size(), two = (long long)read_file(p.zip(2)).size();
         long long at = one + two / 2;
         return fr("pk_download_cut", std::to_string((at + 500000) / 1000000),
                   std::to_string((one + two + 500000) / 1000000));
       }},
      {"no room in textures",
       [](PackPort &p) {
         return mkdir(p.textures().c_str(), 0755) == 0 &&
                mount("tmpfs", p.textures().c_str(), "tmpfs", 0, "size=1m") == 0;
       },
       // Found before the tool starts: what the pack needs (its zips twice and
       // the slack, in the player's sizes) and the 1 MB free.
       [](PackPort &) { return fr("err_pack_space", "@", "1 Mo"); }, false},
      {"textures read-only",
       [](PackPort &p) {
         return mkdir(p.textures().c_str(), 0755) == 0 &&
                mount("tmpfs", p.textures().c_str(), "tmpfs", MS_RDONLY, "size=256m") == 0;
       },
       [](PackPort &) { return fr("pk_folder", "textures"); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    PackPort p;
    write_file(p.t.game + "/settings.ini", "language = french\n");
    p.both_parts();
    p.list();
    if (!c.lay(p)) {
      if (geteuid() != 0) continue;  // a mount needs root
      FAIL() << "cannot lay the case";
    }
    ASSERT_TRUE(p.serve());
    RunResult r = p.run();
    umount(p.textures().c_str());
    // Modern plays without the pack meanwhile.
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(line_of(r.out, 0), "update=skipped build=skipped pack=failed online=1 can_play=1");
    // Each piece of the text between the figures left open, in order.
    std::string want = "install: " + c.says(p) + " | v3.2", install = line_of(r.out, 2);
    size_t at = 0;
    for (size_t from = 0, to; from <= want.size(); from = to + 1) {
      to = want.find('@', from);
      if (to == std::string::npos) to = want.size();
      at = install.find(want.substr(from, to - from), at);
      ASSERT_NE(at, std::string::npos) << install << "\n should be " << want;
    }
    EXPECT_EQ(install.find("install: ") == 0 && install.size() >= want.size() - 1, true) << install;
    EXPECT_EQ(r.err.find("launcher: the HD pack tool ended with 1: ") != std::string::npos, c.tool_ran) << r.err;
    EXPECT_EQ(p.pack_in_place(), "none");
  }
}

// A pack larger than the disk's free space is refused before the tool
// starts, with what it needs and what is free, and what to do; the
// download's bar had said both before it would have begun.
TEST(LnchPackRun, ADiskTooSmallForThePackIsSaidBeforeAByteComes) {
  NEED_SERVER();
  PackPort p;
  p.both_parts();
  p.list(2, 2000000000000000LL);  // 2 PB a part
  ASSERT_TRUE(p.serve());
  RunResult r = p.run();
  EXPECT_EQ(line_of(r.out, 0), "update=skipped build=skipped pack=failed online=1 can_play=1") << r.out;
  // Each part and as much again for what it unpacks to, and the tool's slack.
  std::string frame = en("err_pack_space", "8000000 GB", "@");
  std::string install = line_of(r.out, 2);
  EXPECT_NE(install.find(frame.substr(0, frame.find('@'))), std::string::npos) << install;
  EXPECT_NE(install.find(frame.substr(frame.find('@') + 1)), std::string::npos) << install;
  EXPECT_NE(access((p.t.game + "/hd-pack.log").c_str(), F_OK), 0) << "the tool never ran";
  EXPECT_EQ(p.pack_in_place(), "none");
}

TEST(LnchPackRun, BusyWhileTheGameHoldsThePack) {
  NEED_SERVER();
  PackPort p;
  ASSERT_TRUE(p.over_old_pack());
  // The game holds the pack's lock while it reads the pack.
  int lock = open(p.textures("hd-pack.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(lock, 0);
  ASSERT_EQ(flock(lock, LOCK_SH), 0);
  RunResult r = p.run();
  close(lock);
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(line_of(r.out, 0), "update=skipped build=skipped pack=failed online=1 can_play=1");
  EXPECT_EQ(line_of(r.out, 2), "install: " + en("err_hdpack_busy") + " | " + DETAIL_OLD);
  EXPECT_EQ(p.pack_in_place(), "old");
  // Once the game is gone the next start installs it.
  r = p.run();
  EXPECT_EQ(line_of(r.out, 0), "update=skipped build=skipped pack=done online=1 can_play=1") << r.err;
  EXPECT_EQ(p.pack_in_place(), "new");
}

// kill -9 of the launcher or of the tool at a moment of the install leaves
// the old pack whole, ends everything the run started, and the next start
// finishes the same pack, continuing the part it was fetching.
TEST(LnchPackRun, AKillLeavesTheOldPackAndTheNextStartResumes) {
  NEED_SERVER();
  struct Case {
    const char *what;
    bool launcher;        // kill the launcher, else the tool
    const char *moment;   // mid-part or mid-unpack
  } cases[] = {
      {"launcher mid-part", true, "part"},
      {"tool mid-part", false, "part"},
      {"launcher mid-unpack", true, "unpack"},
      {"tool mid-unpack", false, "unpack"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    PackPort p;
    bool unpack = std::string(c.moment) == "unpack";
    // The first part's unpack held half-way by the tool's gate, which
    // never opens; a slow second part to fetch.
    if (unpack) p.sky_zeros = 4000000;
    p.both_parts();
    if (!unpack) write_file(p.zip(2) + ".how", "slow");
    p.list();
    p.install_old();
    ASSERT_TRUE(p.serve());
    pid_t launcher = fork();
    if (launcher == 0) {
      int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
      dup2(null, 2);
      env_apply(p.env());
      if (unpack) env_apply({"LMRK_HDPACK_GATE=" + p.t.top + "/never"});
      execl((p.t.game + "/lmrk-launcher").c_str(), "lmrk-launcher", (char *)nullptr);
      _exit(127);
    }
    std::string part = p.textures("hd-pack.dl/hd-pack-3-2.zip.part");
    if (unpack)
      ASSERT_TRUE(wait_until("part 1 unpacking", [&](std::string *) {
        return size_of(p.textures("hd-pack.unpack/tex/field/sky.png")) > 1000000;
      }));
    else
      ASSERT_TRUE(wait_until("part 2 coming in", [&](std::string *) { return read_file(part).size() > 50000; }));
    if (c.launcher) {
      kill(launcher, SIGKILL);
    } else {
      int tool = 0;
      ASSERT_EQ(processes_in(p.t.game, "lmrk-hdpack", &tool), 1);
      kill(tool, SIGKILL);
    }
    waitpid(launcher, nullptr, 0);
    EXPECT_TRUE(wait_until("nothing of the run left", [&](std::string *seen) {
      int n = processes_in(p.t.game);
      *seen = std::to_string(n) + " processes in the game folder";
      return n == 0;
    }));
    EXPECT_EQ(p.pack_in_place(), "old");
    if (!unpack) {
      // Only a transfer that continues gets the signed file now.
      size_t have = read_file(part).size();
      ASSERT_GT(have, 0u);
      std::string spoiled = read_file(p.zip(2));
      for (size_t i = 0; i < have; i++) spoiled[i] = 'X';
      write_file(p.zip(2), spoiled);
      remove((p.zip(2) + ".how").c_str());
    }
    RunResult r = p.run();
    EXPECT_EQ(line_of(r.out, 0), "update=skipped build=skipped pack=done online=1 can_play=1") << r.out << r.err;
    EXPECT_EQ(p.pack_in_place(), "new");
  }
}

// Choosing Modern in the window, with the pack download on, fetches the
// pack at once; PLAY comes back once it is in place.
TEST(LnchPackRunOnDisplay, ChoosingModernInstallsThePack) {
  NEED_SERVER();
  PackPort p("classic");
  p.both_parts();
  p.list();
  write_file(p.zip(2) + ".how", "slow");
  ASSERT_TRUE(p.serve());
  Desktop d;
  d.shots = std::string(LMRK_BUILD_DIR) + "/story-shots";
  ASSERT_TRUE(d.start(1280, 800));
  ASSERT_TRUE(d.launch({{p.t.game + "/lmrk-launcher"}, p.t.game, {"LMRK_UPDATE_SOURCE="}, "^Lumarka Modern$"}));
  ASSERT_TRUE(d.wait_pixel("PLAY offered", PLAY_PROBE_X, PLAY_PROBE_Y, PLAY_TOP, 40));
  EXPECT_FALSE(p.has("hd-pack")) << "Classic wants no pack";
  d.click(OPTIONS_X, OPTIONS_Y);
  ASSERT_TRUE(d.wait_pixel("the options page", 1077, 250, PANEL_EDGE, 30));
  d.click(MODERN_X, CARD_Y);
  EXPECT_TRUE(wait_until("part 2 coming in", [&](std::string *) {
    return read_file(p.textures("hd-pack.dl/hd-pack-3-2.zip.part")).size() > 50000;
  })) << d.out_and_err();
  d.picture("pack download");
  remove((p.zip(2) + ".how").c_str());
  EXPECT_TRUE(wait_until("the pack in place", [&](std::string *seen) {
    *seen = p.pack_in_place();
    return *seen == "new";
  })) << d.out_and_err();
  d.key("Escape");
  EXPECT_TRUE(d.wait_pixel("PLAY offered again", PLAY_PROBE_X, PLAY_PROBE_Y, PLAY_TOP, 40))
      << d.out_and_err();
  d.stop();
}

// The launcher asked to end during the pack's download -- by the desktop's
// close or by a TERM -- on a machine whose every core is busy, a few times
// each: within 5 s the tool and its transfer have ended with the launcher,
// as a build is ended, and the old pack stays.
TEST(LnchPackRunOnDisplay, ClosedOrTermedDuringTheDownloadStopsTheTool) {
  NEED_SERVER();
  constexpr int ROUNDS = 6, END_MS = 5000;
  Desktop d;
  ASSERT_TRUE(d.start(1280, 800));
  for (int round = 0; round < ROUNDS; round++) {
    const bool term = round % 2 == 1;
    SCOPED_TRACE("round " + std::to_string(round) + (term ? ", TERM" : ", closed"));
    PackPort p;
    write_file(p.zip(2) + ".how", "slow");
    ASSERT_TRUE(p.over_old_pack());
    BusyCores busy(60000);
    ASSERT_TRUE(d.launch({{p.t.game + "/lmrk-launcher"}, p.t.game, {"LMRK_UPDATE_SOURCE="}, "^Lumarka Modern$"}));
    ASSERT_TRUE(wait_until("part 2 coming in", [&](std::string *) {
      return read_file(p.textures("hd-pack.dl/hd-pack-3-2.zip.part")).size() > 50000;
    })) << d.out_and_err();
    pid_t launcher = d.window_pid();
    ASSERT_GT(launcher, 0);
    if (term)
      kill(launcher, SIGTERM);
    else
      d.close();
    const long long until = now_ms() + END_MS;
    EXPECT_EQ(d.wait_exit(END_MS), 0) << d.out_and_err();
    EXPECT_TRUE(wait_until("nothing of the run left", [&](std::string *seen) {
      int n = processes_in(p.t.game);
      *seen = std::to_string(n) + " processes in the game folder";
      return n == 0;
    }, (int)std::max(0LL, until - now_ms())));
    EXPECT_EQ(p.pack_in_place(), "old");
  }
}

// The HD pack's download leaves PLAY, as a player sees it, through three
// starts: Later stops the download and leaves PLAY; the next start goes on
// from the kept part, and playing without the HD pack stops it and turns
// the pack off in settings.ini; with the pack wanted again, PLAY during the
// download stops it and starts the game; the start after that finishes the
// same part and installs the pack.
TEST(LnchPackRunOnDisplay, ItsDownloadLeavesPlayAndLaterOrPlayWithoutItStopsIt) {
  NEED_SERVER();
  PackPort p;
  write_script(p.t.game + "/lmrk", "#!/bin/sh\necho started > game-ran\n");
  p.both_parts();
  // A second part that takes some ten seconds to serve slowly.
  const std::string water = p.t.top + "/water.png";
  ASSERT_TRUE(write_file(water, noise_text(3000000, 10)));
  p.part(2, {{"tex/field/water0.png", "", 0100644, water}, {"tex/town/roof.png", "roof"}});
  p.list();
  write_file(p.zip(2) + ".how", "slow");
  ASSERT_TRUE(p.serve());
  const long long whole = size_of(p.zip(2));
  const std::string part = p.textures("hd-pack.dl/hd-pack-3-2.zip.part");
  auto play_on = [](const Picture &pic, std::string *seen) {
    *seen = "PLAY " + colour_text(pic.at(PLAY_PROBE_X, PLAY_PROBE_Y));
    return colour_near(pic.at(PLAY_PROBE_X, PLAY_PROBE_Y), PLAY_TOP, 40);
  };
  // The run's end: nothing offered beside the bars any more, PLAY still on.
  auto ended_playable = [&](const Picture &pic, std::string *seen) {
    float at;
    bool offers = bar_offer_x(pic, UPPER_BAR_Y, &at) || bar_offer_x(pic, LOWER_BAR_Y, &at);
    return play_on(pic, seen) && !offers;
  };
  auto tool_gone = [&](std::string *seen) {
    int n = processes_in(p.t.game);
    *seen = std::to_string(n) + " processes in the game folder";
    return processes_in(p.t.game, "lmrk-hdpack") == 0 && processes_in(p.t.game, "curl") == 0;
  };
  // Waits until the part has grown by 100 kB from from, never below it.
  auto grows_from = [&](long long from) {
    long long least = from;
    bool grew = wait_until("the pack's download going on", [&](std::string *seen) {
      long long have = size_of(part);
      if (have >= 0) least = std::min(least, have);
      *seen = std::to_string(have) + " bytes";
      return have > from + 100000;
    });
    EXPECT_EQ(least, from) << "the kept part was started again";
    return grew;
  };
  Desktop d;
  d.shots = LMRK_BUILD_DIR;
  ASSERT_TRUE(d.start(1100, 674));
  const Launch launch{{p.t.game + "/lmrk-launcher"}, p.t.game, {"LMRK_UPDATE_SOURCE="},
                      "^Lumarka Modern$"};

  ASSERT_TRUE(d.launch(launch));
  ASSERT_TRUE(grows_from(0)) << d.out_and_err();
  EXPECT_TRUE(d.wait_picture("PLAY offered during the pack's download", play_on, "pack-download"));
  EXPECT_LE(bar_longest_still(d, UPPER_BAR_Y, 2000), 1000)
      << "ms without a change of the upper bar while bytes arrive";
  EXPECT_LT(size_of(part), whole) << "the download ended before Later could stop it";
  float x = 0;
  ASSERT_TRUE(bar_offer_x(d.picture(), UPPER_BAR_Y, &x)) << "no Later beside the upper bar";
  d.click(x, UPPER_BAR_Y + 7);
  ASSERT_TRUE(wait_until("the tool stopped", tool_gone));
  const long long kept = size_of(part);
  EXPECT_GT(kept, 0) << "the part was not kept";
  EXPECT_TRUE(d.wait_picture("PLAY left after Later", ended_playable, "pack-later"));
  EXPECT_EQ(size_of(part), kept) << "the download went on after Later";
  d.close();
  EXPECT_EQ(d.wait_exit(), 0) << d.out_and_err();

  ASSERT_TRUE(d.launch(launch));
  ASSERT_TRUE(grows_from(kept)) << d.out_and_err();
  ASSERT_TRUE(bar_offer_x(d.picture("play-without-offered"), LOWER_BAR_Y, &x))
      << "no way to play without the pack beside the lower bar";
  d.click(x, LOWER_BAR_Y + 7);
  EXPECT_TRUE(wait_until("the pack turned off", [&](std::string *seen) {
    *seen = read_file(p.t.game + "/settings.ini");
    return seen->find("hd_pack_download = 0") != std::string::npos;
  }));
  ASSERT_TRUE(wait_until("the tool stopped", tool_gone));
  const long long skipped = size_of(part);
  EXPECT_TRUE(d.wait_picture("PLAY left without the pack", ended_playable, "pack-skipped"));
  d.close();
  EXPECT_EQ(d.wait_exit(), 0) << d.out_and_err();

  write_file(p.t.game + "/settings.ini", "hd_pack_download = 1\n");
  ASSERT_TRUE(d.launch(launch));
  ASSERT_TRUE(grows_from(skipped)) << d.out_and_err();
  EXPECT_TRUE(d.wait_picture("PLAY offered during the download", play_on));
  d.key("Return");
  EXPECT_EQ(d.wait_exit(), 0) << d.out_and_err();
  EXPECT_TRUE(wait_for_file(p.t.game + "/game-ran")) << "PLAY did not start the game";
  EXPECT_TRUE(wait_until("nothing of the run left", [&](std::string *seen) {
    *seen = std::to_string(processes_in(p.t.game)) + " processes in the game folder";
    return processes_in(p.t.game) == 0;
  }));
  const long long played = size_of(part);
  EXPECT_GT(played, skipped);
  EXPECT_LT(played, whole) << "PLAY did not stop the download";
  EXPECT_FALSE(p.has("hd-pack")) << "a pack was put in place under the game";
  d.stop();

  // Spoil what was fetched already on the server: only a transfer that goes
  // on from the part still ends in the signed part.
  std::string data = read_file(p.zip(2));
  data[played / 2] ^= 1;
  write_file(p.zip(2), data);
  remove((p.zip(2) + ".how").c_str());
  RunResult r = p.run();
  EXPECT_EQ(line_of(r.out, 0), "update=skipped build=skipped pack=done online=1 can_play=1") << r.err;
  EXPECT_EQ(read_file(p.textures("hd-pack/hd-pack.txt")), "hd-pack 3 2\n");
}
