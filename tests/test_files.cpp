// The file module: only regular files are read (a pipe, a device or a folder
// is refused at once, never waited on), and a write replaces a file whole
// through a temporary file of its own, so writers never share a name and a
// reader never sees half a file.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "files.h"
#include "support/port_tree.h"
#include "support/scratch_dir.h"

namespace {

class Files : public ScratchDir {};

TEST_F(Files, OnlyRegularFilesAreRead) {
  ASSERT_TRUE(write_file("plain", "hello"));
  ASSERT_TRUE(write_file("empty", ""));
  ASSERT_TRUE(write_file("big", std::string(5000, 'b')));
  ASSERT_EQ(mkfifo("pipe", 0644), 0);
  ASSERT_EQ(mkdir("folder", 0755), 0);
  ASSERT_EQ(symlink("/dev/zero", "zero"), 0);
  ASSERT_EQ(symlink("plain", "link"), 0);
  ASSERT_EQ(symlink("nowhere", "dangling"), 0);
  struct Case {
    const char *path;
    int all;           // file_read_all with a limit of 4096
    const char *text;  // what it read
    long start;        // file_read_start into 8 bytes
  } cases[] = {
      {"plain", 1, "hello", 5},   {"empty", 1, "", 0},     {"link", 1, "hello", 5},
      {"big", -1, "", 7},         {"missing", 0, "", -1},  {"dangling", 0, "", -1},
      {"pipe", -1, "", -1},       {"folder", -1, "", -1},  {"zero", -1, "", -1},
      {"plain/under", 0, "", -1},
  };
  for (const Case &c : cases) {
    char *text = nullptr;
    size_t len = 99;
    EXPECT_EQ(file_read_all(c.path, 4096, &text, &len), c.all) << c.path;
    EXPECT_EQ(text ? std::string(text, len) : std::string(), c.text) << c.path;
    if (c.all != 1) {
      EXPECT_EQ(text, nullptr) << c.path;
      EXPECT_EQ(len, 0u) << c.path;
    }
    free(text);
    char start[8];
    EXPECT_EQ(file_read_start(c.path, start, sizeof start), c.start) << c.path;
    EXPECT_EQ(file_regular(c.path), c.start >= 0) << c.path;
  }
}

TEST_F(Files, WriteReplacesWholeKeepingTheMode) {
  ASSERT_TRUE(write_file("settings.ini", "old"));
  chmod("settings.ini", 0600);
  ASSERT_TRUE(write_file("elsewhere", "keep"));
  ASSERT_EQ(symlink("elsewhere", "linked.ini"), 0);

  EXPECT_EQ(file_write("settings.ini", "new", 3), 1);
  EXPECT_EQ(read_file("settings.ini"), "new");
  struct stat st;
  ASSERT_EQ(stat("settings.ini", &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u) << "the file keeps its permissions";
  EXPECT_EQ(file_write("fresh.ini", "x", 1), 1);
  ASSERT_EQ(stat("fresh.ini", &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);

  // A link in the file's place is replaced, never written through.
  EXPECT_EQ(file_write("linked.ini", "mine", 4), 1);
  EXPECT_EQ(read_file("elsewhere"), "keep");
  ASSERT_EQ(lstat("linked.ini", &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));

  // A name too long for the temporary file is refused, not cut.
  std::string long_path = "./" + std::string(1094, 'a');
  EXPECT_EQ(file_write(long_path.c_str(), "x", 1), 0);
  EXPECT_EQ(temp_files_of("settings.ini") + temp_files_of("fresh.ini") + temp_files_of("linked.ini"),
            "");
}

// Two writers at once (two launchers, or the game and the launcher): every
// write lands whole, none fails for the other's temporary file, and the file
// is always one of the two texts.
TEST_F(Files, WritersAtOnceNeverFailOrMix) {
  const std::string a(20000, 'a'), b(30000, 'b');
  ASSERT_TRUE(write_file("settings.ini", a));
  int failed = 0, mixed = 0;
  auto writer = [&](const std::string &text) {
    for (int i = 0; i < 200; i++)
      if (!file_write("settings.ini", text.data(), text.size())) __atomic_add_fetch(&failed, 1, __ATOMIC_RELAXED);
  };
  std::thread one(writer, a), two(writer, b);
  for (int i = 0; i < 200; i++) {
    std::string now = read_file("settings.ini");
    if (now != a && now != b) mixed++;
  }
  one.join();
  two.join();
  EXPECT_EQ(failed, 0);
  EXPECT_EQ(mixed, 0);
  EXPECT_EQ(temp_files_of("settings.ini"), "");
}

}  // namespace

// The free space of a folder's file system, as a writer sees it; none for
// a folder that is not there.
TEST_F(Files, FreeSpaceOfAFolder) {
  long long here = file_free_space(".");
  EXPECT_GT(here, 0);
  ASSERT_EQ(mkdir("sub", 0755), 0);
  long long sub = file_free_space("sub");
  EXPECT_GT(sub, 0) << "the same file system";
  EXPECT_EQ(file_free_space("missing"), -1);
  EXPECT_EQ(file_free_space("missing/deeper"), -1);
}
