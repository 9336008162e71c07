// launcher_main: the program entry. Chooses between the headless report and
// the window, settles the process in the game folder (handing over to the
// launcher copy in game/ when started from the port's top folder), and when
// no window can be had starts the game directly so the player still plays.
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

// -------------------------------------------------------------- [helpers] --

// Without a window the player still gets the game: 0 when it was started.
static int fallback(void) { return start_game() ? 0 : 1; }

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
  // The face buttons by their place, as controls.ini and the bindings page
  // name them, whatever letters a Nintendo-style controller prints.
  SDL_SetHint(SDL_HINT_GAMECONTROLLER_USE_BUTTON_LABELS, "0");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS) != 0) {
    fprintf(stderr, "launcher: SDL: %s\n", SDL_GetError());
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
