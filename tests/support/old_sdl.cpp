// A stand-in for an SDL older than the launcher's window needs, for the test
// of a start on one. Built as libSDL2-2.0.so.0 in a folder of its own and put
// first on LD_LIBRARY_PATH, it takes the system's SDL's place: it says it is
// 2.0.14 and holds nothing but the functions the launcher calls before it
// asks for that version. Any other call, or an SDL symbol that the launcher
// binds when it is loaded rather than at its first call, ends the start with
// a lookup error, as a real old SDL would for the functions it lacks.
#include <SDL.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

extern "C" {

void SDL_GetVersion(SDL_version *v) {
  v->major = 2;
  v->minor = 0;
  v->patch = 14;
}

void SDL_SetMainReady(void) {}

// The folder of the running program with its slash, as SDL gives it.
char *SDL_GetBasePath(void) {
  char path[4096];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return nullptr;
  path[n] = 0;
  char *slash = strrchr(path, '/');
  if (!slash) return nullptr;
  slash[1] = 0;
  return strdup(path);
}

void SDL_free(void *p) { free(p); }

// The sanitizer trees' launcher hands SDL its own allocator before main
// (tests/support/sdl_memory.cpp).
int SDL_SetMemoryFunctions(SDL_malloc_func, SDL_calloc_func, SDL_realloc_func, SDL_free_func) {
  return 0;
}

}  // extern "C"
