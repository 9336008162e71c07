// The launcher's text table: every cell present, drawable and usable as the
// same printf format as the English text; French typography; buttons named
// by their own captions; the lookup rules callers rely on.
#include <gtest/gtest.h>

#include <ctype.h>
#include <stdio.h>
#include <string.h>
#include <iterator>
#include <string>
#include <vector>

#include "lnch_text.h"

namespace {

// The slot at 0 is empty so that a language number, 1 for English to 5 for Spanish, is also the
// index here. The tests use these names only in failure messages; the table itself is asked by
// number.
const char *const LANG_NAME[6] = {"", "English", "French", "German", "Italian", "Spanish"};

// The printf conversions of a format, in order ("%s", "%d", "%ld", "%%").
std::vector<std::string> conversions(const char *fmt) {
  // The result keeps order and repeats, so two formats are interchangeable for a caller exactly
  // when their vectors are equal. "HD pack (%d/%d)" gives {"%d", "%d"} and a text without a
  // percent sign gives an empty vector.
  std::vector<std::string> out;
  for (const char *p = fmt; *p; p++) {
    if (*p != '%') continue;
    // start stays on the percent sign while p moves past flags, width, precision and length
    // letters to the conversion letter. For "%ld" the l is skipped and p stops on d. A space
    // counts as a flag, as in printf, so a text with "50 % sicher" would yield "% s". The loop
    // below tests *p first because strchr also finds the terminating zero.
    const char *start = p++;
    while (*p && strchr("-+ #0123456789.*hlLqjzt", *p)) p++;
    // The text ended before a conversion letter came. The unfinished rest is kept as an entry of
    // its own, so it still differs from a clean format, and the loop is left at once because its
    // p++ would step over the terminator.
    if (!*p) {
      out.emplace_back(start);
      break;
    }
    // p + 1 takes in the conversion letter, and the loop's own p++ then moves past it. That way
    // "%%" is used up as a pair: "%%s" gives the single entry "%%" and its s is plain text,
    // instead of the second sign opening a "%s".
    out.emplace_back(start, p + 1);
  }
  return out;
}

// Next UTF-8 codepoint, -1 for a malformed sequence.
long next_cp(const unsigned char *&p) {
  // p is a reference and has already moved on when a bad lead byte is reported, so a caller that
  // loops until the terminator always makes progress. The caller must not come in with p on the
  // terminator, or the next read would lie behind the text.
  unsigned c = *p++;
  if (c < 0x80) return c;
  // The lead byte tells how many continuation bytes follow. A byte from 0x80 to 0xBF can only
  // continue a sequence, so finding one in the lead place gives -1.
  int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
  if (more < 0) return -1;
  // The mask keeps the payload bits of the lead byte: 0x1F for one continuation byte, 0x0F for
  // two, 0x07 for three. For "é", bytes C3 A9, that leaves 3, and the loop makes it 3 << 6 | 0x29
  // = 0xE9.
  long cp = c & (0x3F >> more);
  for (int i = 0; i < more; i++) {
    // A sequence cut short by the end of the text stops here too, since the terminating zero is no
    // continuation byte; nothing behind it is read. p stays on the byte that didn't fit, which the
    // next call then decodes as a lead byte.
    if ((*p & 0xC0) != 0x80) return -1;
    cp = cp << 6 | (*p++ & 0x3F);
  }
  return cp;
}

// What the fonts of the drawing kit hold: printable Latin-1 and a few extras.
bool drawable(long cp) {
  // The table's texts draw on this list, for example the ellipsis 0x2026 in "Updating the game…",
  // the mark 0x203A in "see all ›" and the low quote 0x201E in the German "Ordner „rom“". A
  // translation that brings in another such character fails until it is listed here, which should
  // happen only if the fonts have it.
  static const long EXTRA[] = {0x2026, 0x2192, 0x25BE, 0x2013, 0x2014, 0x2018, 0x2019,
                               0x201C, 0x201D, 0x201E, 0x2022, 0x2039, 0x203A, 0x0152, 0x0153};
  // The gaps between the ranges leave out the control characters, so a tab or a line break in a
  // cell fails as well. The -1 that next_cp gives for malformed UTF-8 lies in neither range nor in
  // the list, so broken encoding is caught by this same check.
  if ((cp >= 0x20 && cp <= 0x7E) || (cp >= 0xA0 && cp <= 0xFF)) return true;
  for (long e : EXTRA)
    if (cp == e) return true;
  return false;
}

// Goes from the row number to its key and back through the lookup by key, the way callers reach a
// text. The row must lie in 0 to TEXT_ROWS - 1, because tr_key gives a null pointer outside it.
std::string cell(int row, int lang) { return tr_in(tr_key(row), lang); }

}  // namespace

// Walks the whole table by row number, so a new row is checked without any change here. English
// serves as the yardstick for the conversions of the other four languages.
TEST(LnchText, EveryCellIsPresentDrawableAndKeepsTheFormat) {
  for (int row = 0; row < TEXT_ROWS; row++) {
    const char *key = tr_key(row);
    // This ends the test rather than going on, since the comparisons and lookups below all need a
    // real key.
    ASSERT_NE(key, nullptr) << "row " << row;
    // Comparing with the earlier rows only is enough to meet each pair once. Keys must be unique
    // because texts are fetched by key: of two rows with the same key, a lookup could not tell
    // which was meant.
    for (int other = 0; other < row; other++)
      EXPECT_STRNE(key, tr_key(other)) << "rows " << other << " and " << row << " share a key";
    // Language 1 is English, and its conversions are the ones the calling code supplies arguments
    // for.
    std::vector<std::string> en = conversions(tr_in(key, 1));
    for (int lang = 1; lang <= 5; lang++) {
      // tr_has is asked by row and language and doesn't fall back to English, unlike tr_in with a
      // language number out of range.
      EXPECT_EQ(tr_has(row, lang), 1) << key << " has no " << LANG_NAME[lang] << " text";
      std::string text = cell(row, lang);
      // Number, kind and order must all agree, so a translation may not move a "%s" before a "%d".
      // Two conversions of the same kind look alike here: in "The HD pack needs %s free, only %s
      // are" a translation that names the free space first would pass and show the amounts the
      // wrong way round, so translators must keep the order of meaning too.
      EXPECT_EQ(conversions(text.c_str()), en)
          << key << " in " << LANG_NAME[lang] << ": \"" << text << "\" changes the conversions";
      // The bytes are read as unsigned because next_cp compares them with 0x80 and above, which a
      // signed char would hold as negative numbers.
      const unsigned char *p = (const unsigned char *)text.c_str();
      while (*p) {
        // The call itself moves p on by a whole character, or past the bytes it could use of a
        // malformed one, which is why the loop has no step of its own.
        long cp = next_cp(p);
        // The stream is set back to decimal after the code point so that later numbers in the
        // message read normally. Malformed UTF-8 shows up in the message as a run of f digits, the
        // -1 printed in hexadecimal.
        EXPECT_TRUE(drawable(cp)) << key << " in " << LANG_NAME[lang] << ": \"" << text
                                  << "\" holds U+" << std::hex << cp << std::dec << ", which the fonts lack";
      }
    }
  }
}

// Applies to language 2 only and goes byte by byte, which works on UTF-8 because the bytes of an
// accented letter are all 0x80 or above and can't be mistaken for one of these marks.
TEST(LnchText, FrenchPutsASpaceBeforeColonsAndMarks) {
  for (int row = 0; row < TEXT_ROWS; row++) {
    std::string fr = cell(row, 2);
    for (size_t i = 0; i < fr.size(); i++) {
      // The rule has no exception, so a colon inside a clock time or an address would fail in a
      // French text as well. The semicolon isn't in this set; where the French texts put a space
      // before it, only the tests that fix whole wordings hold it in place.
      if (!strchr(":!?", fr[i])) continue;
      // The space must be the plain one. A no-break space ends in the byte 0xA0 in UTF-8 and would
      // fail here, although drawable accepts it. A mark at the very start fails too, and testing i
      // first keeps the index from going below zero.
      EXPECT_TRUE(i > 0 && fr[i - 1] == ' ')
          << tr_key(row) << ": \"" << fr << "\" has no space before '" << fr[i] << "' at byte " << i;
    }
  }
}

// Texts that send the player to a button or a choice must name it as the
// screen shows it in the same language.
TEST(LnchText, TextsNameButtonsByTheirOwnCaptions) {
  // text_key is the message that sends the player somewhere, caption_key the row that holds the
  // label of that button. A new message that names a button by its caption gets a line here,
  // unless the test of the failure texts below already takes it in.
  struct Case {
    const char *text_key, *caption_key;
  } cases[] = {
      {"err_picker", "verify"},
      {"err_thread", "verify"},
      {"err_hdpack_missing", "play"},
  };
  for (const Case &c : cases)
    for (int lang = 1; lang <= 5; lang++) {
      // Both come from the same language, so changing a caption in one language means changing the
      // messages that quote it in that language.
      std::string text = tr_in(c.text_key, lang), caption = tr_in(c.caption_key, lang);
      // The search is exact in case and accents. In French the message about the missing HD pack
      // tool must hold "JOUER", and "jouer" in running text would not do.
      EXPECT_NE(text.find(caption), std::string::npos)
          << c.text_key << " in " << LANG_NAME[lang] << ": \"" << text << "\" should name \"" << caption << "\"";
    }
}

// Every reason the build script can name, and every message that asks for
// something, says the next step with the button that does it, in each
// language by that language's caption.
TEST(LnchText, FailuresNameTheButtonOfTheNextStep) {
  // These two ask for a next step but lack the "bf_" prefix by which the loop below gathers the
  // rest, so they are listed by hand.
  std::vector<std::string> keys = {"err_no_space", "rom_copy_damaged"};
  for (int row = 0; row < TEXT_ROWS; row++)
    if (strncmp(tr_key(row), "bf_", 3) == 0) keys.push_back(tr_key(row));
  // Guards against a test that passes by checking next to nothing: if the prefix changed, only the
  // two keys named above would be left.
  ASSERT_GE(keys.size(), 20u);
  for (const std::string &key : keys)
    for (int lang = 1; lang <= 5; lang++) {
      std::string text = tr_in(key.c_str(), lang);
      // Counts how many of the three captions occur in the text; each one found adds 1, however
      // often it is repeated. The sum must be exactly 1, so that the player gets one clear next
      // step: a text without a button gives 0 and one that offers both RETRY and VERIFY gives 2,
      // and both fail.
      int named = 0;
      // Since the search minds case, "choose it again with CHOOSE THE ROM" counts once, for the
      // caption alone. It also needs captions that don't contain one another, or a text naming the
      // longer one would count as two.
      for (const char *button : {"retry", "verify", "choose_rom"})
        named += text.find(tr_in(button, lang)) != std::string::npos;
      EXPECT_EQ(named, 1) << key << " in " << LANG_NAME[lang] << ": \"" << text
                          << "\" should name one button by its caption";
      // tr_has only tells that a cell is filled, so an English text left standing in another
      // column is caught here. The same demand can't be made of the whole table, as some cells are
      // rightly equal: "Update %s" is the same in English and German.
      if (lang > 1) {
        EXPECT_STRNE(text.c_str(), tr_in(key.c_str(), 1)) << key << " in " << LANG_NAME[lang];
      }
    }
}

// The two bindings pages each speak of what they bind: the keyboard page's
// Esc hint of keys, the controller page's help and Esc hint of buttons and
// never of keyboard keys (the German word for a button holds the one for a key).
TEST(LnchText, BindingsHelpSpeaksOfKeysOrButtons) {
  // Both lists are indexed by language number. The words are searched with their case, so they
  // have to be written the way they stand within a sentence, such as the German noun with its
  // capital.
  static const char *const KEY[6] = {"", "key", "touche", "Taste", "tasto", "tecla"};
  static const char *const BUTTON[6] = {"", "button", "bouton", "Controller-Taste", "pulsante", "botón"};
  for (int lang = 1; lang <= 5; lang++) {
    std::string keys = tr_in("keys_esc_cancels", lang);
    // Only the keyboard page's hint has to name a key; the texts of the controller page are held
    // to the opposite below.
    EXPECT_NE(keys.find(KEY[lang]), std::string::npos) << LANG_NAME[lang] << ": \"" << keys << "\"";
    for (const char *key : {"keys_pad_help", "keys_pad_esc_cancels"}) {
      std::string text = tr_in(key, lang), rest = text;
      // Takes every button word out of the copy before looking for the key word. From "Wähl eine
      // Controller-Taste, um sie zu ändern" it leaves "Wähl eine , um sie zu ändern", so a "Taste"
      // that remains really means the keyboard. Each turn shortens rest, so the loop ends. In the
      // other languages the button word doesn't hold the key word, and the step has no effect on
      // the result.
      for (size_t at; (at = rest.find(BUTTON[lang])) != std::string::npos;) rest.erase(at, strlen(BUTTON[lang]));
      // Looks in rest but reports text, so the message shows the cell as it stands in the table.
      EXPECT_EQ(rest.find(KEY[lang]), std::string::npos)
          << key << " in " << LANG_NAME[lang] << ": \"" << text << "\" speaks of keys";
    }
    // Without this a hint that names neither keys nor buttons would pass the check above.
    std::string esc = tr_in("keys_pad_esc_cancels", lang);
    EXPECT_NE(esc.find(BUTTON[lang]), std::string::npos) << LANG_NAME[lang] << ": \"" << esc << "\"";
  }
  // The help text is asked for its button word in English only, because a translation may speak of
  // the cell instead: the Italian one says "casella" and has no "pulsante".
  EXPECT_NE(std::string(tr_in("keys_pad_help", 1)).find("button"), std::string::npos);
}

// The other checks look at properties that many wordings could meet. These cells are compared byte
// for byte, so changing one means changing it here too.
TEST(LnchText, QuotedCellsAndNamesStayExact) {
  struct Case {
    const char *key;
    int lang;
    const char *expected;
  } cases[] = {
      {"play", 2, "JOUER"},
      {"play", 5, "JUGAR"},
      {"lang_name", 2, "Français"},
      {"lang_name", 3, "Deutsch"},
      {"month", 2, "JAN FÉV MAR AVR MAI JUN JUL AOÛ SEP OCT NOV DÉC"},
      {"month", 4, "GEN FEB MAR APR MAG GIU LUG AGO SET OTT NOV DIC"},
      {"dl_update", 4, "Aggiornamento %s"},
      {"dl_pack", 3, "HD-Paket (%d/%d)"},
      {"st_ready", 2, "Tout est à jour, prêt à jouer !"},
      {"st_ready", 5, "¡Todo está al día, listo para jugar!"},
      {"err_github", 3, "GitHub antwortet nicht (bist du online?)"},
      {"Checking the ROM", 3, "ROM wird geprüft"},
      {"Done", 4, "Fatto"},
      {"err_build_rollback", 1, "%s (to go back to the version before: update/rollback.sh)"},
  };
  // tr_in gives the raw frame, so the expected texts keep their "%s" and "%d" unfilled.
  for (const Case &c : cases) EXPECT_STREQ(tr_in(c.key, c.lang), c.expected) << c.key << " in " << LANG_NAME[c.lang];
  // File and program names are never translated.
  const char *names[][2] = {{"err_keys", "controls.ini"},     {"err_settings", "settings.ini"},
                            {"err_build", "build/build.log"}, {"err_hdpack_local", "hd-pack.log"},
                            {"err_picker", "kdialog"},        {"err_build_rollback", "update/rollback.sh"},
                            {"st_no_curl", "curl"}};
  // Each pair is a key and a name that must stand in all five languages, English included. strstr
  // minds case, so "Curl" at the start of a sentence would not count as the program name.
  for (auto &n : names)
    for (int lang = 1; lang <= 5; lang++)
      EXPECT_TRUE(strstr(tr_in(n[0], lang), n[1])) << n[0] << " in " << LANG_NAME[lang] << " lost \"" << n[1] << "\"";
}

// The keys in table order with their English texts, exactly as the
// window, the headless report and the build script's lines use them.
TEST(LnchText, EveryKeyAndEnglishTextInTableOrder) {
  // Each entry is a key and its English text, and its place in the list is the row number. A row
  // added to the table needs its entry at the same place here. The progress lines are their own
  // keys, so a line from the build script can be looked up as it was printed. "%%" stays doubled,
  // since these are frames and tr_fill turns it into one sign.
  static const char *const rows[][2] = {
      {"news", "News"},
      {"nav_all", "see all ›"},
      {"verify", "VERIFY"},
      {"options", "OPTIONS"},
      {"play", "PLAY"},
      {"download", "DOWNLOAD"},
      {"install", "INSTALL"},
      {"st_ready", "Everything is up to date, ready to play!"},
      {"st_offline", "Offline: updates not checked"},
      {"st_updating", "Updating the game…"},
      {"st_building", "Building the game from your ROM…"},
      {"st_pack", "Getting the HD pack…"},
      {"st_failed", "Something went wrong: the reason is above"},
      {"st_no_updates_here", "Ready to play (this port takes no updates: it has no runtime/update.pub)"},
      {"retry", "RETRY"},
      {"options_title", "Game options"},
      {"options_note", "used when the game starts"},
      {"mode_classic", "Classic"},
      {"mode_classic_help", "Like back then on the DS: two screens, the original picture"},
      {"mode_modern", "Modern"},
      {"mode_modern_help", "One wide screen, sharp 3D, HD pack, modern menus"},
      {"mode_note", "The mode sets the whole look of the game at once"},
      {"window", "Display"},
      {"fullscreen", "Full screen"},
      {"windowed", "Window"},
      {"volume", "Volume"},
      {"keys_action", "Action"},
      {"keys_key", "Key"},
      {"keys_key2", "Second key"},
      {"keys_button", "Controller button"},
      {"keys_press_key", "Press a key…"},
      {"keys_press_button", "Press a button…"},
      {"keys_no_pad", "No controller connected"},
      {"keys_help", "Choose a key to change it; press Delete to clear it. Saved at once for the next game start"},
      {"keys_esc_cancels", "Esc cancels. A key used elsewhere swaps with this one"},
      {"err_keys", "Couldn't write controls.ini: the keys are as they were"},
      {"launcher_size", "Launcher size"},
      {"keys_pad", "Controller buttons"},
      {"keys_keyboard", "Keyboard keys"},
      {"configure", "Set up… ›"},
      {"reset_defaults", "Reset to defaults"},
      {"lang_name", "English"},
      {"dl_waiting", "Waiting"},
      {"dl_update", "Update %s"},
      {"dl_pack", "HD pack (%d/%d)"},
      {"dl_done", "Everything is downloaded"},
      {"in_copy", "Putting the new version in place"},
      {"in_build", "%s"},
      {"in_pack", "HD pack: %d/%d"},
      {"in_done", "Everything is installed"},
      {"offline_news", "Offline: the notes of this version"},
      {"month", "JAN FEB MAR APR MAY JUN JUL AUG SEP OCT NOV DEC"},
      {"update_available", "Version %s is out (updates are off in the settings)"},
      {"st_rom", "Choose your Lumarka ROM (European or American, .nds or .zip)"},
      {"choose_rom", "CHOOSE THE ROM"},
      {"rom_title", "Your Lumarka ROM"},
      {"rom_copy", "Copying your ROM…"},
      {"rom_bad", "%s can't be used (a ROM is a .nds or .zip file)"},
      {"err_build", "The build stopped: build/build.log says why"},
      {"err_hdpack", "HD pack: %s"},
      {"err_hdpack_missing", "The HD pack tool is missing: press PLAY to play without the pack"},
      {"err_hdpack_busy", "The HD pack is already being installed (is the game open?)"},
      {"err_hdpack_local", "The HD pack tool stopped: hd-pack.log in the game folder says why"},
      {"err_build_start", "The build couldn't start"},
      {"err_build_rollback", "%s (to go back to the version before: update/rollback.sh)"},
      {"err_update_space", "Not enough free space for the update: %s more are needed"},
      {"size_mb", "%s MB"},
      {"err_update_damaged", "The downloaded update was damaged: it will be downloaded again"},
      {"err_rom_copy", "Your ROM couldn't be copied (%s)"},
      {"err_play", "The game couldn't start (%s)"},
      {"err_settings", "settings.ini can't be written: your choice wasn't saved"},
      {"err_settings_read", "settings.ini can't be read: the defaults are shown"},
      {"err_picker", "No file window here (zenity or kdialog): put your ROM in the folder %s and press VERIFY"},
      {"err_thread", "The launcher couldn't start its work: press VERIFY"},
      {"err_download", "Download failed: %s"},
      {"err_github", "GitHub didn't answer (are you online?)"},
      {"keys_pad_help", "Choose a cell to change its button; press %s to clear it. Saved at once for the next game start"},
      {"keys_pad_esc_cancels", "Esc cancels. A button used elsewhere swaps with this one"},
      {"keys_essential_key", "%s has no key now: give it one, or the game can't be played from the keyboard"},
      {"keys_essential_pad", "%s has no button now: give it one, or the game can't be played with the controller"},
      {"roms_places", "Places"},
      {"roms_place_rom", "The rom folder"},
      {"roms_place_home", "Home"},
      {"roms_place_downloads", "Downloads"},
      {"roms_parent", "Parent folder"},
      {"roms_empty", "No folders or ROMs here"},
      {"roms_cant_open", "This folder can't be opened"},
      {"roms_more", "%s more not shown"},
      {"roms_reading", "Reading %s…"},
      {"roms_help", "Choose your ROM (.nds or .zip) and press Return or %s. Esc or %s goes back"},
      {"pad_cross", "Cross"},
      {"pad_circle", "Circle"},
      {"pad_square", "Square"},
      {"pad_triangle", "Triangle"},
      {"key_return", "Return"},
      {"key_esc", "Esc"},
      {"key_delete", "Delete"},
      {"hint_move", "Move"},
      {"hint_choose", "Choose"},
      {"hint_play", "Play"},
      {"hint_options", "Options"},
      {"hint_close_options", "Close the options"},
      {"hint_back", "Back"},
      {"hint_scroll", "Scroll"},
      {"hint_change", "Change"},
      {"hint_clear", "Clear"},
      {"hint_cancel", "Cancel"},
      {"hint_close", "Close"},
      {"Checking the ROM", "Checking the ROM"},
      {"Checking your ROM", "Checking your ROM"},
      {"Extracting the game's code", "Extracting the game's code"},
      {"Recompiling it to C (about a minute)", "Recompiling it to C (about a minute)"},
      {"Compiling (the first time takes a while; later builds only redo what changed)", "Compiling (the first time takes a while; later builds only redo what changed)"},
      {"Putting the game folder together", "Putting the game folder together"},
      {"Installing the build tools (MSYS2, one time)", "Installing the build tools (MSYS2, one time)"},
      {"Checking the build tools", "Checking the build tools"},
      {"Checking the build tools (the first time may download some)", "Checking the build tools (the first time may download some)"},
      {"Done", "Done"},
      {"st_port_busy", "Another launcher is working on this port: waiting until it is done…"},
      {"err_port_busy", "Another launcher is working on this port: try again once it is done"},
      {"rom_too_big", "%s is larger than 512 MiB, more than any DS cartridge holds: it can't be your ROM"},
      {"err_rom_path", "The path of that ROM is too long: move the file to a folder with a shorter path"},
      {"rom_not_ds", "%s is not a DS ROM"},
      {"rom_bad_name", "%s holds a ROM whose name can't be read back: unpack it yourself and choose the .nds file"},
      {"rom_vanished", "%s is no longer there: choose your ROM again"},
      {"err_rom_list", "%s is too large to be a list of ROMs: download the port again"},
      {"rom_other_game", "%s is %s, not Lumarka"},
      {"rom_region", "%s is the %s version"},
      {"rom_region_other", "%s is the version for another region (%s)"},
      {"region_japanese", "Japanese"},
      {"region_american", "American"},
      {"region_european", "European"},
      {"region_korean", "Korean"},
      {"region_chinese", "Chinese"},
      {"region_german", "German"},
      {"region_french", "French"},
      {"region_italian", "Italian"},
      {"region_spanish", "Spanish"},
      {"region_australian", "Australian"},
      {"region_dutch", "Dutch"},
      {"region_russian", "Russian"},
      {"app_menu", "Applications menu"},
      {"app_menu_add", "Add ›"},
      {"app_menu_remove", "Remove ›"},
      {"err_app_menu", "The applications menu entry couldn't be changed (%s)"},
      {"open_folder", "Open the folder"},
      {"show_log", "Show the log"},
      {"log_title", "Build log"},
      {"log_open_file", "Open the log file"},
      {"log_copy", "Copy"},
      {"log_empty", "build/build.log is empty or missing"},
      {"err_open", "Nothing could open %s (is xdg-open installed?)"},
      {"entry_name", "Lumarka Modern"},
      {"entry_generic", "Game launcher"},
      {"entry_comment", "Build, set up and play Lumarka Modern"},
      {"app_menu_added", "Added to the applications menu"},
      {"app_menu_removed", "Removed from the applications menu"},
      {"err_app_menu_path",
       "The applications menu can't start the launcher from this folder: its path holds a %% sign, a control "
       "character or bytes that aren't text. Move the port to another folder"},
      {"err_open_many", "Too many links are still opening: %s wasn't opened, try again in a moment"},
      {"drop_not_file", "%s isn't a file on this computer: drop a ROM file (.nds or .zip) from a folder"},
      {"rom_is_folder", "%s is a folder: choose the ROM file inside it (.nds or .zip)"},
      {"bf_usage", "The build was started without a ROM: choose yours with CHOOSE THE ROM"},
      {"bf_tool", "The build needs the program %s: install it, then press RETRY"},
      {"bf_rom_missing", "Your ROM %s was not found: choose it again with CHOOSE THE ROM"},
      {"bf_rom_unreadable", "Your ROM %s can't be read: check its permissions, or choose another with CHOOSE THE ROM"},
      {"bf_zip_damaged", "Your .zip file can't be opened (is it damaged?): choose another with CHOOSE THE ROM"},
      {"bf_zip_empty", "The .zip file holds no .nds ROM: choose your ROM with CHOOSE THE ROM"},
      {"bf_zip_name", "The ROM inside the .zip file has a name that can't be read back: unpack it yourself, then choose the .nds file with CHOOSE THE ROM"},
      {"bf_zip_password", "The ROM inside the .zip file is protected by a password: unpack it yourself, then choose the .nds file with CHOOSE THE ROM"},
      {"bf_zip_unpack", "The ROM inside the .zip file could not be unpacked (is the disk full?): free some space, then press RETRY"},
      {"bf_rom_too_big", "Your ROM is larger than 512 MiB, more than any DS cartridge holds: choose your Lumarka ROM with CHOOSE THE ROM"},
      {"bf_not_ds", "This file is not a DS ROM: choose your Lumarka ROM with CHOOSE THE ROM"},
      {"bf_other_game", "This ROM is %s, not Lumarka: choose your Lumarka ROM with CHOOSE THE ROM"},
      {"bf_other_region", "This ROM (%s) is for another region: Lumarka needs the %s version; choose it with CHOOSE THE ROM"},
      {"bf_list_too_big", "runtime/roms.txt is too large to be a list of ROMs: download the port again, then press RETRY"},
      {"bf_game_missing", "The game program runtime/lmrk is missing from the port folder: download the port again, then press RETRY"},
      {"bf_data_folder", "The folder game/data can't be created: check the port folder's permissions, then press RETRY"},
      {"bf_no_space", "Not enough free space: the game's copy of your ROM needs %s MB. Free some space, then press RETRY"},
      {"bf_rom_copy", "Your ROM could not be copied into game/data (is the disk full?): free some space, then press RETRY"},
      {"bf_game_copy", "The game could not be copied into the game folder (is the disk full?): free some space, then press RETRY"},
      {"bf_launcher_copy", "The new launcher could not be copied into the game folder: free some space, then press RETRY"},
      {"bf_copy_damaged", "The game's copy of your ROM was damaged and has been removed: press RETRY to build it again from your ROM"},
      {"bf_update_set_aside", "The update %s could not be applied, so your version was kept (build/build.log says why): press RETRY to try it again"},
      {"bf_update_undone", "The update %s did not build, so your version before it is back: press RETRY to try the update again"},
      {"bf_update_stuck", "The update %s could not be undone: run update/rollback.sh, then press VERIFY"},
      {"bf_update_folder", "The update folder can't be written: check the port folder's permissions, then press RETRY"},
      {"why_disk_full", "the disk is full"},
      {"why_gone", "the file is gone"},
      {"why_denied", "permission denied"},
      {"why_read_only", "the disk is read-only"},
      {"why_io", "the disk could not be read"},
      {"why_too_large", "the file is too large for this disk"},
      {"err_no_space", "Not enough free space to copy your ROM: it needs %s MB. Free some space, then press RETRY"},
      {"rom_region_needs", "%s is the %s version: Lumarka needs the %s version"},
      {"list_or", " or "},
      {"st_verified", "Checked: the game is whole and ready to play"},
      {"st_repaired", "The game's copy of your ROM was damaged: it was built again, ready to play"},
      {"rom_copy_damaged", "The game's copy of your ROM is damaged and no good ROM is left: choose yours with CHOOSE THE ROM"},
      {"st_no_pack", "Ready to play (no HD pack has been published yet)"},
      {"st_no_curl", "Install curl to get news and updates"},
      {"dl_unsigned", "Release %s is not signed, so it will not be installed"},
      {"st_playable", "Ready to play"},
      {"notes_news", "The notes of this version"},
      {"err_update_slow", "The server sent the update too slowly: the download goes on at the next start"},
      {"err_update_key", "The port's update key (runtime/update.pub) can't be read: no update is downloaded"},
      {"text_size", "Text size"},
      {"text_normal", "Normal"},
      {"text_large", "Large"},
      {"Applying the update", "Applying the update"},
      {"bf_update_undone_unbuilt", "The update %s did not build and was undone, but your version before it did not build again (build/build.log says why): fix that, then press VERIFY"},
      {"bf_update_top_folder", "The update's zip has its files in a folder (%s) instead of at its top: it was set aside and your version kept. Press RETRY to try it again later"},
      {"bf_update_no_version", "The update holds no runtime/version.h naming its version: it was set aside and your version kept. Press RETRY to try it again later"},
      {"bf_update_other_version", "The update's runtime/version.h names %s, not the release it came as: it was set aside and your version kept. Press RETRY to try it again later"},
      {"size_kb", "%s kB"},
      {"size_gb", "%s GB"},
      {"decimal_point", "."},
      {"later", "Later"},
      {"skip_pack", "Play without the HD pack"},
      {"dl_later", "Download paused: it goes on at the next start"},
      {"dl_pack_without", "No HD pack for now: Modern plays without it"},
      {"hint_later", "Later"},
      {"bf_update_tool", "The update %s needs the program %s, so your version was kept: install it, then press RETRY to apply the update"},
      {"pk_offline", "The HD pack's server can't be reached (are you online?): press RETRY to try again"},
      {"pk_download_cut", "The HD pack's download broke off at %s of %s MB: press RETRY to go on from there"},
      {"pk_download_restart", "The HD pack's server can't resume the download where it stopped: press RETRY to download it again from the start"},
      {"pk_tool", "The HD pack needs the program %s: install it, then press RETRY"},
      {"pk_damaged", "Part %s of the HD pack arrived damaged and was removed: press RETRY to download it again"},
      {"pk_signature", "Part %s of the HD pack isn't signed as this port's and was removed: press PLAY to play without the pack"},
      {"pk_malformed", "The HD pack hd-pack-%s is malformed and can't be installed: press PLAY to play without it"},
      {"pk_no_space", "The HD pack needs %s MB free in the textures folder, and only %s MB are free: free some space, then press RETRY"},
      {"pk_disk_full", "The disk is full: the HD pack can't be written to game/%s. Free some space, then press RETRY"},
      {"pk_folder", "The HD pack can't be written to game/%s: check that folder's permissions, then press RETRY"},
      {"pk_key", "The port's key (runtime/update.pub) can't be read, so the HD pack can't be checked: press PLAY to play without it"},
      {"err_update_refused", "The update %s was refused (%s): it will be downloaded again at the next start, or now with RETRY"},
      {"why_signature", "its signature doesn't match"},
      {"why_other_key", "signed with another key"},
      {"why_not_release", "not the file the release lists"},
      {"opt_hd_pack", "Download the HD pack"},
      {"opt_updates", "Look for updates"},
      {"switch_on", "On"},
      {"switch_off", "Off"},
      {"space_free", "%s needed · %s free"},
      {"space_needed", "%s needed"},
      {"err_pack_space", "The HD pack needs %s free, only %s are: free some space, then press RETRY"},
      {"err_update_room", "The update needs %s free, only %s are: free some space, then press RETRY"},
      {"updated_to", "Updated to %s"},
  };
  // Has to stop the test on a mismatch, because the loop below runs to TEXT_ROWS and would read
  // beyond this list if it were the shorter one.
  ASSERT_EQ(std::size(rows), (size_t)TEXT_ROWS);
  for (int row = 0; row < TEXT_ROWS; row++) {
    // Checks the order, by row number. The line after it fetches the text by key, so two swapped
    // rows fail here while their texts still match; that tells a moved row from a changed wording.
    EXPECT_STREQ(tr_key(row), rows[row][0]) << "row " << row;
    EXPECT_STREQ(tr_in(rows[row][0], 1), rows[row][1]) << "row " << row;
  }
}

// Every cell of the rows whose five languages are fixed.
TEST(LnchText, FixedRowsInEveryLanguage) {
  // Column 0 is the key and columns 1 to 5 follow the language numbers, so row[lang] is the
  // expected text without any conversion. "in_build" is a bare "%s" in all five, as it only passes
  // on a line that is already translated.
  static const char *const rows[][6] = {
      {"play", "PLAY", "JOUER", "SPIELEN", "GIOCA", "JUGAR"},
      {"lang_name", "English", "Français", "Deutsch", "Italiano", "Español"},
      {"month", "JAN FEB MAR APR MAY JUN JUL AUG SEP OCT NOV DEC", "JAN FÉV MAR AVR MAI JUN JUL AOÛ SEP OCT NOV DÉC", "JAN FEB MÄR APR MAI JUN JUL AUG SEP OKT NOV DEZ", "GEN FEB MAR APR MAG GIU LUG AGO SET OTT NOV DIC", "ENE FEB MAR ABR MAY JUN JUL AGO SEP OCT NOV DIC"},
      {"in_build", "%s", "%s", "%s", "%s", "%s"},
      {"dl_update", "Update %s", "Mise à jour %s", "Update %s", "Aggiornamento %s", "Actualización %s"},
      {"dl_pack", "HD pack (%d/%d)", "Pack HD (%d/%d)", "HD-Paket (%d/%d)", "Pacchetto HD (%d/%d)", "Paquete HD (%d/%d)"},
      {"st_ready", "Everything is up to date, ready to play!", "Tout est à jour, prêt à jouer !", "Alles ist aktuell, bereit zum Spielen!", "Tutto è aggiornato, pronto per giocare!", "¡Todo está al día, listo para jugar!"},
      {"err_github", "GitHub didn't answer (are you online?)", "GitHub ne répond pas (êtes-vous en ligne ?)", "GitHub antwortet nicht (bist du online?)", "GitHub non risponde (sei online?)", "GitHub no responde (¿estás conectado?)"},
      {"Checking the ROM", "Checking the ROM", "Vérification de la ROM", "ROM wird geprüft", "Verifica della ROM", "Comprobando la ROM"},
      {"Done", "Done", "Terminé", "Fertig", "Fatto", "Hecho"},
  };
  // English is compared as well, so for these rows the English wording is fixed here and in the
  // list of all rows above; both must change together.
  for (const auto &row : rows)
    for (int lang = 1; lang <= 5; lang++)
      EXPECT_STREQ(tr_in(row[0], lang), row[lang]) << row[0] << " in " << LANG_NAME[lang];
}
// Wordings that native speakers settled, each in its one language ("%s"
// where the controller's buttons are named as the pad in hand labels them).
TEST(LnchText, SettledWordings) {
  // One entry fixes one cell, and the other languages of that key stay free. The comparison covers
  // punctuation too: the space before a French semicolon and the quotes in "Ordner „rom“" are part
  // of the wording.
  struct Case {
    const char *key;
    int lang;
    const char *text;
  } cases[] = {
      {"keys_pad_help", 2, "Choisissez un bouton pour le changer ; appuyez sur %s pour l'effacer. Enregistré aussitôt pour le prochain lancement"},
      {"keys_help", 2, "Choisissez une touche pour la changer ; appuyez sur Suppr pour l'effacer. Enregistré aussitôt pour le prochain lancement"},
      {"err_thread", 2, "Le lanceur n'a pas pu lancer ses tâches : appuyez sur VÉRIFIER"},
      {"st_repaired", 2, "La copie de votre ROM pour le jeu était endommagée : elle a été refaite, le jeu est prêt"},
      {"rom_copy_damaged", 2, "La copie de votre ROM pour le jeu est endommagée et il ne reste aucune ROM valide : choisissez la vôtre avec CHOISIR LA ROM"},
      {"err_update_space", 2, "Pas assez d'espace libre pour la mise à jour : il manque %s"},
      {"roms_more", 2, "%s autres non affichés"},
      {"bf_update_set_aside", 2, "La mise à jour %s n'a pas pu être appliquée, votre version est gardée (cause dans build/build.log) : appuyez sur RÉESSAYER pour réessayer"},
      {"st_port_busy", 2, "Un autre lanceur travaille déjà sur ce portage : patientez jusqu'à ce qu'il ait terminé…"},
      {"rom_other_game", 2, "%s est %s, et non Lumarka"},
      {"roms_help", 3, "Wähl deine ROM (.nds oder .zip) und drück Eingabe oder %s. Mit Esc oder %s geht es zurück"},
      {"keys_help", 3, "Wähl eine Taste, um sie zu ändern; drück Entf, um sie zu löschen. Wird sofort für den nächsten Spielstart gespeichert"},
      {"keys_pad_help", 3, "Wähl eine Controller-Taste, um sie zu ändern; drück %s, um sie zu löschen. Wird sofort für den nächsten Spielstart gespeichert"},
      {"bf_no_space", 3, "Nicht genug freier Speicher: Die Kopie deiner ROM für das Spiel braucht %s MB. Gib Speicherplatz frei und drück dann WIEDERHOLEN"},
      {"keys_essential_key", 3, "%s hat jetzt keine Taste: Leg eine fest, sonst kannst du nicht mit der Tastatur spielen"},
      {"err_hdpack_missing", 3, "Das Werkzeug für das HD-Paket fehlt: Drück SPIELEN, um ohne das Paket loszulegen"},
      {"roms_place_rom", 3, "Ordner „rom“"},
      {"keys_help", 4, "Scegli una casella per cambiarla; premi Canc per svuotarla. Le modifiche vengono salvate subito per il prossimo avvio del gioco"},
      {"keys_pad_help", 4, "Scegli una casella per cambiarla; premi %s per svuotarla. Le modifiche vengono salvate subito per il prossimo avvio del gioco"},
      {"roms_help", 4, "Scegli la tua ROM (.nds o .zip) e premi Invio o %s. Esc o %s per tornare indietro"},
      {"st_repaired", 4, "La copia della tua ROM per il gioco era danneggiata: è stata rifatta, il gioco è pronto"},
      {"keys_essential_pad", 4, "%s non ha più un pulsante: assegnagliene uno, altrimenti non potrai giocare con il controller"},
      {"hint_clear", 4, "Cancella"},
      {"roms_place_downloads", 4, "Scaricati"},
      {"region_american", 5, "americana"},
      {"st_repaired", 5, "La copia de tu ROM para el juego estaba dañada: se ha rehecho, el juego está listo"},
      {"err_build", 5, "La compilación se ha detenido: el motivo está en build/build.log"},
      {"err_hdpack_local", 5, "La herramienta del paquete HD se ha detenido: el motivo está en hd-pack.log, en la carpeta del juego"},
  };
  // A "%s" in the expected text is compared as it stands. Where the English has one, the
  // translation needs it as well, or the comparison of conversions in the first test fails.
  for (const Case &c : cases) EXPECT_STREQ(tr_in(c.key, c.lang), c.text) << c.key << " in " << LANG_NAME[c.lang];
  // Spanish names the American version with one word, in the prompt and the refusal.
  EXPECT_NE(std::string(tr_in("st_rom", 5)).find(tr_in("region_american", 5)), std::string::npos)
      << tr_in("st_rom", 5);
}

// Every text a player reads asks them to choose or press, never to click:
// the launcher is played from a keyboard or a controller as often as with a
// mouse. German says the same thing one way: its short imperatives, never
// "Wähle" beside "Wähl".
TEST(LnchText, TextsSayChooseOrPressNeverClick) {
  // These are word stems in lower case, looked for anywhere in the lowered text. "clic" also
  // covers "clicca" and "haz clic", while "cliquez" needs the stem with qu. A harmless word that
  // happens to contain one of them would fail too.
  static const char *const CLICK[] = {"click", "clic", "cliqu", "klick"};
  // The space at the end limits the match to the finished imperative: "drücke " is refused, but
  // "drücken" passes, since an n follows the e. Both cases are listed because the search runs on
  // the text as written, not on the lowered copy. A form followed directly by a comma or a full
  // stop isn't matched.
  static const char *const LONG_GERMAN[] = {"Wähle ", "wähle ", "Drücke ", "drücke "};
  for (int row = 0; row < TEXT_ROWS; row++)
    for (int lang = 1; lang <= 5; lang++) {
      std::string text = cell(row, lang), lower = text;
      // The cast is needed because tolower is undefined for negative values, which the bytes of
      // accented letters have where char is signed. Lowering byte by byte is enough here, as the
      // stems searched for are plain ASCII.
      for (char &c : lower) c = (char)tolower((unsigned char)c);
      for (const char *word : CLICK)
        EXPECT_EQ(lower.find(word), std::string::npos)
            << tr_key(row) << " in " << LANG_NAME[lang] << ": \"" << text << "\"";
      // Language 3 is German; the check below applies to no other language.
      if (lang != 3) continue;
      for (const char *word : LONG_GERMAN)
        EXPECT_EQ(text.find(word), std::string::npos) << tr_key(row) << ": \"" << text << "\"";
    }
}

// Every progress text the build script prints (its steps, and the line it
// says while it applies an update) has its row, so that no player sees an
// English line in another language.
TEST(LnchText, EveryProgressLineOfTheBuildScriptIsTranslated) {
  // The macro has to be a string literal, since it is joined with the path when the code is
  // compiled. The script is read from the source tree, so the test follows its current wording
  // rather than a copy.
  FILE *f = fopen(LMRK_SOURCE_DIR "/port/BUILD.sh", "r");
  ASSERT_NE(f, nullptr);
  // A line longer than 1023 characters arrives in pieces, and each piece is then looked at as if
  // it were a line of its own.
  char line[1024];
  std::vector<std::string> texts;
  while (fgets(line, sizeof line, f)) {
    // Steps may be indented inside shell blocks. Only spaces are skipped here; a line that starts
    // with a tab doesn't begin with "step" for the pattern below.
    const char *p = line;
    while (*p == ' ') p++;
    float fraction;
    int used = 0;
    // sscanf returns 1 as soon as the number is read, even if no quote follows, and doesn't count
    // %n. Only a used above 0 proves that the pattern matched up to the opening quote. For a line
    // such as step 0.1 "Checking the ROM" used becomes 10, the offset of the C.
    if (sscanf(p, "step %f \"%n", &fraction, &used) != 1 || used == 0) {
      // The second form is searched for anywhere in the line, because the command may stand behind
      // others, such as a condition.
      const char *say = strstr(p, "say \"progress ");
      used = 0;
      // Here the text follows the number within the same quotes. The blank before %n skips the
      // spaces between them, so used points at the first letter of the text. Lines of neither form
      // are passed over.
      if (!say || sscanf(say, "say \"progress %f %n", &fraction, &used) != 1 || used == 0) continue;
      // used was counted from say in this form, so p must move there for p + used to be right in
      // both cases.
      p = say;
    }
    std::string text(p + used);
    // Cuts at the closing quote, leaving Checking the ROM from the example above. Without a quote
    // find gives npos, and substr then keeps the whole rest, line break included, which matches no
    // key and so shows up as a missing row.
    text = text.substr(0, text.find('"'));
    // A step with empty quotes has nothing to translate and would otherwise be reported as missing
    // its row.
    if (!text.empty()) texts.push_back(text);
  }
  fclose(f);
  // Fails if the script's way of writing steps changes so that the patterns above no longer find
  // them; the loop below would otherwise have nothing to check and pass.
  EXPECT_GE(texts.size(), 9u) << "the steps and the update's line";
  for (const std::string &text : texts) {
    // The row number is found by comparing keys, since tr_in works by key and doesn't tell which
    // row it used. As keys are unique, at most one row matches.
    int row = -1;
    for (int r = 0; r < TEXT_ROWS; r++)
      if (text == tr_key(r)) row = r;
    // Goes on after a failure so that one run lists all the missing lines.
    EXPECT_GE(row, 0) << "\"" << text << "\" has no row";
    // The test of row in the loop condition keeps cell from being called with -1, for which tr_key
    // gives a null pointer. English is left out, as there the text is its own key and equal by
    // design.
    for (int lang = 2; lang <= 5 && row >= 0; lang++)
      EXPECT_STRNE(cell(row, lang).c_str(), text.c_str()) << "\"" << text << "\" in " << LANG_NAME[lang];
  }
}

// Sets out what callers may count on at the limits: unknown keys, language numbers out of range
// and row numbers out of range. tr answers in the language last set by tr_set_language, which
// outlives the call, so each part below sets it first.
TEST(LnchText, LookupEdges) {
  // An array of its own gives the key an address that can be recognised. EXPECT_EQ compares the
  // pointers here, not the characters, so a copy with the same letters would fail. A caller may
  // therefore pass any text through tr, and an unknown one lives exactly as long as the caller's
  // own string.
  static const char unknown[] = "no_such_key";
  tr_set_language(1);
  EXPECT_EQ(tr(unknown), unknown) << "an unknown key comes back as the same pointer";

  // Uses a language other than English because a progress line is its own English text: in English
  // a hit and a miss would read the same.
  tr_set_language(3);
  EXPECT_STREQ(tr("Checking your ROM"), tr_in("Checking your ROM", 3));
  EXPECT_STRNE(tr("Checking your ROM"), "Checking your ROM");
  // A key matches only as a whole and with its exact case. The list tries a space at the end, a
  // small first letter, the empty string, a mere beginning of "Done" and "Done" with something
  // after it.
  const char *near[] = {"Checking your ROM ", "checking your rom", "", "Don", "Done "};
  for (const char *k : near) EXPECT_EQ(tr(k), k) << "\"" << k << "\" is not a key";

  // set is the number given to tr_set_language and expected the caption of "play" after it. 0, 6
  // and -1 lie outside 1 to 5 and must select English. If they were ignored instead, the French
  // set just before would remain and show "JOUER".
  struct Case {
    int set;
    const char *expected;
  } langs[] = {{0, "PLAY"}, {6, "PLAY"}, {-1, "PLAY"}, {2, "JOUER"}, {5, "JUGAR"}, {1, "PLAY"}};
  for (const Case &c : langs) {
    tr_set_language(2);  // from a language other than English, so falling back shows
    tr_set_language(c.set);
    EXPECT_STREQ(tr("play"), c.expected) << "tr_set_language(" << c.set << ")";
  }

  // tr_in takes its language as an argument and has the same rule: 9 and 0 give the English cell,
  // not a null pointer.
  EXPECT_STREQ(tr_in("lang_name", 9), "English");
  EXPECT_STREQ(tr_in("lang_name", 0), "English");
  EXPECT_STREQ(tr_in("lang_name", 4), "Italiano");

  // Fixes a few row numbers: the first, one in the middle and the last. A row inserted before
  // "Done" moves it away from 117, and one added at the end replaces "updated_to" here.
  EXPECT_STREQ(tr_key(0), "news");
  EXPECT_STREQ(tr_key(117), "Done");
  EXPECT_STREQ(tr_key(TEXT_ROWS - 1), "updated_to");
  // One past the end and -1 both give a null pointer, so a caller walking the rows may either stop
  // at TEXT_ROWS or at the first null.
  EXPECT_EQ(tr_key(TEXT_ROWS), nullptr);
  EXPECT_EQ(tr_key(-1), nullptr);

  // Both arguments are tried on either side of their range. Languages 0 and 6 give 0 here although
  // tr_in would answer them in English: tr_has tells whether that very cell exists, not whether a
  // lookup would return something.
  struct Has {
    int index, lang, expected;
  } has[] = {{0, 0, 0},  {TEXT_ROWS, 1, 0}, {-1, 1, 0}, {0, 6, 0},
             {0, 2, 1},  {85, 5, 1},        {64, 1, 1}, {TEXT_ROWS - 1, 5, 1}};
  for (const Has &h : has)
    EXPECT_EQ(tr_has(h.index, h.lang), h.expected) << "tr_has(" << h.index << ", " << h.lang << ")";
  // The language is shared by the whole process, so it is left at English for whatever runs next.
  tr_set_language(1);
}

// Frames with arguments are filled by one helper that never hands a text to
// printf: a translation with a stray directive reads nothing it should not.
TEST(LnchText, FramesAreFilledWithoutPrintf) {
  // a and b fill the first and second conversion, and numbers are passed as text, so "%d" with "2"
  // gives 2. size is the room tr_fill may use, terminator included: with 20 the ROM message is cut
  // to 19 characters, "Your ROM couldn't b". A missing argument or a null frame gives empty text,
  // and directives other than "%s", "%d" and "%%" are copied as they stand.
  struct Case {
    const char *frame, *a, *b;
    size_t size;
    const char *want;
  } cases[] = {
      {"Update %s", "v3.3", nullptr, 64, "Update v3.3"},
      {"HD pack (%d/%d)", "2", "3", 64, "HD pack (2/3)"},
      {"%s", "Compiling", nullptr, 64, "Compiling"},
      {"100%% of %s", "it", nullptr, 64, "100% of it"},
      {"%s and %s and %s", "a", "b", 64, "a and b and "},  // a third has nothing to read
      {"%n%x%p %", "a", nullptr, 64, "%n%x%p %"},          // not conversions of ours
      {"Your ROM couldn't be copied (%s)", "error 13", nullptr, 20, "Your ROM couldn't b"},
      {"%s", nullptr, nullptr, 8, ""},
      {nullptr, "a", nullptr, 8, ""},
  };
  for (const Case &c : cases) {
    // Must be at least as large as the largest size in the cases, which is 64.
    char out[64];
    // Filling the buffer with a letter makes a forgotten terminator visible: the result would run
    // on into the z's, which a zeroed buffer would hide.
    memset(out, 'z', sizeof out);
    // Passes the size of the case rather than that of the buffer, so the cut at 20 is tested
    // although 64 bytes are there.
    tr_fill(out, c.size, c.frame, c.a, c.b);
    EXPECT_STREQ(out, c.want) << "frame " << (c.frame ? c.frame : "(null)");
  }
  // With a size of 0 there is no room even for the terminator, so the one byte must keep its z. A
  // caller may thus pass 0 without getting an empty string back, and must not read the buffer
  // afterwards as if it had been filled.
  char none[1] = {'z'};
  tr_fill(none, 0, "x", nullptr, nullptr);
  EXPECT_EQ(none[0], 'z') << "a size of 0 writes nothing";
}
