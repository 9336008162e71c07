// Waiting for an effect instead of for a time. A test that clicks, presses a
// key or starts a child polls until the effect is there (the file holds the
// value, the picture shows the pixel, the window has the size), with one
// generous deadline for the whole suite: a passing test never waits that
// long, and a sanitizer build on two busy cores needs more than seconds.
#pragma once
#include <gtest/gtest.h>
#include <time.h>
#include <unistd.h>

#include <functional>
#include <string>

// How long an effect may take before the test gives up, in milliseconds.
constexpr int EFFECT_WAIT_MS = 60000;

// Milliseconds of a monotonic clock, for deadlines.
inline long long now_ms(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (long long)t.tv_sec * 1000 + t.tv_nsec / 1000000;
}

// Calls check about every 50 ms until it returns true or timeout_ms has
// passed (it is always called at least once, and once more at the end).
// check may describe in *seen what it found; a failure then reads "waited
// N s for <what>; last seen: <seen>". Use as
//   ASSERT_TRUE(wait_until("volume = 25 in settings.ini", [&](std::string *seen) {...}));
inline ::testing::AssertionResult wait_until(const std::string &what,
                                             const std::function<bool(std::string *seen)> &check,
                                             int timeout_ms = EFFECT_WAIT_MS) {
  std::string seen;
  const long long end = now_ms() + timeout_ms;
  for (;;) {
    const bool last = now_ms() >= end;
    seen.clear();
    if (check(&seen)) return ::testing::AssertionSuccess();
    if (last) break;
    usleep(50 * 1000);
  }
  return ::testing::AssertionFailure() << "waited " << timeout_ms / 1000.0 << " s for " << what
                                       << "; last seen: " << (seen.empty() ? "(nothing said)" : seen);
}
