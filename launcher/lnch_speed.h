// lnch_speed: a download's figures as a player reads them in the upper bar:
// "183 MB / 401 MB · 8 MB/s · 1 min 40", from what really came in. Sizes are
// rounded to the nearest figure a player would say (3,010,149 bytes is
// "3 MB", never "4 MB"), with the current language's decimal sign and
// units; the speed is smoothed over the last seconds of samples, so that one
// slow or quick read does not make the figures jump. The record is the
// caller's; the functions are pure and may run on any thread.
#pragma once
#include <stddef.h>

// How many samples the record keeps, and how far back the speed looks.
constexpr int SPEED_SAMPLES = 32;
constexpr double SPEED_WINDOW_S = 5.0;
// The shortest span of samples a speed is given for: below it, none.
constexpr double SPEED_SPAN_MIN_S = 1.0;

// The samples of one download: at seconds t, have bytes were in.
struct Speed {
  double t[SPEED_SAMPLES];
  long long have[SPEED_SAMPLES];
  int n;     // samples kept, 0..SPEED_SAMPLES
  int next;  // where the next sample goes
};

// An empty record, for a download that starts (or starts again).
void speed_start(Speed *s);

// Adds a sample: at seconds t (any clock that only goes forward), have
// bytes were in. A sample with fewer bytes than the last one (the transfer
// started again from nothing) or from an earlier time starts the record
// afresh with it.
void speed_add(Speed *s, double t, long long have);

// The bytes a second over the samples of the last SPEED_WINDOW_S seconds;
// 0 when they span less than SPEED_SPAN_MIN_S (too soon to say) or nothing
// came in them.
double speed_rate(const Speed *s);

// Whole seconds until total bytes are in at speed_rate, rounded up; -1 when
// there is no rate (or no total).
long long speed_left(const Speed *s, long long total);

// bytes as a player reads them, in the current language (tr): below 1 MB in
// kB, then MB, then GB (of 1000s), with one decimal below 10 when it is not
// 0 ("2.9 MB", "3 MB", "12 MB", "1.4 GB"; "2,9 Mo" in French). Negative
// reads as 0. Cut to size - 1 and terminated; the length written.
size_t speed_size_text(long long bytes, char *out, size_t size);

// seconds as "40 s", "1 min 40" or "2 h 05" (rounded up to the minute from
// an hour on). Negative reads as 0. Cut and terminated like speed_size_text.
size_t speed_time_text(long long seconds, char *out, size_t size);

// The space a download needs beside the space free where it goes, as the
// player reads both before it starts: "2.9 GB needed · 12 GB free" (texts
// "space_free", and "space_needed" alone when free is negative: not known).
// Cut to size - 1 and terminated.
void speed_room_text(long long need, long long free_bytes, char *out, size_t size);

// The upper bar's figures: "<done> / <total>", then " · <speed>/s · <time
// left>" once s has a speed (s may be null: none); "<total>" alone once
// done reaches it. Cut to size - 1 and terminated.
void speed_figures(long long done, long long total, const Speed *s, char *out, size_t size);
