// Asks a window to close the way a desktop's close button does: it sends the
// window the WM_DELETE_WINDOW message. Xvfb has no window manager to do it,
// and destroying the window (xdotool windowclose) is not what a player does.
// Usage: x_close <window id>   (on $DISPLAY)
#include <X11/Xlib.h>
#include <stdio.h>
#include <stdlib.h>

int main(int argc, char **argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: x_close <window id>\n");
    return 2;
  }
  Display *d = XOpenDisplay(nullptr);
  if (!d) {
    fprintf(stderr, "x_close: no display\n");
    return 1;
  }
  Window w = (Window)strtoul(argv[1], nullptr, 0);
  XEvent e = {};
  e.xclient.type = ClientMessage;
  e.xclient.window = w;
  e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = (long)XInternAtom(d, "WM_DELETE_WINDOW", False);
  e.xclient.data.l[1] = CurrentTime;
  Status sent = XSendEvent(d, w, False, NoEventMask, &e);
  XCloseDisplay(d);  // flushes the request
  return sent ? 0 : 1;
}
