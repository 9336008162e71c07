// launcher_main: the program entry. Chooses between the headless report and
// the window, settles the process in the game folder (handing over to the
// launcher copy in game/ when started from the port's top folder), and when
// no window can be had starts the game directly so the player still plays.
//
// A development build takes the system's SDL at run time, which may be older
// than the one it was built against. The window calls SDL_RenderGeometry
// (2.0.18), so the entry asks the SDL it runs with for its version before
// SDL_Init; the launcher is linked to bind SDL's functions at their first
// call, so that an old SDL without them still lets it reach that question.
// The headless report calls none of the window's newer functions (only
// SDL's threads, locks, atomics and clock) and is not held to that version.
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "files.h"
#include "launcher.h"
#include "lnch_ini.h"
#include "lnch_proc.h"
#include "lnch_text.h"

// ------------------------------------------------------------ [constants] --

// The oldest SDL whose functions the window calls: SDL_RenderGeometry.
static constexpr int SDL_NEEDED[3] = {2, 0, 18};

// The video drivers that show a window to somebody. Any other that SDL
// falls back on when there is no display (offscreen, dummy, evdev...) draws
// where nobody can see it.
static const char *const SHOWN_DRIVERS[] = {"x11", "wayland", "KMSDRM", "RPI", "vivante",
                                            "directfb"};

// -------------------------------------------------------------- [helpers] --

// Without a window the player still gets the game: 0 when it was started.
static int fallback(void) { return start_game() ? 0 : 1; }

// 1 when the SDL this process runs with (SDL_GetVersion: the library loaded,
// not the headers built against) is older than SDL_NEEDED; the player is
// then told in one line why the window does not open.
static int sdl_too_old(void) {
  SDL_version v;
  SDL_GetVersion(&v);
  const int have[3] = {v.major, v.minor, v.patch};
  int i = 0;
  while (i < 3 && have[i] == SDL_NEEDED[i]) i++;
  if (i == 3 || have[i] > SDL_NEEDED[i]) return 0;
  fprintf(stderr,
          "launcher: SDL %d.%d.%d is older than the %d.%d.%d this launcher needs; starting the "
          "game without the launcher's window\n",
          have[0], have[1], have[2], SDL_NEEDED[0], SDL_NEEDED[1], SDL_NEEDED[2]);
  return 1;
}

// 1 when SDL took a driver that nobody sees although nobody asked for one
// (SDL_VIDEODRIVER) and no screenshot, which needs no display, is wanted:
// the launcher would then run unseen until killed, holding the port.
static int window_unseen(void) {
  const char *asked = getenv("SDL_VIDEODRIVER"), *shot = getenv("LMRK_LAUNCHER_SHOT");
  if ((asked && *asked) || (shot && *shot)) return 0;
  const char *driver = SDL_GetCurrentVideoDriver();
  for (const char *shown : SHOWN_DRIVERS)
    if (driver && SDL_strcasecmp(driver, shown) == 0) return 0;
  fprintf(stderr, "launcher: no display (SDL took its %s driver): the game is started instead\n",
          driver ? driver : "no");
  return 1;
}

// The paths the environment may give are named from the folder the launcher
// was started in, which it leaves for its game folder before it reads them:
// a relative one is made absolute first (in full: nothing is ever cut here).
static void env_paths_absolute(void) {
  static const char *const NAMES[] = {"LMRK_LAUNCHER_ROM", "LMRK_UPDATE_SOURCE",
                                      "LMRK_LAUNCHER_SHOT"};
  char *cwd = getcwd(nullptr, 0);
  if (!cwd) return;
  for (const char *name : NAMES) {
    const char *value = getenv(name);
    if (!value || !*value || value[0] == '/') continue;
    size_t size = strlen(cwd) + 1 + strlen(value) + 1;
    char *path = (char *)malloc(size);
    if (!path) continue;
    snprintf(path, size, "%s/%s", cwd, value);
    setenv(name, path, 1);
    free(path);
  }
  free(cwd);
}

// --------------------------------------------------------------- [public] --

int to_own_folder(void) {
  char *base = SDL_GetBasePath();
  if (!base) return 0;
  int entered = chdir(base) == 0;
  SDL_free(base);
  if (!entered) return 0;
  // Only a build script beside us means we sit in the port's top folder.
  if (!file_regular("BUILD.bat") && !file_regular("BUILD.sh")) return 1;
  (void)mkdir("game", 0755);  // only the change of folder decides
  if (chdir("game") != 0) return 0;
  if (!file_regular("lmrk-launcher")) return 1;
  // When the copy cannot be started or run, carry on ourselves, inside game/.
  return proc_detach("./lmrk-launcher", nullptr) ? 2 : 1;
}

int start_game(void) {
  static char launcher[] = "LMRK_LAUNCHER=1";
  char *const env[] = {launcher, nullptr};
  return proc_detach("./lmrk", env);
}

int launcher_main(void) {
  SDL_SetMainReady();
  // A file-size limit must fail a write, not end the launcher mid-copy.
  signal(SIGXFSZ, SIG_IGN);
  env_paths_absolute();
  if (getenv("LMRK_LAUNCHER_HEADLESS")) return headless();

  int where = to_own_folder();
  if (where == 2) return 0;
  if (where == 0) {
    fputs("launcher: can't go to its own folder\n", stderr);
    return fallback();
  }
  // Before SDL_Init, and before anything that calls SDL's newer functions.
  if (sdl_too_old()) return fallback();
  // The face buttons by their place, as controls.ini and the bindings page
  // name them, whatever letters a Nintendo-style controller prints.
  SDL_SetHint(SDL_HINT_GAMECONTROLLER_USE_BUTTON_LABELS, "0");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS) != 0) {
    fprintf(stderr, "launcher: SDL: %s\n", SDL_GetError());
    return fallback();
  }
  if (window_unseen()) {
    SDL_Quit();
    return fallback();
  }
  settings_read();
  tr_set_language(g_lang);
  g_m.lock = SDL_CreateMutex();

  int code = window_run();
  if (code >= 0) return code;
  SDL_Quit();
  return fallback();
}
