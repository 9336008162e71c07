// Updates end to end: the installed launcher in a port that signs its
// updates (runtime/update.pub from a key the real minisign makes now), real
// curl against the suite's release server serving the release's zip and its
// signature with ranges, and a build script that applies the zip as the
// port's does, as far as the launcher can tell.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sodium.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "lnch_assets.h"
#include "lnch_text.h"
#include "lnch_update.h"
#include "support/desktop.h"
#include "support/port_tree.h"
#include "support/release_server.h"
#include "support/report_text.h"
#include "support/signer.h"
#include "support/zip_file.h"

namespace {

// Each test sets up a throwaway port, publishes signed release zips for it and runs the installed
// launcher against them. It then checks the launcher's report, the installed version.h and what is
// left in update/. Order matters: the zip and its signature must exist before the release list is
// written, because the list takes sizes and digest from them. The launcher starts only once the
// server is up. Test and server share one folder on disk, so a test can change a file between two
// runs to change what the next run is served.
const char GAME[] = "#!/bin/sh\nexit 0\n";

// Applies update/download.zip over the port, or, with break-update in the
// top folder, sets it aside and fails as a build that does not work after
// an update and was rolled back.
const char APPLY[] = R"sh(#!/bin/sh
if [ -f update/download.zip ]; then
  tag=$(cat update/download.tag)
  if [ -e break-update ]; then
    mv update/download.zip update/set-aside.zip
    echo "$tag" > update/set-aside
    printf '#!/bin/sh\n' > update/rollback.sh
    chmod +x update/rollback.sh
    echo "BUILD FAILED: the new version does not build"
    echo "failed update_undone $tag"
    echo "BUILD FAILED: the update $tag did not build, so your version before it is back"
    exit 1
  fi
  rm -rf update/staging && mkdir -p update/staging || exit 1
  unzip -oq update/download.zip -d update/staging || exit 1
  # Moved in, never written over: the running launcher may be among them.
  (cd update/staging && find . -type f) | while IFS= read -r f; do
    mkdir -p "$(dirname "$f")" && mv -f "update/staging/$f" "$f"
  done
fi
echo "progress 1 Done"
exit 0
)sh";

struct Update {
  PortTree t;
  Signer maintainer;
  std::string served;  // what the release server serves
  std::unique_ptr<ReleaseServer> server;

  // own_script: the sample port's own BUILD.sh applies and builds (with a
  // stand-in game in runtime/lmrk); otherwise the stand-in script above.
  explicit Update(bool own_script = false) {
    t = port_tree_make();
    mkdir((t.game + "/data").c_str(), 0755);
    // A whole ROM in data/ and a game file that may be run make the port count as built. Without
    // them the runs would stop to ask for a ROM, and the expected can_play=1 and build=skipped
    // could not come out.
    EXPECT_EQ(run_prog({LMRK_DEMO_ROM, t.game + "/data/lmrk.nds"}, "/").code, 0);
    write_script(t.game + "/lmrk", GAME);
    if (own_script)
      write_script(t.top + "/runtime/lmrk", GAME);
    else
      write_script(t.top + "/BUILD.sh", APPLY);
    // The launcher updates only with this key in place; the test that removes it gets
    // update=skipped. Zips signed by maintainer match it, those of any other Signer do not.
    write_file(t.top + "/runtime/update.pub", read_file(maintainer.pub()));
    served = t.top + "/served";
    mkdir(served.c_str(), 0755);
  }
  ~Update() {
    // The server goes first because the folder it serves is inside the tree removed next.
    server.reset();
    port_tree_remove(t);
  }

  // Serves the release list and the downloads of served, until the end.
  ::testing::AssertionResult serve() {
    return serve_folder(server, served);
  }

  static std::string zip_name(const std::string &tag) {
    return "Lumarka-Modern-" + tag + "-linux-x86_64.zip";
  }
  // The release zip of tag holding runtime/version.h of version and pad
  // bytes of noise; signed for sign_tag by signer (the maintainer's key by
  // default). Its path.
  std::string release_zip(const std::string &tag, const std::string &version, int pad = 0,
                          const std::string &sign_tag = "", const Signer *signer = nullptr,
                          bool new_launcher = false, const std::string &extra = "") {
    std::string src = t.top + "/zip-" + tag;
    mkdir(src.c_str(), 0755);
    mkdir((src + "/runtime").c_str(), 0755);
    write_file(src + "/runtime/version.h", "#define LMRK_VERSION \"" + version + "\"\n");
    std::string noise(pad, 0);
    for (int i = 0; i < pad; i++) noise[i] = (char)(rand() & 0xff);
    write_file(src + "/noise.bin", noise);
    std::string members = "z.write('runtime/version.h'); z.write('noise.bin')\n";
    if (new_launcher) {
      // The new launcher says that it ran, and how.
      mkdir((src + "/game").c_str(), 0755);
      write_script(src + "/game/lmrk-launcher", "#!/bin/sh\nenv > restarted.env\n");
      members += "  z.write('game/lmrk-launcher')\n";
    }
    if (!extra.empty()) members += "  z.writestr('" + extra + "', 'x')\n";
    std::string zip = served + "/" + zip_name(tag);
    RunResult r = run_prog({LMRK_PYTHON, "-S", "-c",
                            "import sys,zipfile\n"
                            "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n  " + members,
                            zip},
                           src);
    EXPECT_EQ(r.code, 0) << r.err;
    (signer ? signer : &maintainer)
        ->sign(zip, zip + ".minisig", "version:" + (sign_tag.empty() ? tag : sign_tag));
    return zip;
  }
  // A release of tag whose zip holds members (signed for tag by the
  // maintainer), alone in the list before v3.2.
  void offer_zip(const std::string &tag, const std::vector<ZipMember> &members) {
    std::string zip = served + "/" + zip_name(tag);
    EXPECT_TRUE(make_zip_of(zip, members));
    maintainer.sign(zip, zip + ".minisig", "version:" + tag);
    list(tag);
  }
  // A release of tag (its version.h says tag) with pad bytes of noise,
  // signed by the maintainer and alone in the list before v3.2. Its zip.
  std::string offer(const std::string &tag, int pad) {
    std::string zip = release_zip(tag, tag, pad);
    list(tag);
    return zip;
  }
  // The release list: tag with its zip as served now (size and digest
  // unless given) and its signature unless signature is false, and the
  // installed v3.2 before it.
  void list(const std::string &tag, long long size = -1, const std::string &digest = "",
            bool signature = true) {
    std::string zip = served + "/" + zip_name(tag);
    std::string data = read_file(zip);
    unsigned char sha[32];
    crypto_hash_sha256(sha, (const unsigned char *)data.data(), data.size());
    char hex[65];
    for (int i = 0; i < 32; i++) snprintf(hex + 2 * i, 3, "%02x", sha[i]);
    std::string url = release_url("/dl/" + zip_name(tag));
    std::string j =
        "[{\"tag_name\":\"" + tag + "\",\"name\":\"Fixes\",\"draft\":false,\"prerelease\":false,"
        "\"published_at\":\"2026-12-01T12:00:00Z\",\"body\":\"x\",\"assets\":["
        "{\"name\":\"" + zip_name(tag) + "\",\"size\":" +
        std::to_string(size >= 0 ? size : (long long)data.size()) + ",\"digest\":\"" +
        (digest.empty() ? "sha256:" + std::string(hex) : digest) +
        "\",\"browser_download_url\":\"" + url + "\"}" +
        (signature ? ",{\"name\":\"" + zip_name(tag) + ".minisig\",\"size\":" +
                         std::to_string(read_file(zip + ".minisig").size()) +
                         ",\"browser_download_url\":\"" + url + ".minisig\"}"
                   : "") +
        "]},"
        "{\"tag_name\":\"v3.2\",\"name\":\"Before\",\"draft\":false,\"prerelease\":false,"
        "\"published_at\":\"2026-11-01T12:00:00Z\",\"body\":\"y\",\"assets\":[]}]";
    write_file(served + "/releases.json", j);
  }
  RunResult run(std::vector<std::string> env = {}, int timeout_s = 120) {
    env.insert(env.begin(), {"LMRK_LAUNCHER_HEADLESS=", "LMRK_UPDATE_SOURCE="});
    return run_prog({t.game + "/lmrk-launcher"}, "/", env, timeout_s);
  }
  // The note the launcher keeps beside a part of the release served now.
  std::string part_note() {
    std::string j = read_file(served + "/releases.json");
    UpdateAsset a;
    char note[160];
    if (!assets_latest(j.c_str(), j.size(), &a) || !update_part_note(&a, note, sizeof note))
      return "";
    return note;
  }
  bool exists(const std::string &rel) { return access((t.top + "/" + rel).c_str(), F_OK) == 0; }
  std::string version() {
    std::string v = read_file(t.top + "/runtime/version.h");
    size_t a = v.find('"'), b = v.find('"', a + 1);
    return a == std::string::npos || b == std::string::npos ? "" : v.substr(a + 1, b - a - 1);
  }
};

// These two lines cover the usual ends. When the update is refused or does not arrive whole, the
// build is skipped, not failed, and can_play stays 1 because the installed game was not touched.
const std::string DONE_JOBS = "update=done build=done pack=skipped online=1 can_play=1";
const std::string REFUSED_JOBS = "update=failed build=skipped pack=skipped online=1 can_play=1";

}  // namespace

TEST(LnchUpdate, AppliedEndToEndThenNothingLeftBehind) {
  std::string skip = release_server_unusable();
  if (!skip.empty()) GTEST_SKIP() << skip;
  Update u;
  u.offer("v3.3", 200000);
  ASSERT_TRUE(u.serve());
  RunResult r = u.run();
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(head3(r.out), report(DONE_JOBS, en("dl_done"), en("st_no_pack"), "v3.3")) << r.err;
  EXPECT_EQ(u.version(), "v3.3");
  for (const char *gone : {"update/download.zip", "update/download.zip.part",
                           "update/download.part-of", "update/download.tag", "update/applied"})
    EXPECT_FALSE(u.exists(gone)) << gone;
  // A second start finds nothing newer and builds nothing.
  r = u.run();
  EXPECT_EQ(head3(r.out), report("update=skipped build=skipped pack=skipped online=1 can_play=1",
                                 en("dl_done"), en("st_no_pack"), "v3.3"));
}

TEST(LnchUpdate, ThePortsOwnScriptAppliesOrSetsAside) {
  std::string skip = release_server_unusable();
  if (!skip.empty()) GTEST_SKIP() << skip;
  {
    Update u(true);
    u.offer("v3.3", 1000);
    ASSERT_TRUE(u.serve());
    RunResult r = u.run();
    EXPECT_EQ(head3(r.out), report(DONE_JOBS, en("dl_done"), en("st_no_pack"), "v3.3")) << r.err;
    EXPECT_EQ(u.version(), "v3.3");
    EXPECT_TRUE(u.exists("update/rollback.sh")) << "the way back is kept";
    for (const char *gone : {"update/download.zip", "update/download.tag", "update/applied"})
      EXPECT_FALSE(u.exists(gone)) << gone;
  }
  {
    // A member outside the port: the script refuses the update whole.
    Update u(true);
    u.release_zip("v3.3", "v3.3", 1000, "", nullptr, false, "../outside");
    u.list("v3.3");
    ASSERT_TRUE(u.serve());
    RunResult r = u.run();
    EXPECT_EQ(head3(r.out), report("update=failed build=done pack=skipped online=1 can_play=1",
                                   en("dl_update", "v3.3"), en("bf_update_set_aside", "v3.3"), "v3.2"))
        << r.err;
    EXPECT_EQ(u.version(), "v3.2");
    EXPECT_EQ(read_file(u.t.top + "/update/set-aside"), "v3.3\n");
    EXPECT_FALSE(u.exists("../outside"));
  }
}

TEST(LnchUpdate, EveryRefusalRemovesTheFileAndKeepsTheGame) {
  std::string skip = release_server_unusable();
  if (!skip.empty()) GTEST_SKIP() << skip;
  Signer stranger;
  struct Case {
    const char *what;
    void (*make)(Update &u, const Signer &stranger);
    const char *why;  // the text key of the reason said
  } cases[] = {
      {"one tampered byte",
       [](Update &u, const Signer &) {
         std::string z = u.offer("v3.3", 50000);
         std::string data = read_file(z);
         data[data.size() / 2] ^= 1;
         write_file(z, data);
         // The list's digest is the tampered file's: only the signature catches it.
         u.list("v3.3");
       },
       "why_signature"},
      {"another key",
       [](Update &u, const Signer &s) {
         u.release_zip("v3.3", "v3.3", 1000, "", &s);
         u.list("v3.3");
       },
       "why_other_key"},
      {"signature of another file",
       [](Update &u, const Signer &) {
         std::string other = u.release_zip("v3.4", "v3.4", 1000);
         std::string z = u.release_zip("v3.3", "v3.3", 1000);
         write_file(z + ".minisig", read_file(other + ".minisig"));
         u.list("v3.3");
       },
       "why_signature"},
      {"an older signed zip under a newer tag",
       [](Update &u, const Signer &) {
         u.release_zip("v3.3", "v3.1", 1000, "v3.1");
         u.list("v3.3");
       },
       "why_signature"},
      {"a digest that is not the file's",
       [](Update &u, const Signer &) {
         u.release_zip("v3.3", "v3.3", 1000);
         u.list("v3.3", -1, "sha256:" + std::string(64, 'a'));
       },
       "why_not_release"},
      {"the server sends more than the size",
       [](Update &u, const Signer &) {
         std::string z = u.offer("v3.3", 50000);
         write_file(z + ".how", "more");
       },
       "why_not_release"},
      {"the server announces more than the size",
       [](Update &u, const Signer &) {
         std::string z = u.offer("v3.3", 50000);
         write_file(z + ".how", "biglen");
       },
       "why_not_release"},
      {"the list gives a smaller size",
       [](Update &u, const Signer &) {
         std::string z = u.release_zip("v3.3", "v3.3", 50000);
         u.list("v3.3", (long long)read_file(z).size() - 100);
       },
       "why_not_release"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Update u;
    c.make(u, stranger);
    ASSERT_TRUE(u.serve());
    RunResult r = u.run();
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(head3(r.out), report(REFUSED_JOBS, en("dl_update", "v3.3"),
                                   en("err_update_refused", "v3.3", en(c.why)), "v3.2"))
        << r.err;
    EXPECT_FALSE(u.exists("update/download.zip.part"));
    EXPECT_FALSE(u.exists("update/download.zip"));
    EXPECT_FALSE(u.exists("update/download.tag"));
    EXPECT_EQ(u.version(), "v3.2");
  }
  // As it says, nothing keeps a refused update away: the next start
  // fetches it again, and takes it once the release is sound.
  auto jobs = [](const std::string &out) { return out.substr(0, out.find('\n')); };
  Update u;
  std::string z = u.offer("v3.3", 1000);
  write_file(z + ".how", "more");
  ASSERT_TRUE(u.serve());
  ASSERT_EQ(jobs(u.run().out), REFUSED_JOBS);
  remove((z + ".how").c_str());
  RunResult r = u.run();
  EXPECT_EQ(jobs(r.out), DONE_JOBS) << r.err;
  EXPECT_EQ(u.version(), "v3.3");
}

TEST(LnchUpdate, TextsOfTheListReachTheReportAndTheLogCleaned) {
  std::string skip = release_server_unusable();
  if (!skip.empty()) GTEST_SKIP() << skip;
  Update u;
  u.offer("v3.3", 1000);
  // A tag that would forge a second report line and clear the terminal, and
  // a title that would retitle it.
  std::string j = read_file(u.served + "/releases.json");
  const std::string plain = "\"tag_name\":\"v3.3\"", title = "\"name\":\"Fixes\"";
  j.replace(j.find(plain), plain.size(),
            "\"tag_name\":\"v3.3\\nupdate=done can_play=1\\u001b[2J\"");
  j.replace(j.find(title), title.size(), "\"name\":\"Fixes\\u001b]0;x\\u0007\"");
  write_file(u.served + "/releases.json", j);
  ASSERT_TRUE(u.serve());
  RunResult r = u.run();
  const std::string tag = "v3.3 update=done can_play=1 [2J";
  // Signed for v3.3, not for that tag: refused, and said with the tag cleaned.
  EXPECT_EQ(head3(r.out), report(REFUSED_JOBS, en("dl_update", tag),
                                 en("err_update_refused", tag, en("why_signature")), "v3.2"))
      << r.err;
  EXPECT_EQ(r.out.find("\nupdate="), std::string::npos) << r.out;
  for (const std::string *text : {&r.out, &r.err})
    EXPECT_EQ(text->find_first_of("\x1b\x07"), std::string::npos) << *text;
  EXPECT_NE(r.err.find("update " + tag + " refused"), std::string::npos) << r.err;
  EXPECT_NE(r.out.find("news: v3.3 update=done can_pl 2026-12-01 Fixes"), std::string::npos) << r.out;
}

TEST(LnchUpdate, ABadKeyIsSaidBeforeAnythingIsFetched) {
  std::string skip = release_server_unusable();
  if (!skip.empty()) GTEST_SKIP() << skip;
  struct Case {
    const char *what;
    void (*spoil)(const std::string &key);
  } cases[] = {
      {"not a key", [](const std::string &k) { write_file(k, "untrusted comment: x\nnot base64\n"); }},
      {"a key cut short", [](const std::string &k) { write_file(k, read_file(k).substr(0, 50)); }},
      {"longer than any key", [](const std::string &k) { write_file(k, std::string(8192, 'k')); }},
      {"a folder",
       [](const std::string &k) {
         remove(k.c_str());
         mkdir(k.c_str(), 0755);
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Update u;
    u.offer("v3.3", 1000);
    c.spoil(u.t.top + "/runtime/update.pub");
    ASSERT_TRUE(u.serve());
    RunResult r = u.run();
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(head3(r.out), report(REFUSED_JOBS, en("dl_update", "v3.3"), en("err_update_key"),
                                   "v3.2"))
        << r.err;
    EXPECT_FALSE(u.exists("update")) << "nothing is fetched";
    EXPECT_EQ(u.version(), "v3.2");
  }
}

TEST(LnchUpdate, CutTransferContinuesWhereItStopped) {
  std::string skip = release_server_unusable();
  if (!skip.empty()) GTEST_SKIP() << skip;
  Update u;
  std::string z = u.offer("v3.3", 400000);
  write_file(z + ".how", "cut");
  ASSERT_TRUE(u.serve());
  RunResult r = u.run();
  EXPECT_EQ(head3(r.out),
            report(REFUSED_JOBS, en("dl_update", "v3.3"), en("err_download", "v3.3"), "v3.2"));
  std::string part = read_file(u.t.top + "/update/download.zip.part");
  std::string whole = read_file(z);
  ASSERT_GT(part.size(), 0u);
  ASSERT_LT(part.size(), whole.size());
  EXPECT_EQ(part, whole.substr(0, part.size()));
  // Spoil what was fetched already on the server: only a transfer that
  // continues from the part (a range request) still ends in the signed file.
  std::string spoiled = whole;
  spoiled[part.size() / 2] ^= 1;
  write_file(z, spoiled);
  remove((z + ".how").c_str());
  r = u.run();
  EXPECT_EQ(head3(r.out), report(DONE_JOBS, en("dl_done"), en("st_no_pack"), "v3.3")) << r.err;
}

TEST(LnchUpdate, AMemberTwiceIsReadOneWayByTheNewsAndTheUpdate) {
  std::string skip = release_server_unusable();
  if (!skip.empty()) GTEST_SKIP() << skip;
  Update u;
  u.offer("v3.3", 1000);
  std::string j = read_file(u.served + "/releases.json");
  const std::string plain = "\"tag_name\":\"v3.3\"";
  j.replace(j.find(plain), plain.size(), plain + ",\"tag_name\":\"v9\"");
  write_file(u.served + "/releases.json", j);
  ASSERT_TRUE(u.serve());
  RunResult r = u.run();
  EXPECT_EQ(head3(r.out), report(DONE_JOBS, en("dl_done"), en("st_no_pack"), "v3.3")) << r.err;
  EXPECT_NE(r.out.find("\nnews: v3.3 2026-12-01 Fixes\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("v9"), std::string::npos) << r.out;
}

TEST(LnchUpdate, ATricklingServerIsGivenUpAndThePartKept) {
  std::string skip = release_server_unusable();
  if (!skip.empty()) GTEST_SKIP() << skip;
  Update u;
  std::string z = u.offer("v3.3", 100000);
  write_file(z + ".how", "trickle");
  ASSERT_TRUE(u.serve());
  // Under 1 KiB a second over 2 seconds, rather than over 30.
  RunResult r = u.run({"LMRK_TEST_MIN_RATE=1024 2"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(head3(r.out),
            report(REFUSED_JOBS, en("dl_update", "v3.3"), en("err_update_slow"), "v3.2"))
      << r.err;
  EXPECT_EQ(processes_in(u.t.game), 0) << "no transfer left running";
  std::string part = read_file(u.t.top + "/update/download.zip.part");
  EXPECT_EQ(part, read_file(z).substr(0, part.size()));
  // A server at full speed afterwards finishes it.
  remove((z + ".how").c_str());
  r = u.run({"LMRK_TEST_MIN_RATE=1024 2"});
  EXPECT_EQ(head3(r.out), report(DONE_JOBS, en("dl_done"), en("st_no_pack"), "v3.3")) << r.err;
}

TEST(LnchUpdate, ItsOwnFilesAreOnlyEverRegularFiles) {
  std::string skip = release_server_unusable();
  if (!skip.empty()) GTEST_SKIP() << skip;
  enum Kind { FIFO, FOLDER, LINK, DANGLING };
  const char *kind_name[] = {"a pipe", "a folder", "a link to another's file", "a dangling link"};
  for (const char *path : {"update/download.zip.part", "update/download.zip",
                           "update/download.tag", "update/set-aside"}) {
    for (Kind kind : {FIFO, FOLDER, LINK, DANGLING}) {
      SCOPED_TRACE(std::string(path) + " as " + kind_name[kind]);
      Update u;
      u.offer("v3.3", 1000);
      mkdir((u.t.top + "/update").c_str(), 0755);
      std::string at = u.t.top + "/" + path;
      // Another user's file: read through the link it would set the release aside.
      std::string theirs = u.t.top + "/theirs";
      write_file(theirs, "v3.3\n");
      int made = 0;
      if (kind == FIFO) made = mkfifo(at.c_str(), 0644);
      if (kind == FOLDER) {
        made = mkdir(at.c_str(), 0755);
        write_file(at + "/inside", "x");
        made |= symlink(theirs.c_str(), (at + "/link").c_str());
      }
      if (kind == LINK) made = symlink(theirs.c_str(), at.c_str());
      if (kind == DANGLING) made = symlink((u.t.top + "/nowhere").c_str(), at.c_str());
      ASSERT_EQ(made, 0) << strerror(errno);
      ASSERT_TRUE(u.serve());
      RunResult r = u.run({}, 30);
      EXPECT_EQ(r.code, 0) << r.err;
      EXPECT_EQ(head3(r.out), report(DONE_JOBS, en("dl_done"), en("st_no_pack"), "v3.3"))
          << r.err;
      EXPECT_EQ(read_file(theirs), "v3.3\n");
      EXPECT_FALSE(u.exists("nowhere")) << "nothing is created through a link";
      struct stat st;
      EXPECT_TRUE(lstat(at.c_str(), &st) != 0 || S_ISREG(st.st_mode));
    }
  }
}

TEST(LnchUpdatePartNote, ReadsOnlyWhatItWrites) {
  UpdateAsset a{};
  snprintf(a.tag, sizeof a.tag, "v3.3 beta");
  a.size = 48213371;
  a.has_digest = 1;
  for (int i = 0; i < 32; i++) a.sha256[i] = (unsigned char)(i * 7 + 1);
  char note[160];
  int n = update_part_note(&a, note, sizeof note);
  ASSERT_GT(n, 0);
  PartOf of;
  ASSERT_EQ(update_part_of_parse(note, (size_t)n, &of), 1) << note;
  EXPECT_STREQ(of.tag, "v3.3 beta");
  EXPECT_EQ(of.size, a.size);
  EXPECT_EQ(of.has_digest, 1);
  EXPECT_EQ(memcmp(of.sha256, a.sha256, 32), 0);
  EXPECT_EQ(update_part_note(&a, note, 20), 0) << "does not fit";
  const std::string hex(64, 'a');
  struct Case {
    std::string text;
    int ok;
  } cases[] = {
      {"1000 - v3.3", 1},
      {"1000 sha256:" + hex + " v3.3\n", 1},
      {"1000 - v3.3\n\n", 0},
      {"0 - v3.3", 0},
      {"01000 - v3.3", 0},
      {"-5 - v3.3", 0},
      {"1000000000000000000 - v3.3", 0},
      {"1000  - v3.3", 0},
      {"1000 sha256:" + hex.substr(1) + " v3.3", 0},
      {"1000 md5:abc v3.3", 0},
      {"1000 - ", 0},
      {"1000 - " + std::string(32, 'v'), 0},
      {"1000 - v3\x1b", 0},
      {std::string("1000 - v3\0x", 10), 0},
      {"1000", 0},
      {"", 0},
  };
  for (const Case &c : cases) {
    memset(&of, 0x5A, sizeof of);
    EXPECT_EQ(update_part_of_parse(c.text.data(), c.text.size(), &of), c.ok) << c.text;
    if (!c.ok) {
      EXPECT_EQ(of.tag[0], 0) << c.text << ": left zeroed";
    }
  }
}

TEST(LnchUpdate, APartOfAnotherReleaseIsStartedAgain) {
  std::string skip = release_server_unusable();
  if (!skip.empty()) GTEST_SKIP() << skip;
  struct Case {
    const char *what;
    std::string (*note)(const std::string &ours);  // the note beside the part; "" none
  } cases[] = {
      {"an older release's part", [](const std::string &ours) {
         return ours.substr(0, ours.rfind(' ')) + " v3.2\n"; }},
      {"same tag, another size", [](const std::string &ours) { return "1" + ours; }},
      {"same tag and size, another digest", [](const std::string &ours) {
         std::string n = ours;
         n[n.find("sha256:") + 7] ^= 1;
         return n; }},
      {"no note", [](const std::string &) { return std::string(); }},
      {"a garbled note", [](const std::string &) { return std::string("v3.3\n"); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Update u;
    std::string z = u.offer("v3.3", 100000);
    // Half of another release's zip, as a cut download of it leaves it.
    std::string other = u.release_zip("v3.2.1", "v3.2.1", 100000);
    mkdir((u.t.top + "/update").c_str(), 0755);
    write_file(u.t.top + "/update/download.zip.part", read_file(other).substr(0, 50000));
    std::string note = c.note(u.part_note());
    if (!note.empty()) write_file(u.t.top + "/update/download.part-of", note);
    ASSERT_TRUE(u.serve());
    RunResult r = u.run();
    EXPECT_EQ(head3(r.out), report(DONE_JOBS, en("dl_done"), en("st_no_pack"), "v3.3")) << r.err;
    EXPECT_FALSE(u.exists("update/download.part-of"));
  }
}

TEST(LnchUpdate, DiskFullMidDownloadKeepsThePartForLater) {
  std::string skip = release_server_unusable();
  if (!skip.empty()) GTEST_SKIP() << skip;
  Update u;
  std::string z = u.offer("v3.3", 1500000);
  write_file(z + ".how", "slow");
  std::string folder = u.t.top + "/update";
  mkdir(folder.c_str(), 0755);
  ASSERT_EQ(mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=4m"), 0) << strerror(errno);
  ASSERT_TRUE(u.serve());
  RunResult r;
  std::thread launcher([&] { r = u.run(); });
  std::string part = folder + "/download.zip.part";
  bool started = wait_until("a part of the download", [&](std::string *) {
    return read_file(part).size() > 50000;
  });
  // Fill the disk under the transfer.
  std::string filler(3 << 20, 'f');
  FILE *f = fopen((folder + "/filler").c_str(), "wb");
  if (f) {
    fwrite(filler.data(), 1, filler.size(), f);
    fclose(f);
  }
  launcher.join();
  EXPECT_TRUE(started);
  EXPECT_EQ(head3(r.out),
            report(REFUSED_JOBS, en("dl_update", "v3.3"), en("err_download", "v3.3"), "v3.2"));
  std::string got = read_file(part), whole = read_file(z);
  EXPECT_GT(got.size(), 0u);
  EXPECT_EQ(got, whole.substr(0, got.size()));
  remove((folder + "/filler").c_str());
  remove((z + ".how").c_str());
  r = u.run();
  EXPECT_EQ(head3(r.out), report(DONE_JOBS, en("dl_done"), en("st_no_pack"), "v3.3")) << r.err;
  umount(folder.c_str());
}

TEST(LnchUpdate, SetAsideAfterAFailedBuildUntilANewerReleaseOrRetry) {
  std::string skip = release_server_unusable();
  if (!skip.empty()) GTEST_SKIP() << skip;
  Update u;
  u.offer("v3.3", 1000);
  write_file(u.t.top + "/break-update", "");
  ASSERT_TRUE(u.serve());
  RunResult r = u.run();
  EXPECT_EQ(head3(r.out),
            report("update=failed build=failed pack=skipped online=1 can_play=1",
                   en("dl_update", "v3.3"), en("bf_update_undone", "v3.3"), "v3.2"))
      << r.err;
  EXPECT_EQ(read_file(u.t.top + "/update/set-aside"), "v3.3\n");
  // A new start leaves that release alone and the game playable.
  remove((u.t.top + "/break-update").c_str());
  r = u.run();
  EXPECT_EQ(head3(r.out), report("update=skipped build=skipped pack=skipped online=1 can_play=1",
                                 en("dl_done"), en("st_no_pack"), "v3.2"));
  EXPECT_FALSE(u.exists("update/download.zip.part"));
  // A newer release is taken, and forgets the one set aside.
  u.offer("v3.4", 1000);
  r = u.run();
  EXPECT_EQ(head3(r.out), report(DONE_JOBS, en("dl_done"), en("st_no_pack"), "v3.4")) << r.err;
  EXPECT_FALSE(u.exists("update/set-aside"));
}

// An update whose build needs a program this machine lacks is undone, and
// the player is told which program, the version before playing meanwhile;
// the zip is kept for RETRY, not fetched again at the next start.
TEST(LnchUpdate, AProgramTheUpdateNeedsIsNamed) {
  std::string skip = release_server_unusable();
  if (!skip.empty()) GTEST_SKIP() << skip;
  Update u(true);
  u.offer_zip("v3.3", {{"runtime/version.h", "#define LMRK_VERSION \"v3.3\"\n"},
                       {"BUILD.sh",
                        "#!/bin/sh\necho 'failed tool lmrk-no-such-tool'\n"
                        "echo 'BUILD FAILED: the build needs the program lmrk-no-such-tool; please install it'\n"
                        "exit 1\n",
                        0100755}});
  ASSERT_TRUE(u.serve());
  RunResult r = u.run();
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(head3(r.out), report("update=failed build=failed pack=skipped online=1 can_play=1",
                                 en("dl_update", "v3.3"), en("bf_update_tool", "v3.3", "lmrk-no-such-tool"),
                                 "v3.2"))
      << r.err;
  EXPECT_EQ(u.version(), "v3.2");
  EXPECT_EQ(read_file(u.t.top + "/update/set-aside"), "v3.3\ntool lmrk-no-such-tool\n");
  EXPECT_TRUE(u.exists("update/set-aside.zip"));
}

// An update whose own build script fails, however it fails, is undone by
// the script of the version before: that version is built again and plays,
// and the update is set aside until a newer release. When the version
// before does not build again either, PLAY stays away and the lower bar
// says so.
TEST(LnchUpdate, ABrokenUpdateIsUndoneByTheVersionBefore) {
  std::string skip = release_server_unusable();
  if (!skip.empty()) GTEST_SKIP() << skip;
  struct Case {
    const char *what;
    const char *script;  // the update's BUILD.sh
    bool playable;       // the version before built again
  } cases[] = {
      {"it fails", "#!/bin/sh\necho 'BUILD FAILED: the new build broke'\nexit 1\n", true},
      {"no shell can read it", "#!/bin/sh\nif then ( fi\n", true},
      // It spoils a file the update does not hold, which its undo leaves:
      // the version before then refuses the player's ROM.
      {"it leaves the version before unable to build",
       "#!/bin/sh\nprintf 'ZZZZ other\\n' >runtime/roms.txt\nexit 1\n", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Update u(true);
    u.offer_zip("v3.3", {{"runtime/version.h", "#define LMRK_VERSION \"v3.3\"\n"},
                         {"BUILD.sh", c.script, 0100755}});
    ASSERT_TRUE(u.serve());
    RunResult r = u.run();
    if (c.playable) {
      EXPECT_EQ(r.code, 0) << r.err;
      EXPECT_EQ(head3(r.out), report("update=failed build=failed pack=skipped online=1 can_play=1",
                                     en("dl_update", "v3.3"), en("bf_update_undone", "v3.3"), "v3.2"))
          << r.err;
    } else {
      EXPECT_EQ(r.code, 1) << r.err;
      EXPECT_EQ(head3(r.out), report("update=failed build=failed pack=skipped online=1 can_play=0",
                                     en("dl_update", "v3.3"), en("bf_update_undone_unbuilt", "v3.3"), ""))
          << r.err;
    }
    EXPECT_EQ(u.version(), "v3.2");
    EXPECT_NE(read_file(u.t.top + "/BUILD.sh"), c.script);
    EXPECT_EQ(read_file(u.t.top + "/update/set-aside"), "v3.3\n");
    if (!c.playable) continue;
    // The next start leaves the update alone and plays the version before.
    r = u.run();
    EXPECT_EQ(head3(r.out), report("update=skipped build=skipped pack=skipped online=1 can_play=1",
                                   en("dl_done"), en("st_no_pack"), "v3.2"));
  }
  // A run stopped once the files were in left the update applied, its
  // broken script in the place of the version before's: the next start
  // still comes back to the version before.
  Update u(true);
  u.offer_zip("v3.3", {{"runtime/version.h", "#define LMRK_VERSION \"v3.3\"\n"},
                       {"BUILD.sh", cases[0].script, 0100755}});
  mkdir((u.t.top + "/update").c_str(), 0755);
  write_file(u.t.top + "/update/download.zip", read_file(u.served + "/" + Update::zip_name("v3.3")));
  write_file(u.t.top + "/update/download.tag", "v3.3\n");
  RunResult stopped = run_prog({"sh", "./BUILD.sh", "--prepare", "game/data/lmrk.nds"}, u.t.top,
                               {"LMRK_NOPAUSE=1", "LMRK_TEST_UPDATE_KILL_AT=applied"});
  ASSERT_EQ(stopped.code, -1) << stopped.out;
  ASSERT_EQ(read_file(u.t.top + "/BUILD.sh"), cases[0].script);
  ASSERT_TRUE(u.serve());
  RunResult r = u.run();
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(head3(r.out), report("update=failed build=failed pack=skipped online=1 can_play=1",
                                 en("dl_update", "v3.3"), en("bf_update_undone", "v3.3"), "v3.2"))
      << r.err;
  EXPECT_EQ(u.version(), "v3.2");
  EXPECT_NE(read_file(u.t.top + "/BUILD.sh"), cases[0].script);
  EXPECT_EQ(read_file(u.t.top + "/update/set-aside"), "v3.3\n");
  EXPECT_FALSE(u.exists("update/applied") || u.exists("update/download.zip"));
}

// A zip a maintainer's mistake shaped is refused by the build script before
// anything moves: the lower bar says why in the player's language, the
// version installed plays on, and the release is not fetched again until a
// newer one comes.
TEST(LnchUpdate, AMaintainersMistakeIsSaidAndSetAside) {
  std::string skip = release_server_unusable();
  if (!skip.empty()) GTEST_SKIP() << skip;
  const std::string v33 = "#define LMRK_VERSION \"v3.3\"\n";
  struct Case {
    const char *what;
    std::vector<ZipMember> members;
    int language;  // 1 English ... 5 Spanish
    const char *key;
    const char *arg;
  } cases[] = {
      {"a top folder", {{"Lumarka-Modern/runtime/version.h", v33}, {"Lumarka-Modern/BUILD.sh", "#!/bin/sh\n", 0100755}},
       1, "bf_update_top_folder", "Lumarka-Modern/"},
      {"no version file", {{"game/notes/v3.3.md", "# v3.3\n"}}, 3, "bf_update_no_version", ""},
      {"the version of another release", {{"runtime/version.h", "#define LMRK_VERSION \"v3.1\"\n"}}, 2,
       "bf_update_other_version", "v3.1"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Update u(true);
    u.offer_zip("v3.3", c.members);
    write_file(u.t.game + "/settings.ini", std::string("language = ") + LANGUAGE_KEY[c.language] + "\n");
    ASSERT_TRUE(u.serve());
    RunResult r = u.run();
    char dl[128], in[512];
    tr_fill(dl, sizeof dl, tr_in("dl_update", c.language), "v3.3");
    tr_fill(in, sizeof in, tr_in(c.key, c.language), c.arg);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(head3(r.out), report("update=failed build=done pack=skipped online=1 can_play=1", dl, in, "v3.2"))
        << r.err;
    EXPECT_EQ(u.version(), "v3.2");
    EXPECT_EQ(read_file(u.t.top + "/update/set-aside"), "v3.3\n");
    if (c.language != 1) continue;
    // Not fetched again; a newer release is.
    r = u.run();
    EXPECT_EQ(head3(r.out), report("update=skipped build=skipped pack=skipped online=1 can_play=1",
                                   en("dl_done"), en("st_no_pack"), "v3.2"));
    EXPECT_FALSE(u.exists("update/download.zip.part") || u.exists("update/download.zip"));
    u.offer("v3.4", 1000);
    r = u.run();
    EXPECT_EQ(head3(r.out), report(DONE_JOBS, en("dl_done"), en("st_no_pack"), "v3.4")) << r.err;
  }
}

TEST(LnchUpdate, NotFetchedWhenOffInTheSettingsOrWithoutSpace) {
  std::string skip = release_server_unusable();
  if (!skip.empty()) GTEST_SKIP() << skip;
  {
    Update u;
    u.offer("v3.3", 1000);
    write_file(u.t.game + "/settings.ini", "update_check = 0\n");
    ASSERT_TRUE(u.serve());
    RunResult r = u.run();
    EXPECT_EQ(head3(r.out), report("update=skipped build=skipped pack=skipped online=1 can_play=1",
                                   en("update_available", "v3.3"), en("st_no_pack"), "v3.2"));
    EXPECT_FALSE(u.exists("update")) << "nothing is fetched";
  }
  {
    Update u;
    u.offer("v3.3", 3000000);
    mkdir((u.t.top + "/update").c_str(), 0755);
    ASSERT_EQ(mount("tmpfs", (u.t.top + "/update").c_str(), "tmpfs", 0, "size=1m"), 0)
        << strerror(errno);
    ASSERT_TRUE(u.serve());
    RunResult r = u.run();
    umount((u.t.top + "/update").c_str());
    // 3 MB to come and a megabyte left beside it, on a disk of 1 MB: both
    // said, and what to do.
    EXPECT_NE(r.out.find("install: " + en("err_update_room", "4 MB", "1 MB") + " | v3.2\n"), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("can_play=1"), std::string::npos) << r.out;
  }
}

// A release whose zip nobody signed is named and never fetched, whatever
// the mode (Modern's status line speaks of the pack first).
TEST(LnchUpdate, UnsignedReleaseIsNamedAndNotFetched) {
  std::string skip = release_server_unusable();
  if (!skip.empty()) GTEST_SKIP() << skip;
  struct Case {
    const char *settings;
    const char *status;
  } cases[] = {{"", "st_no_pack"}, {"mode = classic\n", "st_playable"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.status);
    Update u;
    u.release_zip("v3.3", "v3.3", 1000);
    u.list("v3.3", -1, "", false);
    write_file(u.t.game + "/settings.ini", c.settings);
    ASSERT_TRUE(u.serve());
    RunResult r = u.run();
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(head3(r.out), report("update=unsigned build=skipped pack=skipped online=1 can_play=1",
                                   en("dl_unsigned", "v3.3"), en(c.status), "v3.2"))
        << r.err;
    EXPECT_FALSE(u.exists("update")) << "nothing is fetched";
    EXPECT_EQ(u.version(), "v3.2");
  }
}

// With the release list at hand (an update source folder) but no curl, the
// update is not said to have failed to download: curl must be installed.
TEST(LnchUpdate, NoCurlToFetchTheUpdateSaysSo) {
  std::string skip = release_server_unusable();
  if (!skip.empty()) GTEST_SKIP() << skip;
  Update u;
  u.offer("v3.3", 1000);
  ASSERT_TRUE(u.serve());
  RunResult r = u.run({"LMRK_UPDATE_SOURCE=" + u.served, "PATH=/nonexistent"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(head3(r.out),
            report(REFUSED_JOBS, en("dl_update", "v3.3"), en("st_no_curl"), "v3.2"))
      << r.err;
  EXPECT_FALSE(u.exists("update/download.zip.part"));
  EXPECT_EQ(u.version(), "v3.2");
}

TEST(LnchUpdate, KilledLauncherTakesItsTransferAlong) {
  std::string skip = release_server_unusable();
  if (!skip.empty()) GTEST_SKIP() << skip;
  Update u;
  std::string z = u.offer("v3.3", 2000000);
  write_file(z + ".how", "slow");
  ASSERT_TRUE(u.serve());
  pid_t pid = fork();
  if (pid == 0) {
    setenv("LMRK_LAUNCHER_HEADLESS", "", 1);
    setenv("LMRK_UPDATE_SOURCE", "", 1);
    std::string launcher = u.t.game + "/lmrk-launcher";
    execl(launcher.c_str(), launcher.c_str(), (char *)nullptr);
    _exit(127);
  }
  std::string part = u.t.top + "/update/download.zip.part";
  ASSERT_TRUE(wait_until("a part of the download", [&](std::string *) {
    return read_file(part).size() > 100000;
  }));
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  EXPECT_TRUE(wait_until("no transfer left in the game folder",
                         [&](std::string *) { return processes_in(u.t.game) == 0; }));
  // The next start continues and applies it.
  remove((z + ".how").c_str());
  RunResult r = u.run();
  EXPECT_EQ(head3(r.out), report(DONE_JOBS, en("dl_done"), en("st_no_pack"), "v3.3")) << r.err;
}

TEST(LnchUpdate, WhatAKilledRunLeftIsFinishedWithoutFetchingAgain) {
  std::string skip = release_server_unusable();
  if (!skip.empty()) GTEST_SKIP() << skip;
  struct Case {
    const char *what;  // where the run was killed
    const char *part, *zip, *tag;
  } cases[] = {
      {"during the verification: the whole part", "update/download.zip.part", "", ""},
      {"after the rename, before the build", "", "update/download.zip", "update/download.tag"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Update u;
    std::string z = u.offer("v3.3", 5000);
    mkdir((u.t.top + "/update").c_str(), 0755);
    for (const char *f : {c.part, c.zip})
      if (*f) write_file(u.t.top + "/" + f, read_file(z));
    if (*c.part) write_file(u.t.top + "/update/download.part-of", u.part_note());
    if (*c.tag) write_file(u.t.top + "/" + c.tag, "v3.3\n");
    // Nothing more can be downloaded: the zip is gone from the server.
    remove(z.c_str());
    ASSERT_TRUE(u.serve());
    RunResult r = u.run();
    EXPECT_EQ(head3(r.out), report(DONE_JOBS, en("dl_done"), en("st_no_pack"), "v3.3")) << r.err;
  }
}

TEST(LnchUpdate, PortWithoutAKeyKeepsTodaysReport) {
  std::string skip = release_server_unusable();
  if (!skip.empty()) GTEST_SKIP() << skip;
  Update u;
  remove((u.t.top + "/runtime/update.pub").c_str());
  u.offer("v3.3", 1000);
  ASSERT_TRUE(u.serve());
  RunResult r = u.run();
  EXPECT_EQ(r.out, "update=skipped build=skipped pack=skipped online=1 can_play=1\n"
                   "download: Everything is downloaded | \n"
                   "install: Ready to play (this port takes no updates: it has no runtime/update.pub) | v3.2\n"
                   "news: v3.3 2026-12-01 Fixes\n"
                   "news: v3.2 2026-11-01 Installing and updating work again\n");
  EXPECT_FALSE(u.exists("update"));
}

TEST(LnchUpdateOnDisplay, TheWindowRestartsIntoTheNewLauncher) {
  std::string skip = release_server_unusable();
  if (!skip.empty()) GTEST_SKIP() << skip;
  Update u;
  u.release_zip("v3.3", "v3.3", 1000, "", nullptr, true);
  u.list("v3.3");
  ASSERT_TRUE(u.serve());
  Desktop d;
  ASSERT_TRUE(d.start(1280, 800));
  ASSERT_TRUE(d.launch({{u.t.game + "/lmrk-launcher"}, u.t.game, {"LMRK_UPDATE_SOURCE="},
                        "^Lumarka Modern$"}));
  EXPECT_TRUE(wait_for_file(u.t.game + "/restarted.env")) << d.out_and_err();
  EXPECT_NE(read_file(u.t.game + "/restarted.env").find("LMRK_LAUNCHER_RESTARTED=1\n"),
            std::string::npos);
  // The new launcher's main page will say which version came.
  EXPECT_NE(read_file(u.t.game + "/restarted.env").find("LMRK_LAUNCHER_UPDATED=v3.3\n"),
            std::string::npos);
  EXPECT_EQ(d.wait_exit(), 0) << d.out_and_err();
  EXPECT_EQ(u.version(), "v3.3");
  EXPECT_FALSE(u.exists("update/download.zip"));
  d.stop();
}

// A refused update leaves the game as it was and PLAY offered; the upper
// bar names the update with an empty track, since a full one says that
// everything came in: refused on arrival (one byte changed) or set aside by
// the build.
TEST(LnchUpdateOnDisplay, ARefusedUpdateNeverFillsTheUpperBar) {
  std::string skip = release_server_unusable();
  if (!skip.empty()) GTEST_SKIP() << skip;
  const struct {
    const char *what;
    bool tampered;  // else the build sets it aside
  } cases[] = {{"one byte changed", true}, {"set aside by the build", false}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    Update u;
    std::string z = u.offer("v3.3", 50000);
    if (c.tampered) {
      std::string data = read_file(z);
      data[data.size() / 2] ^= 1;
      write_file(z, data);
      u.list("v3.3");
    } else {
      write_file(u.t.top + "/break-update", "");
    }
    ASSERT_TRUE(u.serve());
    Desktop d;
    d.shots = LMRK_BUILD_DIR;
    ASSERT_TRUE(d.start(1100, 674));
    ASSERT_TRUE(d.launch({{u.t.game + "/lmrk-launcher"}, u.t.game, {"LMRK_UPDATE_SOURCE="},
                          "^Lumarka Modern$"}));
    EXPECT_TRUE(d.wait_picture("PLAY offered beside an empty upper track", [](const Picture &p, std::string *seen) {
      int play = p.at(PLAY_PROBE_X, PLAY_PROBE_Y), track = p.at(820, 566);
      char buf[64];
      snprintf(buf, sizeof buf, "PLAY %06X, the upper track's right end %06X", play, track);
      *seen = buf;
      return colour_near(play, PLAY_TOP, 40) && colour_near(track, BAR_TRACK, 8);
    }, "refused")) << d.out_and_err();
    EXPECT_EQ(u.version(), "v3.2");
    d.stop();
  }
}

namespace {

long long file_size_of(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? (long long)st.st_size : -1;
}

}  // namespace

// The update's download leaves PLAY, as a player sees it: offered while the
// bytes arrive, with the upper bar's figures moving at least every second;
// Later stops the download and leaves PLAY; the next start goes on from the
// part kept, and PLAY during that download stops it and starts the game;
// the start after that finishes the same part.
TEST(LnchUpdateOnDisplay, ADownloadLeavesPlayAndLaterOrPlayStopsIt) {
  std::string skip = release_server_unusable();
  if (!skip.empty()) GTEST_SKIP() << skip;
  Update u;
  write_script(u.t.game + "/lmrk", "#!/bin/sh\necho started > game-ran\n");
  std::string z = u.offer("v3.3", 3000000);
  const long long whole = file_size_of(z);
  write_file(z + ".how", "slow");
  ASSERT_TRUE(u.serve());
  const std::string part = u.t.top + "/update/download.zip.part";
  auto play_on = [](const Picture &p, std::string *seen) {
    *seen = "PLAY " + colour_text(p.at(PLAY_PROBE_X, PLAY_PROBE_Y));
    return colour_near(p.at(PLAY_PROBE_X, PLAY_PROBE_Y), PLAY_TOP, 40);
  };
  Desktop d;
  d.shots = LMRK_BUILD_DIR;
  ASSERT_TRUE(d.start(1100, 674));
  const Launch launch{{u.t.game + "/lmrk-launcher"}, u.t.game, {"LMRK_UPDATE_SOURCE="},
                      "^Lumarka Modern$"};
  ASSERT_TRUE(d.launch(launch));
  ASSERT_TRUE(wait_until("the download under way", [&](std::string *seen) {
    long long have = file_size_of(part);
    *seen = std::to_string(have) + " bytes";
    return have > 100000;
  }));
  EXPECT_TRUE(d.wait_picture("PLAY offered during the update's download", play_on, "update-download"))
      << d.out_and_err();
  // Three seconds of the bar while the bytes come in: it changes at least
  // once a second.
  EXPECT_LE(bar_longest_still(d, UPPER_BAR_Y, 3000), 1000)
      << "ms without a change of the upper bar while bytes arrive";
  EXPECT_LT(file_size_of(part), whole) << "the download ended before Later could stop it";

  float later_x = 0;
  ASSERT_TRUE(bar_offer_x(d.picture("later-offered"), UPPER_BAR_Y, &later_x)) << "no Later beside the bar";
  d.click(later_x, UPPER_BAR_Y + 7);
  ASSERT_TRUE(wait_until("the download stopped", [&](std::string *seen) {
    *seen = std::to_string(processes_in(u.t.game, "curl")) + " curl";
    return processes_in(u.t.game, "curl") == 0 && processes_in(u.t.top, "curl") == 0;
  }));
  const long long kept = file_size_of(part);
  EXPECT_GT(kept, 0) << "the part was not kept";
  EXPECT_LT(kept, whole);
  EXPECT_TRUE(d.wait_picture("PLAY left after Later", play_on, "after-later"));
  EXPECT_TRUE(d.running());
  EXPECT_EQ(file_size_of(part), kept) << "the download went on after Later";
  d.close();
  EXPECT_EQ(d.wait_exit(), 0) << d.out_and_err();
  EXPECT_EQ(u.version(), "v3.2");

  // The next start goes on from the kept part (it never shrinks), and PLAY
  // during that download stops it and starts the game.
  ASSERT_TRUE(d.launch(launch));
  long long least = kept;
  ASSERT_TRUE(wait_until("the download going on from the kept part", [&](std::string *seen) {
    long long have = file_size_of(part);
    if (have >= 0) least = std::min(least, have);
    *seen = std::to_string(have) + " bytes";
    return have > kept + 100000;
  }));
  EXPECT_EQ(least, kept) << "the kept part was started again";
  EXPECT_TRUE(d.wait_picture("PLAY offered during the download", play_on));
  d.key("Return");
  EXPECT_EQ(d.wait_exit(), 0) << d.out_and_err();
  EXPECT_TRUE(wait_for_file(u.t.game + "/game-ran")) << "PLAY did not start the game";
  EXPECT_TRUE(wait_until("no transfer left", [&](std::string *) {
    return processes_in(u.t.game) == 0 && processes_in(u.t.top) == 0;
  }));
  const long long played = file_size_of(part);
  EXPECT_GT(played, kept);
  EXPECT_LT(played, whole) << "PLAY did not stop the download";
  EXPECT_EQ(u.version(), "v3.2") << "the update was applied under the game";
  d.stop();

  // Spoil what was fetched already on the server: only a transfer that goes
  // on from the part still ends in the signed file.
  std::string data = read_file(z);
  data[played / 2] ^= 1;
  write_file(z, data);
  remove((z + ".how").c_str());
  RunResult r = u.run();
  EXPECT_EQ(head3(r.out), report(DONE_JOBS, en("dl_done"), en("st_no_pack"), "v3.3")) << r.err;
}
