// The one way the suite drives a real window, as a person would: a private X
// server (Xvfb) of its own, a program started on it with an environment, its
// window found by its title, the mouse and the keys through xdotool, and what
// a person would see read back (a picture of the window, its size, the size
// hints it gave the window manager). Closing goes through the desktop's
// close message, as the close button would send it.
//
// Every input returns as soon as it is sent. The test then waits for its
// effect -- wait_until (wait_until.h) on a file, or the waits below on the
// picture, the size, the output or the exit -- and a check that something
// did NOT happen first waits for a sign that the input was handled.
//
// The tests that use it must hold the display lock, so that they never
// compete with each other for the machine: their suite's name ends in
// "OnDisplay", which tests/CMakeLists.txt gives ctest's RESOURCE_LOCK
// display. Started by ctest without it, start() fails the test.
//
// For the main thread of a test only.
#pragma once
#include <gtest/gtest.h>
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "picture.h"
#include "wait_until.h"

// How a program is started on the desktop.
struct Launch {
  std::vector<std::string> argv;  // argv[0] is looked up in PATH when it has no '/'
  std::string cwd;                // the folder it starts in
  std::vector<std::string> env;   // "NAME=value" added, "NAME" alone removed
  std::string title;              // a regular expression for its window's title
  bool as_nobody = false;         // run as user 65534 (when we are root), so
                                  // that file modes bind it as they bind a player
};

struct WindowSize {
  int w = 0, h = 0;  // 0 x 0: no such window
};

class Desktop {
 public:
  std::string display;  // ":N" once started
  std::string shots;    // pictures named by picture() go here; "" keeps none
  bool design_frame = true;  // points are in the launcher's design space;
                             // false: in the window's own pixels

  Desktop() = default;
  Desktop(const Desktop &) = delete;
  Desktop &operator=(const Desktop &) = delete;
  ~Desktop() { stop(); }
  // Ends the program (and its process group) and the server.
  void stop();

  // Starts the X server with one w x h screen. Fails when the server does
  // not start, or when ctest runs the test without the display lock.
  ::testing::AssertionResult start(int w, int h);

  // Starts l's program on the display (DISPLAY set, SDL_VIDEODRIVER=x11,
  // then l.env), its standard output and standard error each to a file of
  // their own, and waits until a visible window whose title matches
  // l.title is there. Fails with the program's output when it ends first.
  ::testing::AssertionResult launch(const Launch &l);
  // Waits for a visible window whose title matches title, of any program on
  // the display (one started by the code under test, say), and drives it
  // from now on. Should that window go away, a visible window with a title
  // that matches is driven in its place (SDL makes a window anew when it
  // creates an accelerated renderer for it).
  ::testing::AssertionResult find_window(const std::string &title);
  // The driven window as an xdotool window id, and a switch to another
  // window of the display (one of other_windows(), say).
  std::string window();
  void drive(const std::string &window);
  // The process that owns the driven window (_NET_WM_PID), 0 when unknown
  // or when the window is gone.
  pid_t window_pid();
  // The other visible windows of that process (its message boxes), as
  // xdotool window ids.
  std::vector<std::string> other_windows();

  // What the launched program wrote so far, and both together for a
  // failure message.
  std::string out() const;
  std::string err() const;
  std::string out_and_err() const;
  // Its exit status once it ends (128 + N when signal N ended it), waiting
  // at most timeout_ms; -1 when it is still running then.
  int wait_exit(int timeout_ms = EFFECT_WAIT_MS);
  bool running();

  // The mouse, at a design point of the launcher's 1100 x 674 design space
  // in the window as it is now (see design_frame): a click of the left
  // button, a move, a press and a release (press, moves, release make a
  // drag).
  void click(float x, float y);
  void move(float x, float y);
  void press(float x, float y);
  void release(float x, float y);
  // Keys, to the driven window (focused first): a key or chord in xdotool's
  // names ("Return", "ctrl+k"), the two halves of one, and text typed.
  void key(const std::string &name);
  void key_down(const std::string &name);
  void key_up(const std::string &name);
  void type(const std::string &text);
  // Asks the window to close as the desktop's close button does (the
  // WM_DELETE_WINDOW message; Xvfb has no window manager to send it).
  void close();
  // Asks the window manager's way for a new size (xdotool windowsize).
  void resize(int w, int h);

  // The window as it is on the screen now, with the design frame of its
  // size (see design_frame), as far as it is on the screen. With a name and
  // a shots folder, also kept there as <test>-<n>-<name>.png for a person
  // to look at. 0 x 0 when there is no window to take.
  Picture picture(const char *name = nullptr);
  WindowSize size();
  // The smallest size the window asked the window manager for
  // (WM_NORMAL_HINTS), 0 x 0 when it asked none.
  WindowSize min_size();

  // Waits until check passes on a new picture each time; check may say in
  // *seen what it found. The last picture is kept under what's name when
  // the wait fails, and under name when given and it passes.
  ::testing::AssertionResult wait_picture(
      const std::string &what, const std::function<bool(const Picture &, std::string *seen)> &check,
      const char *name = nullptr);
  // Waits until the pixel at design point (x, y) is within tol of colour
  // (is true), or is not (is false).
  ::testing::AssertionResult wait_pixel(const std::string &what, float x, float y, unsigned colour,
                                        int tol, bool is = true);
  // Waits until the window has this size.
  ::testing::AssertionResult wait_size(int w, int h);
  // Waits until the program's standard output holds text.
  ::testing::AssertionResult wait_output(const std::string &text);

 private:
  pid_t xvfb_ = -1;
  void *x_ = nullptr;       // our own connection to the server (a Display)
  unsigned long win_ = 0;   // the driven window
  std::string title_;       // what it was found by, "" when given by id
  pid_t pid_ = -1;          // the launched program
  int status_ = -1;         // its exit status once reaped
  std::string dir_;         // a folder of our own for its output
  int step_ = 0;            // pictures kept so far

  std::string xdo(std::vector<std::string> args);
  unsigned long current();
  void input(std::vector<std::string> first, const std::vector<std::string> &then);
  std::vector<std::string> pointer_to(float x, float y);
  std::vector<std::string> focused();
  void keep(const Picture &p, const std::string &name);
  bool on_screen(int *w, int *h);
  bool grab(int x0, int y0, int w, int h, unsigned char *rgba);
  bool take(Picture *p);
  struct Shared;
  Shared *shm_ = nullptr;   // the segment pictures come through, when made
  bool shm_tried_ = false;  // once a try failed, the socket serves
  void shared_end();
};

// Watches the row of the bar at design row top y (bar_row) in the driven
// window for for_ms milliseconds: the longest time it stayed the same, in
// milliseconds (a bar whose figures move often gives a small number).
long long bar_longest_still(Desktop &d, float y, int for_ms);
