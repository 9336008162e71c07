// launcher: the shell, the parts of the program that only make sense in this
// launcher, sharing this one header. Two prefixes name the files of
// launcher/: an lnch_* file is a module with a header of its own and a job
// that stands alone (settings files, texts, the model, child processes, the
// background work (lnch_work, the run flow and the face the shell uses; its
// steps lnch_releases, lnch_scan, lnch_copy, lnch_build, lnch_port,
// lnch_update_run and lnch_pack_run), ROMs, news, the release list's assets
// (lnch_assets), the update's download and check (lnch_update), the drawing
// kit, key capture, the browser's folders, the build log; what the launcher
// shares with the game and the HD pack tool, such as the pack's plan, status
// lines and mark, the download rule and the port's key, lives in shared/); a
// launcher_* file is a part of the shell and declares what it offers here,
// under its own banner (launcher_desktop and launcher_widgets in headers of
// their own, which this one includes):
//   launcher_main     the entry, its folder, the game start
//   launcher_window   the window, its size, the main loop, event dispatch
//   launcher_input    what every click, key, button, wheel and drag does
//   launcher_desktop  what the launcher asks of the desktop: the file
//                     chooser, opening links and folders, the
//                     applications-menu entry
//   launcher_focus    the focus of a player without a pointer: which
//                     element has it, where a move takes it, its ring
//   launcher_hints    the controller's buttons named as the pad in hand
//                     labels them, and the hint bar
//   launcher_widgets  the design space, hit areas, widgets and the list
//                     drawer every list page is made of
//   launcher_page_*   the frame and its pages (launcher_page_roms: the
//                     launcher's own ROM browser)
//   launcher_headless, launcher_demo, launcher_icon
// Everything here belongs to the main thread, except g_m, which is read
// under its lock.
#pragma once
#include <SDL.h>
#include <stddef.h>
#include <stdint.h>
#include "controls.h"
#include "lnch_browse.h"
#include "lnch_ini.h"
#include "lnch_state.h"
#include "lnch_ui.h"

// ---------------------------------------------------------------- [entry] --

// The program: headless report, window, or the fallback of starting the
// game directly. Returns the exit code.
int launcher_main(void);
// 0 the launcher's folder could not be entered; 1 the process works in the
// game folder now (also when the launcher copy in game/ could not be run);
// 2 the launcher copy in game/ runs and this process is done.
int to_own_folder(void);
// Starts ./lmrk in a session of its own with LMRK_LAUNCHER=1; 1 when the
// game runs (it is not waited for), 0 when no process could be made or the
// system would not run ./lmrk (errno says why).
int start_game(void);

// --------------------------------------------------------------- [window] --

constexpr int DESIGN_W = LAUNCHER_W;
constexpr int DESIGN_H = LAUNCHER_H;

extern SDL_Window *g_win;    // the window
extern SDL_Renderer *g_ren;  // its renderer
extern int g_size;           // launcher.ini size: one of LAUNCHER_SIZES, SIZE_FULL, or 0 automatic
// Output pixels per window unit (they differ on a high-density display):
// mouse events come in window units, hit areas in output pixels.
extern float g_px_per_x, g_px_per_y;

// Window start-up, main loop and shutdown after the entry has set up SDL,
// the settings and g_m.lock. Reads LMRK_LAUNCHER_DEMO (a demo scene instead
// of the work) and LMRK_LAUNCHER_SHOT (draw two frames in a hidden window and
// save the second as a PNG at that path; when the path is a folder, the same
// for each scene of LMRK_LAUNCHER_DEMO read as a comma-separated list, into
// <folder>/<scene>.png, main.png for the empty name). Returns the exit code:
// 0 after the window closed or the PNGs were saved, 1 when a PNG could not
// be saved or a scene's name holds a '/', or
// -1 when no window, renderer or fonts could be had (the line was printed;
// the caller takes the fallback). Main thread.
int window_run(void);
// The size launcher.ini in the current folder asks for, as size_read reads
// it (0, automatic, also for a missing or unreadable file). Main thread.
int read_size(void);
// The launcher size (100, 125 or 150) to use for wanted (0 automatic) on the
// display that holds the window (display 0 before there is one), as
// size_fit_in answers it.
int size_fit(int wanted);
// Makes the window full screen for SIZE_FULL; otherwise leaves a full screen
// it made, then resizes and re-centres the window for g_size unless it is
// full screen or maximised.
void size_apply(void);
// One SDL event of the main loop: the window's own events here, input events
// to input_event. Returns 1 for a quit event, else 0. Main thread, between
// frames.
int window_event(const SDL_Event *e);
// 1 when an event that window_event has just handled may change what the
// frame shows, so the loop must draw: input that acts, a mouse move that
// changes a hover look or drags the volume, a trigger during a capture
// (capturing: a capture was on before the event), the window's and the
// display's events and a quit. 0 for what leaves the frame as it is (key
// repeats and releases, a mouse button's release that ends no drag, sticks,
// text input...). The work thread's changes
// come as an event of the loop's own, which it handles itself.
int window_event_shows(const SDL_Event *e, int capturing);
// Asks the main loop to end after the current frame (a quit event).
void window_close(void);

// ---------------------------------------------------------------- [input] --

// The state of the window that input changes: the page shown, the open menu,
// a capture, a drag, the controller and the mouse. Written only by the input
// module (launcher_input.cpp) and by the demo set-up; the pages read it while
// they draw. Main thread.
struct Shell {
  int options;              // the options page is shown
  int keys;                 // bindings page: 0 none, 1 keyboard, 2 controller;
                            // shown only while options is set
  int keys_top;             // first visible row of the bindings list, 0..KEYS_TOP_MAX
  int cap;                  // game action whose binding is captured, or -1
  int cap_slot;             // 0 first key, 1 second key, 2 controller button
  int lang_menu;            // the language menu is open
  int drag_volume;          // the volume slider is being dragged
  SDL_GameController *pad;  // the controller the bindings page names, or null
  int mx, my;               // last mouse position in output pixels, -1 before
  // The build log panel.
  int log;                  // the panel is open over the page
  int log_top;              // first visible log line, 0..log_lines() - LOG_ROWS
  // Without a pointer: the focus, a held direction, the ROM browser. The
  // focus fields and the lists' first rows are also written by
  // launcher_focus.cpp, which moves the focus and keeps it in view.
  int focus;                // the focused element's action id, 0 before any
  int focus_nth;            // which of the elements carrying that id (0 first)
  int focus_shown;          // the ring is shown: from a navigation input until
                            // the mouse moves
  int held;                 // direction held on the D-pad or the stick, 0 none
  int held_by;              // what holds it: 1 the D-pad, 2 the stick
  Uint32 held_next;         // when the held direction moves again (SDL ticks)
  int stick;                // direction the left stick points to, 0 at rest
  int roms;                 // the ROM browser is shown (on the main page)
  int roms_top;             // first visible entry of the browser's list
  int hints;                // the hint bar: 0 before the first navigation
                            // input, else 1 keyboard or 2 controller, as
                            // the last one came
};
extern Shell g_shell;
// Puts g_m (its lock kept), g_shell and g_note at their start values: the
// main page, nothing open, focused, held, captured or noted, the mouse not
// seen yet; the controller g_shell names is kept. Main thread, while no work
// runs.
void shell_rest(void);

// Geometry that the drawing and the input both need, in design units.
constexpr float VOLUME_X = 840, VOLUME_W = 170;  // the volume slider's track
// The track where the options page drew it last (design units): VOLUME_X
// and VOLUME_W in the design layout.
extern float g_volume_x, g_volume_w;
constexpr int KEY_ROWS = 8;                      // bindings rows shown at once, all whole
constexpr int KEYS_TOP_MAX = CTL_COUNT - KEY_ROWS;

// The build log panel's file (from the game folder; lnch_log keeps its last
// lines) and the lines it shows at once.
constexpr const char LOG_FILE[] = "../build/build.log";
constexpr int LOG_ROWS = 16;
extern int g_log_rows;  // the lines the panel showed last: LOG_ROWS, fewer for large text

// An input event (mouse, wheel, key, controller button, axis, hot-plug or a
// dropped file): what it means on the page shown, done at once. Other events
// are ignored. The text of a drop event is freed here.
void input_event(const SDL_Event *e);
// A left click at output pixel (x, y), matched against the last frame's
// areas: an action, a capture moved or cancelled, or the language menu shut.
void input_click(int x, int y);
// Performs one action id (unknown ids do nothing).
void action(int id);
// 1 when key = value was written to settings.ini; else the error is shown in
// the install bar and 0.
int settings_set(const char *key, const char *value);
// Reads settings.ini again after a refused write (settings_read), keeping
// g_lang: a language chosen in this run holds even when it was not stored.
void settings_reread(void);
// Sets g_volume from an output x coordinate on the slider: 0 at VOLUME_X,
// 100 at its end, limited to 0..100.
void volume_from_mouse(int x);
// Moves the first visible bindings row by delta, kept in 0..KEYS_TOP_MAX.
void keys_scroll(int delta);
// Opens the build log panel on the last lines of LOG_FILE, scrolled to its
// end; closes it again.
void log_show(void);
void log_close(void);
// Moves the first visible log line by delta, kept in 0..log_lines() -
// LOG_ROWS (0 when all lines fit).
void log_scroll(int delta);
// Opens bindings page 1 (keyboard) or 2 (controller): loads the bindings and
// the menu texts, opens a controller when none is.
void keys_open(int page);
// Ends a capture; result 1 saves the bindings (a failed save is shown and
// the file reloaded).
void keys_done(int result);
// A ROM file the player chose (in the file chooser, or dropped on the
// window): handed to the work when its name can be a ROM's, else refused
// with a message naming the file in the install bar. The one way in for a
// chosen file.
void rom_chosen(const char *path);
// The install bar's word that no file chooser could be had: the rom folder's
// real path, and a button that opens it. Takes g_m.lock.
void show_no_chooser(void);
// Shows the text of key (with a for its "%s", see bar_set) in the install bar
// as failed; the bar's detail and fill stay. Takes g_m.lock.
void show_install_error(const char *key, const char *a = nullptr);

// The note: a message of the desktop's side (a link that would not open,
// the applications-menu entry added, removed or refused) on a line of its
// own under the bars, so it never takes the place of a bar's message and its
// buttons, nor offers RETRY. Kept as a text key with its argument, shown in
// the current language; the next action clears it. Main thread.
struct Note {
  char key[32];   // text key, "" for no note
  char arg[512];  // the text's "%s" (shown through tr), cut to 511 bytes
  int failed;     // 1 shown as a failure, 0 as a confirmation
};
extern Note g_note;
// Sets the note to key with a (null: none) as failed or not.
void show_note(const char *key, const char *a, int failed);

// 1 when the last event input_event handled changed what the frame shows in
// a way its type does not tell: a key repeat or a stick push that moved the
// focus, a mouse move that hid it, a button's release that ended a drag.
// Main thread.
int input_acted(void);
// Milliseconds from now until a direction held on the D-pad or the stick
// moves the focus again (0 when it is due), or -1 when none is held.
int input_repeat_wait(Uint32 now);
// Moves the focus once more in the held direction when its time has come:
// 1 when it moved (the frame must be drawn), else 0.
int input_repeat(Uint32 now);
// Opens the ROM browser in folder (null: where rom_start_folder says) on the
// main page, and lists it and looks for its places (see roms_poll). 0 when
// folder cannot be entered (the browser stays as it was).
int roms_open(const char *folder);
// Takes the end of the browser's listing or of its search for places when
// one is going: 1 one ended (the new folder, the message that it could not
// be opened, or the places are shown: the frame must be drawn), 0 nothing
// changed. Each turn of the main loop.
int roms_poll(void);
// Where a ROM picker opens, into out: the folder remembered in launcher.ini
// (the last a ROM was chosen from, or the browser's last), else (browser 1
// only) the rom folder when it holds anything, else Downloads, else (browser
// 1) the rom folder, else home (browse_first_folder). 1 done, 0 none fits.
int rom_start_folder(int browser, char *out, size_t size);
// Closes the ROM browser; a folder still being read is let go.
void roms_close(void);
// Stores the launcher size: 100, 125, 150, or SIZE_FULL (the window full
// screen); launcher.ini's size is written first, and on failure the install
// bar says so and nothing changes.
void size_set(int size);

// ------------------------------------------------- [desktop and widgets] --

// Their declarations have headers of their own; the shell sees them here.
#include "launcher_desktop.h"
#include "launcher_widgets.h"

// ---------------------------------------------------------------- [pages] --

// The background picture: decoded when a frame needs it and not at hand;
// on the software renderer let go again once the frame's base is composed.
extern SDL_Texture *g_back;
extern int g_back_w, g_back_h;

// One whole frame for an output of W x H pixels, from a copy of g_m taken
// under its lock: sets S, OX, OY, empties g_hits and records the frame's
// areas. Decodes the background when a frame needs it and it is not at hand
// (again each frame it fails).
void draw(int W, int H);
// Drops the composed unchanging layers of the frame (the renderer lost its
// targets, or the window is going); the next frame composes them again.
void draw_forget(void);
// Decodes len bytes of an encoded picture into g_back, g_back_w, g_back_h.
// 1 when there is a texture, 0 when decoding failed (g_back stays null).
int back_decode(const unsigned char *bytes, int len);
// Decodes the background picture into memory, so that the first frame only
// makes its texture. For a thread of its own before the first frame: it
// writes what draw() reads without a lock, so the caller joins that thread
// before drawing.
void back_ahead(void);
// After back_ahead, on the same thread, for SDL's software renderer: the
// layers of the frame's unchanging base under the news panel (picture,
// darkening, top shade, band) composed for an output of W x H pixels into
// memory with a software renderer of its own, so that the first frame only
// copies them in. Leaves the drawing kit's renderer as it found it (none
// yet). The base's first composing at that size takes the layers; nothing
// when the window's large-text layout draws without a base.
void base_ahead(int W, int H);
// Frees what base_ahead composed and no frame took (another size, another
// renderer). Main thread, after the first frame.
void base_drop_ahead(void);
// Most text sizes main_text_sizes gives.
constexpr int MAIN_TEXT_SIZES = 12;
// The fonts and pixel sizes of the text the main page draws, news and all,
// for an output of W x H pixels: what ui_make_ahead packs before the first
// frame. The count written into out (at most MAIN_TEXT_SIZES). Pure.
int main_text_sizes(int W, int H, UiSize out[MAIN_TEXT_SIZES]);
// The panel over the page, drawn by draw() last: dimmed page, frame, title,
// the visible lines from g_shell.log_top, the Open and Copy buttons, and the
// panel's body recorded as ACT_LOG_PANEL under them.
void draw_log(void);
// The text-size switch at the right end r of a line at y, size units high:
// "‹ Normal ›", "‹ Large ›" as the frame is laid out (g_large), recorded as
// ACT_TEXT_SIZE. Returns its width.
float text_size_switch(float r, float y, float size);
// The options page (from the frame's copy of g_m), the bindings page and
// the ROM browser, drawn by draw() in the middle.
void draw_options(const Model *m);
void draw_keys(void);
void draw_roms(void);
// Rows of the ROM browser's list shown at once.
constexpr int ROM_ROWS = 8;
// The ROM browser's places, and a text key for a message in its foot (a
// folder that could not be opened) or null; written by the input module
// when the browser opens or moves.
extern BrowsePlace g_places[BROWSE_PLACES];
extern int g_nplaces;
extern const char *g_roms_notice;
// The folder the browser is reading, shown in its foot meanwhile, or "".
extern char g_roms_reading[BROWSE_PATH];

// ---------------------------------------------------------------- [focus] --

// A move of the focus: the four directions, and the reading order forwards
// (Tab) and backwards (Shift+Tab).
enum { DIR_UP = 1, DIR_DOWN, DIR_LEFT, DIR_RIGHT, DIR_NEXT, DIR_PREV };

// An element that can hold the focus: its action id and, among the elements
// of a frame that carry the same id (two RETRY buttons), which one, 0 the
// first recorded.
struct Focus {
  int id, nth;
};

// The index in g_hits of the element that shows the focus in the last frame:
// the focused one, or the page's main element when the frame does not hold
// it; -1 while the focus is hidden or the frame has nothing to focus.
int focus_hit(void);
// The page's main element in the last frame: PLAY or CHOOSE THE ROM (else
// VERIFY) on the main page, the Classic card, the first visible binding
// cell, the first entry of the ROM browser, the current language in an open
// language menu, the Copy button of the open build log. -1 when the frame has none of them.
int focus_main(void);
// The element a move in dir from the focus goes to: the nearest element in
// that direction (up and down in a list step one item, scrolled in or not),
// or the next or previous one in reading order (top to bottom, left to
// right on a line, round at the ends). The focus itself when nothing lies
// that way; {0, 0} when there is no focus.
Focus focus_step(int dir);
// Shows the focus: on the element that had it, else on the page's main
// element, whichever that is in the frames to come.
void focus_show(void);
// Puts the focus on f and scrolls a list so that f is visible; whether the
// ring shows is left as it was.
void focus_to(Focus f);
// After the list of a bindings page or the ROM browser scrolled: a focused
// item that left the view becomes the nearest visible one of its column.
void focus_follow_list(void);
// The ring around the focused element: white between two dark lines, so it
// never reads as a selection (gold) and stands out on gold as on the dark
// pages. Drawn last in a frame, over everything, around the element's ring
// box.
void focus_draw(void);

// ---------------------------------------------------------------- [hints] --

// The name of face button (SDL_CONTROLLER_BUTTON_A .. Y) as the controller in
// hand labels it, in the current language: a letter (Nintendo swaps Xbox's
// A and B, X and Y; an unknown family reads as Xbox), or PlayStation's shape
// named. "" for any other button. Never null.
const char *pad_face_name(int button);
// The face buttons that choose and that go back on the controller in hand:
// the bottom one chooses and the right one goes back, but on a
// Nintendo-style controller the other way round (its A sits on the right).
// SDL numbers the face buttons by place (SDL_HINT_GAMECONTROLLER_USE_BUTTON_LABELS
// off), so these are SDL_CONTROLLER_BUTTON_A or _B.
int pad_ok_button(void);
int pad_back_button(void);
// The text of key with its "%s" filled with the names of face buttons a and
// b (b -1: none), into dst cut to size - 1.
void pad_text(char *dst, size_t size, const char *key, int a, int b = -1);
// The hint bar from (x, y) in design units, no further right than max_x:
// the buttons (of the controller or the keyboard, as g_shell.hints says)
// that act on the page shown, each with what it does; nothing before the
// first navigation input. later: a download goes on, which the controller's
// X button stops (on the main page). Returns the width drawn.
float draw_hint_bar(float x, float y, float max_x, int later = 0);

// ------------------------------------------------- [headless, demo, icon] --

// The report without a window; returns the exit code (0 playable, 1 not, 2
// folder not entered or handed over).
int headless(void);
// Fills g_m and g_shell for a demo scene instead of the work.
void demo_setup(const char *scene);
// Sets the window icon from the banner of data/lmrk.nds; silent on failure.
void window_icon(void);
