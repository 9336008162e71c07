// Signatures of downloaded files: keys and signatures made by the real
// minisign, checked by our verifier, with minisign -V as the referee.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sodium.h>
#include <string.h>

#include <string>

#include "files.h"
#include "minisig.h"
#include "support/scratch_dir.h"
#include "support/signer.h"

// The file tests name their files without a folder, so they depend on the current directory;
// minisign is run in "." to find the same ones.
class Minisig_ : public ScratchDir {};

// Reads a key and a signature file and checks file with them: MINISIG_*,
// or -1 when one of the two files does not parse.
static int check_files(const std::string &pub, const std::string &sig, const std::string &file,
                       unsigned char *sha = nullptr, Minisig *parsed = nullptr) {
  // The key is parsed first and || stops at the first failure, so on -1 nothing is checked, and
  // sha and parsed stay as the caller left them.
  std::string k = read_file(pub), s = read_file(sig);
  MinisigKey key;
  // One object serves every call, so calls must not overlap; a caller that needs the parsed fields
  // takes them through parsed.
  static Minisig m;
  if (!minisig_key_parse(k.data(), k.size(), &key) || !minisig_parse(s.data(), s.size(), &m))
    return -1;
  // Copied before the check: a filled parsed only says that the signature file could be read, and
  // the return value says whether it holds.
  if (parsed) *parsed = m;
  Fd fd(file_open(file.c_str()));
  return minisig_check(&key, &m, fd.fd, sha);
}

static int minisign_accepts(const std::string &pub, const std::string &sig,
                            const std::string &file) {
  // By default minisign looks for the signature under the file's own name plus .minisig; -x is
  // needed because several signatures here belong to one update.zip.
  return run_prog({"minisign", "-V", "-q", "-p", pub, "-x", sig, "-m", file}, ".").code == 0;
}

// Each case is judged twice. minisign's exit code only says yes or no, so it confirms that a fault
// is refused, while the kind of fault is checked on our verifier alone.
TEST_F(Minisig_, AgreesWithMinisignOnEveryFormAndFault) {
  Signer maintainer, stranger;
  std::string big(3 << 20, 'z');  // more than one read block
  // A single odd byte past the first megabyte: in a file of equal bytes, a block read twice or out
  // of order would go unnoticed.
  big[2000000] = 'q';
  ASSERT_TRUE(write_file("update.zip", big));
  ASSERT_TRUE(write_file("other.zip", "another file"));
  ASSERT_TRUE(write_file("empty.zip", ""));
  maintainer.sign("update.zip", "ed.minisig", "version:v3.3");
  maintainer.sign("update.zip", "legacy.minisig", "version:v3.3", true);
  maintainer.sign("empty.zip", "empty.minisig", "version:v3.3");
  maintainer.sign("other.zip", "other.minisig", "version:v3.3");
  stranger.sign("update.zip", "stranger.minisig", "version:v3.3");
  // The trusted comment of one signature put on another: the global
  // signature no longer holds.
  maintainer.sign("update.zip", "old.minisig", "version:v3.1");
  {
    std::string a = read_file("ed.minisig"), b = read_file("old.minisig");
    // The + 1 steps over the line feed, so at and bt are where the trusted comment lines start.
    // The result has the first two lines of ed.minisig, a comment neither signature was made with,
    // and the last line of old.minisig. The file's own signature still holds, so the verdict must
    // be MINISIG_BAD_COMMENT and not MINISIG_BAD_FILE.
    size_t at = a.find("\ntrusted comment: ") + 1, bt = b.find("\ntrusted comment: ") + 1;
    std::string swapped = a.substr(0, at) + "trusted comment: version:v3.9\n" +
                          b.substr(b.find('\n', bt) + 1);
    ASSERT_TRUE(write_file("swapped.minisig", swapped));
  }
  std::string tampered = big;
  // Flips the lowest bit, 'z' to '{', and leaves the size alone, so only the content can give it
  // away.
  tampered[1234567] ^= 1;
  ASSERT_TRUE(write_file("tampered.zip", tampered));
  struct Case {
    const char *what, *sig, *file;
    int expect;
  } cases[] = {
      {"prehashed form", "ed.minisig", "update.zip", MINISIG_OK},
      {"legacy form", "legacy.minisig", "update.zip", MINISIG_OK},
      {"empty file", "empty.minisig", "empty.zip", MINISIG_OK},
      {"one tampered byte", "ed.minisig", "tampered.zip", MINISIG_BAD_FILE},
      {"one tampered byte, legacy", "legacy.minisig", "tampered.zip", MINISIG_BAD_FILE},
      {"signature of another file", "other.minisig", "update.zip", MINISIG_BAD_FILE},
      {"another key", "stranger.minisig", "update.zip", MINISIG_OTHER_KEY},
      {"trusted comment swapped", "swapped.minisig", "update.zip", MINISIG_BAD_COMMENT},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(c.expect, check_files(maintainer.pub(), c.sig, c.file)) << c.what;
    EXPECT_EQ(c.expect == MINISIG_OK, minisign_accepts(maintainer.pub(), c.sig, c.file))
        << "minisign on " << c.what;
  }
}

// The digest minisig_check hands out must equal libsodium's own over the same bytes, in both
// forms, since the legacy one signs the file itself and the other a hash of it.
TEST_F(Minisig_, DigestAndVersionComeFromTheSameCheck) {
  Signer maintainer;
  std::string data(1500000, 'a');
  ASSERT_TRUE(write_file("u.zip", data));
  // The tab ends the version word: v3.3 must come back without the file: word after it.
  maintainer.sign("u.zip", "u.minisig", "version:v3.3\tfile:u.zip");
  maintainer.sign("u.zip", "l.minisig", "version:v3.3", true);
  unsigned char want[32];
  crypto_hash_sha256(want, (const unsigned char *)data.data(), data.size());
  for (const char *sig : {"u.minisig", "l.minisig"}) {
    // Zeroed anew for each form, so the first round's digest cannot pass for the second's.
    unsigned char sha[32] = {};
    Minisig m;
    ASSERT_EQ(MINISIG_OK, check_files(maintainer.pub(), sig, "u.zip", sha, &m)) << sig;
    EXPECT_EQ(0, memcmp(sha, want, 32)) << sig;
    char v[32];
    EXPECT_EQ(1, minisig_comment_word(&m, "version:", v, sizeof v)) << sig;
    EXPECT_STREQ("v3.3", v) << sig;
  }
}

// Parsing judges form alone: the comments vary here under one unchanged global signature, and
// those texts must still parse.
TEST(MinisigText, ParsesOnlyWhatMinisignWrites) {
  const std::string key_b64 = "RWTxZkxZgymA/+INnhZMe+v1bul1hWCMqlyYrqlayMXB+az3R5r35Dfz";
  const std::string sig_b64 =
      "RUTxZkxZgymA/2xSWXLHSL1pRsozQG2FSy6kDfg7uZcPZle2GYxxuwdLcTyc0Q01MRIhwAev5fD1hJJc4nL0BaqUqMz"
      "70T99Hgk=";
  const std::string glob =
      "jK4wAcrE9aBHo0S9tm/B7rW8bPJ9d3GSnLUYF/zMcDirdA27pSXPncAJs33zpKCn9eQ02//eVAAI0oy8YzE6Bw==";
  std::string legacy_b64 = sig_b64;
  legacy_b64[1] = 'W';  // "RW" decodes to "Ed": the legacy algorithm
  std::string unknown_b64 = sig_b64;
  // One changed letter keeps the base64 well formed, so the refusal can only come from the
  // algorithm.
  unknown_b64[1] = 'X';
  auto sig = [&](const std::string &s2, const std::string &comment, const std::string &g,
                 const char *nl = "\n") {
    // The same nl ends all four lines; an empty g leaves the fourth one blank.
    return "untrusted comment: x" + std::string(nl) + s2 + nl + "trusted comment: " + comment +
           nl + g + nl;
  };
  // In the rows below, 96 characters decode to 72 of the 74 bytes a signature line holds, so that
  // text is valid base64 but too short; "*=" keeps the length at 100 and spoils one character. The
  // comment with a NUL needs its length spelled out, 12 + 1 + 1 = 14, or the string would end at
  // the NUL.
  struct Case {
    const char *what;
    std::string text;
    int ok, prehashed;
    const char *version;
  } cases[] = {
      {"as minisign writes it", sig(sig_b64, "version:v3.3", glob), 1, 1, "v3.3"},
      {"crlf line ends", sig(sig_b64, "version:v3.3", glob, "\r\n"), 1, 1, "v3.3"},
      {"no final line feed",
       [&] {
         std::string s = sig(sig_b64, "version:v3.3", glob);
         s.pop_back();
         return s;
       }(),
       1, 1, "v3.3"},
      {"legacy", sig(legacy_b64, "a version:v3.4 b", glob), 1, 0, "v3.4"},
      {"no version word", sig(sig_b64, "timestamp:1 file:x", glob), 1, 1, ""},
      {"version glued to a word", sig(sig_b64, "xversion:v3.3", glob), 1, 1, ""},
      {"unknown algorithm", sig(unknown_b64, "version:v3.3", glob), 0, 0, ""},
      {"short signature", sig(sig_b64.substr(0, 96), "version:v3.3", glob), 0, 0, ""},
      {"bad base64", sig(sig_b64.substr(0, 98) + "*=", "version:v3.3", glob), 0, 0, ""},
      {"no trusted comment", "untrusted comment: x\n" + sig_b64 + "\n" + glob + "\n", 0, 0, ""},
      {"no global signature", sig(sig_b64, "version:v3.3", ""), 0, 0, ""},
      {"nul in the comment", sig(sig_b64, std::string("version:v3.3\0x", 14), glob), 0, 0, ""},
      {"carriage return inside the comment", sig(sig_b64, "version:v3.3\rx", glob), 0, 0, ""},
      {"too long", sig(sig_b64, std::string(5000, 'c'), glob), 0, 0, ""},
      {"empty", "", 0, 0, ""},
  };
  for (const Case &c : cases) {
    Minisig m;
    EXPECT_EQ(c.ok, minisig_parse(c.text.data(), c.text.size(), &m)) << c.what;
    // Refused texts are compared too: after a failed parse prehashed must read 0 and the version
    // must come back empty.
    EXPECT_EQ(c.prehashed, m.prehashed) << c.what;
    char v[8];
    minisig_comment_word(&m, "version:", v, sizeof v);
    EXPECT_STREQ(c.version, v) << c.what;
  }
  // A value that does not fit is not cut into another one.
  std::string t = sig(sig_b64, "version:v3.3.1234567", glob);
  Minisig m;
  ASSERT_EQ(1, minisig_parse(t.data(), t.size(), &m));
  char v[8];
  // The value has 12 characters and needs 13 bytes with its NUL; cut to 8 bytes it would read
  // v3.3.12, a believable but different version.
  EXPECT_EQ(0, minisig_comment_word(&m, "version:", v, sizeof v));
  EXPECT_STREQ("", v);

  struct KeyCase {
    const char *what;
    std::string text;
    int ok;
  } keys[] = {
      {"as minisign writes it", "untrusted comment: k\n" + key_b64 + "\n", 1},
      {"crlf", "untrusted comment: k\r\n" + key_b64 + "\r\n", 1},
      {"no comment line", key_b64 + "\n", 0},
      {"a signature instead", "untrusted comment: k\n" + sig_b64 + "\n", 0},
      {"another algorithm", "untrusted comment: k\nRX" + key_b64.substr(2) + "\n", 0},
  };
  for (const KeyCase &k : keys) {
    MinisigKey key;
    // Only the verdict is compared, not the contents of key.
    EXPECT_EQ(k.ok, minisig_key_parse(k.text.data(), k.text.size(), &key)) << k.what;
  }
}
