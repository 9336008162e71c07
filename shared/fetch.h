// fetch: the one download of the project. A real curl child fetches a URL
// into a file, continuing the file where it stops (a range request), so a
// cut transfer goes on in this run or the next; the bytes come through a
// pipe and this side writes them, so the file never grows past the size it
// is allowed, whatever the server sends. The launcher's update and the HD
// pack tool both fetch through it. Any thread (it forks: the child only
// sets up descriptors and execs).
#pragma once
#include <stddef.h>

// What a fetch ended with, beyond its result.
struct FetchEnd {
  long long have;  // bytes in the file at the end
  int curl;        // curl's exit status; -1 ended by a signal; CURL_NOT_RUN curl not there
  int error;       // errno of a failed open, write or pipe; 0 none
};

// FetchEnd::curl when curl could not be run (none on PATH, or not a program):
// the child's own exit after its exec failed, a status curl itself never
// ends with. The launcher's other children end so too (lnch_proc).
constexpr int CURL_NOT_RUN = 127;

enum {
  FETCH_WHOLE = 1,      // the file holds exactly max bytes and curl ended well
  FETCH_BROKE = 0,      // cut, refused or unreachable: what came is kept for the next
                        // try (a server that will not continue leaves an empty file)
  FETCH_TOO_MUCH = -1,  // the server sent or announced more than max: the file is removed
  FETCH_DISK = -2,      // the file could not be opened or written (end->error)
  FETCH_SLOW = -3,      // the server sent too slowly (see fetch_url): what came is kept
  FETCH_STOPPED = -4,   // stop_fd became readable (fetch_url_until): what came is kept
};

// Fetches url into path, continuing what path holds already, until path
// holds max bytes (above 0); a file already longer than max is started
// again, and anything at path that is not a regular file (a link, a pipe, a
// folder) is removed first, never written through (file_open_own). The answer's bytes beyond max are never written: a longer answer,
// or one announcing more (curl's --max-filesize), is FETCH_TOO_MUCH. Only
// https, or plain http when url is http; redirections to https only; a
// transfer that brings less than 1 KiB a second over 30 seconds is given up
// (FETCH_SLOW; the tests set other numbers with LMRK_TEST_MIN_RATE). progress
// (may be null) gets the bytes on disk after each write, with ctx; curl's
// own messages go to log_fd (-1: to our standard error). curl ends with the
// thread that called this, should that end first. A result of FETCH_*;
// *end (may be null) says more.
int fetch_url(const char *url, const char *path, long long max,
              void (*progress)(long long have, void *ctx), void *ctx, int log_fd,
              FetchEnd *end);

// What sees every byte of the file once, in order: the part kept from an
// earlier transfer, read once as this one starts, then each block once it
// is written. A hash of the download is thus made without reading it again.
// bytes runs on a thread of its own beside the transfer (or on the caller's
// when none can be had), so that a hash slower than the network never holds
// curl up; it must touch nothing that progress touches. Every call has
// returned by the time fetch_url_to does.
struct FetchSink {
  void (*bytes)(const unsigned char *p, size_t n, void *ctx);
  void *ctx;
  // Another sink of the same bytes, on a thread of its own beside this one
  // (two hashes side by side), or null; a chain holds at most two.
  const FetchSink *also = nullptr;
};

// fetch_url, with sink (may be null) given the file's bytes. Its state is
// the whole file's only when the result is FETCH_WHOLE.
int fetch_url_to(const char *url, const char *path, long long max,
                 void (*progress)(long long have, void *ctx), void *ctx, int log_fd,
                 const FetchSink *sink, FetchEnd *end);

// fetch_url_to that also ends as soon as stop_fd (-1: never) becomes
// readable: curl is killed at once and what came stays in the file for the
// next try (FETCH_STOPPED). The caller owns stop_fd; nothing is read from it.
int fetch_url_until(const char *url, const char *path, long long max,
                    void (*progress)(long long have, void *ctx), void *ctx, int log_fd,
                    const FetchSink *sink, int stop_fd, FetchEnd *end);
