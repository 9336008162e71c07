// The port's key file: a key minisign made is read, anything else is no key.
#include <gtest/gtest.h>
#include <string.h>
#include <sys/stat.h>

#include <string>

#include "port_key.h"
#include "support/port_tree.h"
#include "support/scratch_dir.h"
#include "support/signer.h"

namespace {

class PortKey : public ScratchDir {};

TEST_F(PortKey, ReadsTheMaintainersKeyAndNothingElse) {
  Signer maintainer;
  std::string pub = read_file(maintainer.pub());
  ASSERT_TRUE(write_file("update.pub", pub));
  MinisigKey key, want;
  ASSERT_EQ(minisig_key_parse(pub.data(), pub.size(), &want), 1);
  ASSERT_EQ(port_key_load("update.pub", &key), 1);
  EXPECT_EQ(memcmp(&key, &want, sizeof key), 0);

  ASSERT_TRUE(write_file("junk.pub", "untrusted comment: minisign public key\nnot base64\n"));
  // A key with more than a key file's bytes after it is refused whole, not
  // read as far as it fits.
  ASSERT_TRUE(write_file("long.pub", pub + std::string(MINISIG_FILE_MAX, '\n')));
  ASSERT_EQ(mkdir("folder.pub", 0755), 0);
  for (const char *path : {"missing.pub", "junk.pub", "long.pub", "folder.pub"}) {
    memset(&key, 0x5a, sizeof key);
    EXPECT_EQ(port_key_load(path, &key), 0) << path;
    static const MinisigKey zero{};
    EXPECT_EQ(memcmp(&key, &zero, sizeof key), 0) << path << ": left filled";
  }
}

}  // namespace
