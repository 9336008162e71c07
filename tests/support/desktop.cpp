// The suite's window driver: a private Xvfb, one program on it, xdotool for
// the input and our own X connection for looking.
#include "desktop.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <fcntl.h>
#include <glob.h>
#include <grp.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ipc.h>
#include <sys/prctl.h>
#include <sys/shm.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include "port_tree.h"

// -------------------------------------------------------------- [helpers] --

namespace {

// A window that went away between two requests is an answer, not a reason
// to end the test program (Xlib's own handler would exit).
int ignore_x_error(Display *, XErrorEvent *) { return 0; }

Display *dpy(void *x) { return (Display *)x; }

std::string first_line(const std::string &s) { return s.substr(0, s.find('\n')); }

std::string size_text(int w, int h) { return std::to_string(w) + "x" + std::to_string(h); }

// The start of the files of pictures kept for a person: <shots>/<test>-.
std::string shot_prefix(const std::string &shots) {
  const ::testing::TestInfo *t = ::testing::UnitTest::GetInstance()->current_test_info();
  return shots + "/" + (t ? t->name() : "shot") + "-";
}

}  // namespace

// --------------------------------------------------------- [server, life] --

void Desktop::stop() {
  if (pid_ > 0) {
    kill(-pid_, SIGTERM);
    kill(pid_, SIGTERM);
    if (wait_exit(5000) == -1) {
      kill(-pid_, SIGKILL);
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  pid_ = -1;
  shared_end();
  shm_tried_ = false;
  if (x_) XCloseDisplay(dpy(x_));
  x_ = nullptr;
  win_ = 0;
  if (xvfb_ > 0) {
    kill(xvfb_, SIGTERM);
    // A TERM that lands just before the server goes back to its wait is
    // seen only at its next event, which may never come: a server that has
    // not gone within a few seconds is killed, not waited for without end.
    const long long end = now_ms() + 5000;
    while (waitpid(xvfb_, nullptr, WNOHANG) == 0) {
      if (now_ms() >= end) {
        kill(xvfb_, SIGKILL);
        waitpid(xvfb_, nullptr, 0);
        break;
      }
      usleep(10 * 1000);
    }
  }
  xvfb_ = -1;
  if (!dir_.empty()) run_prog({"rm", "-rf", dir_}, "/");
  dir_.clear();
}

::testing::AssertionResult Desktop::start(int w, int h) {
  const char *label = getenv("LMRK_TEST_LABEL");
  if (label && strncmp(label, "display", 7) != 0)
    return ::testing::AssertionFailure()
           << "this test drives a real window without the display lock: end its suite's name "
              "in OnDisplay";
  int fds[2];
  if (pipe(fds) != 0) return ::testing::AssertionFailure() << "no pipe for Xvfb";
  pid_t pid = fork();
  if (pid == 0) {
    ::close(fds[0]);
    char fd[16], screen[32];
    snprintf(fd, sizeof fd, "%d", fds[1]);
    snprintf(screen, sizeof screen, "%dx%dx24", w, h);
    // Not a moment longer than the test, even one that crashes: ctest
    // waits for every holder of its output.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    // -displayfd: the server takes a free display number and writes it
    // there once it accepts clients; -noreset: no reset between clients.
    execlp("Xvfb", "Xvfb", "-displayfd", fd, "-screen", "0", screen, "-nolisten", "tcp",
           "-noreset", (char *)nullptr);
    _exit(127);
  }
  ::close(fds[1]);
  if (pid < 0) {
    ::close(fds[0]);
    return ::testing::AssertionFailure() << "cannot fork for Xvfb";
  }
  xvfb_ = pid;
  char buf[32] = "";
  ssize_t n = 0, got;
  while (n < (ssize_t)sizeof buf - 1 && (got = read(fds[0], buf + n, 1)) == 1 && buf[n] != '\n')
    n++;
  ::close(fds[0]);
  buf[n] = 0;
  if (n == 0) return ::testing::AssertionFailure() << "Xvfb did not start (is it installed?)";
  display = std::string(":") + buf;
  XSetErrorHandler(ignore_x_error);
  x_ = XOpenDisplay(display.c_str());
  if (!x_) return ::testing::AssertionFailure() << "cannot connect to Xvfb on " << display;
  char tmpl[] = "/tmp/lmrk-desktop-XXXXXX";
  if (!mkdtemp(tmpl)) return ::testing::AssertionFailure() << "mkdtemp failed";
  dir_ = tmpl;
  return ::testing::AssertionSuccess();
}

// --------------------------------------------------- [program and window] --

::testing::AssertionResult Desktop::launch(const Launch &l) {
  if (!x_) return ::testing::AssertionFailure() << "no display to launch " << l.argv[0] << " on";
  int out = open((dir_ + "/out").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  int err = open((dir_ + "/err").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  status_ = -1;
  pid_ = fork();
  if (pid_ == 0) {
    setpgid(0, 0);  // one group, ended as one
    int null = open("/dev/null", O_RDONLY);
    dup2(null, 0);
    dup2(out, 1);
    dup2(err, 2);
    if (chdir(l.cwd.c_str()) != 0) _exit(126);
    env_apply({"DISPLAY=" + display, "SDL_VIDEODRIVER=x11"});
    env_apply(l.env);
    if (l.as_nobody && geteuid() == 0 &&
        (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
      _exit(125);
    prctl(PR_SET_PDEATHSIG, SIGTERM);  // after the change of user, which clears it
    std::vector<char *> args;
    for (const std::string &a : l.argv) args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  if (out >= 0) ::close(out);
  if (err >= 0) ::close(err);
  if (pid_ < 0) return ::testing::AssertionFailure() << "cannot fork for " << l.argv[0];
  setpgid(pid_, pid_);  // also here, so that the group exists before we signal it
  ::testing::AssertionResult found = find_window(l.title);
  if (!found)
    return found << "\n" << l.argv[0] << " wrote:\n" << out_and_err();
  return found;
}

::testing::AssertionResult Desktop::find_window(const std::string &title) {
  win_ = 0;
  title_ = title;
  bool ended = false;
  ::testing::AssertionResult found = wait_until(
      "a window titled '" + title + "'", [&](std::string *seen) {
        std::string w = first_line(xdo({"search", "--onlyvisible", "--name", title}));
        if (!w.empty()) {
          win_ = strtoul(w.c_str(), nullptr, 10);
          return true;
        }
        ended = pid_ > 0 && !running();
        *seen = ended ? "the program ended with " + std::to_string(status_) : "no such window";
        return ended;
      });
  if (found && ended) return ::testing::AssertionFailure() << "the program ended with " << status_
                                                           << " before its window came";
  return found;
}

unsigned long Desktop::current() {
  XWindowAttributes a;
  if (!x_ || !win_ || XGetWindowAttributes(dpy(x_), win_, &a)) return win_;
  if (!title_.empty()) {
    std::string w = first_line(xdo({"search", "--onlyvisible", "--name", title_}));
    if (!w.empty()) win_ = strtoul(w.c_str(), nullptr, 10);
  }
  return win_;
}

std::string Desktop::window() { return std::to_string(current()); }

void Desktop::drive(const std::string &window) {
  win_ = strtoul(window.c_str(), nullptr, 10);
  title_.clear();
}

pid_t Desktop::window_pid() {
  return current() ? atoi(xdo({"getwindowpid", std::to_string(win_)}).c_str()) : 0;
}

std::vector<std::string> Desktop::other_windows() {
  std::vector<std::string> list;
  pid_t pid = window_pid();
  if (pid <= 0) return list;
  const std::string own = window();
  std::string all = xdo({"search", "--onlyvisible", "--pid", std::to_string(pid)}) + "\n";
  for (size_t at = 0, end; (end = all.find('\n', at)) != std::string::npos; at = end + 1) {
    std::string w = all.substr(at, end - at);
    if (!w.empty() && w != own) list.push_back(w);
  }
  return list;
}

std::string Desktop::out() const { return read_file(dir_ + "/out"); }
std::string Desktop::err() const { return read_file(dir_ + "/err"); }

std::string Desktop::out_and_err() const {
  return "--- standard output:\n" + out() + "--- standard error:\n" + err();
}

bool Desktop::running() {
  if (pid_ <= 0) return false;
  int status;
  pid_t r = waitpid(pid_, &status, WNOHANG);
  if (r == 0) return true;
  status_ = r < 0 ? -1 : WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  pid_ = -1;
  return false;
}

int Desktop::wait_exit(int timeout_ms) {
  if (!wait_until("the program's end", [&](std::string *) { return !running(); }, timeout_ms))
    return -1;
  return status_;
}

// ---------------------------------------------------------------- [input] --

std::string Desktop::xdo(std::vector<std::string> args) {
  args.insert(args.begin(), "xdotool");
  RunResult r = run_prog(args, "/", {"DISPLAY=" + display}, 30);
  while (!r.out.empty() && (r.out.back() == '\n' || r.out.back() == ' ')) r.out.pop_back();
  return r.out;
}

// xdotool's arguments that put the pointer on design point (x, y) of the
// window as it is now; none when it stands there already: xdotool's --sync
// waits for the pointer to move, and one that has nowhere to go stalls it
// for seconds.
std::vector<std::string> Desktop::pointer_to(float x, float y) {
  WindowSize now = size();
  Picture frame;
  frame.w = now.w, frame.h = now.h;
  if (design_frame) picture_fit_design(&frame);
  const int px = (int)(x * frame.s + frame.ox), py = (int)(y * frame.s + frame.oy);
  Window root, child;
  int root_x, root_y, win_x, win_y;
  unsigned mask;
  if (x_ && current() &&
      XQueryPointer(dpy(x_), win_, &root, &child, &root_x, &root_y, &win_x, &win_y, &mask) &&
      win_x == px && win_y == py)
    return {};
  return {"mousemove", "--sync", "--window", window(), std::to_string(px), std::to_string(py)};
}

void Desktop::input(std::vector<std::string> first, const std::vector<std::string> &then) {
  first.insert(first.end(), then.begin(), then.end());
  if (!first.empty()) xdo(first);
}

void Desktop::click(float x, float y) { input(pointer_to(x, y), {"click", "1"}); }
void Desktop::move(float x, float y) { input(pointer_to(x, y), {}); }
void Desktop::press(float x, float y) { input(pointer_to(x, y), {"mousedown", "1"}); }
void Desktop::release(float x, float y) { input(pointer_to(x, y), {"mouseup", "1"}); }

std::vector<std::string> Desktop::focused() {
  return {"windowfocus", "--sync", window()};
}

void Desktop::key(const std::string &name) { input(focused(), {"key", name}); }
void Desktop::key_down(const std::string &name) { input(focused(), {"keydown", name}); }
void Desktop::key_up(const std::string &name) { input(focused(), {"keyup", name}); }
// At full speed: a file chooser's completion may step in between slow keys.
void Desktop::type(const std::string &text) { input(focused(), {"type", "--delay", "0", text}); }

void Desktop::close() { run_prog({LMRK_X_CLOSE, window()}, "/", {"DISPLAY=" + display}, 30); }

void Desktop::resize(int w, int h) { xdo({"windowsize", window(), std::to_string(w), std::to_string(h)}); }

// -------------------------------------------------------------- [looking] --

// The part of the driven window that is on the screen, in the window's
// pixels from its corner: only that can be read, so a window reaching past
// an edge is taken up to that edge. False when there is none.
bool Desktop::on_screen(int *w, int *h) {
  XWindowAttributes a;
  if (!x_ || !current() || !XGetWindowAttributes(dpy(x_), win_, &a) || a.map_state != IsViewable)
    return false;
  int left = 0, top = 0;
  Window child;
  XTranslateCoordinates(dpy(x_), win_, a.root, 0, 0, &left, &top, &child);
  *w = std::min(a.width, WidthOfScreen(a.screen) - left);
  *h = std::min(a.height, HeightOfScreen(a.screen) - top);
  return left >= 0 && top >= 0 && *w > 0 && *h > 0;
}

// The segment the server writes pictures into, made once for the whole
// screen: a test polls the window every 50 ms, and a picture sent through
// the socket and taken apart pixel by pixel each time kept a core busy.
struct Desktop::Shared {
  XShmSegmentInfo info = {};
  size_t size = 0;
};

void Desktop::shared_end() {
  if (!shm_) return;
  if (x_) XShmDetach(dpy(x_), &shm_->info);
  shmdt(shm_->info.shmaddr);
  delete shm_;
  shm_ = nullptr;
}

// Pixels (x0, y0) to (x0 + w, y0 + h) of the driven window, as red, green,
// blue, alpha into rgba (w * h * 4 bytes). Through the shared segment when
// the server offers one, else through the socket.
bool Desktop::grab(int x0, int y0, int w, int h, unsigned char *rgba) {
  Display *d = dpy(x_);
  XWindowAttributes a;
  if (!XGetWindowAttributes(d, win_, &a)) return false;
  XImage *img = nullptr;
  if (!shm_ && !shm_tried_) {
    shm_tried_ = true;
    size_t size = (size_t)WidthOfScreen(a.screen) * HeightOfScreen(a.screen) * 4;
    int id = XShmQueryExtension(d) ? shmget(IPC_PRIVATE, size, IPC_CREAT | 0600) : -1;
    if (id >= 0) {
      auto *sh = new Shared;
      sh->info.shmid = id;
      sh->info.shmaddr = (char *)shmat(id, nullptr, 0);
      sh->size = size;
      if (sh->info.shmaddr != (char *)-1 && XShmAttach(d, &sh->info) && XSync(d, False)) {
        shm_ = sh;
      } else {
        if (sh->info.shmaddr != (char *)-1) shmdt(sh->info.shmaddr);
        delete sh;
      }
      shmctl(id, IPC_RMID, nullptr);  // gone once both sides let go
    }
  }
  bool shared = false;
  if (shm_ && (size_t)w * h * 4 <= shm_->size) {
    img = XShmCreateImage(d, a.visual, (unsigned)a.depth, ZPixmap, shm_->info.shmaddr, &shm_->info,
                          (unsigned)w, (unsigned)h);
    if (img && XShmGetImage(d, win_, img, x0, y0, AllPlanes)) {
      shared = true;
    } else if (img) {
      img->data = nullptr;
      XDestroyImage(img);
      img = nullptr;
    }
  }
  if (!img) img = XGetImage(d, win_, x0, y0, (unsigned)w, (unsigned)h, AllPlanes, ZPixmap);
  if (!img) return false;
  // Xvfb's 24-bit screens hold a pixel in 32 bits, blue in the low byte.
  const bool plain = img->bits_per_pixel == 32 && img->byte_order == LSBFirst &&
                     img->red_mask == 0xFF0000 && img->green_mask == 0xFF00 && img->blue_mask == 0xFF;
  for (int y = 0; y < h; y++) {
    const uint32_t *row = (const uint32_t *)(img->data + (size_t)y * img->bytes_per_line);
    unsigned char *o = rgba + (size_t)y * w * 4;
    for (int x = 0; x < w; x++, o += 4) {
      unsigned long v = plain ? row[x] : XGetPixel(img, x, y);
      o[0] = (unsigned char)((v & img->red_mask) >> 16);
      o[1] = (unsigned char)((v & img->green_mask) >> 8);
      o[2] = (unsigned char)(v & img->blue_mask);
      o[3] = 255;
    }
  }
  if (shared) img->data = nullptr;  // the segment stays ours
  XDestroyImage(img);
  return true;
}

// Into p, whose pixels are kept when the size stays: a wait takes a picture
// every 50 ms.
bool Desktop::take(Picture *p) {
  int w, h;
  if (!on_screen(&w, &h)) {
    p->w = p->h = 0;
    return false;
  }
  p->px.resize((size_t)w * h * 4);
  if (!grab(0, 0, w, h, p->px.data())) {
    p->w = p->h = 0;
    return false;
  }
  p->w = w, p->h = h;
  p->s = 1, p->ox = p->oy = 0;
  if (design_frame) picture_fit_design(p);
  return true;
}

Picture Desktop::picture(const char *name) {
  Picture p;
  if (take(&p) && name) keep(p, name);
  return p;
}

void Desktop::keep(const Picture &p, const std::string &name) {
  if (shots.empty()) return;
  const std::string prefix = shot_prefix(shots);
  if (step_ == 0) {  // the pictures of an earlier run of the test go
    mkdir(shots.c_str(), 0755);
    glob_t old;
    if (glob((prefix + "[0-9][0-9]-*.png").c_str(), 0, nullptr, &old) == 0)
      for (size_t i = 0; i < old.gl_pathc; i++) unlink(old.gl_pathv[i]);
    globfree(&old);
  }
  char n[16];
  snprintf(n, sizeof n, "%02d-", ++step_);
  picture_save(p, prefix + n + name + ".png");
}

WindowSize Desktop::size() {
  WindowSize s;
  XWindowAttributes a;
  if (x_ && current() && XGetWindowAttributes(dpy(x_), win_, &a)) s.w = a.width, s.h = a.height;
  return s;
}

WindowSize Desktop::min_size() {
  WindowSize s;
  XSizeHints hints;
  long given = 0;
  if (x_ && current() && XGetWMNormalHints(dpy(x_), win_, &hints, &given) && (hints.flags & PMinSize))
    s.w = hints.min_width, s.h = hints.min_height;
  return s;
}

// -------------------------------------------------------------- [waiting] --

::testing::AssertionResult Desktop::wait_picture(
    const std::string &what, const std::function<bool(const Picture &, std::string *seen)> &check,
    const char *name) {
  Picture last;
  ::testing::AssertionResult r = wait_until(what, [&](std::string *seen) {
    if (!take(&last)) {
      *seen = "no window to take";
      return false;
    }
    bool ok = check(last, seen);
    *seen += " (in a " + size_text(last.w, last.h) + " picture)";
    return ok;
  });
  if (!r)
    keep(last, "failed");
  else if (name)
    keep(last, name);
  return r;
}

// One pixel read each time, the whole window only for a failure's picture.
::testing::AssertionResult Desktop::wait_pixel(const std::string &what, float x, float y,
                                               unsigned colour, int tol, bool is) {
  ::testing::AssertionResult r = wait_until(what, [&](std::string *seen) {
    Picture frame;  // the window's size and design frame, no pixels
    int px_x, px_y;
    unsigned char rgba[4];
    int got = -1;
    if (on_screen(&frame.w, &frame.h)) {
      if (design_frame) picture_fit_design(&frame);
      if (frame.pixel_of(x, y, &px_x, &px_y) && grab(px_x, px_y, 1, 1, rgba))
        got = rgba[0] << 16 | rgba[1] << 8 | rgba[2];
    }
    *seen = colour_text(got) + " at (" + std::to_string(x) + ", " + std::to_string(y) + ")";
    return (bool)colour_near(got, colour, tol) == is;
  });
  if (!r) picture("failed");
  return r;
}

::testing::AssertionResult Desktop::wait_size(int w, int h) {
  return wait_until("a window of " + size_text(w, h), [&](std::string *seen) {
    WindowSize s = size();
    *seen = size_text(s.w, s.h);
    return s.w == w && s.h == h;
  });
}

::testing::AssertionResult Desktop::wait_output(const std::string &text) {
  return wait_until("'" + text + "' in the program's output", [&](std::string *seen) {
    *seen = out_and_err();
    return out().find(text) != std::string::npos;
  });
}

long long bar_longest_still(Desktop &d, float y, int for_ms) {
  unsigned long long row = bar_row(d.picture(), y);
  long long start = now_ms(), changed = start, longest = 0;
  while (now_ms() - start < for_ms) {
    unsigned long long now_row = bar_row(d.picture(), y);
    if (now_row == row) continue;
    row = now_row;
    longest = std::max(longest, now_ms() - changed);
    changed = now_ms();
  }
  return std::max(longest, now_ms() - changed);
}
