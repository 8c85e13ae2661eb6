// Routing keys and the mouse: through the captures and the root to the focused widget, or
// to the widget under the pointer, with double clicks told from two clicks.

#include "widgets/application.h"

#include <memory>
#include <mutex>
#include <utility>

namespace widgets {

bool Application::HandleKey(term::KeyEvent key) {
  std::shared_ptr<Primitive> root;
  KeyCapture capture;
  {
    std::shared_lock lock(mutex_);
    root = root_;
    capture = inputCapture_;
  }

  bool drawDue = false;
  if (capture) {
    auto passed = capture(key);
    if (!passed) return true;
    key = *passed;
    drawDue = true;
  }
  // Ctrl-C always quits, whatever has the focus; no widget sees it.
  if (key.key == term::Key::kCtrlC) {
    Stop();
    return false;
  }
  if (root && root->HasFocus()) {
    if (auto handler = root->InputHandler()) {
      handler(key, [this](std::shared_ptr<Primitive> p) { SetFocus(std::move(p)); });
      drawDue = true;
    }
  }
  return drawDue;
}

namespace {

// The action of a report on its own: a press, a release, a wheel notch or a move.
MouseAction ActionOf(const term::MouseEvent& mouse) {
  using term::MouseButton;
  switch (mouse.button) {
    case MouseButton::kLeft:
      return mouse.motion ? MouseAction::kMove
                          : (mouse.released ? MouseAction::kLeftUp : MouseAction::kLeftDown);
    case MouseButton::kMiddle:
      return mouse.motion ? MouseAction::kMove
                          : (mouse.released ? MouseAction::kMiddleUp : MouseAction::kMiddleDown);
    case MouseButton::kRight:
      return mouse.motion ? MouseAction::kMove
                          : (mouse.released ? MouseAction::kRightUp : MouseAction::kRightDown);
    case MouseButton::kWheelUp:
      return MouseAction::kScrollUp;
    case MouseButton::kWheelDown:
      return MouseAction::kScrollDown;
    case MouseButton::kWheelLeft:
      return MouseAction::kScrollLeft;
    case MouseButton::kWheelRight:
      return MouseAction::kScrollRight;
    case MouseButton::kNone:
      break;
  }
  return MouseAction::kMove;
}

MouseAction DoubleClickOf(term::MouseButton button) {
  switch (button) {
    case term::MouseButton::kMiddle:
      return MouseAction::kMiddleDoubleClick;
    case term::MouseButton::kRight:
      return MouseAction::kRightDoubleClick;
    default:
      return MouseAction::kLeftDoubleClick;
  }
}

// The buttons held, as a widget's mouse event gives them (bit 0 left, 1 middle, 2 right).
unsigned ButtonsOf(const term::MouseEvent& mouse) {
  if (mouse.released) return 0;
  switch (mouse.button) {
    case term::MouseButton::kLeft:
      return 1;
    case term::MouseButton::kMiddle:
      return 2;
    case term::MouseButton::kRight:
      return 4;
    default:
      return 0;
  }
}

bool IsButtonPress(const term::MouseEvent& mouse) {
  return !mouse.released && !mouse.motion &&
         (mouse.button == term::MouseButton::kLeft || mouse.button == term::MouseButton::kMiddle ||
          mouse.button == term::MouseButton::kRight);
}

}  // namespace

bool Application::HandleMouse(const term::MouseEvent& mouse) {
  const MouseEvent event{
      .x = mouse.x, .y = mouse.y, .buttons = ButtonsOf(mouse), .mods = mouse.mods};
  bool drawDue = RouteMouse(ActionOf(mouse), event);
  // The press first, then the double click it completes: a widget that selects on the press
  // has done so when the double click opens what is selected.
  if (IsButtonPress(mouse) && DoubleClick(mouse)) {
    drawDue = RouteMouse(DoubleClickOf(mouse.button), event) || drawDue;
  }
  return drawDue;
}

bool Application::DoubleClick(const term::MouseEvent& press) {
  // The same line and a column's slack: a hand on a mouse moves a little between the two
  // presses, and a row is what the user aims at. The time is the reports' own, so a loop
  // that was busy in between does not turn a double click into two single ones.
  const bool isDouble = lastPress_ && lastPress_->button == press.button &&
                        lastPress_->y == press.y && std::abs(lastPress_->x - press.x) <= 1 &&
                        press.when >= lastPress_->when &&
                        press.when - lastPress_->when <= kDoubleClickInterval;
  // A third press starts afresh rather than making a second double click.
  if (isDouble) {
    lastPress_.reset();
  } else {
    lastPress_ = press;
  }
  return isDouble;
}

bool Application::RouteMouse(MouseAction action, MouseEvent event) {
  std::shared_ptr<Primitive> root;
  MouseCapture capture;
  {
    std::shared_lock lock(mutex_);
    root = root_;
    capture = mouseCapture_;
  }
  if (capture) {
    auto [captured, passed] = capture(action, event);
    if (!passed) return true;
    action = captured;
    event = *passed;
  }
  if (!root) return false;
  const MouseHandlerFunc handler = root->MouseHandler();
  if (!handler) return false;
  return handler(action, event, [this](std::shared_ptr<Primitive> p) { SetFocus(std::move(p)); })
      .consumed;
}

}  // namespace widgets
