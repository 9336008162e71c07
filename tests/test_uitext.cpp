// The game's menu texts: the file rules of lang/<language>.txt, the
// conversion check, the messages on standard error and the table's growth.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "controls.h"
#include "support/port_tree.h"
#include "support/scratch_dir.h"
#include "uitext.h"

// The font measure of this file only, kept private to it.
#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb_truetype.h>
#pragma GCC diagnostic pop

namespace {

// Every test runs in a fresh folder with an empty lang/ of its own.
class Uitext : public ScratchDir {
 protected:
  void SetUp() override {
    ScratchDir::SetUp();
    ASSERT_EQ(mkdir("lang", 0755), 0);
  }
  void TearDown() override {
    ui_lang_load(1);
    ScratchDir::TearDown();
  }
  // Loads language and returns what it wrote on standard error.
  static std::string load(int language) {
    testing::internal::CaptureStderr();
    ui_lang_load(language);
    return testing::internal::GetCapturedStderr();
  }
};

}  // namespace

TEST_F(Uitext, EnglishAndOutOfRangeReadNothing) {
  ASSERT_TRUE(write_file("lang/english.txt", "en = Start\nxx = Never\n"));
  ASSERT_TRUE(write_file("lang/german.txt", "en = Start\nde = Los\n"));
  load(3);
  ASSERT_STREQ(ui_tr("Start"), "Los");
  for (int language : {1, 0, 6, -3}) {
    EXPECT_EQ(load(language), "") << "language " << language;
    const char *start = "Start";
    EXPECT_EQ(ui_tr(start), start) << "language " << language << ": the very pointer comes back";
    EXPECT_EQ(ui_lang(), 1);
  }
  EXPECT_EQ(ui_tr(nullptr), nullptr);
}

TEST_F(Uitext, MissingFile) {
  EXPECT_EQ(load(3), "uitext: no lang/german.txt, the menus stay in English\n");
  EXPECT_EQ(ui_lang(), 3);
  EXPECT_STREQ(ui_tr("Pause"), "Pause");
  EXPECT_EQ(load(5), "uitext: no lang/spanish.txt, the menus stay in English\n");
  EXPECT_EQ(ui_lang(), 5);
}

TEST_F(Uitext, FileRules) {
  const char *file =
      "\xEF\xBB\xBF"
      "en = Start\r\n"                             // 1 BOM, CRLF
      "de = Los\r\n"                               // 2
      "en = Pause\n"                               // 3
      "# a comment between\n"                      // 4
      "\n"                                         // 5
      "this line has another shape\n"              // 6
      "de = Pause (de)\n"                          // 7 pairs with line 3
      "fr = Second translation\n"                  // 8 nothing pending: ignored
      "en = Lost\n"                                // 9 replaced by the next English
      "en = Kept\n"                                // 10
      "de = Behalten\n"                            // 11
      "en = Volume %d%%\n"                         // 12
      "de = Lautstärke %s\n"                       // 13 refused
      "en = Level %d%%\n"                          // 14
      "de = Stufe %d %%\n"                         // 15 accepted
      "en = Empty\n"                               // 16
      "de = \n"                                    // 17 dropped silently
      "en = Twice\n"                               // 18
      "de = Erstens\n"                             // 19
      "en = Twice\n"                               // 20
      "de = Zweitens\n"                            // 21 the later one wins
      "en = Line\\nTwo\\tTab\n"                    // 22
      "de = Zeile\\nZwei\\\\ \\q end\\\n"          // 23 escapes
      "en =  Pad \n"                               // 24 outer spaces belong
      "es =  Mando \n"                             // 25 any code
      "en = Width %*d\n"                           // 26
      "de = Breite %d\n"                           // 27 refused: the star counts
      "en = Name %-10.3s and %5ld\n"               // 28
      "de = Name %s und %ld\n"                     // 29 accepted
      "en= Bad shape\n"                            // 30
      "de = ignored\n"                             // 31
      "#e = not a translation\n"                   // 32
      "en = Tail\n";                               // 33 no translation at the end
  ASSERT_TRUE(write_file("lang/german.txt", file));
  std::string err = load(3);
  EXPECT_EQ(err,
            "uitext: lang/german.txt line 13: not the same %-conversions as the English, skipped\n"
            "uitext: lang/german.txt line 27: not the same %-conversions as the English, skipped\n"
            "uitext: lang/german.txt, 8 texts (some skipped)\n");
  struct Case {
    const char *en, *tr;
  } cases[] = {
      {"Start", "Los"},
      {"Pause", "Pause (de)"},
      {"Lost", "Lost"},
      {"Kept", "Behalten"},
      {"Volume %d%%", "Volume %d%%"},
      {"Level %d%%", "Stufe %d %%"},
      {"Empty", "Empty"},
      {"Twice", "Zweitens"},
      {"Line\nTwo\tTab", "Zeile\nZwei\\ q end\\"},
      {" Pad ", " Mando "},
      {"Pad", "Pad"},
      {"Width %*d", "Width %*d"},
      {"Name %-10.3s and %5ld", "Name %s und %ld"},
      {"Bad shape", "Bad shape"},
      {"Tail", "Tail"},
      {"Second translation", "Second translation"},
  };
  for (const Case &c : cases) EXPECT_STREQ(ui_tr(c.en), c.tr) << "English \"" << c.en << "\"";
  EXPECT_EQ(ui_lang(), 3);
}

TEST_F(Uitext, CountWithoutSkips) {
  ASSERT_TRUE(write_file("lang/italian.txt", "en = Pause\nit = Pausa\nen = Journal %s\nit = Diario %s"));
  EXPECT_EQ(load(4), "uitext: lang/italian.txt, 2 texts\n");
  EXPECT_STREQ(ui_tr("Journal %s"), "Diario %s");
}

TEST_F(Uitext, LongLinesArriveInPieces) {
  // A line past the buffer: its first piece is the English line (cut), the
  // rest is a line of another shape; the translation then pairs with the cut.
  std::string en(20000, 'e');
  ASSERT_TRUE(write_file("lang/french.txt", "en = " + en + "\nfr = long\n"));
  EXPECT_EQ(load(2), "uitext: lang/french.txt, 1 texts\n");
  EXPECT_STREQ(ui_tr(en.substr(0, 16383 - 5).c_str()), "long");
  EXPECT_STREQ(ui_tr(en.c_str()), en.c_str());
}

TEST_F(Uitext, GrowsAndKeepsEveryText) {
  // 1500 pairs go through two growths (past 512 and past 1024 entries).
  std::string file;
  for (int i = 0; i < 1500; i++) file += "en = text " + std::to_string(i) + "\nes = texto " + std::to_string(i) + "\n";
  ASSERT_TRUE(write_file("lang/spanish.txt", file));
  EXPECT_EQ(load(5), "uitext: lang/spanish.txt, 1500 texts\n");
  for (int i = 0; i < 1500; i++) {
    std::string en = "text " + std::to_string(i), es = "texto " + std::to_string(i);
    ASSERT_STREQ(ui_tr(en.c_str()), es.c_str());
  }
  EXPECT_STREQ(ui_tr("text 1500"), "text 1500");
  // A new load starts from nothing.
  ASSERT_TRUE(write_file("lang/french.txt", "en = text 1\nfr = texte 1\n"));
  load(2);
  EXPECT_STREQ(ui_tr("text 1"), "texte 1");
  EXPECT_STREQ(ui_tr("text 2"), "text 2");
}

// Width in design units of UTF-8 text in the body font at a pixel height,
// measured as the drawing kit does (advances, no kerning).
static float body_width(const stbtt_fontinfo &font, const char *text, float px) {
  float scale = stbtt_ScaleForPixelHeight(&font, (float)(int)(px + 0.5f));
  float w = 0;
  for (const unsigned char *p = (const unsigned char *)text; *p;) {
    int cp = *p++;
    int more = cp >= 0xF0 ? 3 : cp >= 0xE0 ? 2 : cp >= 0xC0 ? 1 : 0;
    cp &= more ? 0x3F >> more : 0x7F;
    for (; more && (*p & 0xC0) == 0x80; more--) cp = (cp << 6) | (*p++ & 0x3F);
    int advance = 0;
    stbtt_GetCodepointHMetrics(&font, cp, &advance, nullptr);
    w += (float)advance * scale;
  }
  return w;
}

// Labels that name something in words need a translation; "L1", "B", "+"
// and "DS: A"-like letters read the same everywhere.
static bool has_words(const char *label) {
  int run = 0;
  for (const char *p = label; *p; p++) {
    run = (*p >= 'a' && *p <= 'z') ? run + 1 : 0;
    if (run == 3) return true;
  }
  return false;
}

// The shipped menu texts load without a refused line, translate every action
// and every worded controller label of the bindings pages, and fit there:
// action names in 440 units at 14 px, cells in 248 units at 13.5 px.
TEST_F(Uitext, ShippedFilesCoverTheBindingsPages) {
  std::string font_bytes = read_file(std::string(LMRK_BUILD_DIR) + "/fonts/Nunito.ttf");
  stbtt_fontinfo font;
  ASSERT_FALSE(font_bytes.empty()) << "the build fetches fonts/Nunito.ttf";
  ASSERT_TRUE(stbtt_InitFont(&font, (const unsigned char *)font_bytes.data(), 0));
  std::string lang = std::string(LMRK_SOURCE_DIR) + "/port/lang";
  for (int language = 2; language <= 5; language++) {
    std::string name = std::string(UI_LANG_KEY[language]) + ".txt";
    ASSERT_TRUE(write_file("lang/" + name, read_file(lang + "/" + name))) << name;
    std::string err = load(language);
    EXPECT_EQ(err.find("skipped"), std::string::npos) << err;
    EXPECT_EQ(err.find("no lang"), std::string::npos) << err;
    for (const CtlAction &a : g_ctl) {
      const char *tr = ui_tr(a.label);
      EXPECT_NE(tr, a.label) << name << " has no \"" << a.label << "\"";
      EXPECT_LE(body_width(font, tr, 14), 440) << name << ": \"" << tr << "\"";
    }
    for (const PadButton &p : PADS)
      for (const char *label : {p.generic, p.family[0], p.family[1], p.family[2]}) {
        if (!label) continue;
        const char *tr = ui_tr(label);
        if (has_words(label)) {
          EXPECT_NE(tr, label) << name << " has no \"" << label << "\"";
        }
        EXPECT_LE(body_width(font, tr, 13.5f), 248) << name << ": \"" << tr << "\"";
      }
  }
}
