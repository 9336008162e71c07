// launcher_focus: the focus, for a player with a controller or a keyboard
// and no pointer. Every clickable element of a frame can hold it; it is
// known by the action id of its hit area, so it stays on its element from
// frame to frame and across a change of size. A move goes to the nearest
// element in its direction, measured on the frame's own hit areas, so it
// follows the layout at every size; Tab follows the reading order. In the
// scrolling lists (binding cells, the ROM browser's entries) up and down
// step one item and the list follows. The ring is drawn last in a frame.
// Writes g_shell's focus and the lists' first rows; main thread.
//
// Index: [lists] the scrolling lists, [elements] what may take the focus and
// the page's main element, [moves] nearest in a direction, reading order,
// [public].
#include <math.h>

#include <utility>

#include "launcher.h"
#include "lnch_browse.h"
#include "lnch_ini.h"
#include "lnch_text.h"

// ------------------------------------------------------------ [constants] --

// How much an element's distance across the move counts against its
// distance along it: a far element straight ahead beats a near one off to
// the side.
constexpr float ACROSS_WEIGHT = 2;
constexpr float RING_GAP = 5;       // design units between an element and its ring
constexpr float RING_RADIUS = 10;
constexpr float RING_THICKNESS = 3;
// White, never gold: gold marks what is selected or in use (the mode in use,
// the browser's place, a captured cell), and the ring must not be read as one
// more of those. The dark lines on both sides keep it apart from a gold or a
// light element (PLAY) as from the dark pages.
constexpr uint32_t RING = col(0xFFFFFFFF);
constexpr uint32_t RING_SHADOW = col(0x050A1EF0);

// ---------------------------------------------------------------- [lists] --

// A scrolling list whose items carry ids base + row * stride + column
// (first_column .. first_column + columns - 1), rows 0 .. count - 1, of
// which shown rows from *top are visible.
struct List {
  int base, stride, first_column, columns, count, shown;
  int *top;
};

// The list that id is an item of on the page shown; 0 when none.
static int list_of(int id, List *l) {
  if (g_shell.options && g_shell.keys && id >= ACT_KEY_SLOT && id < ACT_KEY_SLOT_END) {
    int pad = g_shell.keys == 2;
    *l = List{ACT_KEY_SLOT, KEY_SLOTS, pad ? 2 : 0, pad ? 1 : 2, CTL_COUNT, KEY_ROWS, &g_shell.keys_top};
  } else if (!g_shell.options && g_shell.roms && id >= ACT_ROM_ENTRY &&
             id < ACT_ROM_ENTRY + g_browse.count) {
    *l = List{ACT_ROM_ENTRY, 1, 0, 1, g_browse.count, ROM_ROWS, &g_shell.roms_top};
  } else {
    return 0;
  }
  int off = id - l->base, column = off % l->stride - l->first_column;
  return column >= 0 && column < l->columns;
}

static int item_row(const List &l, int id) { return (id - l.base) / l.stride; }
static int item_column(const List &l, int id) { return (id - l.base) % l.stride - l.first_column; }
static int item_id(const List &l, int row, int column) {
  return l.base + row * l.stride + l.first_column + column;
}

// The item a move from id goes to inside its list, or 0 at the list's end
// (the move then leaves the list like any other).
static int list_step(const List &l, int id, int dir) {
  int row = item_row(l, id), column = item_column(l, id);
  switch (dir) {
    case DIR_UP: row--; break;
    case DIR_DOWN: row++; break;
    case DIR_NEXT:
      if (++column == l.columns) column = 0, row++;
      break;
    case DIR_PREV:
      if (--column < 0) column = l.columns - 1, row--;
      break;
    default: return 0;
  }
  return row >= 0 && row < l.count ? item_id(l, row, column) : 0;
}

// Scrolls the list so that row is visible.
static void list_show(const List &l, int row) {
  int top = *l.top;
  if (row < top) top = row;
  if (row >= top + l.shown) top = row - l.shown + 1;
  *l.top = list_top(top, l.count, l.shown);
}

// ------------------------------------------------------------- [elements] --

// 1 when hit i may take the focus: the size switch's arrows are parts of
// the switch (Left and Right do their work when it has the focus), an open
// language menu keeps the focus to itself and its button, and the open
// build log to its buttons (its body only keeps a click from closing it).
static int focusable(int i) {
  int id = g_hits[i].id;
  if (id == ACT_SIZE_DOWN || id == ACT_SIZE_UP || id == ACT_LOG_PANEL) return 0;
  if (g_shell.log) return id == ACT_LOG_COPY || id == ACT_LOG_OPEN_FILE || id == ACT_LOG_CLOSE;
  if (g_shell.lang_menu) return id >= ACT_LANG_MENU && id <= ACT_LANG_SPANISH;
  return 1;
}

// The hit of the nth element carrying id, or -1.
static int hit_of(int id, int nth) {
  for (int i = 0; i < g_nhits; i++)
    if (g_hits[i].id == id && focusable(i) && nth-- == 0) return i;
  return -1;
}

static Focus focus_of(int i) {
  Focus f = {g_hits[i].id, 0};
  for (int k = 0; k < i; k++) f.nth += g_hits[k].id == f.id;
  return f;
}

// The first hit whose id is in [lo, hi), or -1.
static int first_in(int lo, int hi) {
  for (int i = 0; i < g_nhits; i++)
    if (g_hits[i].id >= lo && g_hits[i].id < hi && focusable(i)) return i;
  return -1;
}

// ---------------------------------------------------------------- [moves] --

struct Box {
  float x0, y0, x1, y1;
  float cx() const { return (x0 + x1) / 2; }
  float cy() const { return (y0 + y1) / 2; }
};

static Box box_of(int i) {
  const Hit &h = g_hits[i];
  return Box{h.x, h.y, h.x + h.w, h.y + h.h};
}

// The gap between [a0, a1) and [b0, b1), 0 when they overlap.
static float gap(float a0, float a1, float b0, float b1) {
  return b0 >= a1 ? b0 - a1 : a0 >= b1 ? a0 - b1 : 0;
}

// One candidate of a move: how far along the move and across it.
struct Reach {
  float along;   // gap between the two along the move, 0 when they overlap
  float across;  // gap across the move, 0 when they overlap (in the beam)
  float far;     // from the element's near edge to the candidate's far edge
};

// Where candidate c lies from f for a move in dir: 1 with r filled when it
// lies that way (both its edges further on than f's and, in a cone, no
// further across than along unless it is in the beam), else 0.
static int reach(const Box &f, const Box &c, int dir, bool cone, Reach *r) {
  switch (dir) {
    case DIR_UP:
      if (!(c.y0 < f.y0 && c.y1 < f.y1)) return 0;
      *r = Reach{gap(c.y0, c.y1, f.y0, f.y1), gap(f.x0, f.x1, c.x0, c.x1), f.y0 - c.y0};
      break;
    case DIR_DOWN:
      if (!(c.y0 > f.y0 && c.y1 > f.y1)) return 0;
      *r = Reach{gap(f.y0, f.y1, c.y0, c.y1), gap(f.x0, f.x1, c.x0, c.x1), c.y1 - f.y1};
      break;
    case DIR_LEFT:
      if (!(c.x0 < f.x0 && c.x1 < f.x1)) return 0;
      *r = Reach{gap(c.x0, c.x1, f.x0, f.x1), gap(f.y0, f.y1, c.y0, c.y1), f.x0 - c.x0};
      break;
    default:
      if (!(c.x0 > f.x0 && c.x1 > f.x1)) return 0;
      *r = Reach{gap(f.x0, f.x1, c.x0, c.x1), gap(f.y0, f.y1, c.y0, c.y1), c.x1 - f.x1};
      break;
  }
  return !cone || r->across <= r->along;
}

// 1 when a (in the beam) beats b (not in it): always for a move left or
// right; up or down, unless b lies wholly nearer than a begins.
static int beam_beats(const Reach &a, const Reach &b, int dir) {
  if (dir == DIR_LEFT || dir == DIR_RIGHT) return 1;
  return a.along < b.far;
}

// The nearest focusable hit from hit `from` in a direction, or -1. An
// element in the beam (overlapping across the move) is preferred; among
// the rest the gap along the move plus ACROSS_WEIGHT times the gap across
// it decides, then the distance of the centres. Only elements within the
// cone count when there are any.
static int nearest_in(int from, int dir, bool cone) {
  Box f = box_of(from);
  int best = -1;
  Reach best_reach = {};
  float best_score = 0, best_centre = 0;
  for (int i = 0; i < g_nhits; i++) {
    Reach r;
    if (i == from || !focusable(i) || !reach(f, box_of(i), dir, cone, &r)) continue;
    Box c = box_of(i);
    float score = r.along + ACROSS_WEIGHT * r.across;
    float centre = hypotf(c.cx() - f.cx(), c.cy() - f.cy());
    bool better;
    if (best < 0) better = true;
    else if (r.across == 0 && best_reach.across > 0) better = beam_beats(r, best_reach, dir) || score < best_score;
    else if (r.across > 0 && best_reach.across == 0) better = !beam_beats(best_reach, r, dir) && score < best_score;
    else better = score < best_score || (score == best_score && centre < best_centre);
    if (better) best = i, best_reach = r, best_score = score, best_centre = centre;
  }
  return best;
}

// The element a move in dir goes to, or -1: the nearest in the cone, else,
// up or down, the nearest that lies that way at all, so that Up or Down
// with something above or below always moves (a link high on one side, the
// top bar far on the other). Left and right keep to the cone: a row's end
// is not a jump to another part of the page.
static int nearest(int from, int dir) {
  int best = nearest_in(from, dir, true);
  if (best < 0 && (dir == DIR_UP || dir == DIR_DOWN)) best = nearest_in(from, dir, false);
  return best;
}

// The focusable hits in reading order into order; how many. Lines are made
// top down: an element whose middle lies within the first element of the
// line joins it; each line reads left to right.
static int reading_order(int order[MAX_HITS]) {
  int n = 0;
  for (int i = 0; i < g_nhits; i++)
    if (focusable(i)) order[n++] = i;
  auto before = [](int a, int b, bool by_x) {
    Box x = box_of(a), y = box_of(b);
    float kx = by_x ? x.x0 : x.cy(), ky = by_x ? y.x0 : y.cy();
    return kx < ky || (kx == ky && a < b);
  };
  // A few dozen elements: insertion sorts keep it plain.
  for (int i = 1; i < n; i++)
    for (int k = i; k > 0 && before(order[k], order[k - 1], false); k--)
      std::swap(order[k], order[k - 1]);
  for (int start = 0; start < n;) {
    Box lead = box_of(order[start]);
    int end = start + 1;
    while (end < n && box_of(order[end]).cy() < lead.y1) end++;
    for (int i = start + 1; i < end; i++)
      for (int k = i; k > start && before(order[k], order[k - 1], true); k--)
        std::swap(order[k], order[k - 1]);
    start = end;
  }
  return n;
}

static int next_in_reading(int from, int dir) {
  int order[MAX_HITS];
  int n = reading_order(order);
  for (int k = 0; k < n; k++)
    if (order[k] == from) return order[(k + (dir == DIR_NEXT ? 1 : n - 1)) % n];
  return n ? order[0] : -1;
}

// --------------------------------------------------------------- [public] --

int focus_main(void) {
  int i = -1;
  if (g_shell.log) {
    i = hit_of(ACT_LOG_COPY, 0);
  } else if (g_shell.lang_menu) {
    i = hit_of(lang_number(g_lang) + 1, 0);
  } else if (g_shell.options && g_shell.keys) {
    i = first_in(ACT_KEY_SLOT, ACT_KEY_SLOT_END);
  } else if (g_shell.options) {
    i = hit_of(ACT_MODE_CLASSIC, 0);
  } else if (g_shell.roms) {
    // The first entry after the parent folder, which is rarely the goal.
    i = first_in(ACT_ROM_ENTRY + 1, ACT_ROM_ENTRY_END);
    if (i < 0) i = first_in(ACT_ROM_ENTRY, ACT_ROM_ENTRY_END);
  }
  if (i < 0) i = hit_of(ACT_PLAY, 0);
  if (i < 0) i = hit_of(ACT_CHOOSE_ROM, 0);
  if (i < 0) i = hit_of(ACT_VERIFY, 0);
  return i;
}

int focus_hit(void) {
  if (!g_shell.focus_shown) return -1;
  int i = hit_of(g_shell.focus, g_shell.focus_nth);
  return i >= 0 ? i : focus_main();
}

Focus focus_step(int dir) {
  int from = focus_hit();
  if (from < 0) return Focus{0, 0};
  Focus at = focus_of(from);
  List l;
  if (list_of(at.id, &l)) {
    int id = list_step(l, at.id, dir);
    if (id) return Focus{id, 0};
  }
  int to = dir == DIR_NEXT || dir == DIR_PREV ? next_in_reading(from, dir) : nearest(from, dir);
  return to >= 0 ? focus_of(to) : at;
}

void focus_show(void) {
  g_shell.focus_shown = 1;
  // Without an element of its own the focus stays with the page's main
  // element as the frames change: shown while the launcher is still busy,
  // it goes on to PLAY or CHOOSE THE ROM once they appear.
  int i = hit_of(g_shell.focus, g_shell.focus_nth);
  if (i >= 0) focus_to(focus_of(i));
}

void focus_to(Focus f) {
  g_shell.focus = f.id;
  g_shell.focus_nth = f.nth;
  List l;
  if (list_of(f.id, &l)) list_show(l, item_row(l, f.id));
}

void focus_follow_list(void) {
  List l;
  if (!g_shell.focus_shown || !list_of(g_shell.focus, &l)) return;
  int row = item_row(l, g_shell.focus), top = *l.top;
  int seen = row < top ? top : row >= top + l.shown ? top + l.shown - 1 : row;
  if (seen >= l.count) seen = l.count - 1;
  g_shell.focus = item_id(l, seen, item_column(l, g_shell.focus));
  g_shell.focus_nth = 0;
}

void focus_draw(void) {
  int i = focus_hit();
  if (i < 0) return;
  const Hit &h = g_hits[i];
  float g = px_len(RING_GAP), r = px_len(RING_RADIUS), t = px_len(RING_THICKNESS);
  if (t < 2) t = 2;  // a ring of less than two pixels is lost at the smallest size
  float x = h.rx - g, y = h.ry - g, w = h.rw + 2 * g, hh = h.rh + 2 * g;
  ui_round_border(RING_SHADOW, x - t, y - t, w + 2 * t, hh + 2 * t, r + t, 3 * t);
  ui_round_border(RING, x, y, w, hh, r, t);
}
