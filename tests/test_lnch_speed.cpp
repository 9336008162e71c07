// A download's figures as a player reads them: sizes, times, the smoothed
// speed and the upper bar's line.
#include <gtest/gtest.h>

#include <string>

#include "lnch_speed.h"
#include "lnch_text.h"

namespace {

// The current language for the scope of a test, English again after it.
struct Language {
  explicit Language(int lang) { tr_set_language(lang); }
  ~Language() { tr_set_language(1); }
};

std::string size_in(int lang, long long bytes) {
  Language l(lang);
  char out[32];
  speed_size_text(bytes, out, sizeof out);
  return out;
}

}  // namespace

TEST(LnchSpeed, SizesRoundAsPlayersReadThem) {
  struct Case {
    long long bytes;
    const char *en, *fr, *de;
  } cases[] = {
      {0, "0 kB", "0 ko", "0 kB"},
      {1, "1 kB", "1 ko", "1 kB"},  // something came: never "0 kB"
      {1500, "2 kB", "2 ko", "2 kB"},
      {999499, "999 kB", "999 ko", "999 kB"},
      {999600, "1 MB", "1 Mo", "1 MB"},
      {3010149, "3 MB", "3 Mo", "3 MB"},  // never "4 MB"
      {2870000, "2.9 MB", "2,9 Mo", "2,9 MB"},
      {9960000, "10 MB", "10 Mo", "10 MB"},
      {183400000, "183 MB", "183 Mo", "183 MB"},
      {401000000, "401 MB", "401 Mo", "401 MB"},
      {999600000, "1 GB", "1 Go", "1 GB"},
      {1400000000, "1.4 GB", "1,4 Go", "1,4 GB"},
      {12345000000, "12 GB", "12 Go", "12 GB"},
      {-5, "0 kB", "0 ko", "0 kB"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(size_in(1, c.bytes), c.en) << c.bytes;
    EXPECT_EQ(size_in(2, c.bytes), c.fr) << c.bytes;
    EXPECT_EQ(size_in(3, c.bytes), c.de) << c.bytes;
  }
}

TEST(LnchSpeed, TimesLeft) {
  struct Case {
    long long seconds;
    const char *text;
  } cases[] = {
      {0, "0 s"},          {40, "40 s"},        {59, "59 s"},        {60, "1 min 00"},
      {100, "1 min 40"},   {3599, "59 min 59"}, {3600, "1 h 00"},    {3601, "1 h 01"},
      {7500, "2 h 05"},    {-3, "0 s"},
  };
  for (const Case &c : cases) {
    char out[32];
    speed_time_text(c.seconds, out, sizeof out);
    EXPECT_STREQ(out, c.text) << c.seconds;
  }
}

TEST(LnchSpeed, SpeedIsSmoothedOverTheLastSecondsOfWhatCameIn) {
  Speed s;
  speed_start(&s);
  EXPECT_EQ(speed_rate(&s), 0.0) << "no sample";
  EXPECT_EQ(speed_left(&s, 100), -1);
  speed_add(&s, 10.0, 0);
  speed_add(&s, 10.5, 4000000);
  EXPECT_EQ(speed_rate(&s), 0.0) << "half a second is too soon to say";
  // A slow start, then 10 MB/s: only the last five seconds count.
  speed_start(&s);
  for (int t = 0; t <= 10; t++) speed_add(&s, t, t * 1000000LL);
  for (int t = 11; t <= 16; t++) speed_add(&s, t, 10000000LL + (t - 10) * 10000000LL);
  EXPECT_DOUBLE_EQ(speed_rate(&s), 10e6);
  // 70 MB in, 100 MB to come at 10 MB/s: 3 s, rounded up.
  EXPECT_EQ(speed_left(&s, 100000000), 3);
  EXPECT_EQ(speed_left(&s, 70000000), 0) << "all in";
  EXPECT_EQ(speed_left(&s, 0), -1) << "no total";
  // Nothing came for a while: no speed, no time left.
  speed_start(&s);
  speed_add(&s, 0.0, 5000);
  speed_add(&s, 3.0, 5000);
  EXPECT_EQ(speed_rate(&s), 0.0);
  // The transfer started again from nothing: the samples before it go.
  speed_start(&s);
  speed_add(&s, 0.0, 0);
  speed_add(&s, 4.0, 40000000);
  speed_add(&s, 5.0, 1000);
  EXPECT_EQ(speed_rate(&s), 0.0) << "one sample since the restart";
  speed_add(&s, 7.0, 2001000);
  EXPECT_DOUBLE_EQ(speed_rate(&s), 1e6);
  // More samples than the record holds: the oldest give way.
  speed_start(&s);
  for (int i = 0; i < 3 * SPEED_SAMPLES; i++) speed_add(&s, i * 0.1, i * 100000LL);
  EXPECT_NEAR(speed_rate(&s), 1e6, 1.0);
}

TEST(LnchSpeed, TheUpperBarsLine) {
  Speed s;
  speed_start(&s);
  char out[80];
  speed_figures(183000000, 401000000, &s, out, sizeof out);
  EXPECT_STREQ(out, "183 MB / 401 MB") << "no speed yet: the sizes alone";
  speed_add(&s, 0.0, 143000000);
  speed_add(&s, 5.0, 183000000);
  speed_figures(183000000, 401000000, &s, out, sizeof out);
  EXPECT_STREQ(out, "183 MB / 401 MB \xC2\xB7 8 MB/s \xC2\xB7 28 s");
  speed_figures(401000000, 401000000, &s, out, sizeof out);
  EXPECT_STREQ(out, "401 MB") << "all in: the size alone";
  speed_figures(5, 10, nullptr, out, sizeof out);
  EXPECT_STREQ(out, "1 kB / 1 kB");
  {
    Language fr(2);
    speed_figures(183000000, 401000000, &s, out, sizeof out);
    EXPECT_STREQ(out, "183 Mo / 401 Mo \xC2\xB7 8 Mo/s \xC2\xB7 28 s");
  }
  char small[9];
  speed_figures(183000000, 401000000, &s, small, sizeof small);
  EXPECT_STREQ(small, "183 MB /") << "cut to the buffer, terminated";
}

// The space a download needs beside what is free, before it starts, in the
// sizes the bar shows; free space not known leaves the need alone.
TEST(LnchSpeed, TheSpaceADownloadNeeds) {
  const struct {
    int lang;
    long long need, free_bytes;
    const char *text;
  } cases[] = {
      {1, 2864000000, 41200000000, "2.9 GB needed \xC2\xB7 41 GB free"},
      {1, 40000000, 300000, "40 MB needed \xC2\xB7 300 kB free"},
      {1, 40000000, 0, "40 MB needed \xC2\xB7 0 kB free"},
      {1, 40000000, -1, "40 MB needed"},
      {2, 2864000000, 41200000000, "2,9 Go n\xC3\xA9" "cessaires \xC2\xB7 41 Go libres"},
      {3, 1450000000, 900000000, "1,5 GB n\xC3\xB6tig \xC2\xB7 900 MB frei"},
  };
  for (const auto &c : cases) {
    Language in(c.lang);
    char out[96];
    speed_room_text(c.need, c.free_bytes, out, sizeof out);
    EXPECT_STREQ(out, c.text) << c.need << " of " << c.free_bytes << " in language " << c.lang;
  }
}
