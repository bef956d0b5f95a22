/*
 * Inspects windows on an X display through a private Xlib connection, the way a window manager
 * sees them. find_window polls the root window's direct children for a viewable window whose
 * WM_NAME matches, until a deadline. facts reads the geometry, the WM_NORMAL_HINTS minimum size,
 * WM_CLASS and the _NET_WM_ICON header. request_close sends the WM_DELETE_WINDOW protocol message.
 * The connection opened by the constructor is shared by every call and closed by the destructor.
 */
#include "tests/app/x11_probe.hpp"

#include <thread>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace zenthor::test {

namespace {
// The header keeps the connection as void* so Xlib stays out of it; this cast is the only place it
// becomes a Display*.
Display* as_display(void* display) { return static_cast<Display*>(display); }
}  // namespace

// XOpenDisplay returns null when the display cannot be opened, and connected() reports exactly
// that.
X11Probe::X11Probe(const std::string& display_name)
    : display_(XOpenDisplay(display_name.c_str())) {}

X11Probe::~X11Probe() {
  if (display_ != nullptr) XCloseDisplay(as_display(display_));
}

std::optional<unsigned long> X11Probe::find_window(const std::string& title,
                                                   std::chrono::steady_clock::time_point deadline) {
  Display* display = as_display(display_);
  // Each pass re-reads the window tree, because the window may appear or be mapped between polls.
  // Passes are 50 ms apart, and the last one starts before the deadline.
  while (std::chrono::steady_clock::now() < deadline) {
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    Window found = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) != 0) {
      for (unsigned int i = 0; i < count && found == 0; ++i) {
        char* name = nullptr;
        // Windows without a name are skipped; for them XFetchName returns 0 or leaves the pointer
        // null.
        if (XFetchName(display, children[i], &name) == 0 || name == nullptr) continue;
        XWindowAttributes attributes;
        if (title == name && XGetWindowAttributes(display, children[i], &attributes) != 0 &&
            attributes.map_state == IsViewable) {
          found = children[i];
        }
        XFree(name);
      }
      // Both the name strings and the child list are allocated by Xlib and must be released with
      // XFree.
      if (children != nullptr) XFree(children);
    }
    if (found != 0) return found;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return std::nullopt;
}

std::optional<WindowFacts> X11Probe::facts(unsigned long window) {
  Display* display = as_display(display_);
  WindowFacts facts;

  XWindowAttributes attributes;
  if (XGetWindowAttributes(display, window, &attributes) == 0) return std::nullopt;
  facts.width = attributes.width;
  facts.height = attributes.height;

  XSizeHints hints{};
  long supplied = 0;
  // The minimum size is filled in only when the hints carry PMinSize; otherwise the optionals stay
  // empty.
  if (XGetWMNormalHints(display, window, &hints, &supplied) != 0 && (hints.flags & PMinSize)) {
    facts.min_width = hints.min_width;
    facts.min_height = hints.min_height;
  }

  XClassHint class_hint{};
  if (XGetClassHint(display, window, &class_hint) != 0) {
    // A missing WM_CLASS part becomes an empty string instead of a null pointer.
    facts.instance_name = class_hint.res_name ? class_hint.res_name : "";
    facts.class_name = class_hint.res_class ? class_hint.res_class : "";
    XFree(class_hint.res_name);
    XFree(class_hint.res_class);
  }

  Atom type = 0;
  int format = 0;
  unsigned long items = 0, remaining = 0;
  unsigned char* icon = nullptr;
  const Atom net_wm_icon = XInternAtom(display, "_NET_WM_ICON", False);
  // The length argument counts 32-bit units, so 1 << 20 caps how much of the icon property is
  // read.
  if (XGetWindowProperty(display, window, net_wm_icon, 0, 1 << 20, False, XA_CARDINAL, &type,
                         &format, &items, &remaining, &icon) == Success &&
      icon != nullptr) {
    // 32-bit properties come back as longs: width, height, then width * height pixels.
    const auto* longs = reinterpret_cast<const long*>(icon);
    // With fewer than two items the icon facts stay zero. icon_pixels counts every long after the
    // first width and height.
    if (items >= 2) {
      facts.icon_width = static_cast<int>(longs[0]);
      facts.icon_height = static_cast<int>(longs[1]);
      facts.icon_pixels = items - 2;
    }
    XFree(icon);
  }
  return facts;
}

void X11Probe::request_close(unsigned long window) {
  Display* display = as_display(display_);
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  // WM_PROTOCOLS messages carry the protocol atom in l[0] and a timestamp in l[1].
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window, False, NoEventMask, &event);
  // XFlush pushes the event out at once, because this call does not wait for any reply that would
  // flush it.
  XFlush(display);
}

}  // namespace zenthor::test
