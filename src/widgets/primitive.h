#pragma once

// The contract every widget fulfils, through which the application object and the
// containers handle widgets without knowing their kind.
//
// Widgets are shared: a container holds its children, the application holds the root and
// the focused widget, and the program keeps the ones it talks to, all as
// std::shared_ptr<Primitive>. Every operation runs on the event loop (drawing under the
// application's lock); a widget keeps no lock of its own.

#include <functional>
#include <memory>
#include <utility>

#include "term/event.h"
#include "term/screen.h"

namespace widgets {

class Primitive;

// A rectangle in cells.
struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;

  // True if the cell (px, py) lies inside; never for an empty rectangle.
  bool Contains(int px, int py) const {
    return px >= x && px < x + width && py >= y && py < y + height;
  }

  friend bool operator==(const Rect&, const Rect&) = default;
};

// Moves the application's focus to the given widget. Handed to Focus (so that a container
// can pass the focus on to a child) and to key handlers (so that a key can move it).
using FocusDelegate = std::function<void(std::shared_ptr<Primitive>)>;

// A widget's key handler: the key and the means to move the focus. Empty means the widget
// takes no keys.
using InputHandlerFunc = std::function<void(const term::KeyEvent&, const FocusDelegate&)>;

// Mouse actions a mouse handler may receive. The application makes them from the terminal's
// reports: a press is a Down, a release an Up, a wheel notch a Scroll, and a second press
// close in time and place to the first also a DoubleClick. No Click is made: widgets act on
// the press, as terminal programs do.
enum class MouseAction {
  kMove,
  kLeftDown,
  kLeftUp,
  kLeftClick,
  kLeftDoubleClick,
  kMiddleDown,
  kMiddleUp,
  kMiddleClick,
  kMiddleDoubleClick,
  kRightDown,
  kRightUp,
  kRightClick,
  kRightDoubleClick,
  kScrollUp,
  kScrollDown,
  kScrollLeft,
  kScrollRight,
};

// Where the pointer is, in screen cells, and which buttons are held (bit 0 left, bit 1
// middle, bit 2 right).
struct MouseEvent {
  int x = 0;
  int y = 0;
  unsigned buttons = 0;
  term::ModMask mods = term::ModMask::kNone;

  friend bool operator==(const MouseEvent&, const MouseEvent&) = default;
};

// What a mouse handler reports: whether it used the event, and the widget that is to
// receive the following mouse events directly (none: no capture).
struct MouseResult {
  bool consumed = false;
  std::shared_ptr<Primitive> capture;
};

using MouseHandlerFunc =
    std::function<MouseResult(MouseAction, const MouseEvent&, const FocusDelegate&)>;

class Primitive {
 public:
  virtual ~Primitive() = default;

  // The widget loses the focus.
  virtual void Blur() = 0;
  // Draws the widget into the screen's cell grid, within its rectangle.
  virtual void Draw(term::Screen& screen) = 0;
  // The widget receives the focus; a container may hand it on to a child through
  // `delegate` (which may be empty when nobody can move the focus).
  virtual void Focus(const FocusDelegate& delegate) = 0;
  virtual Rect GetRect() const = 0;
  // True if the widget or a widget inside it has the focus.
  virtual bool HasFocus() const = 0;
  // The key handler, or an empty function. The handler refers to the widget, which must
  // outlive it.
  virtual InputHandlerFunc InputHandler() = 0;
  // The mouse handler, or an empty function. Containers hand the action to the child under
  // the pointer; the result says whether some widget used it.
  virtual MouseHandlerFunc MouseHandler() = 0;
  virtual void SetRect(int x, int y, int width, int height) = 0;
};

}  // namespace widgets
