// What the launcher hands the desktop and takes back: file: URLs of
// folders, dropped items, the Exec line of the applications-menu entry, and
// the id that tells two ports' entries apart. Each encoder is checked
// against its reader, as a desktop would read what it wrote.
#include <gtest/gtest.h>
#include <limits.h>
#include <string.h>

#include <string>
#include <vector>

#include "lnch_link.h"

namespace {

TEST(LnchLink, FolderUrlsReadBackAsTheSamePath) {
  struct Case {
    const char *path, *url;  // url null: refused
  } cases[] = {
      {"/opt/lumarka/game/", "file:///opt/lumarka/game/"},
      // What would end or bend the path for a URL reader is written as %XX,
      // a backslash too: it is a byte of a Linux name, not a separator.
      {"/home/me/Lumarka #2?/game/", "file:///home/me/Lumarka%20%232%3F/game/"},
      {"/games/100% [beta]/\u00e9/", "file:///games/100%25%20%5Bbeta%5D/%C3%A9/"},
      {"/games/a\\b/", "file:///games/a%5Cb/"},
      {"/a/b+c,d;e=f@g:h~i_j-k.l/", "file:///a/b+c,d;e=f@g:h~i_j-k.l/"},
      {"/", "file:///"},
      // Only an absolute folder has a file: URL.
      {"", nullptr},
      {"../rom", nullptr},
      {"C:\\Games\\Lumarka\\", nullptr},
  };
  for (const Case &c : cases) {
    char url[2048] = "junk", back[2048];
    EXPECT_EQ(link_file_url(c.path, url, sizeof url), c.url ? 1 : 0) << c.path;
    EXPECT_STREQ(url, c.url ? c.url : "") << c.path;
    if (!c.url) continue;
    EXPECT_EQ(link_url_path(url, back, sizeof back), 1) << url;
    EXPECT_STREQ(back, c.path) << url;
  }
  // A URL that does not fit is refused whole, never cut.
  char small[20] = "junk";
  EXPECT_EQ(link_file_url("/home/me/a folder/", small, sizeof small), 0);
  EXPECT_STREQ(small, "");
}

TEST(LnchLink, UrlsAndDropsGiveLocalPathsOnly) {
  struct Case {
    const char *text;
    int url;           // link_url_path's result
    int drop;          // link_drop_path's result
    const char *path;  // what both give when they take it
  } cases[] = {
      {"file:///home/me/Game.nds", 1, 1, "/home/me/Game.nds"},
      {"FILE:///home/me/My%20ROMs/Game%25.nds", 1, 1, "/home/me/My ROMs/Game%.nds"},
      {"file://localhost/home/me/Game.nds", 1, 1, "/home/me/Game.nds"},
      {"file:/home/me/Game.nds", 1, 1, "/home/me/Game.nds"},
      {"file:///home/me/Game.nds#top", 1, 1, "/home/me/Game.nds"},
      {"file:///a%2fb%C3%A9", 1, 1, "/a/b\u00e9"},
      // As SDL hands over a local file: the path as it is, "%" and all.
      {"/home/me/My%20ROMs/Game.nds", 0, 1, "/home/me/My%20ROMs/Game.nds"},
      // Not a file of this computer.
      {"file://nas/share/Game.nds", 0, 0, ""},
      {"https://example.com/Game.nds", 0, 0, ""},
      {"smb://nas/Game.nds", 0, 0, ""},
      {"Game.nds", 0, 0, ""},
      {"file:Game.nds", 0, 0, ""},
      {"file\x1a/home/me/Game.nds", 0, 0, ""},  // no ':' in any letter case
      {"", 0, 0, ""},
      // Broken: an escape that is no escape, or one that hides a NUL.
      {"file:///a%2", -1, 0, ""},
      {"file:///a%zz", -1, 0, ""},
      {"file:///a%00b", -1, 0, ""},
  };
  for (const Case &c : cases) {
    char path[256] = "junk", drop[256] = "junk";
    EXPECT_EQ(link_url_path(c.text, path, sizeof path), c.url) << c.text;
    EXPECT_STREQ(path, c.url == 1 ? c.path : "") << c.text;
    EXPECT_EQ(link_drop_path(c.text, drop, sizeof drop), c.drop) << c.text;
    EXPECT_STREQ(drop, c.path) << c.text;
  }
  char tiny[8];
  EXPECT_EQ(link_drop_path("/home/me/Game.nds", tiny, sizeof tiny), 0) << "never a cut path";
  EXPECT_EQ(link_url_path("file:///home/me/Game.nds", tiny, sizeof tiny), -1);
}

// An Exec value must name the launcher for every desktop: first read as a
// string, then as one quoted argument. Desktops check the program before
// they turn "%%" into "%", so a path with "%" can be written by no rule.
TEST(LnchLink, ExecLinesStartTheLauncherOrAreRefused) {
  struct Case {
    const char *path;
    int result;        // link_exec_arg's
    const char *exec;  // the value written, when that is 1
  } cases[] = {
      {"/games/Lumarka/game/lmrk-launcher", 1, "\"/games/Lumarka/game/lmrk-launcher\""},
      {"/g/a \"b\" $HOME `x`/l", 1, "\"/g/a \\\\\"b\\\\\" \\\\$HOME \\\\`x\\\\`/l\""},
      {"/g/back\\slash/l", 1, "\"/g/back\\\\\\\\slash/l\""},
      {"/g/tab\tline\nret\r/l", 1, "\"/g/tab\\tline\\nret\\r/l\""},
      {"/g/it's \u00e9t\u00e9 ~ # ; & | < > * ? ( )/l", 1, "\"/g/it's \u00e9t\u00e9 ~ # ; & | < > * ? ( )/l\""},
      {"/g/100%/l", -1, nullptr},
      {"/g/bell\a/l", -1, nullptr},
      {"/g/\xff/l", -1, nullptr},
      {"lmrk-launcher", -1, nullptr},
  };
  for (const Case &c : cases) {
    char exec[512] = "junk", back[256] = "junk";
    EXPECT_EQ(link_exec_arg(c.path, exec, sizeof exec), c.result) << c.path;
    EXPECT_STREQ(exec, c.result == 1 ? c.exec : "") << c.path;
    if (c.result != 1) continue;
    EXPECT_EQ(link_exec_program(exec, back, sizeof back), 1) << exec;
    EXPECT_STREQ(back, c.path) << exec;
  }
  char small[16] = "junk";
  EXPECT_EQ(link_exec_arg("/games/Lumarka/lmrk-launcher", small, sizeof small), 0);
  EXPECT_STREQ(small, "");

  // The reader refuses what a desktop would not start as one program.
  struct Read {
    const char *value, *program;  // program null: refused
  } reads[] = {
      {"\"/g/l\"", "/g/l"},
      {"\"/g/a\\\\\\\\b\"", "/g/a\\b"},
      {"\"/g/100%%/l\"", nullptr},   // checked as "100%%", started as "100%"
      {"\"/g/l\" %u", nullptr},      // a field code, a second argument
      {"/g/l", nullptr},             // not quoted
      {"\"/g/a\"b\"", nullptr},      // a quote that ends the argument early
      {"\"/g/$HOME\"", nullptr},     // must be escaped
      {"\"/g/a\\\\x\"", nullptr},    // an escape the argument reading lacks
      {"\"/g/a\\q\"", nullptr},      // an escape the string reading lacks
      {"\"/g/a\\", nullptr},
      {"\"\"", nullptr},
      {"", nullptr},
  };
  for (const Read &r : reads) {
    char back[256] = "junk";
    EXPECT_EQ(link_exec_program(r.value, back, sizeof back), r.program ? 1 : 0) << r.value;
    EXPECT_STREQ(back, r.program ? r.program : "") << r.value;
  }
}

// The chooser's answer is one path whatever it holds; the pipe's lines
// only carry it. What cannot be kept whole is no answer at all.
TEST(LnchLink, AChoosersAnswerIsExactlyOnePath) {
  const std::string longest = "/" + std::string(PATH_MAX - 2, 'a');  // PATH_MAX - 1 bytes
  struct Case {
    const char *name;
    std::vector<std::string> lines;
    int code, result;
    std::string path;
  } cases[] = {
      {"one line", {"/roms/Game.nds"}, 0, 1, "/roms/Game.nds"},
      {"a line feed in the name", {"/a.nds", "/etc/b.nds"}, 0, 1, "/a.nds\n/etc/b.nds"},
      {"an empty line inside", {"/a", "", "b.nds"}, 0, 1, "/a\n\nb.nds"},
      {"the longest path", {longest}, 0, 1, longest},
      {"one byte longer", {longest + "b"}, 0, 0, ""},
      {"too long to keep, then more", {std::string(5000, '/'), "/a.nds"}, 0, 0, ""},
      {"too long only with the join", {"/" + std::string(2048, 'a'), std::string(2048, 'b')}, 0, 0, ""},
      {"relative", {"Game.nds"}, 0, 0, ""},
      {"a warning first", {"Gtk-Message: mapped", "/a.nds"}, 0, 0, ""},
      {"nothing printed", {}, 0, 0, ""},
      {"cancelled after a path", {"/a.nds"}, 1, 0, ""},
      {"failed", {"/a.nds"}, 5, -1, ""},
      {"killed", {"/a.nds"}, -1, -1, ""},
      {"not installed", {}, 127, 127, ""},
  };
  for (const Case &c : cases) {
    static LinkAnswer a;
    a = LinkAnswer{};
    for (const std::string &line : c.lines) link_answer_line(&a, line.c_str());
    EXPECT_EQ(link_answer_end(&a, c.code), c.result) << c.name;
    if (c.result == 1) {
      EXPECT_EQ(std::string(a.path), c.path) << c.name;
    }
  }
}

TEST(LnchLink, EachFolderHasItsOwnId) {
  char a[9], b[9], again[9];
  link_folder_id("/games/Port A/game", a);
  link_folder_id("/games/Port B/game", b);
  link_folder_id("/games/Port A/game", again);
  EXPECT_EQ(strlen(a), 8u);
  EXPECT_STRNE(a, b);
  EXPECT_STREQ(a, again);
  EXPECT_EQ(strspn(a, "0123456789abcdef"), 8u) << a;
}

}  // namespace
