// lnch_speed: a download's figures as a player reads them (lnch_speed.h).
// Pure functions over a record the caller keeps; any thread.
#include "lnch_speed.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include "lnch_text.h"

// ------------------------------------------------------------ [constants] --

// The middle dot between the figures, in UTF-8.
static constexpr char DOT[] = " \xC2\xB7 ";

// -------------------------------------------------------------- [helpers] --

// value (>= 0) with one decimal when below 10 and that decimal is not 0,
// else whole, rounded to the nearest; the language's decimal sign.
static void figure(double value, char *out, size_t size) {
  double tenths = floor(value * 10.0 + 0.5);
  if (tenths < 100.0 && fmod(tenths, 10.0) != 0.0) {
    snprintf(out, size, "%lld%s%lld", (long long)(tenths / 10.0), tr("decimal_point"),
             (long long)fmod(tenths, 10.0));
  } else {
    snprintf(out, size, "%lld", (long long)floor(value + 0.5));
  }
}

// The sample i places back from the newest (0 the newest).
static int back(const Speed *s, int i) {
  return ((s->next - 1 - i) % SPEED_SAMPLES + SPEED_SAMPLES) % SPEED_SAMPLES;
}

// --------------------------------------------------------------- [public] --

void speed_start(Speed *s) { *s = Speed{}; }

void speed_add(Speed *s, double t, long long have) {
  if (s->n > 0) {
    int last = back(s, 0);
    if (have < s->have[last] || t < s->t[last]) speed_start(s);
  }
  s->t[s->next] = t;
  s->have[s->next] = have;
  s->next = (s->next + 1) % SPEED_SAMPLES;
  if (s->n < SPEED_SAMPLES) s->n++;
}

double speed_rate(const Speed *s) {
  if (s->n < 2) return 0.0;
  int newest = back(s, 0), oldest = newest;
  for (int i = 1; i < s->n; i++) {
    int k = back(s, i);
    if (s->t[newest] - s->t[k] > SPEED_WINDOW_S) break;
    oldest = k;
  }
  double span = s->t[newest] - s->t[oldest];
  if (span < SPEED_SPAN_MIN_S) return 0.0;
  double bytes = (double)(s->have[newest] - s->have[oldest]);
  return bytes > 0 ? bytes / span : 0.0;
}

long long speed_left(const Speed *s, long long total) {
  double rate = speed_rate(s);
  if (rate <= 0.0 || total <= 0 || s->n == 0) return -1;
  long long rest = total - s->have[back(s, 0)];
  if (rest <= 0) return 0;
  return (long long)ceil((double)rest / rate);
}

size_t speed_size_text(long long bytes, char *out, size_t size) {
  if (!size) return 0;
  if (bytes < 0) bytes = 0;
  char n[32];
  const char *unit;
  double mb = (double)bytes / 1e6;
  if (mb < 1.0) {
    // Whole kB below a megabyte, and never "0 kB" for something that came.
    long long kb = (bytes + 500) / 1000;
    if (kb == 0 && bytes > 0) kb = 1;
    if (kb >= 1000) {
      snprintf(n, sizeof n, "1");
      unit = "size_mb";
    } else {
      snprintf(n, sizeof n, "%lld", kb);
      unit = "size_kb";
    }
  } else if (floor(mb + 0.5) < 1000.0) {
    figure(mb, n, sizeof n);
    unit = "size_mb";
  } else {
    figure(mb / 1000.0, n, sizeof n);
    unit = "size_gb";
  }
  tr_fill(out, size, tr(unit), n);
  return strlen(out);
}

void speed_room_text(long long need, long long free_bytes, char *out, size_t size) {
  char a[32], b[32];
  speed_size_text(need, a, sizeof a);
  speed_size_text(free_bytes, b, sizeof b);
  tr_fill(out, size, tr(free_bytes < 0 ? "space_needed" : "space_free"), a, b);
}

size_t speed_time_text(long long seconds, char *out, size_t size) {
  if (!size) return 0;
  if (seconds < 0) seconds = 0;
  if (seconds < 60)
    snprintf(out, size, "%lld s", seconds);
  else if (seconds < 3600)
    snprintf(out, size, "%lld min %02lld", seconds / 60, seconds % 60);
  else {
    long long minutes = (seconds + 59) / 60;
    snprintf(out, size, "%lld h %02lld", minutes / 60, minutes % 60);
  }
  return strlen(out);
}

void speed_figures(long long done, long long total, const Speed *s, char *out, size_t size) {
  if (!size) return;
  char a[32], b[32];
  speed_size_text(total, b, sizeof b);
  if (total > 0 && done >= total) {
    // All in: the size alone, while what comes next (the build) goes on.
    snprintf(out, size, "%s", b);
    return;
  }
  speed_size_text(done, a, sizeof a);
  snprintf(out, size, "%s / %s", a, b);
  double rate = s ? speed_rate(s) : 0.0;
  if (rate <= 0.0) return;
  char r[32], left[32];
  speed_size_text((long long)(rate + 0.5), r, sizeof r);
  long long secs = speed_left(s, total);
  if (secs < 0) return;
  speed_time_text(secs, left, sizeof left);
  size_t used = strlen(out);
  snprintf(out + used, size - used, "%s%s/s%s%s", DOT, r, DOT, left);
}
