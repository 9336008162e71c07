// The news list: the release-list scan (which releases pass, which fields
// they give, where the scan stops), the title line of a notes file, and the
// local notes folder (version order, language fallback, paths that must stay
// inside the folder).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "lnch_news.h"
#include "support/port_tree.h"

namespace {

// Entries as "tag|date|title" joined by "; ", so a case's expectation reads
// as one line and a failure shows all of it.
std::string show(const NewsItem *items, int count) {
  // A count of 0 gives the empty string, so an expectation of "" in the tables below means that no
  // entry came back. An empty date still keeps its bars, as in "v1||A".
  std::string s;
  for (int i = 0; i < count; i++) {
    if (i) s += "; ";
    s += std::string(items[i].tag) + "|" + items[i].date + "|" + items[i].title;
  }
  return s;
}

// Every byte of an entry after its field's NUL is zero.
bool zero_padded(const NewsItem &it) {
  // A field passes only if it holds a NUL within its size and nothing but zeros from there to its
  // end. The tests fill the entries with other bytes first or leave them unset, so a writer that
  // stops at the NUL fails here.
  auto clean = [](const char *f, size_t size) {
    size_t len = strnlen(f, size);
    // strnlen returns the full size when it finds no NUL, so a field filled to its last byte is
    // refused as unterminated.
    if (len == size) return false;
    for (size_t i = len; i < size; i++)
      if (f[i]) return false;
    return true;
  };
  return clean(it.tag, sizeof it.tag) && clean(it.date, sizeof it.date) && clean(it.title, sizeof it.title);
}

// A release object with the usual members around the ones a case cares about.
std::string rel(const std::string &members) {
  // The members go in without a comma at either end, since the pieces around them supply both.
  // They follow an author object and come before an empty assets array, so the scan has to step
  // over nested values on the way to them and after them.
  return "{\"url\":\"https://api.github.com/repos/lumarka-modern/lmrk/releases/1\",\"id\":101,"
         "\"author\":{\"login\":\"maint\",\"id\":7,\"type\":\"User\"}," +
         members + ",\"assets\":[],\"body\":\"Fixes.\"}";
}

// A temporary folder that is the working folder for the test's duration.
class LnchNewsNotesDir : public ::testing::Test {
 protected:
  // The old working folder is noted before anything else, because TearDown needs it to get back.
  // The tests then use relative paths such as "notes/v1.4.md", and these land in the temporary
  // folder.
  void SetUp() override {
    ASSERT_NE(getcwd(old_, sizeof old_), nullptr);
    char tmpl[] = "/tmp/lmrk-news-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    // mkdtemp replaces the X's in tmpl itself, so the name is copied only after the call. It is an
    // absolute path and stays valid once the working folder has changed.
    dir_ = tmpl;
    ASSERT_EQ(chdir(dir_.c_str()), 0);
  }
  void TearDown() override {
    // The process leaves the folder before it is deleted, so that the next test does not start in
    // a working folder that is gone.
    EXPECT_EQ(chdir(old_), 0);
    // With an error_code, remove_all reports a failure there instead of throwing. The code is not
    // looked at, so a leftover folder does not fail the test.
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  // Creates the folders a path needs and then the file, so "notes/fr/v8.md" works without a mkdir
  // first. A failed ASSERT in here returns from this helper only: it marks the test as failed, but
  // the test body goes on.
  static void put(const std::string &path, const std::string &text) {
    std::error_code ec;
    std::filesystem::path parent = std::filesystem::path(path).parent_path();
    // A bare name such as "secret.md" has an empty parent path, and there is nothing to create for
    // it.
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    ASSERT_TRUE(write_file(path, text)) << path;
  }
  char old_[PATH_MAX];
  std::string dir_;
};

}  // namespace

// ---------------------------------------------------------------------------
// The release list
// ---------------------------------------------------------------------------

TEST(LnchNewsGithub, ReleasesTheListGives) {
  // Builds v1.10 down to v1.1, newest first as a release list would be. Each entry but the first
  // brings its own comma, and days below 10 get a leading zero: i = 9 gives "v1.9", "R9" and
  // "2024-05-09T10:00:00Z", of which the scan keeps the first ten characters as the date.
  std::string ten = "[";
  for (int i = 10; i >= 1; i--)
    ten += (i < 10 ? "," : "") + rel("\"tag_name\":\"v1." + std::to_string(i) + "\",\"name\":\"R" +
                                     std::to_string(i) + "\",\"published_at\":\"2024-05-" +
                                     (i < 10 ? "0" : "") + std::to_string(i) + "T10:00:00Z\"");
  ten += "]";
  const std::string long_title(300, 'x');
  // The first release is whole and the second is cut after 150 bytes. The members start at byte
  // 126, the tag and its comma take 16 more, and the remaining 8 are "name":" with its opening
  // quote. The second tag is thus complete when the text ends, and still neither release may be
  // given.
  const std::string second_cut =
      "[" + rel("\"tag_name\":\"v2\",\"name\":\"Two\"") + "," +
      rel("\"tag_name\":\"v1\",\"name\":\"One\"").substr(0, 150);
  // One text for the scan: n is the number of entries asked for, and expected is the result in the
  // form show() writes. Where a case has n larger than the entries expected, it also proves that
  // the refused releases were skipped and not merely left unreached.
  struct Case {
    const char *what;
    std::string json;
    int n;
    std::string expected;
  } cases[] = {
      {"empty array", "[]", 3, ""},
      {"error object of the service",
       "{\"message\":\"Not Found\",\"documentation_url\":\"https://docs.github.com/rest\",\"status\":\"404\"}", 3,
       ""},
      {"a page of HTML", "<html><body>Rate limit</body></html>", 3, ""},
      {"ten releases, three wanted", ten, 3, "v1.10|2024-05-10|R10; v1.9|2024-05-09|R9; v1.8|2024-05-08|R8"},
      {"member order does not matter",
       "[{\"published_at\":\"2024-05-01T10:00:00Z\",\"name\":\"Faster saves\",\"tag_name\":\"v1.4\"}]", 3,
       "v1.4|2024-05-01|Faster saves"},
      {"draft first", "[" + rel("\"draft\":true,\"tag_name\":\"v1\"") + "," + rel("\"tag_name\":\"v0\"") + "]", 3,
       "v0||v0"},
      {"draft last", "[" + rel("\"tag_name\":\"v1\",\"draft\":true") + "]", 3, ""},
      {"prerelease in the middle", "[" + rel("\"tag_name\":\"v1\",\"prerelease\":true,\"name\":\"P\"") + "]", 3, ""},
      {"draft and prerelease false or null",
       "[" + rel("\"tag_name\":\"v1\",\"draft\":false,\"prerelease\":null") + "," +
           rel("\"prerelease\":false,\"draft\":null,\"tag_name\":\"v0\"") + "]",
       3, "v1||v1; v0||v0"},
      {"flags of a nested object do not count",
       "[{\"tag_name\":\"v1\",\"author\":{\"draft\":true,\"prerelease\":true},\"assets\":[{\"draft\":true}]}]", 3,
       "v1||v1"},
      {"refused tags",
       "[" + rel("\"tag_name\":\"1.4\"") + "," + rel("\"tag_name\":\"V1.4\"") + "," +
           rel("\"tag_name\":\"v1.4/../x\"") + "," + rel("\"tag_name\":\"v1..4\"") + "," +
           rel("\"tag_name\":\"v1:4\"") + "," + rel("\"tag_name\":\"v1\\\\4\"") + "," + rel("\"name\":\"no tag\"") +
           "," + rel("\"tag_name\":\"\"") + "," + rel("\"tag_name\":\"v1.4\"") + "]",
       9, "v1.4||v1.4"},
      {"title from the tag when name is empty, null or missing",
       "[" + rel("\"tag_name\":\"v3\",\"name\":\"\"") + "," + rel("\"tag_name\":\"v2\",\"name\":null") + "," +
           rel("\"tag_name\":\"v1\"") + "]",
       3, "v3||v3; v2||v2; v1||v1"},
      {"null date", "[" + rel("\"tag_name\":\"v1\",\"published_at\":null,\"name\":\"A\"") + "]", 3, "v1||A"},
      {"short date", "[" + rel("\"tag_name\":\"v1\",\"published_at\":\"2024\"") + "]", 3, "v1|2024|v1"},
      {"escapes in a title",
       "[" + rel("\"tag_name\":\"v1\",\"name\":\"Line\\nTwo\\tT\\r \\u00e9t\\u00E9 \\\"q\\\" \\\\ \\/\"") + "]", 3,
       "v1||Line Two T  \u00e9t\u00e9 \"q\" \\ /"},
      {"an escape JSON does not have: the list is not JSON",
       "[" + rel("\"tag_name\":\"v1\",\"name\":\"a\\xb\"") + "]", 3, ""},
      {"a member twice: its first occurrence, for every field",
       "[" + rel("\"tag_name\":\"v3.3\",\"name\":\"A\",\"published_at\":\"2024-05-01\","
                 "\"tag_name\":\"v9\",\"name\":\"B\",\"published_at\":\"2025-01-01\"") + "," +
           rel("\"tag_name\":\"v2\",\"draft\":true,\"draft\":false") + "," +
           rel("\"tag_name\":\"v1\",\"prerelease\":false,\"prerelease\":true") + "]",
       3, "v3.3|2024-05-01|A; v1||v1"},
      {"brackets, quotes and commas inside strings",
       "[" + rel("\"tag_name\":\"v1\",\"name\":\"a}],{\\\"tag_name\\\":\\\"v9\\\"\"") + "]", 3,
       "v1||a}],{\"tag_name\":\"v9\""},
      {"a 40-byte tag keeps 23 bytes, tested as cut",
       "[" + rel("\"tag_name\":\"v1.0-abcdefghijklmnopqr/../../etc/x\"") + "]", 3,
       "v1.0-abcdefghijklmnopqr||v1.0-abcdefghijklmnopqr"},
      {"a long title is cut to 159 bytes", "[" + rel("\"tag_name\":\"v1\",\"name\":\"" + long_title + "\"") + "]", 3,
       "v1||" + long_title.substr(0, 159)},
      {"names inside nested objects",
       "[{\"author\":{\"name\":\"Evil\",\"tag_name\":\"v666\"},\"tag_name\":\"v2\","
       "\"assets\":[{\"name\":\"lmrk-linux.zip\",\"uploader\":{\"name\":\"x\"}}],\"body\":\"\"}]",
       3, "v2||v2"},
      // A list cut short is no list: half of one could hide its newest release.
      {"cut in the middle of the second release", second_cut, 3, ""},
      {"cut inside a string", "[" + rel("\"tag_name\":\"v2\"") + ",{\"tag_name\":\"v1\",\"name\":\"unfinish", 3,
       ""},
      {"cut right after a backslash", "[" + rel("\"tag_name\":\"v2\"") + ",{\"tag_name\":\"v1\",\"name\":\"a\\", 3,
       ""},
      {"pretty-printed", "[\n  {\n    \"tag_name\": \"v3.2\",\n    \"draft\": false,\n    \"name\": \"Fixes\"\n  }\n]\n",
       3, "v3.2||Fixes"},
      {"control bytes become spaces",
       "[" + rel("\"tag_name\":\"v1\x1b[2J\",\"name\":\"A\nB\r\x01\x7f\\u0007C\","
                 "\"published_at\":\"2024\t05-01\"") + "]",
       3, "v1 [2J|2024 05-01|A B    C"},
      {"objects at the wrong depth", "[[{\"tag_name\":\"v1\"}]]", 3, ""},
      {"a stray closer first", "]}[{\"tag_name\":\"v1\"}]", 3, ""},
  };
  for (const Case &c : cases) {
    NewsItem items[12];
    // The filler makes two faults visible: bytes left behind after a field's NUL, and entries
    // touched beyond the returned count. With zeroed memory both would go unseen. Twelve entries
    // leave spare ones even for the case that asks for nine.
    memset(items, 0x5A, sizeof items);
    int count = news_from_github(c.json.c_str(), c.json.size(), items, c.n);
    EXPECT_EQ(show(items, count), c.expected) << c.what << "\ninput: " << c.json;
    for (int i = 0; i < count; i++) EXPECT_TRUE(zero_padded(items[i])) << c.what << ", entry " << i;
    // Entries past the count must be untouched, also when a list is refused halfway: in the
    // cut-off cases the count is 0, so even the first entry must still hold the filler, although a
    // whole release was read before the cut.
    for (int i = count; i < 12; i++)
      EXPECT_EQ(items[i].tag[0], 0x5A) << c.what << ": entry " << i << " was written past the count";
  }
}

// No text and no room both give 0 and leave the entry alone. The last two calls pass a list with
// one good release, so there it is the count of 0 or -1 alone that keeps it from being written.
TEST(LnchNewsGithub, NothingWrittenForNoTextOrNoRoom) {
  NewsItem it;
  memset(&it, 0x5A, sizeof it);
  const std::string one = "[" + rel("\"tag_name\":\"v1\"") + "]";
  EXPECT_EQ(news_from_github(nullptr, 0, &it, 3), 0);
  EXPECT_EQ(news_from_github("", 0, &it, 3), 0);
  EXPECT_EQ(news_from_github(one.c_str(), one.size(), &it, 0), 0);
  EXPECT_EQ(news_from_github(one.c_str(), one.size(), &it, -1), 0);
  EXPECT_EQ(it.tag[0], 0x5A);
}

// The reading never goes past the text's length: the text is placed so that
// the next byte is an unreadable page.
TEST(LnchNewsGithub, ReadsNoBytePastTheText) {
  std::string text = "[";
  // Four releases for three places, v5 to v2, so the result also shows that the scan keeps the
  // first ones and drops v2.
  for (int i = 5; i >= 2; i--) text += (i < 5 ? "," : "") + rel("\"tag_name\":\"v" + std::to_string(i) + "\"");
  text += "]";
  long page = sysconf(_SC_PAGESIZE);
  // Rounds up to whole pages, because mprotect works on page boundaries and the guard must begin
  // exactly at mem + span. The text here is 685 bytes; with pages of 4096 bytes span is 4096 and
  // the text starts at offset 3411, ending right at the guard. A size that is an exact multiple
  // gets one page more than it needs, which does no harm.
  size_t span = (text.size() / page + 1) * page;
  char *mem = (char *)mmap(nullptr, span + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(mem, MAP_FAILED);
  // With PROT_NONE any access to this page raises a signal, so reading a single byte too many ends
  // the test program instead of passing unnoticed.
  ASSERT_EQ(mprotect(mem + span, page, PROT_NONE), 0);
  char *start = mem + span - text.size();  // no NUL: the guard page follows
  memcpy(start, text.data(), text.size());
  NewsItem items[3];
  EXPECT_EQ(news_from_github(start, text.size(), items, 3), 3);
  EXPECT_EQ(show(items, 3), "v5||v5; v4||v4; v3||v3");
  munmap(mem, span + page);
}

// ---------------------------------------------------------------------------
// The title line of a notes file
// ---------------------------------------------------------------------------

TEST(LnchNewsTitle, FirstLineRules) {
  const std::string long_line(200, 'a');
  // The cases pin these rules: leading blank lines are skipped, and only the first line with text
  // counts. If it begins with "Lumarka Modern", in exactly that case, the title is what follows
  // its first colon, so "v1.4: a: b" gives "A: b". Spaces after the colon go but a tab stays. The
  // first letter is raised, including two-byte letters such as é and þ, while ß, ÿ, ÷ and œ stay
  // as they are. Nothing after the colon is a title too, an empty one, with result 1.
  struct Case {
    std::string text;
    // The size handed to the function, with room for the NUL counted in: size 3 turns "abc" into
    // "Ab", and size 1 leaves only the empty string. The real buffer is 256 bytes.
    size_t size;
    int result;
    std::string expected;  // "#" means dst untouched
  } cases[] = {
      {"Lumarka Modern v1.4: faster saves\n\nBody: text", 160, 1, "Faster saves"},
      {"Lumarka Modern v1.4\nBody: with a colon", 160, 1, "Lumarka Modern v1.4"},
      {"Release v1.4: fixes", 160, 1, "Release v1.4: fixes"},
      {"lumarka modern v1.4: fixes", 160, 1, "Lumarka modern v1.4: fixes"},
      {"Lumarka Modern v1.4: a: b", 160, 1, "A: b"},
      {"Lumarka Modern v1.4:   \nnext", 160, 1, ""},
      {"Lumarka Modern v1.4:", 160, 1, ""},
      {"Lumarka Modern   \n: x", 160, 1, "Lumarka Modern"},
      {"\n\n  \t\r\nTitle here\r\nbody", 160, 1, "Title here"},
      {"Title\t\t \r \r\n", 160, 1, "Title\t\t"},
      {"Lumarka Modern v2:\ttab kept", 160, 1, "\ttab kept"},
      {"", 160, 0, "#"},
      {" \t\r\n \n", 160, 0, "#"},
      {long_line, 160, 1, "A" + long_line.substr(0, 158)},
      {"abc", 3, 1, "Ab"},
      {"abc", 1, 1, ""},
      {"été", 160, 1, "Été"},
      {"Lumarka Modern v3: œuvre", 160, 1, "œuvre"},
      {"Lumarka Modern v3: àpropos", 160, 1, "Àpropos"},
      {"þorn", 160, 1, "Þorn"},
      {"ÿ is last", 160, 1, "ÿ is last"},
      {"÷ divided", 160, 1, "÷ divided"},
      {"ß stays", 160, 1, "ß stays"},
      {"1.4 numbers", 160, 1, "1.4 numbers"},
  };
  for (const Case &c : cases) {
    char dst[256];
    // A marker that no call writes, so that a result of 0 can be told apart from a title that was
    // written empty.
    strcpy(dst, "#");
    int r = news_title_from_notes(c.text.c_str(), dst, c.size);
    EXPECT_EQ(r, c.result) << "input: \"" << c.text << "\"";
    EXPECT_EQ(std::string(dst), c.expected) << "input: \"" << c.text << "\" size " << c.size;
  }
}

// ---------------------------------------------------------------------------
// The notes folder
// ---------------------------------------------------------------------------

TEST_F(LnchNewsNotesDir, LocalNewsNewestFirstByVersion) {
  NewsItem items[3];
  EXPECT_EQ(news_local("notes", "", items, 3), 0) << "no folder";

  ASSERT_EQ(mkdir("notes", 0755), 0);
  EXPECT_EQ(news_local("notes", "", items, 3), 0) << "empty folder";
  // None of the files from here to the language folder may be listed: the name must be "v",
  // something after it, then ".md", directly in the notes folder.
  put("notes/README.md", "Lumarka Modern v9: readme");
  put("notes/x1.md", "x");
  put("notes/v.md", "tag too short");
  put("notes/v1.txt", "not markdown");
  // The limit counts the whole file name: "v", twenty characters and ".md" make 24 bytes, one too
  // many.
  put("notes/v1234567890abcdefghij.md", "24 bytes");
  put("notes/fr/v8.md", "only in a language folder");
  EXPECT_EQ(news_local("notes", "", items, 3), 0) << "only names that do not qualify";

  // Written out of order, and with numbers that sort differently as text: compared byte by byte,
  // v1.9 would come first and v1.10 after v1.2. The expected order needs 10, 9 and 2 compared as
  // numbers.
  put("notes/v1.2.md", "Lumarka Modern v1.2: two\nBody");
  put("notes/v1.10.md", "Lumarka Modern v1.10: ten");
  put("notes/v1.9.md", "\n\nLumarka Modern v1.9: nine\r\n");
  put("notes/v1.1.md", "Lumarka Modern v1.1: one");
  put("notes/vzzzzzzzzzzzzzzzzzzz.md", "");  // 23 bytes: qualifies; no number, so oldest; blank
  ASSERT_EQ(news_local("notes", nullptr, items, 3), 3);
  EXPECT_EQ(show(items, 3), "v1.10||Ten; v1.9||Nine; v1.2||Two");
  for (const NewsItem &it : items) EXPECT_TRUE(zero_padded(it)) << it.tag;
  NewsItem all[8];
  // With room for eight, all five qualifying files come back. The last two show where the first
  // call stopped, and that blank notes are listed with their tag as the title.
  ASSERT_EQ(news_local("notes", nullptr, all, 8), 5);
  EXPECT_EQ(show(all + 3, 2), "v1.1||One; vzzzzzzzzzzzzzzzzzzz||vzzzzzzzzzzzzzzzzzzz");
}

// The fallback goes file by file, not by folder: in French, v1.4 has its own title while v1.3,
// which has no French file, takes the English one. A French file that exists but is blank, as for
// v1.2, does not fall back to English here; its tag becomes the title.
TEST_F(LnchNewsNotesDir, LocalNewsLanguageFallback) {
  put("notes/v1.4.md", "Lumarka Modern v1.4: faster saves");
  put("notes/fr/v1.4.md", "Lumarka Modern v1.4 : sauvegardes plus rapides");
  put("notes/v1.3.md", "Lumarka Modern v1.3: english only");
  put("notes/v1.2.md", "Lumarka Modern v1.2: english");
  put("notes/fr/v1.2.md", "  \n\n");
  put("notes/v1.1.md", "");
  struct Case {
    const char *lang, *expected;
  } cases[] = {
      {"fr", "v1.4||Sauvegardes plus rapides; v1.3||English only; v1.2||v1.2; v1.1||v1.1"},
      {"", "v1.4||Faster saves; v1.3||English only; v1.2||English; v1.1||v1.1"},
      {"de", "v1.4||Faster saves; v1.3||English only; v1.2||English; v1.1||v1.1"},
      {"..", "v1.4||Faster saves; v1.3||English only; v1.2||English; v1.1||v1.1"},
  };
  // "notes/../v1.4.md" would lead to this file. With ".." as the language the title must still be
  // the one inside the folder, so such a language has to act like none at all.
  put("v1.4.md", "Lumarka Modern v1.4: outside the notes folder");
  for (const Case &c : cases) {
    NewsItem items[4];
    ASSERT_EQ(news_local("notes", c.lang, items, 4), 4);
    EXPECT_EQ(show(items, 4), c.expected) << "language \"" << c.lang << "\"";
  }
}

// Here the entries already exist and only their titles may be replaced. A missing or blank
// translation gives way to the English notes, unlike in news_local, where blank French notes lead
// to the tag. If the English notes give no title either, the one from the list stays.
TEST_F(LnchNewsNotesDir, TitlesForAListFromTheService) {
  put("notes/v1.4.md", "Lumarka Modern v1.4: faster saves");
  put("notes/fr/v1.4.md", "Lumarka Modern v1.4 : sauvegardes plus rapides");
  put("notes/v1.3.md", "Lumarka Modern v1.3: english");
  put("notes/fr/v1.3.md", " \r\n");
  put("notes/v1.1.md", "\n");
  ASSERT_EQ(mkdir("notes/fr/v1.0.md", 0755), 0);  // a folder, not a file
  put("notes/v1.0.md", "Lumarka Modern v1.0: first");
  ASSERT_EQ(mkfifo("notes/v0.9.md", 0644), 0);  // must not block the launcher
  // Paths that would leave the notes folder must never be opened.
  ASSERT_EQ(mkdir("notes/v1", 0755), 0);
  // The target of the tag "v1/../../secret": from notes/v1 the two steps up lead to the working
  // folder. The folder notes/v1 has to exist for that path to resolve, or the case would pass
  // without testing anything.
  put("secret.md", "Lumarka Modern v9: read from outside");
  put("v1.4.md", "Lumarka Modern v9: read from outside");

  struct Case {
    const char *lang;
    std::vector<const char *> tags;
    std::string expected;
  } cases[] = {
      {"fr", {"v1.4", "v1.3", "v1.2", "v1.1", "v1.0", "v0.9"},
       "v1.4||Sauvegardes plus rapides; v1.3||English; v1.2||from list; v1.1||from list; v1.0||First; "
       "v0.9||from list"},
      {"", {"v1.4", "v1.3"}, "v1.4||Faster saves; v1.3||English"},
      {nullptr, {"v1.4"}, "v1.4||Faster saves"},
      {"..", {"v1.4"}, "v1.4||Faster saves"},
      {"fr", {"v1/../../secret", "V1.4", "1.4"}, "v1/../../secret||from list; V1.4||from list; 1.4||from list"},
  };
  for (const Case &c : cases) {
    // Zeroed, since only the tag and the title are filled in below; the date then shows as empty
    // between the bars.
    NewsItem items[8] = {};
    int count = (int)c.tags.size();
    for (int i = 0; i < count; i++) {
      snprintf(items[i].tag, sizeof items[i].tag, "%s", c.tags[i]);
      snprintf(items[i].title, sizeof items[i].title, "from list");
    }
    // No folder is passed: the files are found under "notes" in the working folder, which is why
    // this test needs the fixture's change of folder.
    news_titles_from_notes(items, count, c.lang);
    EXPECT_EQ(show(items, count), c.expected) << "language \"" << (c.lang ? c.lang : "(null)") << "\"";
  }

  NewsItem one = {};
  snprintf(one.tag, sizeof one.tag, "v1.4");
  snprintf(one.title, sizeof one.title, "kept");
  // The tag has notes in both languages, so a call that ignored the count would replace "kept".
  news_titles_from_notes(&one, 0, "fr");
  news_titles_from_notes(&one, -1, "fr");
  EXPECT_STREQ(one.title, "kept");
}

// The notes that ship with the port: newest first, every version in every
// language, English titles as the main page shows them.
TEST(LnchNewsShipped, NotesOfThePort) {
  // Built from the source folder given at compile time, so the test does not depend on where it is
  // started.
  const std::string dir = std::string(LMRK_SOURCE_DIR) + "/port/notes";
  NewsItem en[8];
  ASSERT_EQ(news_local(dir.c_str(), "", en, 3), 3);
  EXPECT_EQ(show(en, 3),
            "v3.2||Installing and updating work again; v3.1||Install fixes: the build tools checked first; "
            "v3||The HD pack: textures and movies downloaded");
  // Reuses en for the longer list that the translations are compared with, entry by entry; at most
  // the eight newest versions are covered.
  int all = news_local(dir.c_str(), "", en, 8);
  EXPECT_GE(all, 4);
  const char *langs[] = {"fr", "de", "it", "es"};
  for (const char *lang : langs) {
    NewsItem tr[8];
    // An equal count alone does not prove that translations exist, because a version without one
    // is still listed with its English title. The title checks below find that.
    ASSERT_EQ(news_local(dir.c_str(), lang, tr, 8), all) << lang;
    for (int i = 0; i < all; i++) {
      EXPECT_STREQ(tr[i].tag, en[i].tag) << lang;
      // A title equal to the English one is taken as the fallback at work, so a translation must
      // not word its title exactly like the English.
      EXPECT_STRNE(tr[i].title, en[i].title) << lang << " notes of " << tr[i].tag << " missing";
      // Blank notes are listed under their tag, so a title equal to the tag means that the
      // translated file has no text.
      EXPECT_STRNE(tr[i].title, tr[i].tag) << lang << " notes of " << tr[i].tag << " have no title";
    }
  }
}

// The entry of the version an update installed goes first, the others
// keep their order; an unknown or empty tag changes nothing.
TEST(LnchNewsOrder, TheUpdatedVersionFirst) {
  const struct {
    const char *tag;
    const char *order;
  } cases[] = {{"v3.2", "v3.2 v3.3 v3.1"}, {"v3.1", "v3.1 v3.3 v3.2"}, {"v3.3", "v3.3 v3.2 v3.1"},
               {"v9", "v3.3 v3.2 v3.1"},  {"", "v3.3 v3.2 v3.1"},      {nullptr, "v3.3 v3.2 v3.1"}};
  for (const auto &c : cases) {
    // Filled anew for each case, because the call reorders the array in place. The titles are tied
    // to the tags so that the loop below can tell a moved entry from a tag moved alone.
    NewsItem items[3] = {{"v3.3", "2026-12-01", "Three"}, {"v3.2", "2026-11-01", "Two"}, {"v3.1", "", "One"}};
    news_put_first(items, 3, c.tag);
    std::string order = std::string(items[0].tag) + " " + items[1].tag + " " + items[2].tag;
    EXPECT_EQ(order, c.order) << (c.tag ? c.tag : "(null)");
    for (const NewsItem &n : items) {
      // tag[3] is the digit after "v3.", so "v3.2" must still carry "Two" wherever it ended up.
      EXPECT_STREQ(n.title, n.tag[3] == '3' ? "Three" : n.tag[3] == '2' ? "Two" : "One") << "moved whole";
    }
  }
  NewsItem one[1] = {{"v3.1", "", "One"}};
  news_put_first(one, 0, "v3.1");
  EXPECT_STREQ(one[0].tag, "v3.1") << "an empty list stays empty";
}
