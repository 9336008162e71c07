// launcher_window: the window and its main loop. Brings up the window and
// the renderer, sizes the window from launcher.ini and the display, starts
// the background work (or a demo scene), then runs the loop: every pending
// event, work_poll, and a frame drawn and presented only when something it
// shows may have changed, at most one every 15 ms. In between the loop sleeps
// on the event queue; the work thread wakes it with an event of its own when
// it changes the model. The window's own events are handled here; every
// input event goes to launcher_input. Screenshot mode draws two frames into a
// hidden window and saves the second as a PNG, for one scene or for each of
// a list. Everything here runs on the main thread, except wake(), which the
// work thread calls, and make_ahead, the thread of start-up that prepares
// the first frame while the renderer is made.
//
// Index: [size] launcher sizes, [events] event dispatch, [wake] the work
// thread's wake-up, [shots] the scenes of screenshot mode, [run] start-up,
// loop and shutdown.
#include <malloc.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <SDL_syswm.h>

#include "launcher.h"
#include "launcher_hooks.h"
#include "lnch_ini.h"
#include "lnch_text.h"
#include "lnch_work.h"

// ------------------------------------------------------------ [constants] --

constexpr int MIN_W = 960, MIN_H = 588;
constexpr Uint32 FRAME_MS = 15;
// Frames drawn after a change. A frame is drawn whole from the state at the
// time of drawing (the model, the shell, the mouse), and nothing it records
// (hit areas, caches) changes how the next one looks, so one is enough.
constexpr int FRAMES_AFTER_CHANGE = 1;
// After the window itself changed, one more: an OpenGL driver may take the
// window's new size only at the present that follows, so the first frame
// after a resize can go into a picture of the old size, placed as that size
// would be (at 800 x 480 the whole frame 190 pixels down).
constexpr int FRAMES_AFTER_WINDOW_CHANGE = 2;
// The shortest time between two frames that only show the work's progress:
// a bar that moves four times a second still reads as moving, and each frame
// is a whole window to rasterise, which on a software GL costs more than the
// build script's own steps.
constexpr Uint32 PROGRESS_FRAME_MS = 250;
// The longest sleep without an event; every change that matters comes as an
// event, so this is only a backstop for work_poll.
constexpr Uint32 IDLE_WAIT_MS = 1000;
// How often the queue is looked at while joysticks are attached (SDL would
// poll them every millisecond inside its own wait).
constexpr Uint32 PAD_POLL_MS = 10;
// How often the loop looks at an open file chooser or opener.
constexpr Uint32 DESKTOP_POLL_MS = 50;
// Blocks of this size and more are mapped on their own: pictures, surfaces,
// textures. Smaller ones (an atlas's texels) reuse the heap's pages, which
// are already faulted in: on a machine that traps every fault, a first
// frame made of fresh pages takes longer.
constexpr int MMAP_THRESHOLD = 1 << 20;
// Rasteriser threads asked of Mesa's software GL (llvmpipe), which starts
// one a core: a frame of the launcher is one window, drawn only after a
// change. With fifteen threads each frame cost some 22 ms of CPU (28 on a
// busy machine, the first 43 to 60) and the threads' own memory 3 MiB more;
// with four, 18 ms (the first 37), for a first frame on the screen some
// 2.5 ms later. A player's own LP_NUM_THREADS is left as it is; a GPU's
// driver never reads it.
constexpr const char *RASTER_THREADS = "4";
constexpr const char *CANT_DRAW =
    "launcher: can't draw (fonts/Marcellus.ttf and fonts/Nunito.ttf needed)\n";

// -------------------------------------------------------------- [globals] --

SDL_Window *g_win;                  // the window
SDL_Renderer *g_ren;                // its renderer
int g_size;                         // launcher.ini size, 0 automatic
float g_px_per_x = 1, g_px_per_y = 1;  // output pixels per window unit
void (*g_presented)(void);             // benchmark hook after a present
void (*g_idle)(void);                  // test hook before the loop sleeps
int g_draw_always;                     // draw every frame, for comparing

// Screenshot mode: the scenes still to draw after this one (into a folder),
// and where the frame of this one goes.
static const char *g_shot_scenes;
static char g_shot_path[4096];

static Uint32 g_wake_type;           // event type of a wake-up; 0 when there is none
static SDL_atomic_t g_wake_pending;  // 1 from a wake-up's push until the loop takes it
static SDL_mutex *g_wake_lock;       // keeps a push out of the shutdown's way

// ----------------------------------------------------------------- [size] --

static int window_display(void) {
  int d = g_win ? SDL_GetWindowDisplayIndex(g_win) : 0;
  return d < 0 ? 0 : d;
}

int size_fit(int wanted) {
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(window_display(), &usable) != 0) return wanted ? wanted : 100;
  return size_fit_in(wanted, usable.w, usable.h);
}

// Centres the window on its display.
static void window_centre(void) {
  int d = window_display();
  SDL_SetWindowPosition(g_win, SDL_WINDOWPOS_CENTERED_DISPLAY(d), SDL_WINDOWPOS_CENTERED_DISPLAY(d));
}

void size_apply(void) {
  Uint32 flags = SDL_GetWindowFlags(g_win);
  const Uint32 desktop = SDL_WINDOW_FULLSCREEN_DESKTOP;
  if (g_size == SIZE_FULL) {
    // The desktop's own mode, not a mode change: the frame scales into it.
    if ((flags & desktop) != desktop) SDL_SetWindowFullscreen(g_win, desktop);
    return;
  }
  if ((flags & desktop) == desktop) {
    SDL_SetWindowFullscreen(g_win, 0);
    flags = SDL_GetWindowFlags(g_win);
  }
  if (flags & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_MAXIMIZED)) return;
  int s = size_fit(g_size);
  SDL_SetWindowSize(g_win, 11 * s, s * DESIGN_H / 100);
  window_centre();
  // On X11 moving and resizing can leave the window's size hints without
  // their minimum: state it again.
  SDL_SetWindowMinimumSize(g_win, MIN_W, MIN_H);
}

// --------------------------------------------------------------- [events] --

int window_event(const SDL_Event *e) {
  switch (e->type) {
    case SDL_QUIT:
      return 1;
    case SDL_WINDOWEVENT:
      break;  // the glyph atlases are kept by pixel size: no rebuild on a resize
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
      draw_forget();  // the composed layers may be gone with the targets
      break;
    case SDL_MOUSEMOTION:
    case SDL_CONTROLLERDEVICEADDED:
    case SDL_CONTROLLERDEVICEREMOVED:
      input_event(e);
      break;
    default:
      // While the file chooser is open the launcher takes no clicks or keys:
      // the answer must not meet a page changed behind it.
      if (!rom_pick_open()) input_event(e);
      break;
  }
  return 0;
}

// SDL takes the size a window manager will give a full-screen window as
// given the moment it asks for it, and drops the X server's word that the
// window has it: the frames drawn in between went into a picture of the
// old size, and nothing else would draw the window again. The server's own
// events about the window's place and what of it is seen say when.
static int window_manager_moved(const SDL_Event *e) {
#if defined(SDL_VIDEO_DRIVER_X11)
  const SDL_SysWMmsg *m = e->syswm.msg;
  if (!m || m->subsystem != SDL_SYSWM_X11) return 0;
  switch (m->msg.x11.event.type) {
    case ConfigureNotify:
    case Expose:
    case MapNotify:
      return 1;
    default:
      return 0;
  }
#else
  (void)e;
  return 0;
#endif
}

static void window_watch_manager(void) { SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE); }

int window_event_shows(const SDL_Event *e, int capturing) {
  switch (e->type) {
    case SDL_SYSWMEVENT:
      return window_manager_moved(e);
    case SDL_MOUSEMOTION:
      return g_shell.drag_volume || hover_moved() || input_acted();  // input_acted: focus hidden
    case SDL_KEYDOWN:
      return !e->key.repeat || input_acted();  // a held Tab or arrow moves the focus
    case SDL_CONTROLLERAXISMOTION:
      return capturing || input_acted();  // a trigger binds; the stick may move the focus
    case SDL_MOUSEBUTTONUP:
      return input_acted();  // a click acts on the press: only a drag's end shows
    case SDL_QUIT:  // the frame after a quit is still drawn
    case SDL_WINDOWEVENT:
    case SDL_DISPLAYEVENT:
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
    case SDL_MOUSEWHEEL:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERDEVICEADDED:
    case SDL_CONTROLLERDEVICEREMOVED:
    case SDL_DROPFILE:
      return 1;
    default:
      return 0;
  }
}

void window_close(void) {
  SDL_Event quit;
  SDL_zero(quit);
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
}

// ----------------------------------------------------------------- [wake] --

// The model's watcher: asks the loop for a frame. Build progress lines come
// fast, so one wake-up at a time is on its way; the loop takes it before it
// copies the model, and a change after that sends the next one.
static void wake(void) {
  if (!SDL_AtomicCAS(&g_wake_pending, 0, 1)) return;
  SDL_LockMutex(g_wake_lock);
  int pushed = 0;
  if (g_wake_type) {
    SDL_Event e;
    SDL_zero(e);
    e.type = g_wake_type;
    pushed = SDL_PushEvent(&e) == 1;
  }
  if (!pushed) SDL_AtomicSet(&g_wake_pending, 0);
  SDL_UnlockMutex(g_wake_lock);
}

// Before the work starts: a wake-up event type and the model's watcher. 0
// when SDL has no event type left (the loop then draws every frame).
static int wake_start(void) {
  if (!g_wake_lock) g_wake_lock = SDL_CreateMutex();
  Uint32 type = SDL_RegisterEvents(1);
  if (!g_wake_lock || type == (Uint32)-1) return 0;
  SDL_LockMutex(g_wake_lock);
  g_wake_type = type;
  SDL_UnlockMutex(g_wake_lock);
  SDL_AtomicSet(&g_wake_pending, 0);
  model_watch(wake);
  return 1;
}

// At shutdown: a run still going may change the model after SDL is gone.
static void wake_stop(void) {
  model_watch(nullptr);
  if (!g_wake_lock) return;
  SDL_LockMutex(g_wake_lock);
  g_wake_type = 0;
  SDL_UnlockMutex(g_wake_lock);
}

// ------------------------------------------------------------------ [run] --

// What the first frame needs besides the renderer, made on a thread of its
// own while the main thread makes the renderer (which takes longer than both
// together): the background decoded, the fonts read and the main page's
// atlases packed. For SDL's software renderer, made in a moment, the thread
// composes the base's lower layers instead and the main thread packs the
// atlases. The thread owns it until the main thread has joined it.
struct Ahead {
  UiSize sizes[MAIN_TEXT_SIZES];
  int n;
  int w, h;      // the window's size: the first frame's, but on a high-density display
  int software;  // 1 when the renderer will be SDL's software one: the base is composed too
};

static int make_ahead(void *data) {
  Ahead *a = (Ahead *)data;
  back_ahead();
  if (a->software) base_ahead(a->w, a->h);
  else ui_make_ahead(a->sizes, a->n);
  return 0;
}

int read_size(void) {
  char *ini = nullptr;
  (void)ini_load("launcher.ini", &ini);  // missing or unreadable: no key
  int size = size_read(ini);
  free(ini);
  return size;
}

// Mouse events come in window units, hit areas in output pixels; on a
// high-density display the two differ by the ratio noted here.
static void note_pixel_ratio(int out_w, int out_h) {
  int win_w = 0, win_h = 0;
  SDL_GetWindowSize(g_win, &win_w, &win_h);
  g_px_per_x = win_w > 0 ? (float)out_w / win_w : 1;
  g_px_per_y = win_h > 0 ? (float)out_h / win_h : 1;
}

// The window stays hidden until it has its size and its renderer: the
// renderer may create the window anew (for OpenGL), and a window shown at the
// design size could present its first frame for a size it no longer has.
static int start_window(int shot) {
  // A block freed at start-up (the decoded picture) would otherwise raise
  // glibc's threshold for mapping blocks of their own, and later blocks of
  // that size (a driver's textures) would come from the heap, where what is
  // freed stays resident: a fixed threshold keeps each large block in a
  // mapping of its own, returned when it is freed.
  mallopt(M_MMAP_THRESHOLD, MMAP_THRESHOLD);
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN;
  g_win = SDL_CreateWindow("Lumarka Modern", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                           DESIGN_W, DESIGN_H, flags);
  if (!g_win) {
    fprintf(stderr, "launcher: window: %s\n", SDL_GetError());
    return 0;
  }
  SDL_SetWindowMinimumSize(g_win, MIN_W, MIN_H);
  window_icon();
  g_size = read_size();
  int min_w = MIN_W, min_h = MIN_H;
  char *ini = nullptr;
  (void)ini_load("launcher.ini", &ini);  // missing or unreadable: no key
  g_text_size = text_size_read(ini);
  int shot_w = 0, shot_h = 0, shot_pixels = shot && size_pixels_read(ini, &shot_w, &shot_h);
  free(ini);
  Uint32 ren_flags = SDL_RENDERER_SOFTWARE;
  if (!shot) {
    size_apply();
    ren_flags = SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC;
  } else if (shot_pixels) {
    // A handheld's screen, which no window of the launcher's own is made
    // as small as.
    min_w = shot_w, min_h = shot_h;
    SDL_SetWindowMinimumSize(g_win, min_w, min_h);
    SDL_SetWindowSize(g_win, shot_w, shot_h);
  } else if (g_size > 0 && g_size != SIZE_FULL) {
    // A picture of the size launcher.ini asks for, whatever the display:
    // the window is never shown, so nothing needs to fit.
    SDL_SetWindowSize(g_win, DESIGN_W * g_size / 100, DESIGN_H * g_size / 100);
  }
  // The window has the size of the first frame now (on a high-density
  // display its pixels may differ: atlases packed for nothing, then freed).
  static Ahead ahead;
  int win_w = DESIGN_W, win_h = DESIGN_H;
  SDL_GetWindowSize(g_win, &win_w, &win_h);
  ahead.n = main_text_sizes(win_w, win_h, ahead.sizes);
  ahead.w = win_w, ahead.h = win_h;
  const char *driver = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
  ahead.software = (ren_flags & SDL_RENDERER_SOFTWARE) || (driver && SDL_strcasecmp(driver, "software") == 0);
  // SDL's software renderer shows its frames through a GL texture when it
  // can: a GL driver started only to copy a picture to the screen, some
  // 50 ms and 20 MiB before the first frame. The X server's own copy shows
  // the same pixels. A player's SDL_FRAMEBUFFER_ACCELERATION still wins, and
  // an accelerated renderer never reads it.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // Set for the renderer's making only: the game and the build script
  // started later must not inherit it. Before the thread starts, so that no
  // other thread of ours reads the environment meanwhile.
  const int raster_own = !getenv("LP_NUM_THREADS");
  if (raster_own) setenv("LP_NUM_THREADS", RASTER_THREADS, 1);
  SDL_Thread *maker = SDL_CreateThread(make_ahead, "ahead", &ahead);
  if (!maker) ahead.software = 0;  // everything made on the way, by the first frame
  g_ren = SDL_CreateRenderer(g_win, -1, ren_flags);
  if (!g_ren) g_ren = SDL_CreateRenderer(g_win, -1, SDL_RENDERER_SOFTWARE);
  // A software renderer is made in a moment, and composing the base takes
  // the thread longer than the atlases: this thread packs them meanwhile.
  if (ahead.software) ui_make_ahead(ahead.sizes, ahead.n);
  if (maker) SDL_WaitThread(maker, nullptr);
  if (raster_own) unsetenv("LP_NUM_THREADS");
  if (!g_ren || !ui_init(g_ren)) {
    fputs(CANT_DRAW, stderr);
    if (g_ren) SDL_DestroyRenderer(g_ren);
    SDL_DestroyWindow(g_win);
    g_ren = nullptr, g_win = nullptr;
    return 0;
  }
  // A window made anew for the renderer has lost its minimum size, and under
  // a window manager the place it had: it would open where the design size
  // was centred, its larger size reaching off to the right and down.
  SDL_SetWindowMinimumSize(g_win, min_w, min_h);
  if (!shot) {
    window_centre();
    SDL_ShowWindow(g_win);
  }
  return 1;
}

// 1 when the window can be seen: a hidden or minimised one needs no frames.
static int window_seen(void) {
  return !(SDL_GetWindowFlags(g_win) & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED));
}

// Waits at most ms for an event. While joysticks are attached SDL's own wait
// polls them every millisecond; polling every PAD_POLL_MS costs less.
static int wait_event(SDL_Event *e, Uint32 ms) {
  if (SDL_NumJoysticks() <= 0) return SDL_WaitEventTimeout(e, (int)ms);
  Uint32 until = SDL_GetTicks() + ms;
  for (;;) {
    if (SDL_PollEvent(e)) return 1;
    if (SDL_TICKS_PASSED(SDL_GetTicks(), until)) return 0;
    SDL_Delay(PAD_POLL_MS);
  }
}

// What the loop owes the screen.
struct Owed {
  int frames;       // frames still to draw for input or the window
  int progress;     // the work changed the model since the last frame
  Uint32 drawn_at;  // when the last frame was drawn
};

// What a frame shows of the model: the model itself, but for each bar's
// share, which is the whole output pixels its fill reaches at the last
// frame's scale. A build reports its progress far more finely than a pixel
// of the track; two such models that compare equal draw the same frame.
static Model shown_model(void) {
  Model m = model_copy();
  m.dl.frac = (float)(int)px_len(bar_fill(&m.dl));
  m.in.frac = (float)(int)px_len(bar_fill(&m.in));
  return m;
}

// One event of the loop. Returns 1 for a quit event.
static int take_event(const SDL_Event *e, Owed *o) {
  if (g_wake_type && e->type == g_wake_type) {
    SDL_AtomicSet(&g_wake_pending, 0);  // before the frame copies the model
    o->progress = 1;
    return 0;
  }
  int capturing = g_shell.cap >= 0;
  int quit = window_event(e);
  if (window_event_shows(e, capturing)) {
    int window = e->type == SDL_WINDOWEVENT || e->type == SDL_SYSWMEVENT || e->type == SDL_DISPLAYEVENT;
    int owed = window ? FRAMES_AFTER_WINDOW_CHANGE : FRAMES_AFTER_CHANGE;
    if (o->frames < owed) o->frames = owed;
  }
  return quit;
}

// How long the loop may sleep before its next frame: 0 when a frame is due
// now, the time left before a progress frame, or IDLE_WAIT_MS when nothing
// is owed or the window cannot be seen.
static Uint32 sleep_ms(const Owed &o) {
  // A chooser or opener is looked at every turn: the loop must not sleep long.
  Uint32 longest = desktop_waiting() ? DESKTOP_POLL_MS : IDLE_WAIT_MS;
  if (!window_seen()) return longest;
  if (o.frames > 0) return 0;
  Uint32 now = SDL_GetTicks();
  Uint32 ms = longest;
  if (o.progress) {
    Uint32 since = now - o.drawn_at;
    Uint32 left = since >= PROGRESS_FRAME_MS ? 0 : PROGRESS_FRAME_MS - since;
    if (left < ms) ms = left;
  }
  // A direction held on a controller moves the focus on time.
  int repeat = input_repeat_wait(now);
  return repeat >= 0 && (Uint32)repeat < ms ? (Uint32)repeat : ms;
}

// ---------------------------------------------------------------- [shots] --

// Takes the next scene of the list g_shot_scenes into scene (64 bytes) and
// names its picture in g_shot_path, inside the folder dir. 1 when there was
// one, 0 at the list's end, -1 for a scene whose name holds a '/' or does
// not fit (the line printed).
static int next_shot(const char *dir, char scene[64]) {
  if (!g_shot_scenes) return 0;
  const char *start = g_shot_scenes, *end = strchr(start, ',');
  const size_t len = end ? (size_t)(end - start) : strlen(start);
  g_shot_scenes = end ? end + 1 : nullptr;
  if (len < 64) memcpy(scene, start, len);
  if (len >= 64 || memchr(start, '/', len) ||
      snprintf(g_shot_path, sizeof g_shot_path, "%s/%.*s.png", dir, len ? (int)len : 4,
               len ? start : "main") >= (int)sizeof g_shot_path) {
    fprintf(stderr, "launcher: no picture can be named after the scene '%.*s'\n", (int)len, start);
    return -1;
  }
  scene[len] = 0;
  return 1;
}

static void start_work(const char *demo) {
  if (demo) {
    demo_setup(demo);
    return;
  }
  work_init(NOTES_LANG[lang_number(g_lang)]);
  work_start();
  if (g_settings_unreadable) show_install_error("err_settings_read");
}

// The renderer's output size into *w, *h (kept as they were when it cannot
// be had), then the frame drawn at it.
static void draw_frame(int *w, int *h) {
  int ow, oh;
  if (SDL_GetRendererOutputSize(g_ren, &ow, &oh) == 0) *w = ow, *h = oh;
  note_pixel_ratio(*w, *h);
  draw(*w, *h);
}

// After a frame is presented; first: it was the first of the window or scene.
static void presented(int first) {
  if (first) {
    ui_drop_ahead();  // sizes the first frame did not show
    base_drop_ahead();
    // What the start-up decoded and packed is freed, but glibc keeps such
    // blocks for reuse, in the arena of the thread that made them: give
    // the pages back, once.
    malloc_trim(0);
  }
  if (g_presented) g_presented();
}

// What every pass of either loop looks at besides the events: the work, a
// file chooser or opener, the ROM browser. 1 when a new launcher took over.
static int poll_others(const char *demo, Owed *o) {
  if (input_repeat(SDL_GetTicks())) o->frames = FRAMES_AFTER_CHANGE;
  int quit = !demo && work_poll();
  if (desktop_waiting() && desktop_poll()) o->frames = FRAMES_AFTER_CHANGE;
  if (roms_poll()) o->frames = FRAMES_AFTER_CHANGE;
  return quit;
}

// The end of either loop.
static void window_end(void) {
  // The run is told first: nothing of the window's own end (the hide waits
  // for the X server) may hold up the build's TERM.
  work_cancel();
  // The player sees the close at once; the work may take a moment to end.
  SDL_HideWindow(g_win);
  desktop_stop();  // a chooser left open ends with the window
  wake_stop();
  work_stop();
  SDL_Quit();
}

// The window's loop: a frame only when something it shows may have
// changed (always: every pass), paced at FRAME_MS. Its exit code.
static int window_loop(const char *demo, int always) {
  int w = DESIGN_W, h = DESIGN_H;
  Owed owed = {FRAMES_AFTER_CHANGE, 0, 0};
  Uint32 began = 0;  // start of the last pass, for the pacing
  for (int frame_no = 1, quit = 0; !quit;) {
    SDL_Event e;
    Uint32 nap = always ? 0 : sleep_ms(owed);
    if (nap > 0) {
      if (nap == IDLE_WAIT_MS && g_idle) g_idle();
      if (wait_event(&e, nap)) quit |= take_event(&e, &owed);
    }
    Uint32 since = SDL_GetTicks() - began;
    if (frame_no > 1 && since < FRAME_MS) SDL_Delay(FRAME_MS - since);
    began = SDL_GetTicks();
    while (SDL_PollEvent(&e)) quit |= take_event(&e, &owed);  // events behind a quit still count
    if (poll_others(demo, &owed)) quit = 1;  // a new launcher took over
    if (!always && sleep_ms(owed) > 0) continue;
    // Taken before the frame copies the model: a change in between is drawn
    // by this frame and again by the next, never by neither.
    static Model shown;
    Model now = shown_model();
    if (!always && owed.frames == 0 && memcmp(&now, &shown, sizeof now) == 0) {
      owed.progress = 0;  // the work moved less than a pixel: nothing to draw
      continue;
    }
    shown = now;
    if (owed.frames > 0) owed.frames--;
    owed.progress = 0;
    owed.drawn_at = began;
    draw_frame(&w, &h);
    SDL_RenderPresent(g_ren);
    presented(frame_no == 1);
    frame_no++;
  }
  return 0;
}

// Screenshot mode's loop: for each scene, a first frame presented, then a
// second drawn and saved to path, without pacing. shot_dir: the folder of
// a list of scenes, whose next picture next_shot names in path
// (g_shot_path), or null for one picture; scene: its current scene. Its
// exit code.
static int shot_loop(const char *demo, const char *path, const char *shot_dir, char scene[64]) {
  int w = DESIGN_W, h = DESIGN_H;
  Owed owed = {FRAMES_AFTER_CHANGE, 0, 0};
  for (int frame_no = 1, quit = 0; !quit;) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) quit |= take_event(&e, &owed);  // events behind a quit still count
    if (poll_others(demo, &owed)) quit = 1;
    draw_frame(&w, &h);
    if (frame_no < 2) {
      SDL_RenderPresent(g_ren);
      presented(frame_no == 1);
      frame_no++;
      continue;
    }
    // A picture that can't be saved ends the run as the last one does:
    // the work stops before the program ends.
    if (!ui_save_png(path, w, h)) {
      fprintf(stderr, "launcher: can't save %s\n", path);
      return 1;
    }
    int next = shot_dir ? next_shot(shot_dir, scene) : 0;
    if (next != 1) return next < 0 ? 1 : 0;
    // The next scene from the start: the settings as read, the shell at rest.
    settings_read();
    shell_rest();
    demo_setup(scene);
    frame_no = 1;
  }
  return 0;
}

// Screenshot mode: the picture of the scene demo (or of the work, without
// one) into the file shot, or, when shot is a folder, of each scene of the
// comma-separated list demo into it. The window, the renderer and the
// fonts are made once for all of them; the window is never shown.
static int shots_run(const char *demo, const char *shot) {
  struct stat st;
  const char *shot_dir = stat(shot, &st) == 0 && S_ISDIR(st.st_mode) ? shot : nullptr;
  char scene[64] = "";
  if (shot_dir) {
    g_shot_scenes = demo ? demo : "";
    if (next_shot(shot_dir, scene) < 0) return 1;
    demo = scene;
    shot = g_shot_path;
  }
  if (!start_window(1)) return -1;
  start_work(demo);
  window_watch_manager();
  int code = shot_loop(demo, shot, shot_dir, scene);
  window_end();
  return code;
}

int window_run(void) {
  const char *demo = getenv("LMRK_LAUNCHER_DEMO");
  const char *shot = getenv("LMRK_LAUNCHER_SHOT");
  if (shot) return shots_run(demo, shot);
  if (!start_window(0)) return -1;
  int always = g_draw_always || !wake_start();
  start_work(demo);
  window_watch_manager();
  int code = window_loop(demo, always);
  window_end();
  return code;
}
