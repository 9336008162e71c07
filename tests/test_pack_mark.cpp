// The HD pack's mark: what the game and the launcher read as a whole pack,
// and that the tool's mark reads back as its pack.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "pack_mark.h"
#include "support/port_tree.h"
#include "support/scratch_dir.h"
#include "support/show_text.h"

namespace {

class PackMark : public ScratchDir {};

TEST_F(PackMark, WrittenMarkReadsBackAndOnlyANumberNamesAPack) {
  ASSERT_EQ(pack_mark_write(".", 7), 1);
  EXPECT_EQ(read_file("hd-pack.txt"), "hd-pack 7\n");
  EXPECT_EQ(pack_mark_read("."), 7);
  pack_mark_remove(".");
  EXPECT_EQ(pack_mark_read("."), 0);
  EXPECT_NE(access("hd-pack.txt", F_OK), 0);

  struct Case {
    const char *mark;  // null: no mark at all
    int number;
  } cases[] = {
      {"hd-pack 3\n", 3},
      {"hd-pack\t 12 and more\r\n", 12},
      {"hd-pack 2147483647", 2147483647},
      {"hd-pack 2147483648", 0},
      {"hd-pack 99999999999\n", 0},
      {"hd-pack 0\n", 0},
      {"hd-pack -3\n", 0},
      {"hd-pack\n", 0},
      {" hd-pack 3\n", 0},
      {"textures\n", 0},
      {"", 0},
      {nullptr, 0},
  };
  for (const Case &c : cases) {
    if (c.mark) ASSERT_TRUE(write_file("hd-pack.txt", c.mark));
    else unlink("hd-pack.txt");
    EXPECT_EQ(pack_mark_read("."), c.number) << show(c.mark);
    EXPECT_EQ(pack_number(c.mark), c.number) << show(c.mark);
  }
  // A folder where the mark should be names no pack, and takes no mark.
  unlink("hd-pack.txt");
  ASSERT_EQ(mkdir("hd-pack.txt", 0755), 0);
  EXPECT_EQ(pack_mark_read("."), 0);
  EXPECT_EQ(pack_mark_write("missing-folder", 3), 0);
}

}  // namespace
