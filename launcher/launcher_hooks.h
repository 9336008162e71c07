// launcher_hooks: switches and hooks of the shell that only tests and
// benchmarks set. The launcher itself leaves them all at their start values.
// Main thread.
#pragma once

// Draws every layer of the frame in its own order each time instead of
// copying the composed unchanging ones, when 1; the picture must not change
// (a test compares the two). 0 in the launcher.
extern int g_draw_direct;
// The encoded picture the frame decodes for its background: LAUNCHER_BACK
// while g_back_src is null (a test points it at other bytes).
extern const unsigned char *g_back_src;
extern int g_back_src_len;
// Called right after every presented frame when set; null in the launcher.
// The first-frame benchmark sets it to time the first present.
extern void (*g_presented)(void);
// Called when the loop is about to sleep with no frame to draw; null in the
// launcher. A test plays its next scripted events from here.
extern void (*g_idle)(void);
// Draws a frame on every pass of the loop, about every 15 ms, whether or not
// anything changed, when 1 (a test compares the frames of both ways). 0 in
// the launcher: frames are drawn only after a change.
extern int g_draw_always;
// One text a frame drew, in window pixels: its font, its pixel size, the
// box of what was drawn (x, y its top left, w its width, h its pixel size)
// and whether its end was cut to fit max_w.
struct TextDrawn {
  const char *text;
  int font;
  float px;
  float x, y, w, h;
  int cut;
};
// Called for every text the widgets draw when set; null in the launcher. A
// test measures the type of each page and looks for text that leaves the
// window or was cut.
extern void (*g_text_drawn)(const TextDrawn *t);
