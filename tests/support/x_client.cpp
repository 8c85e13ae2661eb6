/*
 * Test-side Xlib client: it opens a display, creates, maps and destroys plain windows, sets the
 * root's active-window property, and reads back child windows and single pixels. Every method
 * except Connect calls XSync. This waits until the server has handled the requests already sent,
 * so changes are in place before a method returns and reads see them.
 */
#include "support/x_client.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace testsupport {

void XClientDeleter::operator()(_XDisplay* display) const {
  XCloseDisplay(display);
}

std::unique_ptr<XClient> XClient::Connect(const std::string& display) {
  Display* opened = XOpenDisplay(display.c_str());
  // Null when the display cannot be opened, for example when no server answers at that name.
  if (opened == nullptr) return nullptr;
  return std::unique_ptr<XClient>(new XClient(opened));
}

unsigned long XClient::CreateWindow(int x, int y, int width, int height) {
  Display* d = display_.get();
  // Border width 0, and the colours are passed as raw pixel values.
  const Window window =
      XCreateSimpleWindow(d, DefaultRootWindow(d), x, y, static_cast<unsigned>(width),
                          static_cast<unsigned>(height), 0, 0, 0x808080);
  XMapWindow(d, window);
  XSync(d, False);
  return window;
}

void XClient::DestroyWindow(unsigned long window) {
  XDestroyWindow(display_.get(), window);
  XSync(display_.get(), False);
}

void XClient::SetActiveWindow(unsigned long window) {
  Display* d = display_.get();
  const Atom property = XInternAtom(d, "_NET_ACTIVE_WINDOW", False);
  const unsigned long value = window;
  // For format 32, Xlib takes each element as a long, which is why the window goes in an unsigned
  // long. PropModeReplace overwrites any earlier value on the root window.
  XChangeProperty(d, DefaultRootWindow(d), property, XA_WINDOW, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&value), 1);
  XSync(d, False);
}

std::vector<XClient::Child> XClient::Children(unsigned long window) {
  Display* d = display_.get();
  XSync(d, False);
  Window root = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  std::vector<Child> result;
  // On failure the result is empty. Otherwise Xlib lists the children in stacking order, bottom
  // first.
  if (!XQueryTree(d, window, &root, &parent, &children, &count)) return result;
  for (unsigned i = 0; i < count; ++i) {
    XWindowAttributes attributes;
    // A child that vanished between the query and this call is skipped.
    if (!XGetWindowAttributes(d, children[i], &attributes)) continue;
    result.push_back({children[i], attributes.x, attributes.y, attributes.width, attributes.height,
                      attributes.map_state == IsViewable, attributes.override_redirect == True});
  }
  if (children != nullptr) XFree(children);
  return result;
}

XClient::Rgb XClient::Pixel(int x, int y) {
  Display* d = display_.get();
  XSync(d, False);
  XImage* image = XGetImage(d, DefaultRootWindow(d), x, y, 1, 1, AllPlanes, ZPixmap);
  // Channels of -1 mark a failed read, such as a point outside the root window.
  if (image == nullptr) return {-1, -1, -1};
  const unsigned long pixel = XGetPixel(image, 0, 0);
  // Shifts the channel down by its mask's lowest set bit: mask 0x00FF00 on pixel 0x123456 gives
  // shift 8 and 0x34. The value keeps the mask's bit width, and a mask of 0 yields 0.
  const auto channel = [&](unsigned long mask) {
    int shift = 0;
    while (mask != 0 && ((mask >> shift) & 1UL) == 0) ++shift;
    return static_cast<int>((pixel & mask) >> shift);
  };
  Rgb rgb{channel(image->red_mask), channel(image->green_mask), channel(image->blue_mask)};
  XDestroyImage(image);
  return rgb;
}

}  // namespace testsupport
