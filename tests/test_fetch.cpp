// The one download: a real curl against the suite's server, each sink of a
// chain of one or two seeing every byte of the file once and in order on a
// thread of its own, the part kept from a cut transfer first, then what the
// continued one brings; the file is larger than the blocks a sink may fall
// behind by, so they go round, and a slow second sink makes the writer wait
// for it without a block lost or seen twice. A chain longer than two is
// refused before anything is fetched.
#include <gtest/gtest.h>
#include <errno.h>
#include <sched.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "fetch.h"
#include "support/release_server.h"
#include "support/scratch_dir.h"

class Fetch : public ScratchDir {};

// Every byte the sink was given, in order.
static void keep(const unsigned char *p, size_t n, void *ctx) {
  ((std::string *)ctx)->append((const char *)p, n);
}

// The second sink of a chain: as keep, but slow now and then, so that the
// first runs ahead of it by the whole ring.
static void keep_slowly(const unsigned char *p, size_t n, void *ctx) {
  std::string *s = (std::string *)ctx;
  if (s->size() % (5u << 17) < n) sched_yield(), usleep(2000);
  s->append((const char *)p, n);
}

TEST_F(Fetch, TheSinkSeesTheFileOnceInOrderAcrossACut) {
  std::string skip = release_server_unusable();
  if (!skip.empty()) GTEST_SKIP() << skip;
  ASSERT_EQ(mkdir("served", 0755), 0);
  std::string body(3 * 1024 * 1024 + 777, 0);
  unsigned x = 3;
  for (char &c : body) c = (char)((x = x * 1103515245u + 12345u) >> 24);
  ASSERT_TRUE(write_file("served/big.zip", body));
  ReleaseServer server("folder", (dir + "/served").c_str());
  ASSERT_TRUE(server.ok) << server.why;
  std::string url = release_url("/dl/big.zip");
  long long size = (long long)body.size();

  for (int chain = 1; chain <= 2; chain++) {
    SCOPED_TRACE(std::to_string(chain) + " sinks");
    remove("big.part");
    ASSERT_TRUE(write_file("served/big.zip.how", "cut"));
    std::string seen, seen_too;
    FetchSink second{keep_slowly, &seen_too};
    FetchSink sink{keep, &seen, chain == 2 ? &second : nullptr};
    FetchEnd end{};
    EXPECT_EQ(fetch_url_to(url.c_str(), "big.part", size, nullptr, nullptr, -1, &sink, &end),
              FETCH_BROKE);
    std::string part = read_file("big.part");
    ASSERT_GT(part.size(), 0u);
    ASSERT_LT(part.size(), body.size());
    EXPECT_EQ(end.have, (long long)part.size());
    EXPECT_TRUE(seen == part) << "the sink saw " << seen.size() << " bytes of " << part.size();
    if (chain == 2) {
      EXPECT_TRUE(seen_too == part) << "the second saw " << seen_too.size() << " bytes";
    }

    ASSERT_EQ(remove("served/big.zip.how"), 0);
    seen.clear();
    seen_too.clear();
    EXPECT_EQ(fetch_url_to(url.c_str(), "big.part", size, nullptr, nullptr, -1, &sink, &end),
              FETCH_WHOLE);
    EXPECT_EQ(end.have, size);
    EXPECT_TRUE(read_file("big.part") == body);
    EXPECT_TRUE(seen == body) << "the sink saw " << seen.size() << " bytes of " << body.size();
    if (chain == 2) {
      EXPECT_TRUE(seen_too == body) << "the second saw " << seen_too.size() << " bytes of " << body.size();
    }
  }

  // Three sinks: more than the feed takes.
  std::string a, b, c;
  FetchSink third{keep, &c}, second{keep, &b, &third}, first{keep, &a, &second};
  FetchEnd end{};
  remove("big.part");
  EXPECT_EQ(fetch_url_to(url.c_str(), "big.part", size, nullptr, nullptr, -1, &first, &end), FETCH_DISK);
  EXPECT_EQ(end.error, EINVAL);
  EXPECT_TRUE(a.empty() && b.empty() && c.empty());
}
