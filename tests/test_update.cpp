// The version order of release tags and the update hooks of this build.
#include <gtest/gtest.h>
#include <string.h>

#include "update.h"

// Pins the order update_newer gives release tags, including cases that plain number order would
// get wrong: v1.0 beats v26.0, a release beats its own nightlies, and v1.10 beats v1.9. Equal
// tags, or two without a leading v, are not newer than each other.
TEST(UpdateVersionOrder, Newer) {
  struct Case {
    const char *a, *b;
    int newer;
  } cases[] = {
      {"v1.0", "v26.0", 1},
      {"v26.0", "v1.0", 0},
      {"v25.0", "v26.0", 1},
      {"v1", "v999", 1},
      {"v1.2", "v1.2-nightly5", 1},
      {"v1.2-nightly5", "v1.2", 0},
      {"v1.2-nightly12", "v1.2-nightly7", 1},
      {"v1.10", "v1.9", 1},
      {"V2.0", "v1.9", 1},
      {"v3.2", "v3.2", 0},
      {"1.2", "", 0},
      {"", "1.2", 0},
      {"v1", "1.2", 1},
      {"v1", "", 1},
      {nullptr, "v1", 0},
      {"v1", nullptr, 1},
      {"x9", "v1", 0},
  };
  for (const Case &c : cases)
    EXPECT_EQ(c.newer, update_newer(c.a, c.b))
        << (c.a ? c.a : "(null)") << " newer than " << (c.b ? c.b : "(null)");
}

TEST(UpdateVersionOrder, Keys) {
  struct Case {
    const char *tag;
    // The major counts in steps of 100000000 and the minor in steps of 100000; the rest is the
    // nightly number, or 9999 for a release. So v3.2 gives 100300209999, above nightly42's
    // 100300200042. Tags without a v give -1, below every other key here.
    long long key;
  } cases[] = {
      {"v3.2", 1003LL * 100000000 + 2 * 100000 + 9999},
      {"v3.2-nightly", 1003LL * 100000000 + 2 * 100000},
      {"v3.2-nightly42-nightly7", 1003LL * 100000000 + 2 * 100000 + 42},
      {"v26", 26LL * 100000000 + 9999},
      {"v", 1000LL * 100000000 + 9999},
      {"v.5", 1000LL * 100000000 + 5 * 100000 + 9999},
      {"v3-5", 1003LL * 100000000 + 9999},
      {"1.2", -1},
      {"", -1},
      {nullptr, -1},
  };
  for (const Case &c : cases)
    EXPECT_EQ(c.key, version_key(c.tag)) << (c.tag ? c.tag : "(null)");
  // Huge numbers are held, never wrapped into negative keys.
  long long huge = version_key("v99999999999999999999999.99999999999999999999-nightly99999999999999999");
  EXPECT_GT(huge, version_key("v26.0"));
  EXPECT_GT(huge, 0);
}
