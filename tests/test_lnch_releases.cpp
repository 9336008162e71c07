// The release list through real curl against the suite's HTTP server, in
// temporary copies of the sample port. These tests also run under
// ThreadSanitizer (ctest -L threads).
#include <dirent.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "lnch_state.h"
#include "lnch_work.h"
#include "support/release_server.h"
#include "support/work_fixture.h"

namespace {

class Releases : public WorkFixture {};

}  // namespace

// The process ids of this process's children whose name is name (running or
// ended and not yet waited for).
static std::vector<int> children_named(const char *name) {
  std::vector<int> found;
  DIR *d = opendir("/proc");
  while (struct dirent *e = d ? readdir(d) : nullptr) {
    std::string stat = read_file(std::string("/proc/") + e->d_name + "/stat");
    size_t open_paren = stat.find('('), close_paren = stat.rfind(')');
    if (open_paren == std::string::npos || close_paren == std::string::npos) continue;
    int ppid = -1;
    char state = 0;
    sscanf(stat.c_str() + close_paren + 1, " %c %d", &state, &ppid);
    if (ppid == getpid() && stat.substr(open_paren + 1, close_paren - open_paren - 1) == name)
      found.push_back(atoi(e->d_name));
  }
  if (d) closedir(d);
  return found;
}

TEST_F(Releases, TooLargeReleaseListLeavesNoChildBehind) {
  std::string skip = release_server_unusable();
  if (!skip.empty()) GTEST_SKIP() << skip;
  built();
  ReleaseServer server("huge");
  ASSERT_TRUE(server.ok) << server.why;
  work_init("");
  work_start();
  wait_done();
  EXPECT_EQ(copy().st.online, 0);
  EXPECT_EQ(children_named("curl"), std::vector<int>{}) << "curl left running or unreaped";
}
