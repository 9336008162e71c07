// Which release an update would come from, as the release list's assets say.
#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "lnch_assets.h"

// One release of the list, with the Linux zip and its signature unless the
// caller gives other assets.
static std::string listed_release(const std::string &tag, const std::string &more = "",
                       const std::string &assets = "") {
  // The parameter is a const reference, so the default pair has to be filled into a copy.
  std::string a = assets;
  // An empty string selects the default pair, so this helper cannot build a release whose asset
  // list is empty.
  if (a.empty())
    a = "{\"name\":\"L-" + tag + "-linux-x86_64.zip\",\"size\":1000,"
        "\"browser_download_url\":\"https://dl.example/" + tag + ".zip\"},"
        "{\"name\":\"L-" + tag + "-linux-x86_64.zip.minisig\",\"size\":300,"
        "\"browser_download_url\":\"https://dl.example/" + tag + ".zip.minisig\"}";
  // more comes first: of two members of one name, the first counts.
  return "{\"tag_name\":\"" + tag + "\"" + more + ",\"draft\":false,\"prerelease\":false" +
         ",\"assets\":[" + a + "]}";
}

// The text in extra is pasted in just before the closing brace, so it has to be empty or begin
// with its own comma, as in ,"digest":"...". Nothing is escaped: a quote inside name would break
// the JSON. The address is the same for every name, so it gives no hint of which signature belongs
// to which zip.
static std::string zip_asset(const std::string &name, const std::string &extra) {
  return "{\"name\":\"" + name + "\",\"size\":1000,\"browser_download_url\":\"https://d/z\"" +
         extra + "}";
}
// The name is used as given, ending included, which lets a row list a signature that belongs to a
// different zip.
static std::string sig_asset(const std::string &name) {
  return "{\"name\":\"" + name + "\",\"size\":300,\"browser_download_url\":\"https://d/s\"}";
}

// Runs a table of release lists through assets_latest, comparing the kind it returns and the tag
// it leaves in the struct, then reads the remaining fields once for a single signed release. The
// rows separate two outcomes: a zip with a bad address, size or digest makes the whole release be
// passed over, while a missing, mismatched or unfetchable signature still reports that release, as
// unsigned.
TEST(LnchAssets, TheNewestLinuxReleaseSignedOrNot) {
  // 62 zeros and two more digits make the 64 hex digits of a 32-byte SHA-256. The last two mix
  // lower and upper case, so both have to be accepted.
  const std::string digest = "sha256:" + std::string(62, '0') + "aB";
  const int NONE = ASSETS_NONE, SIGNED = ASSETS_SIGNED, UNSIGNED = ASSETS_UNSIGNED;
  // Tags are expected to compare by number: among v3.2, v3.10 and v3.3 the answer is v3.10, though
  // a plain text comparison would put v3.3 last. In the cut JSON row, 60 bytes end inside the word
  // "assets", so neither the release nor the list is closed.
  struct Case {
    const char *what;
    std::string json;
    int kind;
    const char *tag;  // "" none
  } cases[] = {
      {"newest of several, in any order", "[" + listed_release("v3.2") + "," + listed_release("v3.10") + "," + listed_release("v3.3") + "]", SIGNED, "v3.10"},
      {"draft and prerelease passed over",
       "[" + listed_release("v3.4", ",\"draft\":true") + "," + listed_release("v3.5", ",\"prerelease\":true") + "," + listed_release("v3.3") + "]", SIGNED, "v3.3"},
      {"newer release without a Linux zip",
       "[" + listed_release("v3.4", "", sig_asset("L-v3.4-linux-x86_64.zip.minisig") + "," + zip_asset("L-v3.4-windows.zip", "")) + "," + listed_release("v3.3") + "]", SIGNED, "v3.3"},
      // An older signed release never stands in for the newest one.
      {"newer release without the signature",
       "[" + listed_release("v3.4", "", zip_asset("L-v3.4-linux-x86_64.zip", "")) + "," + listed_release("v3.3") + "]", UNSIGNED, "v3.4"},
      {"older release without the signature",
       "[" + listed_release("v3.4") + "," + listed_release("v3.3", "", zip_asset("L-v3.3-linux-x86_64.zip", "")) + "]", SIGNED, "v3.4"},
      {"unsigned draft passed over",
       "[" + listed_release("v3.4", ",\"draft\":true", zip_asset("L-v3.4-linux-x86_64.zip", "")) + "," + listed_release("v3.3") + "]", SIGNED, "v3.3"},
      {"signature of another zip",
       "[" + listed_release("v3.4", "", zip_asset("A-linux-x86_64.zip", "") + "," + sig_asset("B-linux-x86_64.zip.minisig")) + "]", UNSIGNED, "v3.4"},
      {"signature that cannot be fetched",
       "[" + listed_release("v3.4", "", zip_asset("A-linux-x86_64.zip", "") + ",{\"name\":\"A-linux-x86_64.zip.minisig\",\"size\":300,\"browser_download_url\":\"ftp://d/s\"}") + "]", UNSIGNED, "v3.4"},
      {"well-formed digest kept",
       "[" + listed_release("v3.4", "", zip_asset("A-linux-x86_64.zip", ",\"digest\":\"" + digest + "\"") + "," + sig_asset("A-linux-x86_64.zip.minisig")) + "]", SIGNED, "v3.4"},
      {"bad digest: the release is passed over",
       "[" + listed_release("v3.4", "", zip_asset("A-linux-x86_64.zip", ",\"digest\":\"sha256:abc\"") + "," + sig_asset("A-linux-x86_64.zip.minisig")) + "]", NONE, ""},
      {"ftp address", "[" + listed_release("v3.4", "", "{\"name\":\"A-linux-x86_64.zip\",\"size\":5,\"browser_download_url\":\"ftp://d/z\"}," + sig_asset("A-linux-x86_64.zip.minisig")) + "]", NONE, ""},
      {"size zero", "[" + listed_release("v3.4", "", "{\"name\":\"A-linux-x86_64.zip\",\"size\":0,\"browser_download_url\":\"https://d/z\"}," + sig_asset("A-linux-x86_64.zip.minisig")) + "]", NONE, ""},
      {"size a text", "[" + listed_release("v3.4", "", "{\"name\":\"A-linux-x86_64.zip\",\"size\":\"5\",\"browser_download_url\":\"https://d/z\"}," + sig_asset("A-linux-x86_64.zip.minisig")) + "]", NONE, ""},
      {"fractional size", "[" + listed_release("v3.4", "", "{\"name\":\"A-linux-x86_64.zip\",\"size\":5.5,\"browser_download_url\":\"https://d/z\"}," + sig_asset("A-linux-x86_64.zip.minisig")) + "]", NONE, ""},
      {"tag without its letter", "[" + listed_release("3.9") + "," + listed_release("v3.1") + "]", SIGNED, "v3.1"},
      {"tag too long", "[" + listed_release("v3." + std::string(40, '1')) + "]", NONE, ""},
      {"not a list", "{\"message\":\"Not Found\"}", NONE, ""},
      {"cut JSON", ("[" + listed_release("v3.3")).substr(0, 60), NONE, ""},
      {"empty list", "[]", NONE, ""},
  };
  for (const Case &c : cases) {
    // Names the row in the message of each check that fails in this pass of the loop.
    SCOPED_TRACE(c.what);
    UpdateAsset a;
    // Filled with non-zero bytes so that the empty tag and the zero fields expected below must
    // have been written by the call, even when it finds no release. This needs UpdateAsset to stay
    // a plain struct that memset may overwrite.
    memset(&a, 0x55, sizeof a);
    EXPECT_EQ(c.kind, assets_latest(c.json.c_str(), c.json.size(), &a));
    EXPECT_STREQ(c.tag, a.tag);
    // Without a signature nothing is left to fetch: only the tag to name.
    if (c.kind != SIGNED) {
      // Covers both other kinds. An unsigned release has a zip address in its JSON, yet none may
      // reach the caller.
      EXPECT_TRUE(!a.zip_url[0] && !a.sig_url[0] && !a.size && !a.sig_size && !a.has_digest);
    }
  }
  std::string one = "[" + listed_release("v3.4", "", zip_asset("A-linux-x86_64.zip", ",\"digest\":\"" + digest + "\"") + "," + sig_asset("A-linux-x86_64.zip.minisig")) + "]";
  UpdateAsset a;
  // ASSERT rather than EXPECT: the struct was not initialised, so its fields are worth reading
  // only after this succeeds.
  ASSERT_EQ(ASSETS_SIGNED, assets_latest(one.c_str(), one.size(), &a));
  // The zip and its signature have different addresses and sizes, so swapping the two would show
  // here.
  EXPECT_STREQ("https://d/z", a.zip_url);
  EXPECT_STREQ("https://d/s", a.sig_url);
  EXPECT_EQ(1000, a.size);
  EXPECT_EQ(300, a.sig_size);
  EXPECT_EQ(1, a.has_digest);
  // Index 31 is the last of the 32 bytes, made from the digits aB.
  EXPECT_EQ(0xAB, a.sha256[31]);
}

// A part of pack n as the list names it, with its signature unless sig is
// false; extra goes into the zip's asset.
static std::string pack_part(int n, int k, bool sig = true, const std::string &extra = "",
                             long long sig_size = 300) {
  // For pack 3, part 2 this gives hd-pack-3-2.zip; the signature adds .minisig to that whole name.
  std::string name = "hd-pack-" + std::to_string(n) + "-" + std::to_string(k) + ".zip";
  // The size grows with the part number, 1000 for part 1 and 2000 for part 2, so a size tells
  // which part landed in which slot.
  std::string s = "{\"name\":\"" + name + "\",\"size\":" + std::to_string(1000 * k) +
                  ",\"browser_download_url\":\"https://d/" + name + "\"" + extra + "}";
  if (sig)
    s += ",{\"name\":\"" + name + ".minisig\",\"size\":" + std::to_string(sig_size) +
         ",\"browser_download_url\":\"https://d/" + name + ".minisig\"}";
  return s;
}

// Feeds release lists to assets_pack and compares the pack number and part count it leaves in the
// plan. A release counts when its pack is complete from part 1 on, with a usable signature for
// every part; otherwise the search goes on to older releases. With parts 1 and 3 of pack 3 in
// v3.3, the answer is pack 2 from v3.2.
TEST(LnchAssets, TheNewestPublishedHdPack) {
  const std::string two = pack_part(3, 1) + "," + pack_part(3, 2);
  struct Case {
    const char *what;
    std::string json;
    int number, parts;  // 0 0: none
  } cases[] = {
      {"two parts in any order", "[" + listed_release("v3.3", "", pack_part(3, 2) + "," + pack_part(3, 1)) + "]", 3, 2},
      {"the newest release that has one, not the newest release",
       "[" + listed_release("v3.4") + "," + listed_release("v3.3", "", two) + "," + listed_release("v3.2", "", pack_part(2, 1)) + "]", 3, 2},
      {"newer release's pack wins", "[" + listed_release("v3.2", "", pack_part(2, 1)) + "," + listed_release("v3.3", "", two) + "]", 3, 2},
      {"a part missing: that release has none",
       "[" + listed_release("v3.3", "", pack_part(3, 1) + "," + pack_part(3, 3)) + "," + listed_release("v3.2", "", pack_part(2, 1)) + "]", 2, 1},
      {"a part without its signature", "[" + listed_release("v3.3", "", pack_part(3, 1) + "," + pack_part(3, 2, false)) + "]", 0, 0},
      {"a signature too big to be one", "[" + listed_release("v3.3", "", pack_part(3, 1, true, "", 5000)) + "]", 0, 0},
      {"a bad digest", "[" + listed_release("v3.3", "", pack_part(3, 1, true, ",\"digest\":\"sha256:x\"")) + "]", 0, 0},
      {"two packs in one release: the higher one", "[" + listed_release("v3.3", "", pack_part(2, 1) + "," + two) + "]", 3, 2},
      {"draft passed over", "[" + listed_release("v3.4", ",\"draft\":true", pack_part(4, 1)) + "," + listed_release("v3.3", "", two) + "]", 3, 2},
      {"names that are no part",
       "[" + listed_release("v3.3", "", "{\"name\":\"hd-pack-03-1.zip\",\"size\":5,\"browser_download_url\":\"https://d/a\"},"
                             "{\"name\":\"hd-pack-3-0.zip\",\"size\":5,\"browser_download_url\":\"https://d/a\"},"
                             "{\"name\":\"hd-pack-3-1.zip.zip\",\"size\":5,\"browser_download_url\":\"https://d/a\"},"
                             "{\"name\":\"hd-pack-99999999999-1.zip\",\"size\":5,\"browser_download_url\":\"https://d/a\"}") + "]",
       0, 0},
      {"no pack anywhere", "[" + listed_release("v3.3") + "]", 0, 0},
      {"not a list", "{}", 0, 0},
  };
  for (const Case &c : cases) {
    // Static, so it still holds the previous row's result. A row expecting 0 and 0 after one that
    // found a pack therefore also proves that the call resets the plan.
    static PackPlan plan;
    int got = assets_pack(c.json.c_str(), c.json.size(), &plan);
    // The comparison yields 0 or 1, so the return value must be exactly 1 when a pack is found.
    EXPECT_EQ(c.number != 0, got) << c.what;
    EXPECT_EQ(c.number, plan.number) << c.what;
    EXPECT_EQ(c.parts, plan.parts) << c.what;
  }
  // The parts in their order, with what the tool needs of each.
  std::string digest = ",\"digest\":\"sha256:" + std::string(62, '0') + "cd\"";
  // Part 2 is listed first and alone carries a digest, so the checks below fail if slots follow
  // the order of the list.
  std::string json = "[" + listed_release("v3.3", "", pack_part(3, 2, true, digest) + "," + pack_part(3, 1)) + "]";
  // A separate object from the plan inside the loop, starting out zeroed.
  static PackPlan plan;
  ASSERT_EQ(1, assets_pack(json.c_str(), json.size(), &plan));
  // Slot 0 holds part 1: slots count from 0, parts from 1.
  EXPECT_EQ(1000, plan.part[0].size);
  EXPECT_STREQ("https://d/hd-pack-3-1.zip", plan.part[0].url);
  EXPECT_STREQ("https://d/hd-pack-3-1.zip.minisig", plan.part[0].sig_url);
  // A part without a digest is still accepted; the flag records that there is none to compare.
  EXPECT_EQ(0, plan.part[0].has_digest);
  EXPECT_EQ(2000, plan.part[1].size);
  EXPECT_EQ(1, plan.part[1].has_digest);
  EXPECT_EQ(0xcd, plan.part[1].sha256[31]);
  EXPECT_EQ(300, plan.part[1].sig_size);
}

// Runs release_text over texts with control characters, once into a separate buffer and once onto
// the text itself. A control character becomes one space, even where UTF-8 spends two bytes on it,
// as with C2 9B; C2 A0 lies just past that range and is kept. Of an escape sequence only the
// escape byte is replaced, so [2J remains as ordinary text.
TEST(LnchAssets, EveryTextOfTheListIsCleanedByOneRule) {
  struct Case {
    const char *what, *in;
    // Counts the terminating zero: with 6, "v3.3", the space and the zero fill the buffer and
    // "long" is dropped.
    size_t size;
    const char *out;
  } cases[] = {
      {"plain text untouched", "v3.3 Classic", 32, "v3.3 Classic"},
      {"line feed and carriage return", "v3\nupdate=done\r", 32, "v3 update=done "},
      {"escape and DEL", "a\x1b[2Jb\x7f", 32, "a [2Jb "},
      {"C1 control: two bytes, one space", "a\xc2\x9b" "31mb", 32, "a 31mb"},
      {"other Latin-1 kept", "caf\xc3\xa9 \xc2\xa0", 32, "caf\xc3\xa9 \xc2\xa0"},
      {"cut to the size", "v3.3\x01long", 6, "v3.3 "},
      {"a lone 0xC2 at the end", "a\xc2", 32, "a\xc2"},
  };
  for (const Case &c : cases) {
    char out[32];
    // Passes the row's size instead of the buffer's 32 bytes, otherwise the cut row would not be
    // cut.
    release_text(out, c.size, c.in);
    EXPECT_STREQ(c.out, out) << c.what;
    char same[32];
    // Copies the input whole, so the cutting is left to the call below, which reads and writes the
    // same buffer.
    snprintf(same, sizeof same, "%s", c.in);
    release_text(same, c.size, same);
    EXPECT_STREQ(c.out, same) << c.what << " (in place)";
  }
}
