// Sends a window manager's delete-window request (WM_PROTOCOLS / WM_DELETE_WINDOW) to the viewable
// top-level windows of one process, as a title-bar close does. Usage: wm_delete PID. Exit 0 when a
// window got the message, 1 when none was found, 2 without a display.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <stdio.h>
#include <stdlib.h>

// main must intern these before it calls visit, as the helpers below compare against them.
static Atom net_wm_pid, wm_protocols, wm_delete;

static int window_pid(Display* d, Window w) {
  Atom type;
  int format;
  unsigned long n, after;
  unsigned char* data = NULL;
  int pid = -1;
  // Xlib returns format 32 items as unsigned long even where that is 64 bits wide, hence the cast.
  // Without a usable property, pid stays -1.
  if (XGetWindowProperty(d, w, net_wm_pid, 0, 1, False, XA_CARDINAL, &type, &format, &n, &after, &data) ==
          Success &&
      data != NULL && n == 1 && format == 32)
    pid = (int)*(unsigned long*)data;
  if (data != NULL) XFree(data);
  return pid;
}

static int takes_delete(Display* d, Window w) {
  Atom* protocols = NULL;
  int count = 0, found = 0;
  if (XGetWMProtocols(d, w, &protocols, &count)) {
    for (int i = 0; i < count; i++) found |= protocols[i] == wm_delete;
    XFree(protocols);
  }
  return found;
}

// Walks the whole tree under w, because a window manager may reparent a client window into its own
// frame, below the root's direct children. Returns 1 if any window in the subtree was sent the
// request.
static int visit(Display* d, Window w, int pid) {
  int sent = 0;
  XWindowAttributes attrs;
  if (window_pid(d, w) == pid && takes_delete(d, w) && XGetWindowAttributes(d, w, &attrs) &&
      attrs.map_state == IsViewable) {
    XEvent ev = {0};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = w;
    ev.xclient.message_type = wm_protocols;
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = (long)wm_delete;
    ev.xclient.data.l[1] = CurrentTime;
    // With an empty event mask, the server delivers the event to the client that created the
    // window.
    XSendEvent(d, w, False, NoEventMask, &ev);
    printf("0x%lx\n", w);
    sent = 1;
  }
  Window root, parent, *children = NULL;
  unsigned int n = 0;
  if (XQueryTree(d, w, &root, &parent, &children, &n)) {
    // The call stands on the right of |=, so the remaining children are visited even after a
    // match.
    for (unsigned int i = 0; i < n; i++) sent |= visit(d, children[i], pid);
    if (children != NULL) XFree(children);
  }
  return sent;
}

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s PID\n", argv[0]);
    return 2;
  }
  Display* d = XOpenDisplay(NULL);
  if (d == NULL) {
    fprintf(stderr, "no display\n");
    return 2;
  }
  net_wm_pid = XInternAtom(d, "_NET_WM_PID", False);
  wm_protocols = XInternAtom(d, "WM_PROTOCOLS", False);
  wm_delete = XInternAtom(d, "WM_DELETE_WINDOW", False);
  int sent = visit(d, DefaultRootWindow(d), atoi(argv[1]));
  // Flushes the queued events and waits until the server has processed them.
  XSync(d, False);
  XCloseDisplay(d);
  return sent ? 0 : 1;
}
