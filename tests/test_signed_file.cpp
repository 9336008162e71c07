// The one check of a signed download: every refusal in the order the checks
// run, with keys and signatures made by the real minisign.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sodium.h>
#include <string.h>

#include <string>

#include "files.h"
#include "signed_file.h"
#include "support/scratch_dir.h"
#include "support/signer.h"

class SignedFile_ : public ScratchDir {};

// The caller's word: the trusted comment names version v3.3; counts its calls.
struct Word {
  int calls;
};
static int names_v33(const Minisig *sig, void *ctx) {
  ((Word *)ctx)->calls++;
  char v[32];
  return minisig_comment_word(sig, "version:", v, sizeof v) && strcmp(v, "v3.3") == 0;
}

TEST_F(SignedFile_, RefusesEachFaultInItsOrder) {
  Signer port, stranger;
  std::string body(100000, 'u');
  ASSERT_TRUE(write_file("update.zip", body));
  ASSERT_TRUE(port.sign("update.zip", "good.minisig", "version:v3.3"));
  ASSERT_TRUE(port.sign("update.zip", "old.minisig", "version:v3.1"));
  ASSERT_TRUE(stranger.sign("update.zip", "stranger.minisig", "version:v3.3"));
  std::string tampered = body;
  tampered[5000] ^= 1;
  ASSERT_TRUE(write_file("tampered.zip", tampered));
  {
    // The comment of one signature under another's global signature.
    std::string s = read_file("good.minisig");
    size_t at = s.find("trusted comment: version:v3.3");
    ASSERT_NE(std::string::npos, at);
    s.replace(at, strlen("trusted comment: version:v3.3"), "trusted comment: version:v3.4");
    ASSERT_TRUE(write_file("altered.minisig", s));
  }
  ASSERT_TRUE(write_file("garbage.minisig", "untrusted comment: x\nnot base64\n"));
  std::string k = read_file(port.pub());
  MinisigKey key;
  ASSERT_TRUE(minisig_key_parse(k.data(), k.size(), &key));
  SignedWant right{(long long)body.size(), 1, {}};
  crypto_hash_sha256(right.sha256, (const unsigned char *)body.data(), body.size());
  SignedWant no_digest = right, other_digest = right, longer = right;
  no_digest.has_digest = 0;
  other_digest.sha256[0] ^= 1;
  longer.size++;
  struct Case {
    const char *what, *sig, *file;
    const SignedWant *want;
    int expect;
    int word_asked;  // 1 when the caller's word must have been asked
  } cases[] = {
      {"all holds", "good.minisig", "update.zip", &right, SIGNED_OK, 1},
      {"all holds, no digest listed", "good.minisig", "update.zip", &no_digest, SIGNED_OK, 1},
      {"unreadable signature", "garbage.minisig", "update.zip", &right, SIGNED_BAD_SIGNATURE, 0},
      {"no file", "good.minisig", "missing.zip", &right, SIGNED_NO_FILE, 0},
      {"another size", "good.minisig", "update.zip", &longer, SIGNED_WRONG_SIZE, 0},
      {"another key", "stranger.minisig", "update.zip", &right, SIGNED_OTHER_KEY, 0},
      {"a tampered byte", "good.minisig", "tampered.zip", &right, SIGNED_BAD_FILE, 0},
      {"an altered comment", "altered.minisig", "update.zip", &right, SIGNED_BAD_COMMENT, 0},
      {"signed for another version", "old.minisig", "update.zip", &right, SIGNED_WRONG_WORD, 1},
      // The word is asked before the digest: a signature for another
      // release says so even when the digest differs too.
      {"another version and digest", "old.minisig", "update.zip", &other_digest,
       SIGNED_WRONG_WORD, 1},
      {"another digest", "good.minisig", "update.zip", &other_digest, SIGNED_WRONG_DIGEST, 1},
  };
  for (const Case &c : cases) {
    std::string s = read_file(c.sig);
    Fd fd(file_open(c.file));
    Word w{0};
    EXPECT_EQ(c.expect, signed_file_check(fd.fd, s.data(), s.size(), &key, c.want, names_v33, &w))
        << c.what;
    EXPECT_EQ(c.word_asked, w.calls) << c.what;
  }
}

// With the hashes made while the file was written, the file's own bytes are
// not what is checked: the hashes are, and they must cover exactly its size.
// A legacy signature, over the bytes themselves, still reads the file.
TEST_F(SignedFile_, HashesMadeWhileWritingStandForTheFile) {
  Signer port;
  std::string body(300000, 'h');
  body[123456] = 'q';
  std::string other = body;
  other[7] ^= 1;
  ASSERT_TRUE(write_file("update.zip", body));
  ASSERT_TRUE(port.sign("update.zip", "ed.minisig", "version:v3.3"));
  ASSERT_TRUE(port.sign("update.zip", "legacy.minisig", "version:v3.3", true));
  std::string k = read_file(port.pub());
  MinisigKey key;
  ASSERT_TRUE(minisig_key_parse(k.data(), k.size(), &key));
  SignedWant want{(long long)body.size(), 1, {}};
  crypto_hash_sha256(want.sha256, (const unsigned char *)body.data(), body.size());
  struct Case {
    const char *what, *sig;
    std::string hashed;  // the bytes the hashes were made over, in two writes
    int expect;
  } cases[] = {
      {"the bytes written", "ed.minisig", body, SIGNED_OK},
      {"other bytes than signed", "ed.minisig", other, SIGNED_BAD_FILE},
      {"fewer bytes than the file", "ed.minisig", body.substr(0, 1000), SIGNED_WRONG_SIZE},
      {"legacy: the file is read", "legacy.minisig", other, SIGNED_OK},
  };
  for (const Case &c : cases) {
    SignedHash h;
    signed_hash_start(&h, 1);
    size_t half = c.hashed.size() / 2;
    signed_hash_bytes((const unsigned char *)c.hashed.data(), half, &h);
    signed_hash_bytes((const unsigned char *)c.hashed.data() + half, c.hashed.size() - half, &h);
    std::string s = read_file(c.sig);
    Fd fd(file_open("update.zip"));
    Word w{0};
    EXPECT_EQ(c.expect, signed_file_check_hashed(fd.fd, s.data(), s.size(), &key, &want,
                                                 names_v33, &w, &h))
        << c.what;
  }
}
