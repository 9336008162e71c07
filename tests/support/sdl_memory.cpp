// SDL's memory in a test program built with a sanitizer. SDL's software
// renderer makes and zeroes a surface the size of every blended triangle it
// draws (a rounded panel is forty of them), small and large. The sanitizers'
// allocators hand out fresh memory for each: a large block gets a mapping of
// its own, unmapped when it is freed, and a small one is held back from
// reuse for as long as AddressSanitizer's quarantine lasts. Either way each
// triangle faulted its pages in afresh, and most of a drawing test's time
// went to the kernel. Here the blocks SDL frees are kept, by size class (a
// power of two), and handed back for its next request of that class. The
// blocks still come from the sanitizer's allocator, and only SDL's memory
// goes this way. Under AddressSanitizer a kept block, and the part of a
// block beyond what was asked, are poisoned: a read or write there is still
// reported.
//
// Linked into the test program and, in the sanitizer trees, into the
// launcher (whose screenshot mode draws with the software renderer).
#include <SDL.h>
#include <stdlib.h>
#include <string.h>

#include <mutex>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define LMRK_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define LMRK_SANITIZED 1
#endif

#ifdef LMRK_SANITIZED
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LMRK_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define LMRK_ASAN 1
#endif
#ifdef LMRK_ASAN
#include <sanitizer/asan_interface.h>
#define POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define POISON(p, n) ((void)(p), (void)(n))
#define UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace {

// Each block starts with its capacity and the size last asked of it; the
// caller's part follows, aligned as malloc aligns. Capacities are powers of
// two from SMALLEST up, a class each; larger requests are not kept.
constexpr size_t HEAD = 16;
constexpr size_t SMALLEST = 64;
constexpr int CLASSES = 32;  // up to 64 << 31 bytes
constexpr int KEPT_PER_CLASS = 8;

struct Kept {
  char *base[KEPT_PER_CLASS];
  int n;
};

std::mutex g_lock;
Kept g_kept[CLASSES];

// The class whose capacity holds n bytes, CLASSES when none does.
int class_of(size_t n) {
  int c = 0;
  while (c < CLASSES && (SMALLEST << c) < n) c++;
  return c;
}

// The caller's n bytes of a block of cap: the rest stays poisoned.
void *hand_out(char *base, size_t cap, size_t n) {
  UNPOISON(base, HEAD + n);
  const size_t head[2] = {cap, n};
  memcpy(base, head, sizeof head);
  POISON(base + HEAD + n, cap - n);
  return base + HEAD;
}

void *take(size_t n) {
  size_t cap = n;
  const int c = class_of(n);
  if (c < CLASSES) {
    cap = SMALLEST << c;
    std::lock_guard<std::mutex> hold(g_lock);
    Kept &k = g_kept[c];
    if (k.n > 0) return hand_out(k.base[--k.n], cap, n);
  }
  if (cap > (size_t)-1 - HEAD) return nullptr;
  char *base = (char *)malloc(cap + HEAD);
  return base ? hand_out(base, cap, n) : nullptr;
}

size_t capacity(void *p) {
  size_t cap;
  memcpy(&cap, (char *)p - HEAD, sizeof cap);
  return cap;
}

size_t asked(void *p) {
  size_t n;
  memcpy(&n, (char *)p - HEAD + sizeof(size_t), sizeof n);
  return n;
}

void give_back(void *p) {
  if (!p) return;
  char *base = (char *)p - HEAD;
  const size_t cap = capacity(p);
  const int c = class_of(cap);
  if (c < CLASSES && (SMALLEST << c) == cap) {
    std::lock_guard<std::mutex> hold(g_lock);
    Kept &k = g_kept[c];
    if (k.n < KEPT_PER_CLASS) {
      k.base[k.n++] = base;
      POISON(base + HEAD, cap);
      return;
    }
  }
  UNPOISON(base + HEAD, cap);
  free(base);
}

void *take_zeroed(size_t count, size_t size) {
  if (size && count > (size_t)-1 / size) return nullptr;
  void *p = take(count * size);
  if (p) memset(p, 0, count * size);
  return p;
}

void *retake(void *p, size_t n) {
  if (!p) return take(n);
  const size_t cap = capacity(p), had = asked(p);
  // Within its class the block serves as it is.
  if (n <= cap && class_of(n) == class_of(cap)) return hand_out((char *)p - HEAD, cap, n);
  void *q = take(n);
  if (!q) return nullptr;
  memcpy(q, p, had < n ? had : n);
  give_back(p);
  return q;
}

// Before main, so before SDL allocates anything: a block must go back to
// the functions that gave it.
[[maybe_unused]] const int g_installed = SDL_SetMemoryFunctions(take, take_zeroed, retake, give_back);

}  // namespace
#endif
