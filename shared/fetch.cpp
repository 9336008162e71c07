// fetch: a URL into a file through curl, resumable and bounded. See fetch.h.
#include "fetch.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "files.h"
#include "spawn_child.h"

// ------------------------------------------------------------ [constants] --

// A transfer that brings fewer than MIN_RATE bytes a second over a window of
// RATE_WINDOW seconds is given up: a server that trickles a few bytes would
// otherwise hold the port's lock, and the player's PLAY, for as long as it
// likes. The tests set both through RATE_TEST_ENV ("<bytes a second>
// <seconds>") so that a trickle ends in a test's time.
static constexpr long MIN_RATE = 1024;
static constexpr long RATE_WINDOW = 30;
static constexpr const char RATE_TEST_ENV[] = "LMRK_TEST_MIN_RATE";
static constexpr const char *CONNECT_SECONDS = "20";
static constexpr size_t CHUNK = 1 << 17;             // read from curl at once
static constexpr size_t PIPE_ROOM = 1 << 20;         // what curl may send ahead of us
// Blocks written and not yet seen by the sink: the sink's hash may fall
// this far behind the transfer before the writer waits for it.
static constexpr int SLOTS = 8;

// -------------------------------------------------------------- [helpers] --

static long long now_ms(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (long long)t.tv_sec * 1000 + t.tv_nsec / 1000000;
}

// The rate rule: MIN_RATE and RATE_WINDOW, or the test's numbers when
// RATE_TEST_ENV holds two whole numbers above 0.
static void rate_rule(long *rate, long *window) {
  *rate = MIN_RATE;
  *window = RATE_WINDOW;
  const char *t = getenv(RATE_TEST_ENV);
  long r, w;
  char end;
  if (t && sscanf(t, "%ld %ld%c", &r, &w, &end) == 2 && r > 0 && w > 0) *rate = r, *window = w;
}

// ----------------------------------------------------------------- [feed] --

// The sinks on threads of their own, fed by the writer: a hash of the
// download costs about as much as the transfer itself, and on the thread
// that empties curl's pipe it would hold curl up; two hashes (the
// signature's and the release's digest) go side by side, one thread each.
// Blocks go round a ring of SLOTS buffers: the writer fills one from the
// pipe, writes it to the file and hands it on to every reader; each
// reader's thread gives it to its sinks and hands it back, and the writer
// fills it again once every reader has. Without a sink, or when no thread
// can be had, the writer calls the sinks itself with one buffer; a second
// reader that cannot start leaves its sink to the first. The writer owns
// the slots no reader holds; a reader owns the handed ones until it hands
// them back.
constexpr int READERS = 2;

struct Feed;
struct FeedReader {
  Feed *feed;
  const FetchSink *sinks[READERS];  // what this reader's thread feeds, in order
  int count;                        // how many of sinks
  int tail;                         // slot this reader takes next; its thread only
  int handed;                       // slots handed to it and not yet back; under lock
  int threaded;                     // its thread runs
  pthread_t thread;
};

struct Feed {
  const FetchSink *sink;      // null: nothing to feed
  unsigned char *room;        // SLOTS blocks of CHUNK bytes (one without a thread)
  size_t len[SLOTS];          // bytes of each handed slot
  int slots;                  // SLOTS with a thread, else 1
  int head;                   // slot the writer fills next
  int closing;                // the writer is done; under lock
  int threaded;               // the readers' threads run (the first at least)
  FeedReader reader[READERS];
  int readers;                // readers whose thread runs
  pthread_mutex_t lock;
  pthread_cond_t moved;       // a slot was handed on or back, or closing set
};

static void feed_sinks(const FeedReader *r, const unsigned char *p, size_t n) {
  for (int i = 0; i < r->count; i++) r->sinks[i]->bytes(p, n, r->sinks[i]->ctx);
}

static void *feed_thread(void *arg) {
  FeedReader *r = (FeedReader *)arg;
  Feed *f = r->feed;
  for (;;) {
    pthread_mutex_lock(&f->lock);
    while (r->handed == 0 && !f->closing) pthread_cond_wait(&f->moved, &f->lock);
    int any = r->handed > 0;
    pthread_mutex_unlock(&f->lock);
    if (!any) return nullptr;  // closing, and every block seen
    feed_sinks(r, f->room + (size_t)r->tail * CHUNK, f->len[r->tail]);
    r->tail = (r->tail + 1) % f->slots;
    pthread_mutex_lock(&f->lock);
    r->handed--;
    pthread_cond_broadcast(&f->moved);
    pthread_mutex_unlock(&f->lock);
  }
}

// Makes the ring, and a reader's thread for each sink of the chain (at most
// READERS of them). 1 done; 0 no memory, or a longer chain (errno).
static int feed_start(Feed *f, const FetchSink *sink) {
  *f = Feed{};
  f->sink = sink;
  int wanted = 0;
  for (const FetchSink *s = sink; s; s = s->also) {
    if (wanted == READERS) return errno = EINVAL, 0;  // a chain longer than the feed takes
    FeedReader &r = f->reader[wanted++];
    r.sinks[r.count++] = s;
  }
  f->slots = sink ? SLOTS : 1;
  f->room = (unsigned char *)malloc((size_t)f->slots * CHUNK);
  if (!f->room && f->slots > 1) f->slots = 1, f->room = (unsigned char *)malloc(CHUNK);
  if (!f->room) return errno = ENOMEM, 0;
  if (f->slots == 1) return 1;
  pthread_mutex_init(&f->lock, nullptr);
  pthread_cond_init(&f->moved, nullptr);
  for (int i = 0; i < wanted; i++) {
    FeedReader &r = f->reader[i];
    r.feed = f;
    r.threaded = pthread_create(&r.thread, nullptr, feed_thread, &r) == 0;
    if (r.threaded) {
      f->readers++;
      continue;
    }
    // The threads that run take this reader's sinks; none running: the
    // writer feeds them all itself.
    if (i == 0) break;
    FeedReader &first = f->reader[0];
    for (int k = 0; k < r.count; k++) first.sinks[first.count++] = r.sinks[k];
    r.count = 0;
  }
  f->threaded = f->readers > 0;
  if (!f->threaded) {
    pthread_cond_destroy(&f->moved);
    pthread_mutex_destroy(&f->lock);
    f->slots = 1;
    for (int i = 1; i < READERS; i++) {
      FeedReader &first = f->reader[0], &r = f->reader[i];
      for (int k = 0; k < r.count; k++) first.sinks[first.count++] = r.sinks[k];
      r.count = 0;
    }
  }
  return 1;
}

// The block the writer fills next (CHUNK bytes), once every reader is done
// with it.
static unsigned char *feed_slot(Feed *f) {
  if (f->threaded) {
    pthread_mutex_lock(&f->lock);
    for (int i = 0; i < f->readers; i++)
      while (f->reader[i].handed == f->slots) pthread_cond_wait(&f->moved, &f->lock);
    pthread_mutex_unlock(&f->lock);
  }
  return f->room + (size_t)f->head * CHUNK;
}

// Hands the first n bytes of the block of feed_slot to the sinks.
static void feed_push(Feed *f, size_t n) {
  if (!f->sink || n == 0) return;
  if (!f->threaded) {
    feed_sinks(&f->reader[0], f->room, n);
    return;
  }
  f->len[f->head] = n;
  f->head = (f->head + 1) % f->slots;
  pthread_mutex_lock(&f->lock);
  for (int i = 0; i < f->readers; i++) f->reader[i].handed++;
  pthread_cond_broadcast(&f->moved);
  pthread_mutex_unlock(&f->lock);
}

// Waits until the sinks have seen every block handed to them, then frees
// the ring.
static void feed_end(Feed *f) {
  if (f->threaded) {
    pthread_mutex_lock(&f->lock);
    f->closing = 1;
    pthread_cond_broadcast(&f->moved);
    pthread_mutex_unlock(&f->lock);
    for (int i = 0; i < f->readers; i++) pthread_join(f->reader[i].thread, nullptr);
    pthread_cond_destroy(&f->moved);
    pthread_mutex_destroy(&f->lock);
  }
  free(f->room);
  f->room = nullptr;
}

// ----------------------------------------------------------------- [part] --

// Opens the part at path (read as well when with_read) into out, its size
// in e->have, started again when it is longer than max. 1 opened; 0 it
// could not be opened, asked or cut (e->error).
static int part_open(const char *path, long long max, int with_read, Fd &out, FetchEnd *e) {
  // Only ever a regular file of ours: a link, a pipe or a folder planted
  // there is removed, never written through or waited on.
  out.fd = file_open_own(path, (with_read ? O_RDWR : O_WRONLY) | O_CREAT);
  struct stat st;
  if (out.fd < 0 || fstat(out.fd, &st) != 0) return e->error = errno, 0;
  e->have = st.st_size;
  if (e->have > max) {  // not the file that is wanted: start again
    if (ftruncate(out.fd, 0) != 0) return e->error = errno, 0;
    e->have = 0;
  }
  return 1;
}

// Gives the feed the first n bytes of fd, read once. 1 done; 0 a read
// failed (errno).
static int part_feed_kept(int fd, long long n, Feed *feed) {
  (void)posix_fadvise(fd, 0, n, POSIX_FADV_SEQUENTIAL);
  long long at = 0;
  while (at < n) {
    size_t want = n - at < (long long)CHUNK ? (size_t)(n - at) : CHUNK;
    long r = file_read_at(fd, feed_slot(feed), want, at);
    if (r <= 0) {
      if (r == 0) errno = EIO;
      break;
    }
    feed_push(feed, (size_t)r);
    at += r;
  }
  return at == n;
}

// ----------------------------------------------------------------- [pump] --

// What curl's child needs, made before it is started.
struct CurlChild {
  const char *const *argv;
  int out;     // the pipe's write end
  int log_fd;  // -1: our standard error
  pid_t parent;
};

static void curl_child(void *arg) {
  const CurlChild *c = (const CurlChild *)arg;
  // curl ends with its caller, so a new run never shares the file with it.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != c->parent) _exit(127);
  int null = open("/dev/null", O_RDONLY);
  if (null >= 0) dup2(null, 0);
  dup2(c->out, 1);
  if (c->log_fd >= 0) dup2(c->log_fd, 2);
  execvp("curl", (char *const *)c->argv);
  _exit(CURL_NOT_RUN);
}

// Starts curl for url from byte from on, at most cap bytes, its output on
// the pipe *in. The child's pid; -1 when no pipe or child could be had
// (*err).
static pid_t curl_start(const char *url, long long from, long long cap, int log_fd, int *in,
                        int *err) {
  // Everything the child needs is made before it starts.
  char from_s[32], cap_s[32];
  snprintf(from_s, sizeof from_s, "%lld", from);
  snprintf(cap_s, sizeof cap_s, "%lld", cap);  // a continued answer holds what is left
  const char *proto = strncmp(url, "https://", 8) == 0 ? "=https" : "=http";
  const char *argv[] = {"curl", "-fsSL", "--proto", proto, "--proto-redir", "=https",
                        "--max-redirs", "5", "--connect-timeout", CONNECT_SECONDS,
                        "--max-filesize", cap_s, "-H", "User-Agent: lmrk-launcher",
                        "-C", from_s, "--", url, nullptr};
  int pipefd[2];
  if (pipe2(pipefd, O_CLOEXEC) != 0) return *err = errno, -1;
  CurlChild c{argv, pipefd[1], log_fd, getpid()};
  pid_t pid = spawn_child(curl_child, &c);
  if (pid < 0) {
    *err = errno;
    close(pipefd[0]);
    close(pipefd[1]);
    return -1;
  }
  close(pipefd[1]);
  // Room for curl to go on receiving while this side writes a block.
  (void)fcntl(pipefd[0], F_SETPIPE_SZ, (int)PIPE_ROOM);
  *in = pipefd[0];
  return pid;
}

// How a pump ended besides curl's end.
enum { PUMP_DRAINED, PUMP_TOO_MUCH, PUMP_SLOW, PUMP_FAILED, PUMP_STOPPED };

// Writes what curl sends on in to out until the pipe ends, the file would
// pass max bytes, the rate rule gives up, a write fails (e->error) or
// stop_fd (-1 none) turns readable, counting e->have and handing each block
// written to feed. curl is killed on any end but the pipe's. A PUMP_*.
static int pump(int in, pid_t pid, int out, long long max,
                void (*progress)(long long have, void *ctx), void *ctx, Feed *feed, int stop_fd,
                FetchEnd *e) {
  long rate, window;
  rate_rule(&rate, &window);
  long long window_have = e->have, window_end = now_ms() + window * 1000;
  int end = PUMP_DRAINED;
  for (;;) {
    long long left = window_end - now_ms();
    if (left <= 0) {
      if (e->have - window_have < (long long)rate * window) {
        end = PUMP_SLOW;
        break;
      }
      window_have = e->have;
      window_end += window * 1000;
      continue;
    }
    struct pollfd wait_in[2] = {{in, POLLIN, 0}, {stop_fd, POLLIN, 0}};
    int ready = poll(wait_in, stop_fd >= 0 ? 2 : 1, (int)left);
    if (ready == 0 || (ready < 0 && errno == EINTR)) continue;
    if (stop_fd >= 0 && (wait_in[1].revents & POLLIN)) {
      end = PUMP_STOPPED;
      break;
    }
    unsigned char *buf = feed_slot(feed);
    ssize_t n = read(in, buf, CHUNK);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    if (e->have + n > max) {
      end = PUMP_TOO_MUCH;
      n = (ssize_t)(max - e->have);
    }
    ssize_t w = 0;
    while (w < n) {
      ssize_t k = write(out, buf + w, (size_t)(n - w));
      if (k < 0 && errno == EINTR) continue;
      if (k <= 0) {
        e->error = k == 0 ? ENOSPC : errno;
        end = PUMP_FAILED;
        break;
      }
      w += k;
    }
    e->have += w;
    feed_push(feed, (size_t)w);
    if (progress) progress(e->have, ctx);
    if (end != PUMP_DRAINED) break;
  }
  if (end != PUMP_DRAINED) kill(pid, SIGKILL);
  return end;
}

// Fetches what the part open on out still lacks of max bytes, the part
// kept from before given to feed first: curl started, the pipe pumped, and
// curl's end read. A FETCH_* for fetch_url_to.
static int fetch_rest(const char *url, const char *path, long long max,
                      void (*progress)(long long have, void *ctx), void *ctx, int log_fd, int out,
                      Feed *feed, int stop_fd, FetchEnd *e) {
  // The kept part's hash is made while curl connects.
  if (feed->sink && !part_feed_kept(out, e->have, feed)) return e->error = errno, FETCH_DISK;
  if (e->have == max) return FETCH_WHOLE;
  if (lseek(out, e->have, SEEK_SET) < 0) return e->error = errno, FETCH_DISK;
  int in = -1;
  pid_t pid = curl_start(url, e->have, max - e->have, log_fd, &in, &e->error);
  if (pid < 0) return FETCH_BROKE;
  int pumped = pump(in, pid, out, max, progress, ctx, feed, stop_fd, e);
  close(in);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  e->curl = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (pumped == PUMP_FAILED) return FETCH_DISK;
  if (pumped == PUMP_SLOW) return FETCH_SLOW;
  if (pumped == PUMP_STOPPED) return FETCH_STOPPED;
  // 63: the answer announced more than is left to fetch.
  if (pumped == PUMP_TOO_MUCH || e->curl == 63) {
    unlink(path);
    return FETCH_TOO_MUCH;
  }
  if (e->curl == 33) {
    // The server will not continue a transfer: the next try starts over.
    if (ftruncate(out, 0) == 0) e->have = 0;
    return FETCH_BROKE;
  }
  if (e->curl != 0 || e->have != max) return FETCH_BROKE;
  // The sink may still be hashing the last blocks: the flush to the disk
  // goes on beside it.
  if (fdatasync(out) != 0) return e->error = errno, FETCH_DISK;
  return FETCH_WHOLE;
}

// --------------------------------------------------------------- [public] --

int fetch_url(const char *url, const char *path, long long max,
              void (*progress)(long long have, void *ctx), void *ctx, int log_fd,
              FetchEnd *end) {
  return fetch_url_to(url, path, max, progress, ctx, log_fd, nullptr, end);
}

int fetch_url_to(const char *url, const char *path, long long max,
                 void (*progress)(long long have, void *ctx), void *ctx, int log_fd,
                 const FetchSink *sink, FetchEnd *end) {
  return fetch_url_until(url, path, max, progress, ctx, log_fd, sink, -1, end);
}

int fetch_url_until(const char *url, const char *path, long long max,
                    void (*progress)(long long have, void *ctx), void *ctx, int log_fd,
                    const FetchSink *sink, int stop_fd, FetchEnd *end) {
  FetchEnd e{0, 0, 0};
  Fd out;
  Feed feed;
  int r = FETCH_DISK;
  // The part is read as well when what it keeps goes to the sink.
  if (part_open(path, max, sink != nullptr, out, &e)) {
    if (feed_start(&feed, sink)) {
      r = fetch_rest(url, path, max, progress, ctx, log_fd, out.fd, &feed, stop_fd, &e);
      feed_end(&feed);  // the sink has seen every byte before the caller looks
    } else {
      e.error = errno;
    }
  }
  if (end) *end = e;
  return r;
}
