#include "render/x11_overlay.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <string>

namespace render {
namespace {

// Set by the error handlers, read by the one thread that uses X (one overlay at a time).
std::atomic<bool> xError{false};
std::atomic<bool> xConnectionLost{false};

// Xlib's own handlers end the process; these only take note.
int OnError(Display*, XErrorEvent*) {
  xError = true;
  return 0;
}
int OnIoError(Display*) {
  xConnectionLost = true;
  return 0;
}
void OnIoErrorExit(Display*, void*) {
  xConnectionLost = true;
}

void InstallHandlers() {
  static std::once_flag once;
  std::call_once(once, [] {
    XInitThreads();
    XSetErrorHandler(OnError);
    XSetIOErrorHandler(OnIoError);
  });
}

// $WINDOWID, when it names a window.
Window TerminalWindow(Display* display) {
  const char* text = std::getenv("WINDOWID");
  if (text == nullptr || *text == '\0') return 0;
  char* end = nullptr;
  errno = 0;
  const unsigned long id = std::strtoul(text, &end, 0);
  if (errno != 0 || *end != '\0' || id == 0) return 0;
  XWindowAttributes attributes;
  xError = false;
  if (!XGetWindowAttributes(display, id, &attributes) || xError) return 0;
  return id;
}

// The window the window manager calls active (_NET_ACTIVE_WINDOW on the root).
Window ActiveWindow(Display* display) {
  const Atom property = XInternAtom(display, "_NET_ACTIVE_WINDOW", True);
  if (property == None) return 0;
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, DefaultRootWindow(display), property, 0, 1, False,
                         AnyPropertyType, &type, &format, &count, &after, &data) != Success)
    return 0;
  Window window = 0;
  if (data != nullptr && format == 32 && count == 1)
    window = static_cast<Window>(*reinterpret_cast<unsigned long*>(data));
  if (data != nullptr) XFree(data);
  return window;
}

// A channel value placed under `mask` (the visual's red, green or blue bits).
unsigned long Channel(std::uint8_t value, unsigned long mask) {
  if (mask == 0) return 0;
  int shift = 0;
  while (((mask >> shift) & 1UL) == 0) ++shift;
  int bits = 0;
  while (((mask >> (shift + bits)) & 1UL) != 0) ++bits;
  const unsigned long scaled = bits >= 8 ? static_cast<unsigned long>(value) << (bits - 8)
                                         : static_cast<unsigned long>(value) >> (8 - bits);
  return (scaled << shift) & mask;
}

}  // namespace

void XDisplayDeleter::operator()(_XDisplay* display) const {
  XCloseDisplay(display);
}

X11Overlay::~X11Overlay() {
  // A dead connection is only closed: Xlib sends nothing on it any more.
  if (!display_ || xConnectionLost) return;
  Hide();
  if (window_ != 0) XDestroyWindow(display_.get(), window_);
  XSync(display_.get(), False);
}

bool X11Overlay::Failed() {
  if (xConnectionLost) {
    off_ = true;
    return true;
  }
  if (!xError.exchange(false)) return false;
  // A refused request, or a window gone under us: whatever it left on screen goes with the
  // window, and the next picture makes a new one.
  DropWindow();
  return true;
}

void X11Overlay::DropWindow() {
  FreePixmap();
  if (window_ != 0) XDestroyWindow(display_.get(), window_);
  window_ = 0;
  XSync(display_.get(), False);
  // The window may have been gone already.
  xError = false;
}

bool X11Overlay::Connect() {
  InstallHandlers();
  xConnectionLost = false;
  display_.reset(XOpenDisplay(nullptr));
  if (!display_) return false;
  XSetIOErrorExitHandler(display_.get(), OnIoErrorExit, nullptr);
  parent_ = TerminalWindow(display_.get());
  if (parent_ == 0) parent_ = ActiveWindow(display_.get());
  xError = false;
  return parent_ != 0;
}

bool X11Overlay::Show(const Image& image, int x, int y) {
  if (off_ || image.width <= 0 || image.height <= 0) return false;
  if (!display_ && !Connect()) {
    off_ = true;
    return false;
  }
  Display* display = display_.get();
  XWindowAttributes parent;
  if (!XGetWindowAttributes(display, parent_, &parent) || Failed()) return false;

  // The picture in the parent's own pixel format: anything else is a BadMatch.
  XImage* pixels =
      XCreateImage(display, parent.visual, static_cast<unsigned>(parent.depth), ZPixmap, 0, nullptr,
                   static_cast<unsigned>(image.width), static_cast<unsigned>(image.height), 32, 0);
  if (pixels == nullptr) return false;
  pixels->data = static_cast<char*>(std::calloc(
      static_cast<std::size_t>(pixels->bytes_per_line) * static_cast<std::size_t>(image.height),
      1));
  if (pixels->data == nullptr) {
    XDestroyImage(pixels);
    return false;
  }
  // A 32-bit visual carries alpha in the bits no colour uses: opaque.
  const unsigned long colourBits =
      parent.visual->red_mask | parent.visual->green_mask | parent.visual->blue_mask;
  const unsigned long alpha = parent.depth == 32 ? ~colourBits & 0xFFFFFFFFUL : 0;
  std::size_t at = 0;
  for (int row = 0; row < image.height; ++row) {
    for (int column = 0; column < image.width; ++column, at += 4) {
      XPutPixel(pixels, column, row,
                Channel(image.rgba[at], parent.visual->red_mask) |
                    Channel(image.rgba[at + 1], parent.visual->green_mask) |
                    Channel(image.rgba[at + 2], parent.visual->blue_mask) | alpha);
    }
  }

  FreePixmap();
  pixmap_ = XCreatePixmap(display, parent_, static_cast<unsigned>(image.width),
                          static_cast<unsigned>(image.height), static_cast<unsigned>(parent.depth));
  GC gc = XCreateGC(display, pixmap_, 0, nullptr);
  XPutImage(display, pixmap_, gc, pixels, 0, 0, 0, 0, static_cast<unsigned>(image.width),
            static_cast<unsigned>(image.height));
  XFreeGC(display, gc);
  XDestroyImage(pixels);  // frees the pixel buffer too

  if (window_ == 0) {
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.background_pixmap = pixmap_;
    attributes.colormap = parent.colormap;
    attributes.border_pixel = 0;
    window_ = XCreateWindow(
        display, parent_, x, y, static_cast<unsigned>(image.width),
        static_cast<unsigned>(image.height), 0, parent.depth, InputOutput, parent.visual,
        CWOverrideRedirect | CWBackPixmap | CWColormap | CWBorderPixel, &attributes);
  } else {
    XSetWindowBackgroundPixmap(display, window_, pixmap_);
    XMoveResizeWindow(display, window_, x, y, static_cast<unsigned>(image.width),
                      static_cast<unsigned>(image.height));
    XClearWindow(display, window_);
  }
  XMapRaised(display, window_);
  XSync(display, False);
  return !Failed();
}

void X11Overlay::Hide() {
  // Whatever went wrong before, a window still there is taken off the screen.
  if (!display_ || xConnectionLost || window_ == 0) return;
  XUnmapWindow(display_.get(), window_);
  FreePixmap();
  XSync(display_.get(), False);
  Failed();
}

bool X11Overlay::Available() {
  if (!off_ && !display_ && !Connect()) off_ = true;
  return !off_;
}

void X11Overlay::FreePixmap() {
  if (pixmap_ == 0) return;
  XFreePixmap(display_.get(), pixmap_);
  pixmap_ = 0;
}

}  // namespace render
