// Which release an update would come from, as the release list's assets say.
#include <gtest/gtest.h>

#include <string>

#include "lnch_assets.h"

// One release of the list, with the Linux zip and its signature unless the
// caller gives other assets.
static std::string rel(const std::string &tag, const std::string &more = "",
                       const std::string &assets = "") {
  std::string a = assets;
  if (a.empty())
    a = "{\"name\":\"L-" + tag + "-linux-x86_64.zip\",\"size\":1000,"
        "\"browser_download_url\":\"https://dl.example/" + tag + ".zip\"},"
        "{\"name\":\"L-" + tag + "-linux-x86_64.zip.minisig\",\"size\":300,"
        "\"browser_download_url\":\"https://dl.example/" + tag + ".zip.minisig\"}";
  // more comes first: of two members of one name, the first counts.
  return "{\"tag_name\":\"" + tag + "\"" + more + ",\"draft\":false,\"prerelease\":false" +
         ",\"assets\":[" + a + "]}";
}

static std::string zip_asset(const std::string &name, const std::string &extra) {
  return "{\"name\":\"" + name + "\",\"size\":1000,\"browser_download_url\":\"https://d/z\"" +
         extra + "}";
}
static std::string sig_asset(const std::string &name) {
  return "{\"name\":\"" + name + "\",\"size\":300,\"browser_download_url\":\"https://d/s\"}";
}

TEST(Assets, TheNewestSignedLinuxRelease) {
  const std::string digest = "sha256:" + std::string(62, '0') + "aB";
  struct Case {
    const char *what;
    std::string json;
    const char *tag;  // "" none
  } cases[] = {
      {"newest of several, in any order", "[" + rel("v3.2") + "," + rel("v3.10") + "," + rel("v3.3") + "]", "v3.10"},
      {"draft and prerelease passed over",
       "[" + rel("v3.4", ",\"draft\":true") + "," + rel("v3.5", ",\"prerelease\":true") + "," + rel("v3.3") + "]", "v3.3"},
      {"newer release without a Linux zip",
       "[" + rel("v3.4", "", sig_asset("L-v3.4-linux-x86_64.zip.minisig") + "," + zip_asset("L-v3.4-windows.zip", "")) + "," + rel("v3.3") + "]", "v3.3"},
      {"newer release without the signature",
       "[" + rel("v3.4", "", zip_asset("L-v3.4-linux-x86_64.zip", "")) + "," + rel("v3.3") + "]", "v3.3"},
      {"signature of another zip",
       "[" + rel("v3.4", "", zip_asset("A-linux-x86_64.zip", "") + "," + sig_asset("B-linux-x86_64.zip.minisig")) + "]", ""},
      {"well-formed digest kept",
       "[" + rel("v3.4", "", zip_asset("A-linux-x86_64.zip", ",\"digest\":\"" + digest + "\"") + "," + sig_asset("A-linux-x86_64.zip.minisig")) + "]", "v3.4"},
      {"bad digest: the release is passed over",
       "[" + rel("v3.4", "", zip_asset("A-linux-x86_64.zip", ",\"digest\":\"sha256:abc\"") + "," + sig_asset("A-linux-x86_64.zip.minisig")) + "]", ""},
      {"ftp address", "[" + rel("v3.4", "", "{\"name\":\"A-linux-x86_64.zip\",\"size\":5,\"browser_download_url\":\"ftp://d/z\"}," + sig_asset("A-linux-x86_64.zip.minisig")) + "]", ""},
      {"size zero", "[" + rel("v3.4", "", "{\"name\":\"A-linux-x86_64.zip\",\"size\":0,\"browser_download_url\":\"https://d/z\"}," + sig_asset("A-linux-x86_64.zip.minisig")) + "]", ""},
      {"size a text", "[" + rel("v3.4", "", "{\"name\":\"A-linux-x86_64.zip\",\"size\":\"5\",\"browser_download_url\":\"https://d/z\"}," + sig_asset("A-linux-x86_64.zip.minisig")) + "]", ""},
      {"fractional size", "[" + rel("v3.4", "", "{\"name\":\"A-linux-x86_64.zip\",\"size\":5.5,\"browser_download_url\":\"https://d/z\"}," + sig_asset("A-linux-x86_64.zip.minisig")) + "]", ""},
      {"tag without its letter", "[" + rel("3.9") + "," + rel("v3.1") + "]", "v3.1"},
      {"tag too long", "[" + rel("v3." + std::string(40, '1')) + "]", ""},
      {"not a list", "{\"message\":\"Not Found\"}", ""},
      {"cut JSON", ("[" + rel("v3.3")).substr(0, 60), ""},
      {"empty list", "[]", ""},
  };
  for (const Case &c : cases) {
    UpdateAsset a;
    int got = assets_latest(c.json.c_str(), c.json.size(), &a);
    EXPECT_EQ(c.tag[0] != 0, got) << c.what;
    EXPECT_STREQ(c.tag, a.tag) << c.what;
  }
  std::string one = "[" + rel("v3.4", "", zip_asset("A-linux-x86_64.zip", ",\"digest\":\"" + digest + "\"") + "," + sig_asset("A-linux-x86_64.zip.minisig")) + "]";
  UpdateAsset a;
  ASSERT_EQ(1, assets_latest(one.c_str(), one.size(), &a));
  EXPECT_STREQ("https://d/z", a.zip_url);
  EXPECT_STREQ("https://d/s", a.sig_url);
  EXPECT_EQ(1000, a.size);
  EXPECT_EQ(300, a.sig_size);
  EXPECT_EQ(1, a.has_digest);
  EXPECT_EQ(0xAB, a.sha256[31]);
}

TEST(Assets, OnlyHttpsOrTheLocalMachine) {
  struct Case {
    const char *url;
    int ok;
  } cases[] = {
      {"https://github.com/o/r/releases/download/v3.3/L.zip", 1},
      {"http://127.0.0.1:47617/dl/L.zip", 1},
      {"http://localhost/dl/L.zip", 1},
      {"http://localhost", 1},
      {"http://example.com/L.zip", 0},
      {"http://127.0.0.1.example.com/L.zip", 0},
      {"http://localhost:80@example.com/L.zip", 0},
      {"ftp://example.com/L.zip", 0},
      {"file:///etc/passwd", 0},
      {"HTTPS://example.com/L.zip", 0},
      {"https://", 0},
      {"https:///path", 0},
      {"https://exa mple.com/", 0},
      {"https://example.com/\nX: y", 0},
      {"", 0},
      {nullptr, 0},
  };
  for (const Case &c : cases)
    EXPECT_EQ(c.ok, asset_url_allowed(c.url)) << (c.url ? c.url : "(null)");
}
