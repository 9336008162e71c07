// The focus of a player without a pointer, on frames drawn for real: where a
// move from each element goes on every page, as a table, at two window
// sizes; the page's main element; the lists that scroll with the focus; and
// what keys, buttons and the stick do with it (show, move, repeat, act,
// clear a binding, change the volume and the size), with the files they
// write.
#include <gtest/gtest.h>
#include <signal.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "controls.h"
#include "launcher.h"
#include "lnch_ini.h"
#include "launcher_hooks.h"
#include "lnch_text.h"
#include "support/desktop.h"
#include "support/draw_canvas.h"
#include "support/hd_pack.h"
#include "support/port_tree.h"
#include "support/scratch_dir.h"
#include "support/shell_reset.h"
#include "support/virtual_pad.h"

namespace {

enum Page { MAIN, MAIN_FAILED, OPTIONS, KEYBOARD, CONTROLLER, BROWSER, MENU };
const char *const PAGE_NAMES[] = {"main",       "main, both bars failed", "options", "keyboard keys",
                                  "controller", "ROM browser",            "language menu"};

int cell(int action, int slot) { return ACT_KEY_SLOT + 3 * action + slot; }


// A listing of a parent entry and eleven files, and three places.
void fill_browser(void) {
  snprintf(g_browse.folder, sizeof g_browse.folder, "/roms");
  g_browse.count = 12;
  g_browse.entries[0] = BrowseEntry{"..", BROWSE_PARENT};
  for (int i = 1; i < 12; i++) {
    snprintf(g_browse.entries[i].name, BROWSE_NAME, "Game %02d.nds", i);
    g_browse.entries[i].kind = BROWSE_FILE;
  }
  g_nplaces = 3;
  for (int k = 0; k < 3; k++) {
    g_places[k] = BrowsePlace{nullptr, "", ""};
    snprintf(g_places[k].name, sizeof g_places[k].name, "place %d", k);
    snprintf(g_places[k].path, sizeof g_places[k].path, "/p%d", k);
  }
}

// Sets the shell and the model for a page, and draws it at w x h.
void show(Page page, int w, int h, int top = 0) {
  shell_reset();
  Lstate &st = g_m.st;
  if (page == MAIN_FAILED) {
    st.need_rom = 1;
    g_m.dl.state = g_m.in.state = 2;
  } else {
    st.built = st.enhanced = st.online = 1;
    st.update_job = st.build_job = st.pack_job = JOB_SKIPPED;
  }
  g_m.news_count = 3;
  g_shell.options = page == OPTIONS || page == KEYBOARD || page == CONTROLLER;
  g_shell.keys = page == KEYBOARD ? 1 : page == CONTROLLER ? 2 : 0;
  g_shell.keys_top = page == KEYBOARD || page == CONTROLLER ? top : 0;
  g_shell.lang_menu = page == MENU;
  if (page == BROWSER) {
    fill_browser();
    g_shell.roms = 1;
    g_shell.roms_top = top;
  }
  draw(w, h);
}

// Draws the frame again for the shell as it is now.
void redraw(int w = DESIGN_W, int h = DESIGN_H) { draw(w, h); }

std::string name_of(int id) {
  static const char *const names[] = {"none", "LANG_MENU", "ENGLISH", "FRENCH", "GERMAN", "ITALIAN",
                                      "SPANISH", "CHAT", "REPO", "FOLDER", "RELEASES", "VERIFY",
                                      "OPTIONS", "PLAY", "RETRY", "CLASSIC", "ENHANCED", "FULLSCREEN",
                                      "VOLUME", "KEYS_PAD", "KEYS_KEYBOARD", "RESET_OPTIONS",
                                      "CLOSE_OPTIONS", "CHOOSE_ROM", "SIZE", "CLOSE_KEYS", "RESET_KEYS", "APP_MENU"};
  if (id >= 0 && id < (int)std::size(names)) return names[id];
  if (id >= ACT_KEY_SLOT && id < ACT_KEY_SLOT_END)
    return "cell(" + std::to_string((id - ACT_KEY_SLOT) / 3) + "," + std::to_string((id - ACT_KEY_SLOT) % 3) + ")";
  if (id >= ACT_ROM_ENTRY && id < ACT_ROM_ENTRY_END) return "entry " + std::to_string(id - ACT_ROM_ENTRY);
  if (id >= ACT_ROM_PLACE && id < ACT_ROM_PLACE_END) return "place " + std::to_string(id - ACT_ROM_PLACE);
  if (id == ACT_ROMS_CLOSE) return "ROMS_CLOSE";
  return std::to_string(id);
}

const char *const DIR_NAMES[] = {"", "up", "down", "left", "right", "Tab", "Shift+Tab"};

SDL_Event key(SDL_Keycode sym, Uint16 mod = 0, int repeat = 0) {
  SDL_Event e;
  SDL_zero(e);
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = sym;
  e.key.keysym.scancode = SDL_GetScancodeFromKey(sym);
  e.key.keysym.mod = mod;
  e.key.repeat = (Uint8)repeat;
  return e;
}

SDL_Event button(int b, bool down = true) {
  SDL_Event e;
  SDL_zero(e);
  e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
  e.cbutton.button = (Uint8)b;
  return e;
}

// Sends e and draws the frame it asks for, as the loop would.
void send(SDL_Event e) {
  input_event(&e);
  redraw();
}

int focused(void) {
  int i = focus_hit();
  return i >= 0 ? g_hits[i].id : 0;
}

}  // namespace

// ------------------------------------------------------------ [the table] --

TEST(Focus, OrderOnEveryPageAtTwoSizes) {
  struct Case {
    Page page;
    int from, from_nth, dir, to, to_nth;
  } cases[] = {
      // The main page: the top bar, the news link, the bottom area.
      {MAIN, ACT_PLAY, 0, DIR_UP, ACT_REPO, 0},
      {MAIN, ACT_PLAY, 0, DIR_LEFT, ACT_OPTIONS, 0},
      {MAIN, ACT_PLAY, 0, DIR_RIGHT, ACT_PLAY, 0},  // nothing that way: it stays
      {MAIN, ACT_VERIFY, 0, DIR_DOWN, ACT_OPTIONS, 0},
      {MAIN, ACT_VERIFY, 0, DIR_RIGHT, ACT_PLAY, 0},
      {MAIN, ACT_VERIFY, 0, DIR_UP, ACT_RELEASES, 0},
      {MAIN, ACT_OPTIONS, 0, DIR_UP, ACT_VERIFY, 0},
      {MAIN, ACT_RELEASES, 0, DIR_RIGHT, ACT_LANG_MENU, 0},
      {MAIN, ACT_RELEASES, 0, DIR_DOWN, ACT_VERIFY, 0},
      {MAIN, ACT_LANG_MENU, 0, DIR_LEFT, ACT_RELEASES, 0},
      {MAIN, ACT_LANG_MENU, 0, DIR_RIGHT, ACT_CHAT, 0},
      {MAIN, ACT_FOLDER, 0, DIR_RIGHT, ACT_FOLDER, 0},
      {MAIN, ACT_FOLDER, 0, DIR_NEXT, ACT_RELEASES, 0},
      {MAIN, ACT_VERIFY, 0, DIR_NEXT, ACT_OPTIONS, 0},
      {MAIN, ACT_OPTIONS, 0, DIR_NEXT, ACT_PLAY, 0},
      {MAIN, ACT_PLAY, 0, DIR_NEXT, ACT_LANG_MENU, 0},  // round at the end
      {MAIN, ACT_LANG_MENU, 0, DIR_PREV, ACT_PLAY, 0},
      // Two RETRY buttons are two elements.
      {MAIN_FAILED, ACT_RETRY, 0, DIR_DOWN, ACT_RETRY, 1},
      {MAIN_FAILED, ACT_RETRY, 1, DIR_UP, ACT_RETRY, 0},
      {MAIN_FAILED, ACT_RETRY, 0, DIR_NEXT, ACT_OPTIONS, 0},
      {MAIN_FAILED, ACT_OPTIONS, 0, DIR_NEXT, ACT_RETRY, 1},
      {MAIN_FAILED, ACT_RETRY, 1, DIR_NEXT, ACT_CHOOSE_ROM, 0},
      {MAIN_FAILED, ACT_VERIFY, 0, DIR_NEXT, ACT_RETRY, 0},
      {MAIN_FAILED, ACT_CHOOSE_ROM, 0, DIR_LEFT, ACT_RETRY, 1},
      // The options page: cards, rows on two columns, the foot.
      {OPTIONS, ACT_CLOSE_OPTIONS, 0, DIR_DOWN, ACT_MODE_ENHANCED, 0},
      {OPTIONS, ACT_MODE_CLASSIC, 0, DIR_RIGHT, ACT_MODE_ENHANCED, 0},
      {OPTIONS, ACT_MODE_CLASSIC, 0, DIR_DOWN, ACT_FULLSCREEN, 0},
      {OPTIONS, ACT_MODE_ENHANCED, 0, DIR_DOWN, ACT_VOLUME, 0},
      {OPTIONS, ACT_FULLSCREEN, 0, DIR_RIGHT, ACT_VOLUME, 0},
      {OPTIONS, ACT_VOLUME, 0, DIR_DOWN, ACT_KEYS_KEYBOARD, 0},
      {OPTIONS, ACT_KEYS_PAD, 0, DIR_DOWN, ACT_SIZE, 0},
      {OPTIONS, ACT_KEYS_KEYBOARD, 0, DIR_LEFT, ACT_KEYS_PAD, 0},
      {OPTIONS, ACT_SIZE, 0, DIR_UP, ACT_KEYS_PAD, 0},
      {OPTIONS, ACT_RESET_OPTIONS, 0, DIR_UP, ACT_UPDATES, 0},
      {OPTIONS, ACT_APP_MENU, 0, DIR_UP, ACT_KEYS_KEYBOARD, 0},
      {OPTIONS, ACT_APP_MENU, 0, DIR_LEFT, ACT_SIZE, 0},
      {OPTIONS, ACT_APP_MENU, 0, DIR_DOWN, ACT_UPDATES, 0},
      {OPTIONS, ACT_SIZE, 0, DIR_DOWN, ACT_HD_PACK, 0},
      {OPTIONS, ACT_UPDATES, 0, DIR_LEFT, ACT_HD_PACK, 0},
      {OPTIONS, ACT_RESET_OPTIONS, 0, DIR_DOWN, ACT_PLAY, 0},
      {OPTIONS, ACT_CLOSE_OPTIONS, 0, DIR_NEXT, ACT_MODE_CLASSIC, 0},
      {OPTIONS, ACT_FULLSCREEN, 0, DIR_NEXT, ACT_VOLUME, 0},
      {OPTIONS, ACT_VOLUME, 0, DIR_NEXT, ACT_KEYS_PAD, 0},
      {OPTIONS, ACT_SIZE, 0, DIR_NEXT, ACT_APP_MENU, 0},  // the size's arrows are the switch's own
      {OPTIONS, ACT_APP_MENU, 0, DIR_NEXT, ACT_HD_PACK, 0},
      {OPTIONS, ACT_HD_PACK, 0, DIR_NEXT, ACT_UPDATES, 0},
      {OPTIONS, ACT_UPDATES, 0, DIR_NEXT, ACT_RESET_OPTIONS, 0},
      {OPTIONS, ACT_RESET_OPTIONS, 0, DIR_PREV, ACT_UPDATES, 0},
      // A bindings page: the list steps one row, scrolled in or not.
      {KEYBOARD, cell(0, 0), 0, DIR_DOWN, cell(1, 0), 0},
      {KEYBOARD, cell(7, 0), 0, DIR_DOWN, cell(8, 0), 0},
      {KEYBOARD, cell(0, 0), 0, DIR_RIGHT, cell(0, 1), 0},
      {KEYBOARD, cell(0, 1), 0, DIR_LEFT, cell(0, 0), 0},
      {KEYBOARD, cell(0, 1), 0, DIR_UP, ACT_CLOSE_KEYS, 0},
      {KEYBOARD, cell(3, 1), 0, DIR_NEXT, cell(4, 0), 0},
      {KEYBOARD, cell(4, 0), 0, DIR_PREV, cell(3, 1), 0},
      {KEYBOARD, cell(7, 1), 0, DIR_NEXT, cell(8, 0), 0},
      {KEYBOARD, ACT_RESET_KEYS, 0, DIR_UP, cell(7, 1), 0},
      {KEYBOARD, ACT_CLOSE_KEYS, 0, DIR_NEXT, cell(0, 0), 0},
      {CONTROLLER, cell(0, 2), 0, DIR_DOWN, cell(1, 2), 0},
      {CONTROLLER, cell(5, 2), 0, DIR_NEXT, cell(6, 2), 0},
      {CONTROLLER, cell(5, 2), 0, DIR_PREV, cell(4, 2), 0},
      {CONTROLLER, cell(0, 2), 0, DIR_UP, ACT_CLOSE_KEYS, 0},
      // The ROM browser: places on the left, the list on the right.
      {BROWSER, ACT_ROM_ENTRY + 0, 0, DIR_DOWN, ACT_ROM_ENTRY + 1, 0},
      {BROWSER, ACT_ROM_ENTRY + 7, 0, DIR_DOWN, ACT_ROM_ENTRY + 8, 0},
      {BROWSER, ACT_ROM_ENTRY + 1, 0, DIR_UP, ACT_ROM_ENTRY + 0, 0},
      {BROWSER, ACT_ROM_ENTRY + 2, 0, DIR_LEFT, ACT_ROM_PLACE + 2, 0},
      {BROWSER, ACT_ROM_PLACE + 0, 0, DIR_RIGHT, ACT_ROM_ENTRY + 0, 0},
      {BROWSER, ACT_ROM_PLACE + 0, 0, DIR_DOWN, ACT_ROM_PLACE + 1, 0},
      {BROWSER, ACT_ROM_ENTRY + 0, 0, DIR_UP, ACT_ROMS_CLOSE, 0},
      {BROWSER, ACT_ROM_ENTRY + 3, 0, DIR_NEXT, ACT_ROM_ENTRY + 4, 0},
      {BROWSER, ACT_ROM_PLACE + 2, 0, DIR_NEXT, ACT_ROM_ENTRY + 2, 0},  // line by line
      {BROWSER, ACT_ROM_ENTRY + 0, 0, DIR_NEXT, ACT_ROM_ENTRY + 1, 0},  // in the list, item by item
      // An open language menu keeps the focus to itself.
      {MENU, ACT_LANG_MENU, 0, DIR_DOWN, ACT_LANG_ENGLISH, 0},
      {MENU, ACT_LANG_ENGLISH, 0, DIR_DOWN, ACT_LANG_FRENCH, 0},
      {MENU, ACT_LANG_SPANISH, 0, DIR_DOWN, ACT_LANG_SPANISH, 0},
      {MENU, ACT_LANG_FRENCH, 0, DIR_LEFT, ACT_LANG_FRENCH, 0},
      {MENU, ACT_LANG_SPANISH, 0, DIR_NEXT, ACT_LANG_MENU, 0},
  };
  // The smallest window, and a handheld's full screen.
  const int sizes[][2] = {{960, 588}, {1280, 800}};
  NEED_CANVAS();
  for (const auto &size : sizes) {
    for (const Case &c : cases) {
      show(c.page, size[0], size[1]);
      g_shell.focus = c.from, g_shell.focus_nth = c.from_nth, g_shell.focus_shown = 1;
      ASSERT_EQ(focused(), c.from) << PAGE_NAMES[c.page] << ": " << name_of(c.from) << " is not on the page";
      Focus to = focus_step(c.dir);
      EXPECT_TRUE(to.id == c.to && to.nth == c.to_nth)
          << size[0] << "x" << size[1] << ", " << PAGE_NAMES[c.page] << ": " << DIR_NAMES[c.dir] << " from "
          << name_of(c.from) << "/" << c.from_nth << ": expected " << name_of(c.to) << "/" << c.to_nth
          << ", got " << name_of(to.id) << "/" << to.nth;
    }
  }
  shell_reset();
}

TEST(Focus, MainElementOfEachPage) {
  struct Case {
    Page page;
    int main;
  } cases[] = {
      {MAIN, ACT_PLAY},           {MAIN_FAILED, ACT_CHOOSE_ROM},   {OPTIONS, ACT_MODE_CLASSIC},
      {KEYBOARD, cell(0, 0)},     {CONTROLLER, cell(0, 2)},        {BROWSER, ACT_ROM_ENTRY + 1},
      {MENU, ACT_LANG_ENGLISH},
  };
  NEED_CANVAS();
  for (const Case &c : cases) {
    show(c.page, DESIGN_W, DESIGN_H);
    EXPECT_EQ(focused(), 0) << PAGE_NAMES[c.page] << ": hidden until a navigation input";
    g_shell.focus_shown = 1;
    EXPECT_EQ(focused(), c.main) << PAGE_NAMES[c.page];
  }
  // While the game builds, PLAY has no area: VERIFY is the main element.
  show(MAIN, DESIGN_W, DESIGN_H);
  g_m.busy = 1;
  g_m.st.build_job = JOB_RUNNING;
  redraw();
  g_shell.focus_shown = 1;
  EXPECT_EQ(focused(), ACT_VERIFY);
  // A scrolled list starts at its first visible row.
  show(KEYBOARD, DESIGN_W, DESIGN_H, 12);
  g_shell.focus_shown = 1;
  EXPECT_EQ(focused(), cell(12, 0));
  shell_reset();
}

// The list follows the focus, and the focus follows a list scrolled by the
// keys or the wheel.
TEST(Focus, ListsScrollWithTheFocus) {
  NEED_CANVAS();
  show(KEYBOARD, DESIGN_W, DESIGN_H);
  focus_to(Focus{cell(KEY_ROWS, 1), 0});
  EXPECT_EQ(g_shell.keys_top, 1);
  focus_to(Focus{cell(28, 0), 0});
  EXPECT_EQ(g_shell.keys_top, KEYS_TOP_MAX);
  focus_to(Focus{cell(3, 0), 0});
  EXPECT_EQ(g_shell.keys_top, 3);
  g_shell.focus_shown = 1;
  keys_scroll(9);
  focus_follow_list();
  EXPECT_EQ(g_shell.focus, cell(12, 0)) << "the first visible row of its column";
  keys_scroll(-12);
  focus_follow_list();
  EXPECT_EQ(g_shell.focus, cell(KEY_ROWS - 1, 0)) << "the last visible row";

  show(BROWSER, DESIGN_W, DESIGN_H);
  focus_to(Focus{ACT_ROM_ENTRY + 11, 0});
  EXPECT_EQ(g_shell.roms_top, 11 - ROM_ROWS + 1);
  shell_reset();
}

// Up or down, an element with anything wholly above or below it moves
// there: no element of a page is a dead end in a direction that has one.
TEST(Focus, UpAndDownAlwaysReachWhatLiesThatWay) {
  NEED_CANVAS();
  for (Page page : {MAIN, MAIN_FAILED, OPTIONS, KEYBOARD, CONTROLLER, BROWSER}) {
    show(page, 960, 588);
    for (int i = 0; i < g_nhits; i++) {
      const Hit &from = g_hits[i];
      if (from.id == ACT_SIZE_DOWN || from.id == ACT_SIZE_UP) continue;
      for (int dir : {DIR_UP, DIR_DOWN}) {
        bool any = false;
        for (int k = 0; k < g_nhits; k++) {
          const Hit &c = g_hits[k];
          if (k == i || c.id == ACT_SIZE_DOWN || c.id == ACT_SIZE_UP) continue;
          any |= dir == DIR_UP ? c.y < from.y && c.y + c.h < from.y + from.h
                               : c.y > from.y && c.y + c.h > from.y + from.h;
        }
        if (!any) continue;
        int nth = 0;
        for (int k = 0; k < i; k++) nth += g_hits[k].id == from.id;
        g_shell.focus = from.id, g_shell.focus_nth = nth, g_shell.focus_shown = 1;
        Focus to = focus_step(dir);
        EXPECT_FALSE(to.id == from.id && to.nth == nth)
            << PAGE_NAMES[page] << ": " << DIR_NAMES[dir] << " from " << name_of(from.id) << "/" << nth
            << " stays, though something lies that way";
      }
    }
  }
  show(MAIN, DESIGN_W, DESIGN_H);
  g_shell.focus = ACT_RELEASES, g_shell.focus_shown = 1;
  Focus up = focus_step(DIR_UP);
  EXPECT_TRUE(up.id >= ACT_LANG_MENU && up.id <= ACT_FOLDER) << "up from \"see all\" reaches the top bar, got "
                                                             << name_of(up.id);
  shell_reset();
}

// The ring hugs what the player sees: the text of a link or a switch, not
// the wide row that takes its click.
TEST(Focus, RingHugsTheTextOfLinksAndSwitches) {
  NEED_CANVAS();
  struct Case {
    Page page;
    int id;
  } cases[] = {{MAIN, ACT_RELEASES}, {OPTIONS, ACT_SIZE}, {OPTIONS, ACT_FULLSCREEN}, {OPTIONS, ACT_KEYS_PAD}};
  for (const Case &c : cases) {
    show(c.page, DESIGN_W, DESIGN_H);
    g_shell.focus = c.id, g_shell.focus_shown = 1;
    int i = focus_hit();
    ASSERT_GE(i, 0) << name_of(c.id);
    const Hit &h = g_hits[i];
    EXPECT_LT(h.rw, h.w * 0.6f) << name_of(c.id) << ": the ring is " << h.rw << " wide, the area " << h.w;
    // The text is right-aligned: at 422 in the link's area that ends at 430,
    // at the very end of a setting row's area; the ring 4 units beyond it.
    float text_end = c.id == ACT_RELEASES ? 422 : h.x + h.w;
    EXPECT_NEAR(h.rx + h.rw, text_end + 4, 1) << name_of(c.id) << ": the ring ends where the text ends";
    EXPECT_GE(h.ry, h.y);
    EXPECT_LE(h.ry + h.rh, h.y + h.h);
  }
  shell_reset();
}

// The focus is a white ring between dark lines; the selection stays gold.
// Side by side on the options page (the focus on Classic while Modern is in
// use) and on the gold PLAY button, the ring is told apart at a glance; and
// while the focus shows, the pointer lights nothing.
TEST(Focus, RingLooksUnlikeTheSelectionAndHidesTheHover) {
  NEED_CANVAS();
  auto distance = [](uint32_t a, uint32_t b) {
    int d = 0;
    for (int shift = 8; shift < 32; shift += 8) {
      int x = (int)(a >> shift & 0xFF) - (int)(b >> shift & 0xFF);
      d += x < 0 ? -x : x;
    }
    return d;
  };
  show(OPTIONS, DESIGN_W, DESIGN_H);
  g_classic = 0;
  g_shell.focus = ACT_MODE_CLASSIC, g_shell.focus_shown = 1;
  g_shell.mx = 800, g_shell.my = 180;  // over the Modern card: no hover look
  redraw();
  // Classic's box starts at x 40; its ring lies 2 to 5 units out, between
  // dark lines; Modern's gold edge is its own outer 2 units from x 556.
  uint32_t ring = pixel(cv, 36, 180), selected = pixel(cv, 556, 180), shadow = pixel(cv, 33, 180);
  EXPECT_PIXEL(cv, 36, 180, 0xFFFFFFFF, 30, "the ring around the focused Classic card");
  EXPECT_PIXEL(cv, 556, 180, 0xE8C46AFF, 40, "the gold edge of the selected Modern card");
  EXPECT_GT(distance(ring, selected), 150) << "ring " << hex(ring) << " vs selection " << hex(selected);
  EXPECT_LT(distance(shadow, 0x000000FF), 150) << "a dark line outside the ring: " << hex(shadow);
  show(MAIN, DESIGN_W, DESIGN_H);
  g_shell.focus = ACT_PLAY, g_shell.focus_shown = 1;
  redraw();
  uint32_t play = pixel(cv, 968, 600), on_play = pixel(cv, 854, 583);
  EXPECT_PIXEL(cv, 854, 583, 0xFFFFFFFF, 30, "the ring beside PLAY");
  EXPECT_GT(distance(on_play, play), 150) << "ring " << hex(on_play) << " vs PLAY " << hex(play);
  EXPECT_LT(distance(pixel(cv, 851, 583), 0x000000FF), 150) << "dark outside the ring";
  EXPECT_LT(distance(pixel(cv, 857, 583), 0x000000FF), 150) << "dark between the ring and PLAY";

  // The pointer over a binding cell lights it only while the focus is hidden.
  show(KEYBOARD, DESIGN_W, DESIGN_H);
  g_shell.mx = 600, g_shell.my = 200;  // over cell(1, 0)
  redraw();
  EXPECT_PIXEL(cv, 520, 196, 0x1F3470FF, 6, "a cell under the pointer");
  g_shell.focus = cell(5, 1), g_shell.focus_shown = 1;
  redraw();
  EXPECT_PIXEL(cv, 520, 196, 0x0E1A3DFF, 6, "the same cell while keys move the focus");
  shell_reset();
}

// ----------------------------------------------------- [keys and buttons] --

class FocusInput : public ScratchDir {
 protected:
  void SetUp() override {
    ScratchDir::SetUp();
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0);
  }
  void TearDown() override {
    shell_reset();
    g_volume = 100;
    ScratchDir::TearDown();
  }
  std::string ini(const char *file, const char *key) {
    std::string text = read_file(dir + "/" + file);
    char value[64];
    return ini_get(text.c_str(), key, value, sizeof value) ? value : "<unset>";
  }
};

TEST_F(FocusInput, FirstMoveShowsThenMovesAndAMouseMoveHides) {
  NEED_CANVAS();
  show(MAIN, DESIGN_W, DESIGN_H);
  SDL_Event space = key(SDLK_SPACE);
  input_event(&space);
  EXPECT_EQ(g_shell.focus_shown, 0) << "Space without a focus does nothing";
  send(key(SDLK_TAB));
  EXPECT_EQ(focused(), ACT_PLAY) << "the first Tab only shows the focus";
  EXPECT_EQ(input_acted(), 1);
  send(key(SDLK_TAB, KMOD_LSHIFT));
  EXPECT_EQ(focused(), ACT_OPTIONS);
  send(key(SDLK_TAB, 0, 1));  // a held Tab goes on
  EXPECT_EQ(focused(), ACT_PLAY);
  EXPECT_EQ(input_acted(), 1) << "a repeat that moves asks for a frame";
  SDL_Event esc = key(SDLK_ESCAPE, 0, 1);
  input_event(&esc);
  EXPECT_EQ(input_acted(), 0) << "other repeats do nothing";

  SDL_Event motion;
  SDL_zero(motion);
  motion.type = SDL_MOUSEMOTION;
  motion.motion.x = 300, motion.motion.y = 300;
  input_event(&motion);
  EXPECT_EQ(g_shell.focus_shown, 0);
  EXPECT_EQ(input_acted(), 1);
  send(key(SDLK_DOWN));
  EXPECT_EQ(focused(), ACT_PLAY) << "shown again where it was";
  input_event(&motion);  // the same place again: not a move
  EXPECT_EQ(g_shell.focus_shown, 1);
}

// Return, Space and A act as a click on the focused element; without a
// focus Return and A only play (when the game may be played).
TEST_F(FocusInput, ActivationIsAClick) {
  NEED_CANVAS();
  show(MAIN, DESIGN_W, DESIGN_H);
  g_shell.focus = ACT_OPTIONS, g_shell.focus_shown = 1;
  send(key(SDLK_RETURN));
  EXPECT_EQ(g_shell.options, 1);
  EXPECT_EQ(focused(), ACT_MODE_CLASSIC) << "a new page: its main element";
  send(key(SDLK_SPACE));
  EXPECT_EQ(g_classic, 1);
  EXPECT_EQ(ini("settings.ini", "mode"), "classic");
  send(button(SDL_CONTROLLER_BUTTON_B));
  EXPECT_EQ(g_shell.options, 0);
  EXPECT_EQ(focused(), ACT_OPTIONS) << "back on the element that opened the page";

  // Into the language menu and back to its button.
  g_shell.focus = ACT_LANG_MENU;
  send(button(SDL_CONTROLLER_BUTTON_A));
  EXPECT_EQ(g_shell.lang_menu, 1);
  EXPECT_EQ(focused(), ACT_LANG_ENGLISH);
  send(button(SDL_CONTROLLER_BUTTON_DPAD_DOWN));
  send(button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, false));
  send(button(SDL_CONTROLLER_BUTTON_A));
  EXPECT_EQ(g_lang, 2);
  EXPECT_EQ(g_shell.lang_menu, 0);
  EXPECT_EQ(focused(), ACT_LANG_MENU);
  EXPECT_EQ(ini("settings.ini", "language"), "french");
  g_classic = 0;

  // Without a focus, CHOOSE THE ROM in PLAY's place takes A as PLAY would;
  // from a controller that opens the launcher's own browser.
  show(MAIN_FAILED, DESIGN_W, DESIGN_H);
  send(button(SDL_CONTROLLER_BUTTON_A));
  EXPECT_EQ(g_shell.roms, 1);
  EXPECT_EQ(g_shell.focus_shown, 0) << "still no focus";
}

// Going back puts the focus on the element that opened the page, however
// the page was opened: by the focus, by a click, or the language menu.
TEST_F(FocusInput, BackReturnsTheFocusToTheOpener) {
  NEED_CANVAS();
  show(MAIN, DESIGN_W, DESIGN_H);
  g_shell.focus = ACT_OPTIONS, g_shell.focus_shown = 1;
  send(key(SDLK_RETURN));
  ASSERT_EQ(g_shell.options, 1);
  focus_to(Focus{ACT_KEYS_KEYBOARD, 0});
  send(key(SDLK_RETURN));
  ASSERT_EQ(g_shell.keys, 1);
  EXPECT_EQ(focused(), cell(0, 0));
  send(key(SDLK_ESCAPE));
  EXPECT_EQ(g_shell.keys, 0);
  EXPECT_EQ(focused(), ACT_KEYS_KEYBOARD) << "the bindings page was opened from its link";
  send(button(SDL_CONTROLLER_BUTTON_B));
  EXPECT_EQ(g_shell.options, 0);
  EXPECT_EQ(focused(), ACT_OPTIONS) << "the options from their button";

  // Opened by a click, left by Escape: the next move shows the focus on
  // the button that was clicked.
  show(MAIN, DESIGN_W, DESIGN_H);
  SDL_Event press;
  SDL_zero(press);
  press.type = SDL_MOUSEBUTTONDOWN;
  press.button.button = SDL_BUTTON_LEFT;
  press.button.x = 104, press.button.y = 609;  // OPTIONS
  send(press);
  ASSERT_EQ(g_shell.options, 1);
  send(key(SDLK_ESCAPE));
  send(key(SDLK_DOWN));
  EXPECT_EQ(focused(), ACT_OPTIONS);

  // Escape in the open language menu: back on its button.
  g_shell.focus = ACT_LANG_MENU, g_shell.focus_shown = 1;
  send(button(SDL_CONTROLLER_BUTTON_A));
  ASSERT_EQ(g_shell.lang_menu, 1);
  send(key(SDLK_ESCAPE));
  EXPECT_EQ(g_shell.lang_menu, 0);
  EXPECT_EQ(focused(), ACT_LANG_MENU);
}

// The hint bar: nothing before the first navigation input; then the
// buttons of whatever was used last, the controller's or the keyboard's.
TEST_F(FocusInput, HintBarFollowsTheLastInput) {
  NEED_CANVAS();
  show(MAIN, DESIGN_W, DESIGN_H);
  const uint32_t glyph = 0xDDE4F7FF, key_cap = 0x1A2547FF;
  EXPECT_FALSE(near_colour(pixel(cv, 31, 506), glyph, 20)) << "no hint bar before any navigation";
  EXPECT_FALSE(near_colour(pixel(cv, 31, 506), key_cap, 6));
  send(button(SDL_CONTROLLER_BUTTON_DPAD_DOWN));
  send(button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, false));
  EXPECT_EQ(g_shell.hints, 2);
  EXPECT_PIXEL(cv, 31, 506, glyph, 20, "the D-pad's glyph");
  SDL_Event motion;
  SDL_zero(motion);
  motion.type = SDL_MOUSEMOTION;
  motion.motion.x = 300, motion.motion.y = 300;
  send(motion);
  EXPECT_PIXEL(cv, 31, 506, glyph, 20, "the bar stays while the pointer moves");
  send(key(SDLK_TAB));
  EXPECT_EQ(g_shell.hints, 1);
  EXPECT_PIXEL(cv, 31, 506, key_cap, 6, "the arrow keys' cap");
}

// Clearing the last key or the button of DS A, B or START warns in the
// note; any other clearing does not.
TEST_F(FocusInput, ClearingAnEssentialBindingWarns) {
  struct Case {
    const char *what;
    Page page;
    int action, slot;
    const char *note;
  } cases[] = {
      {"DS A's only key", KEYBOARD, 0, 0, "keys_essential_key"},
      {"DS START's button", CONTROLLER, 6, 2, "keys_essential_pad"},
      {"DS B's button", CONTROLLER, 1, 2, "keys_essential_pad"},
      {"DS X's only key: not essential", KEYBOARD, 2, 0, ""},
      {"DS A's empty second key: its first stays", KEYBOARD, 0, 1, ""},
  };
  NEED_CANVAS();
  for (const Case &c : cases) {
    controls_defaults();
    show(c.page, DESIGN_W, DESIGN_H);
    g_shell.focus = cell(c.action, c.slot), g_shell.focus_shown = 1;
    send(c.slot == 2 ? button(SDL_CONTROLLER_BUTTON_X) : key(SDLK_DELETE));
    EXPECT_STREQ(g_note.key, c.note) << c.what;
    if (c.note[0]) {
      EXPECT_EQ(g_note.failed, 1) << c.what;
      EXPECT_STREQ(g_note.arg, g_ctl[c.action].label) << c.what;
    }
  }
}

// Help texts name a face button as the controller in hand labels it.
TEST(FocusPadNames, FaceButtonsByFamilyAndLanguage) {
  struct Case {
    int family, button, language;
    const char *want;
  } cases[] = {
      {PAD_STYLE_XBOX, SDL_CONTROLLER_BUTTON_A, 1, "A"},
      {PAD_STYLE_NINTENDO, SDL_CONTROLLER_BUTTON_A, 1, "B"},  // the south button reads B there
      {PAD_STYLE_NINTENDO, SDL_CONTROLLER_BUTTON_X, 1, "Y"},
      {PAD_STYLE_GENERIC, SDL_CONTROLLER_BUTTON_Y, 1, "Y"},
      {PAD_STYLE_PLAYSTATION, SDL_CONTROLLER_BUTTON_A, 1, "Cross"},
      {PAD_STYLE_PLAYSTATION, SDL_CONTROLLER_BUTTON_X, 2, "Carré"},
      {PAD_STYLE_PLAYSTATION, SDL_CONTROLLER_BUTTON_START, 1, ""},
  };
  for (const Case &c : cases) {
    g_ctl_pad_style = c.family;
    tr_set_language(c.language);
    EXPECT_STREQ(pad_face_name(c.button), c.want) << "family " << c.family << ", button " << c.button;
  }
  tr_set_language(1);
  g_ctl_pad_style = PAD_STYLE_GENERIC;
}

TEST_F(FocusInput, VolumeAndSizeTakeLeftAndRight) {
  NEED_CANVAS();
  show(OPTIONS, DESIGN_W, DESIGN_H);
  g_volume = 42;
  g_shell.focus = ACT_VOLUME, g_shell.focus_shown = 1;
  struct Step {
    SDL_Event e;
    int volume;
  } steps[] = {
      {key(SDLK_RIGHT), 45}, {key(SDLK_RIGHT, 0, 1), 50}, {key(SDLK_LEFT), 45},
      {button(SDL_CONTROLLER_BUTTON_DPAD_LEFT), 40},
  };
  for (Step &s : steps) {
    send(s.e);
    EXPECT_EQ(g_volume, s.volume);
    EXPECT_EQ(ini("settings.ini", "volume"), std::to_string(s.volume));
  }
  send(button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, false));
  EXPECT_EQ(focused(), ACT_VOLUME) << "Left and Right stay on the slider";
  g_volume = 100;
  send(key(SDLK_RIGHT));
  EXPECT_EQ(g_volume, 100);
  g_volume = 3;
  send(key(SDLK_LEFT));
  EXPECT_EQ(g_volume, 0);

  // The size switch: Right one size up, Left one down, Return cycles.
  g_shell.focus = ACT_SIZE;
  send(key(SDLK_RIGHT));
  EXPECT_EQ(ini("launcher.ini", "size"), "full") << "only 100 % fits the test display";
  send(key(SDLK_LEFT));
  EXPECT_EQ(ini("launcher.ini", "size"), "100");
  send(key(SDLK_RETURN));
  EXPECT_EQ(g_size, SIZE_FULL);
  EXPECT_EQ(focused(), ACT_SIZE);
}

// On a bindings page the arrow keys scroll and the D-pad moves the focus;
// Delete or X on the focused cell, or a right click, clears it and saves.
TEST_F(FocusInput, BindingsPageScrollsAndClears) {
  NEED_CANVAS();
  controls_defaults();
  show(KEYBOARD, DESIGN_W, DESIGN_H);
  send(button(SDL_CONTROLLER_BUTTON_DPAD_DOWN));  // shows the focus
  send(button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, false));
  EXPECT_EQ(focused(), cell(0, 0));
  send(key(SDLK_DOWN));
  EXPECT_EQ(g_shell.keys_top, 1) << "the arrows scroll as before";
  EXPECT_EQ(focused(), cell(1, 0)) << "and the focus stays in view";
  for (int i = 0; i < 9; i++) {
    send(button(SDL_CONTROLLER_BUTTON_DPAD_DOWN));
    send(button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, false));
  }
  EXPECT_EQ(focused(), cell(10, 0));
  EXPECT_EQ(g_shell.keys_top, 10 - KEY_ROWS + 1);

  ASSERT_NE(g_ctl_key[10][0], 0);
  send(key(SDLK_DELETE));
  EXPECT_EQ(g_ctl_key[10][0], 0);
  std::string controls = read_file(dir + "/controls.ini");
  EXPECT_NE(controls.find(std::string(g_ctl[10].name) + " = none |"), std::string::npos) << controls;

  // X clears the hovered cell when the focus is hidden; a right click the
  // one under it.
  show(CONTROLLER, DESIGN_W, DESIGN_H);
  g_shell.mx = 600, g_shell.my = (int)(148 + 30 * 2 + 15);
  redraw();
  ASSERT_NE(g_ctl_pad[2], -1);
  send(button(SDL_CONTROLLER_BUTTON_X));
  EXPECT_EQ(g_ctl_pad[2], -1);
  SDL_Event right;
  SDL_zero(right);
  right.type = SDL_MOUSEBUTTONDOWN;
  right.button.button = SDL_BUTTON_RIGHT;
  right.button.x = 600, right.button.y = 148 + 30 * 3 + 15;
  g_shell.cap = 7, g_shell.cap_slot = 2;
  send(right);
  EXPECT_EQ(g_shell.cap, -1) << "the capture ends";
  EXPECT_EQ(g_ctl_pad[3], -1);
  controls = read_file(dir + "/controls.ini");
  EXPECT_NE(controls.find(std::string(g_ctl[3].name) + " = "), std::string::npos);
  EXPECT_NE(controls.find("| none\n"), std::string::npos) << controls;
  controls_defaults();
}

// Left and Right cross the keyboard's grid of two keys per action, from the
// keyboard and the D-pad alike, and Delete then clears the cell the ring is
// on; Up and Down still scroll with the focus in its column. Tab, then
// Delete, clears the second key too.
TEST_F(FocusInput, ArrowsCrossTheBindingsGridAndDeleteClearsTheRingedCell) {
  NEED_CANVAS();
  struct Step {
    const char *what;
    SDL_Event e;
    int focus;      // the cell focused after it
    int cleared_a;  // then the cell (a, s) that is empty, -1 none
    int cleared_s;
  } steps[] = {
      {"Right", key(SDLK_RIGHT), cell(0, 1), -1, 0},
      {"Delete", key(SDLK_DELETE), cell(0, 1), 0, 1},
      {"Left", key(SDLK_LEFT), cell(0, 0), -1, 0},
      {"Down scrolls, in the first column", key(SDLK_DOWN), cell(1, 0), -1, 0},
      {"the D-pad's right", button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT), cell(1, 1), -1, 0},
      {"Down, in the second column", key(SDLK_DOWN), cell(2, 1), -1, 0},
      {"Delete", key(SDLK_DELETE), cell(2, 1), 2, 1},
      {"Shift+Tab", key(SDLK_TAB, KMOD_SHIFT), cell(2, 0), -1, 0},
      {"Tab", key(SDLK_TAB), cell(2, 1), -1, 0},
      {"Tab", key(SDLK_TAB), cell(3, 0), -1, 0},
      {"Delete", key(SDLK_DELETE), cell(3, 0), 3, 0},
  };
  controls_defaults();
  for (int a = 0; a < 4; a++) controls_set_key(a, 1, SDL_SCANCODE_F1 + a);  // every second key set
  show(KEYBOARD, DESIGN_W, DESIGN_H);
  g_shell.focus = cell(0, 0), g_shell.focus_shown = 1;
  redraw();
  for (const Step &st : steps) {
    send(st.e);
    if (st.e.type == SDL_CONTROLLERBUTTONDOWN) send(button(st.e.cbutton.button, false));
    EXPECT_EQ(focused(), st.focus) << st.what;
    if (st.cleared_a >= 0) {
      EXPECT_EQ(g_ctl_key[st.cleared_a][st.cleared_s], 0) << st.what << ": the ringed cell";
      EXPECT_NE(g_ctl_key[st.cleared_a][1 - st.cleared_s], 0) << st.what << ": its neighbour stays";
    }
  }
  controls_defaults();
}

// On the options page Left and Right change a two-value selector's value
// where the focus is (the display, the HD pack's download, the look for
// updates; like the size switch and the volume), in the design layout as in
// large text, and move the focus everywhere else. The switches of
// settings.ini that the work reads are read again by it at once.
TEST_F(FocusInput, LeftAndRightChangeTheTwoValueSelectors) {
  NEED_CANVAS();
  const struct {
    int id;
    const char *key;
    int *value;
    int start;
  } selectors[] = {{ACT_FULLSCREEN, "fullscreen", &g_fullscreen, 0},
                   {ACT_HD_PACK, "hd_pack_download", &g_hd_pack, 1},
                   {ACT_UPDATES, "update_check", &g_update_check, 1}};
  for (int large : {0, 1}) {
    for (const auto &sel : selectors) {
      std::string what = std::string(sel.key) + (large ? ", large text" : "");
      show(OPTIONS, DESIGN_W, DESIGN_H);
      g_text_size = large ? TEXT_LARGE : TEXT_NORMAL;
      *sel.value = sel.start;
      g_shell.focus = sel.id, g_shell.focus_shown = 1;
      redraw();
      ASSERT_EQ(g_large, large) << what;
      ASSERT_EQ(focused(), sel.id) << what;
      for (SDL_Event e : {key(SDLK_RIGHT), key(SDLK_RIGHT), key(SDLK_LEFT),
                          button(SDL_CONTROLLER_BUTTON_DPAD_LEFT)}) {
        send(e);
        if (e.type == SDL_CONTROLLERBUTTONDOWN) send(button(e.cbutton.button, false));
        int want = *sel.value;
        EXPECT_EQ(ini("settings.ini", sel.key), std::to_string(want)) << what;
        EXPECT_EQ(focused(), sel.id) << what << ": the focus stays on the selector";
        Model m = model_copy();
        if (sel.id == ACT_HD_PACK) {
          EXPECT_EQ(m.st.pack_wanted, want) << what;
        }
        if (sel.id == ACT_UPDATES) {
          EXPECT_EQ(m.st.update_check, want) << what;
        }
      }
      EXPECT_EQ(*sel.value, sel.start) << what << ": four presses are back where they began";
    }
  }
  show(OPTIONS, DESIGN_W, DESIGN_H);
  g_text_size = TEXT_NORMAL;
  g_shell.focus = ACT_KEYS_PAD, g_shell.focus_shown = 1;
  redraw();
  send(key(SDLK_RIGHT));
  EXPECT_EQ(focused(), ACT_KEYS_KEYBOARD) << "a link is left for its neighbour";
  g_fullscreen = 0;
  g_hd_pack = g_update_check = 1;
}

// A Nintendo-style controller chooses with its right face button (its A)
// and goes back with the bottom one (its B), as its own games do; every
// other family the other way round. The hint bar and the help texts name
// the buttons so.
TEST_F(FocusInput, NintendoControllerChoosesRightAndGoesBackBottom) {
  NEED_CANVAS();
  const struct {
    int family;
    int ok, back;
    const char *ok_name, *back_name;
  } cases[] = {
      {PAD_STYLE_NINTENDO, SDL_CONTROLLER_BUTTON_B, SDL_CONTROLLER_BUTTON_A, "A", "B"},
      {PAD_STYLE_XBOX, SDL_CONTROLLER_BUTTON_A, SDL_CONTROLLER_BUTTON_B, "A", "B"},
      {PAD_STYLE_PLAYSTATION, SDL_CONTROLLER_BUTTON_A, SDL_CONTROLLER_BUTTON_B, "Cross", "Circle"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE("family " + std::to_string(c.family));
    show(MAIN, DESIGN_W, DESIGN_H);
    g_ctl_pad_style = c.family;
    g_shell.focus = ACT_OPTIONS, g_shell.focus_shown = 1;
    send(button(c.back));
    EXPECT_EQ(g_shell.options, 0) << "back on the main page does nothing";
    send(button(c.ok));
    EXPECT_EQ(g_shell.options, 1) << "the choosing button opens the options";
    send(button(c.ok));
    EXPECT_EQ(g_classic, 1) << "and chooses Classic";
    send(button(c.back));
    EXPECT_EQ(g_shell.options, 0) << "the back button leaves the page";
    EXPECT_STREQ(pad_face_name(pad_ok_button()), c.ok_name);
    EXPECT_STREQ(pad_face_name(pad_back_button()), c.back_name);
    char help[512];
    pad_text(help, sizeof help, "roms_help", pad_ok_button(), pad_back_button());
    EXPECT_NE(strstr(help, ("Return or " + std::string(c.ok_name) + ". Esc or " + c.back_name).c_str()),
              nullptr)
        << help;
    g_classic = 0;
  }
  g_ctl_pad_style = PAD_STYLE_GENERIC;
}

// A held D-pad or stick moves again after a pause, then steadily, until it
// is let go; the stick counts only outside its dead zone.
TEST_F(FocusInput, HeldDirectionsRepeat) {
  NEED_CANVAS();
  show(KEYBOARD, DESIGN_W, DESIGN_H);
  g_shell.focus = cell(0, 0), g_shell.focus_shown = 1;
  EXPECT_EQ(input_repeat_wait(SDL_GetTicks()), -1) << "nothing held";
  // The pause is measured from the press, before a frame is drawn (slow in
  // a sanitizer build).
  SDL_Event press = button(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
  input_event(&press);
  Uint32 t = SDL_GetTicks();
  int wait = input_repeat_wait(t);
  redraw();
  EXPECT_EQ(focused(), cell(1, 0));
  EXPECT_GT(wait, 200);
  EXPECT_EQ(input_repeat(t), 0) << "not yet";
  EXPECT_EQ(input_repeat(t + wait), 1);
  redraw();
  EXPECT_EQ(focused(), cell(2, 0));
  int next = input_repeat_wait(t + wait);
  EXPECT_GT(next, 0);
  EXPECT_LT(next, wait) << "then faster";
  EXPECT_EQ(input_repeat(t + wait + next), 1);
  redraw();
  EXPECT_EQ(focused(), cell(3, 0));
  send(button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, false));
  EXPECT_EQ(input_repeat_wait(t + 100000), -1);
  EXPECT_EQ(input_repeat(t + 100000), 0);
}

TEST_F(FocusInput, StickHasADeadZoneAndRepeats) {
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
  {
    VirtualPad v(0x045e, 0x02ea, "Xbox One pad");
    ASSERT_TRUE(v.pad) << SDL_GetError();
    SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(v.pad));
    auto push = [&](int axis, int raw) {
      v.axis(axis, raw);
      SDL_Event e;
      SDL_zero(e);
      e.type = SDL_CONTROLLERAXISMOTION;
      e.caxis.which = id;
      e.caxis.axis = (Uint8)axis;
      e.caxis.value = SDL_GameControllerGetAxis(v.pad, (SDL_GameControllerAxis)axis);
      send(e);
    };
    NEED_CANVAS();
    show(KEYBOARD, DESIGN_W, DESIGN_H);
    push(SDL_CONTROLLER_AXIS_LEFTY, 8000);
    EXPECT_EQ(g_shell.focus_shown, 0) << "inside the dead zone";
    EXPECT_EQ(input_acted(), 0) << "no frame for a stick at rest";
    push(SDL_CONTROLLER_AXIS_LEFTY, 20000);
    EXPECT_EQ(focused(), cell(0, 0)) << "the first push shows the focus";
    EXPECT_EQ(input_acted(), 1);
    push(SDL_CONTROLLER_AXIS_LEFTY, 14000);  // between rest and push: still held
    EXPECT_EQ(focused(), cell(0, 0));
    EXPECT_EQ(input_acted(), 0);
    Uint32 t = SDL_GetTicks();
    ASSERT_GE(input_repeat_wait(t), 0);
    EXPECT_EQ(input_repeat(t + input_repeat_wait(t)), 1);
    redraw();
    EXPECT_EQ(focused(), cell(1, 0)) << "held down, it repeats";
    push(SDL_CONTROLLER_AXIS_LEFTY, 5000);
    EXPECT_EQ(input_repeat_wait(SDL_GetTicks()), -1) << "let go";
    push(SDL_CONTROLLER_AXIS_LEFTX, -32768);
    push(SDL_CONTROLLER_AXIS_LEFTX, 0);
    push(SDL_CONTROLLER_AXIS_LEFTX, 32767);
    EXPECT_EQ(focused(), cell(1, 1)) << "left stays in the first column, right goes over";
  }
  SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

// ------------------------------------------------- [the controller story] --

namespace {

// One step of a player with a controller: when the launcher, idle with its
// frame drawn, shows what `ready` looks for, the step's input is given.
struct PadStep {
  const char *what;              // what the player waits to see
  std::function<bool()> ready;
  std::function<void()> input;
};

std::vector<PadStep> *g_story;  // the steps, played from the idle hook
size_t g_story_at;              // the next step
std::string g_story_log;        // the steps seen, for a failure message

std::string g_story_file;      // where the child keeps g_story_log

// Called when the loop is idle and after each frame: gives the next step's
// input once the frame shows what it waits for.
void story_next(void) {
  if (g_story_at >= g_story->size() || !(*g_story)[g_story_at].ready()) return;
  PadStep &s = (*g_story)[g_story_at++];
  g_story_log += std::string(s.what) + "\n";
  write_file(g_story_file, g_story_log);
  s.input();
}

std::string controls_line(const char *action) {
  std::string text = read_file("controls.ini"), want = std::string(action) + " = ";
  size_t at = text.find("\n" + want);
  if (text.compare(0, want.size(), want) == 0) at = 0;
  else if (at != std::string::npos) at++;
  return at == std::string::npos ? "" : text.substr(at, text.find('\n', at) - at);
}

std::string settings(const char *key) {
  char value[64];
  std::string text = read_file("settings.ini");
  return ini_get(text.c_str(), key, value, sizeof value) ? value : "";
}

// A step's input: button b of v pressed and let go.
std::function<void()> pad_press(VirtualPad &v, int b) {
  return [&v, b] {
    v.button(b, true);
    v.button(b, false);
  };
}

// A step's wait: the focus on id.
std::function<bool()> on(int id) {
  return [id] { return focused() == id; };
}

// In a child: the launcher's start-up as its entry makes it, on d's display,
// in the game folder game. 0 when SDL cannot start there.
bool story_child_start(const Desktop &d, const std::string &game) {
  int ok = chdir(game.c_str()) == 0;
  setenv("DISPLAY", d.display.c_str(), 1);
  setenv("SDL_VIDEODRIVER", "x11", 1);
  // No window manager gives the window the input focus, without which SDL
  // drops a controller's events.
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  SDL_SetHint(SDL_HINT_GAMECONTROLLER_USE_BUTTON_LABELS, "0");  // as the entry sets it
  ok = ok && SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS) == 0;
  if (!ok) return false;
  settings_read();
  tr_set_language(g_lang);
  g_m.lock = SDL_CreateMutex();
  return true;
}

// The story's child has played every step and ended with 0 (it is killed
// when it does not end); else the steps it saw, from log.
::testing::AssertionResult story_played(pid_t pid, const std::string &log) {
  int status = 0;
  bool ended = wait_until("the story's end", [&](std::string *seen) {
    *seen = read_file(log);
    return waitpid(pid, &status, WNOHANG) == pid;
  });
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "status " << status << ", steps seen:\n" << read_file(log);
}

}  // namespace

// A player with a controller alone, in the launcher's own loop on a real X
// display: a file chooser of the desktop is installed, yet the controller
// opens the launcher's browser, which gives the build its ROM; then the
// language, the volume and a binding (taken, then cleared with X), back to
// where each page was opened from, and START plays.
// Every input waits until the frame shows the previous one's effect.
TEST(FocusControllerStoryOnDisplay, EveryActionFromTheController) {
  Desktop d;
  ASSERT_TRUE(d.start(1920, 1080));
  PortTree t = port_tree_make();
  ASSERT_FALSE(t.top.empty());
  std::string home = t.top + "/home";
  ASSERT_EQ(run_prog({"mkdir", "-p", home + "/Downloads", t.top + "/releases", t.game + "/data"}, "/").code, 0);
  ASSERT_EQ(run_prog({LMRK_DEMO_ROM, home + "/Downloads/Game.nds"}, "/").code, 0);
  ASSERT_TRUE(write_file(t.top + "/releases/releases.json", "[]"));

  pid_t pid = fork();
  if (pid == 0) {
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    setenv("LMRK_UPDATE_SOURCE", (t.top + "/releases").c_str(), 1);
    setenv("LMRK_GAME_SECONDS", "2", 1);
    if (!story_child_start(d, t.game)) _exit(3);
    // A pad SDL knows no mapping for: its own then names every button, the
    // D-pad's four as buttons (known pads may have theirs on a hat).
    VirtualPad v(0, 0, "Handheld pad");
    if (!v.pad) _exit(4);
    auto press = [&v](int b) { return pad_press(v, b); };
    const int down = SDL_CONTROLLER_BUTTON_DPAD_DOWN, left = SDL_CONTROLLER_BUTTON_DPAD_LEFT,
              right = SDL_CONTROLLER_BUTTON_DPAD_RIGHT, a = SDL_CONTROLLER_BUTTON_A,
              b = SDL_CONTROLLER_BUTTON_B, x = SDL_CONTROLLER_BUTTON_X, y = SDL_CONTROLLER_BUTTON_Y;
    std::string downloads = home + "/Downloads";
    std::vector<PadStep> steps = {
        {"the ROM asked for", [] { return focus_main() >= 0 && g_hits[focus_main()].id == ACT_CHOOSE_ROM; },
         press(down)},
        {"the focus on CHOOSE THE ROM", on(ACT_CHOOSE_ROM), press(a)},
        // The rom folder is empty: the browser opens in Downloads, on its ROM.
        {"the browser in Downloads, its places found",
         [&] { return downloads == g_browse.folder && g_nplaces >= 3 && focused() == ACT_ROM_ENTRY + 1; },
         press(SDL_CONTROLLER_BUTTON_DPAD_UP)},
        {"the parent folder", on(ACT_ROM_ENTRY), press(left)},
        {"the rom folder's place", on(ACT_ROM_PLACE), press(down)},
        {"home", on(ACT_ROM_PLACE + 1), press(down)},
        {"Downloads", on(ACT_ROM_PLACE + 2), press(a)},
        {"the ROM in Downloads",
         [&] { return downloads == g_browse.folder && focused() == ACT_ROM_ENTRY + 1; }, press(a)},
        // The stick, pushed up from PLAY once the game is built, and let go.
        {"the game built, PLAY focused", [] { return access("lmrk", F_OK) == 0 && focused() == ACT_PLAY; },
         [&v] { v.axis(SDL_CONTROLLER_AXIS_LEFTY, -32768); }},
        {"GitHub",
         on(ACT_REPO),
         [&v, press] {
           v.axis(SDL_CONTROLLER_AXIS_LEFTY, 0);
           press(left)();
         }},
        {"the chat", on(ACT_CHAT), press(left)},
        {"the language button", on(ACT_LANG_MENU), press(a)},
        {"the menu on English", on(ACT_LANG_ENGLISH), press(down)},
        {"French", on(ACT_LANG_FRENCH), press(a)},
        {"French stored", [] { return settings("language") == "french" && focused() == ACT_LANG_MENU; },
         press(y)},
        {"the options page", on(ACT_MODE_CLASSIC), press(down)},
        // Right on the display's selector changes its value; the focus stays.
        {"full screen", on(ACT_FULLSCREEN), press(right)},
        {"full screen stored", [] { return settings("fullscreen") == "1" && focused() == ACT_FULLSCREEN; },
         press(down)},
        {"the controller's bindings", on(ACT_KEYS_PAD), press(right)},
        {"the keyboard's bindings", on(ACT_KEYS_KEYBOARD), press(SDL_CONTROLLER_BUTTON_DPAD_UP)},
        {"the volume", on(ACT_VOLUME), press(left)},
        {"95 stored", [] { return settings("volume") == "95"; }, press(down)},
        {"the keyboard's bindings again", on(ACT_KEYS_KEYBOARD), press(down)},
        {"the applications menu", on(ACT_APP_MENU), press(down)},
        // The look for updates turned off with Right: stored, and the
        // work's model no longer looks.
        {"the updates' switch", on(ACT_UPDATES), press(right)},
        {"updates off", [] { return settings("update_check") == "0" && model_copy().st.update_check == 0; },
         press(SDL_CONTROLLER_BUTTON_DPAD_UP)},
        {"the applications menu again", on(ACT_APP_MENU), press(SDL_CONTROLLER_BUTTON_DPAD_UP)},
        {"the keyboard's bindings once more", on(ACT_KEYS_KEYBOARD), press(left)},
        {"the controller's bindings again", on(ACT_KEYS_PAD), press(a)},
        {"the first cell", on(ACT_KEY_SLOT + 2), press(a)},
        {"the cell waiting", [] { return g_shell.cap == 0; }, press(y)},
        {"Y taken", [] { return controls_line("a") == "a = X | none | y"; }, press(x)},
        {"the cell cleared", [] { return controls_line("a") == "a = X | none | none"; }, press(b)},
        // Back goes to the element each page was opened from.
        {"the options page again, on the bindings' link", on(ACT_KEYS_PAD), press(b)},
        {"the main page, on the language button Y left", on(ACT_LANG_MENU),
         press(SDL_CONTROLLER_BUTTON_START)},
    };
    g_story = &steps;
    g_story_file = t.top + "/story.log";
    g_idle = g_presented = story_next;
    window_run();
    _exit(0);
  }
  ASSERT_GT(pid, 0);
  bool played = wait_until("the game's note of its start", [&](std::string *seen) {
    *seen = read_file(t.game + "/played.log");
    return seen->find("started by the launcher") != std::string::npos;
  });
  EXPECT_TRUE(played) << "steps seen:\n" << read_file(t.top + "/story.log");
  int status = 0;
  if (!played) kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  char volume[8] = "";
  ini_get(read_file(t.game + "/settings.ini").c_str(), "volume", volume, sizeof volume);
  EXPECT_STREQ(volume, "95");
  port_tree_remove(t);
}

// A Nintendo-style controller in hand (a virtual Pro Controller), in the
// launcher's own loop on a real X display: its right face button, which it
// labels A, chooses; its bottom one, B, goes back; the hint bar names them
// so. Every input waits until the frame shows the previous one's effect.
TEST(FocusControllerStoryOnDisplay, NintendoControllerChoosesWithItsRightButton) {
  Desktop d;
  ASSERT_TRUE(d.start(1100, 674));
  PortTree t = port_tree_make();
  ASSERT_FALSE(t.top.empty());
  pid_t pid = fork();
  if (pid == 0) {
    setenv("LMRK_LAUNCHER_DEMO", "", 1);  // the main page, the game ready
    if (!story_child_start(d, t.game)) _exit(3);
    VirtualPad v(0x057e, 0x2009, "Pro Controller");
    if (!v.pad) _exit(4);
    auto press = [&v](int b) { return pad_press(v, b); };
    const int right = SDL_CONTROLLER_BUTTON_B, bottom = SDL_CONTROLLER_BUTTON_A;
    std::vector<PadStep> steps = {
        {"the main page, the controller known as Nintendo's",
         [] { return focus_main() >= 0 && g_ctl_pad_style == PAD_STYLE_NINTENDO; },
         press(SDL_CONTROLLER_BUTTON_DPAD_DOWN)},
        {"the focus shown", [] { return g_shell.focus_shown == 1; }, press(SDL_CONTROLLER_BUTTON_DPAD_LEFT)},
        {"OPTIONS focused", on(ACT_OPTIONS), press(bottom)},
        {"still the main page: B does not choose", [] { return !g_shell.options && focused() == ACT_OPTIONS; },
         press(right)},
        {"the options page, its hints naming A to choose and B to go back",
         [] {
           return g_shell.options && focused() == ACT_MODE_CLASSIC && strcmp(pad_face_name(pad_ok_button()), "A") == 0 &&
                  strcmp(pad_face_name(pad_back_button()), "B") == 0;
         },
         press(right)},
        {"Classic chosen", [] { return settings("mode") == "classic"; }, press(bottom)},
        {"back on the main page, on OPTIONS", [] { return !g_shell.options && focused() == ACT_OPTIONS; },
         [] { window_close(); }},
    };
    g_story = &steps;
    g_story_at = 0;
    g_story_log.clear();
    g_story_file = t.top + "/story.log";
    g_idle = g_presented = story_next;
    window_run();
    _exit(g_story_at == steps.size() ? 0 : 5);
  }
  ASSERT_GT(pid, 0);
  EXPECT_TRUE(story_played(pid, t.top + "/story.log"));
  std::string mode;
  char value[16] = "";
  if (ini_get(read_file(t.game + "/settings.ini").c_str(), "mode", value, sizeof value)) mode = value;
  EXPECT_EQ(mode, "classic");
  port_tree_remove(t);
}

namespace {

int g_later_hinted;  // the last frame's hint bar named the button that stops a download

void note_later_hint(const TextDrawn *t) {
  if (t->font == FONT_BODY && strcmp(t->text, tr("hint_later")) == 0) g_later_hinted = 1;
}

}  // namespace

// A player with a controller while the HD pack downloads, in the launcher's
// own loop with its real work and a stand-in for the port's pack tool that
// downloads for ever: the hint bar names X for Later, X stops the download,
// and PLAY stays.
TEST(FocusControllerStoryOnDisplay, XStopsADownloadForLater) {
  Desktop d;
  ASSERT_TRUE(d.start(1100, 674));
  PortTree t = port_tree_make();
  ASSERT_FALSE(t.top.empty());
  ASSERT_EQ(run_prog({"mkdir", "-p", t.game + "/data"}, "/").code, 0);
  ASSERT_EQ(run_prog({LMRK_DEMO_ROM, t.game + "/data/lmrk.nds"}, "/").code, 0);
  ASSERT_TRUE(write_script(t.game + "/lmrk", "#!/bin/sh\n"));
  ASSERT_TRUE(write_file(t.top + "/runtime/update.pub", "key"));
  ASSERT_TRUE(hd_pack_stand_in(t.top, t.game,
                               "while :; do echo 'download 10 1000 1 1'; sleep 0.05; done\n"));
  pid_t pid = fork();
  if (pid == 0) {
    setenv("LMRK_UPDATE_SOURCE", t.top.c_str(), 1);
    if (!story_child_start(d, t.game)) _exit(3);
    VirtualPad v(0, 0, "Handheld pad");
    if (!v.pad) _exit(4);
    auto press = [&v](int b) { return pad_press(v, b); };
    auto model = [](auto check) {
      return [check] {
        Model m = model_copy();
        return check(m);
      };
    };
    std::vector<PadStep> steps = {
        {"the pack's download under way",
         model([](const Model &m) { return m.st.downloading == DOWNLOADING_PACK; }),
         press(SDL_CONTROLLER_BUTTON_DPAD_DOWN)},
        {"the hint bar naming X for Later", [] { return g_shell.hints == 2 && g_later_hinted; },
         press(SDL_CONTROLLER_BUTTON_X)},
        {"the download stopped for later, PLAY left",
         model([](const Model &m) {
           return !m.busy && m.st.later == DOWNLOADING_PACK && lstate_can_play(&m.st) == 1;
         }),
         [] { window_close(); }},
    };
    g_story = &steps;
    g_story_at = 0;
    g_story_log.clear();
    g_story_file = t.top + "/story.log";
    g_text_drawn = note_later_hint;
    g_idle = [] {
      story_next();
    };
    g_presented = [] {
      story_next();
      g_later_hinted = 0;  // the next frame says it again, or not
    };
    window_run();
    _exit(g_story_at == steps.size() ? 0 : 5);
  }
  ASSERT_GT(pid, 0);
  EXPECT_TRUE(story_played(pid, t.top + "/story.log"));
  EXPECT_EQ(processes_in(t.game, "lmrk-hdpack"), 0) << "the tool outlived the story";
  port_tree_remove(t);
}
