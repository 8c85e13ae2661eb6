#pragma once

// Pictures laid over the terminal's window under X11: one borderless child window that the
// window manager leaves alone (override-redirect), inside the terminal's window, holding the
// picture as its background so that the X server repaints it by itself whenever it is
// uncovered.
//
// The terminal's window is $WINDOWID when that names a window (terminals export it), else
// the window the window manager calls active, found at the first picture and kept.
//
// Nothing here ends the program: without an X server or a window Show answers false, and
// pictures stay off once the server is gone. Any other X error costs the picture of the
// moment only: Show answers false, its window goes, and the next Show starts anew.
//
// Owns its connection to the X server, the window and the picture's pixmap; the destructor
// removes them. One thread only (the renderer's task) may use an overlay.

#include <memory>

#include "render/image.h"

struct _XDisplay;

namespace render {

// Owns an Xlib display connection.
struct XDisplayDeleter {
  void operator()(_XDisplay* display) const;
};
using XDisplayPtr = std::unique_ptr<_XDisplay, XDisplayDeleter>;

class X11Overlay {
 public:
  X11Overlay() = default;
  ~X11Overlay();
  X11Overlay(const X11Overlay&) = delete;
  X11Overlay& operator=(const X11Overlay&) = delete;

  // Shows `image` with its top-left corner at pixel (x, y) of the terminal's window,
  // connecting on first use. False when nothing could be shown.
  bool Show(const Image& image, int x, int y);
  // Takes the picture off the window (it stays ready for the next Show).
  void Hide();
  // Whether pictures can show at all: an X server and the terminal's window, connecting on
  // first use.
  bool Available();

 private:
  // Connects and finds the terminal's window; false when either fails.
  bool Connect();
  // Whether an X error came since the last check; a broken connection turns pictures off,
  // any other error takes our window away (DropWindow).
  bool Failed();
  // Destroys our window and its picture, whatever state an error left them in.
  void DropWindow();
  void FreePixmap();

  XDisplayPtr display_;
  unsigned long parent_ = 0;  // the terminal's window
  unsigned long window_ = 0;  // ours, inside it; 0 until the first picture
  unsigned long pixmap_ = 0;  // the picture shown, 0 when none
  bool off_ = false;          // no server, no window, or the connection broke: pictures stay off
};

}  // namespace render
