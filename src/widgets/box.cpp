/*
 * A box fills its rectangle with the background colour, draws a border in light lines (double
 * lines while the widget holds the focus), prints a title into the top edge and works out the
 * inner rectangle left for content. Draw passes the box itself to DrawForSubclass, whose second
 * argument is the widget whose focus picks the border lines. The inner rectangle comes from the
 * draw function when one is set, else from the border and padding; it is kept from one draw until
 * SetRect moves the box. Keys and mouse actions go through the box's own captures before any
 * wrapped handler sees them.
 */
#include "widgets/box.h"

#include <algorithm>
#include <tuple>
#include <utility>

#include "widgets/borders.h"
#include "widgets/styles.h"
#include "widgets/util.h"

namespace widgets {

// The border style takes the same background as the fill, so the border cells do not stand out
// from the box.
Box::Box()
    : backgroundColor_(Styles.PrimitiveBackgroundColor),
      borderStyle_(term::Style()
                       .WithForeground(Styles.BorderColor)
                       .WithBackground(Styles.PrimitiveBackgroundColor)),
      titleColor_(Styles.TitleColor),
      titleAlign_(AlignCenter) {}

std::shared_ptr<Box> NewBox() {
  return std::make_shared<Box>();
}

Box& Box::SetBorder(bool show) {
  border_ = show;
  return *this;
}

Box& Box::SetTitle(std::string title) {
  title_ = std::move(title);
  return *this;
}

Box& Box::SetTitleAlign(int align) {
  titleAlign_ = align;
  return *this;
}

Box& Box::SetTitleColor(term::Color color) {
  titleColor_ = color;
  return *this;
}

Box& Box::SetBorderColor(term::Color color) {
  borderStyle_ = borderStyle_.WithForeground(color);
  return *this;
}

Box& Box::SetBorderAttributes(term::AttrMask attributes) {
  borderStyle_ = borderStyle_.WithAttributes(attributes);
  return *this;
}

Box& Box::SetBorderPadding(int top, int bottom, int left, int right) {
  paddingTop_ = top;
  paddingBottom_ = bottom;
  paddingLeft_ = left;
  paddingRight_ = right;
  return *this;
}

Box& Box::SetBackgroundColor(term::Color color) {
  backgroundColor_ = color;
  // The border's background follows too, so the border cells match the cleared area.
  borderStyle_ = borderStyle_.WithBackground(color);
  return *this;
}

Box& Box::SetDontClear(bool dontClear) {
  dontClear_ = dontClear;
  return *this;
}

Box& Box::SetDrawFunc(DrawFunc handler) {
  draw_ = std::move(handler);
  return *this;
}

Box& Box::SetInputCapture(InputCapture capture) {
  inputCapture_ = std::move(capture);
  return *this;
}

Box& Box::SetMouseCapture(MouseCapture capture) {
  mouseCapture_ = std::move(capture);
  return *this;
}

Box& Box::SetFocusFunc(FocusHook callback) {
  focus_ = std::move(callback);
  return *this;
}

Box& Box::SetBlurFunc(FocusHook callback) {
  blur_ = std::move(callback);
  return *this;
}

bool Box::InRect(int x, int y) const {
  return x >= x_ && x < x_ + width_ && y >= y_ && y < y_ + height_;
}

// A non-negative innerX_ is the rectangle the last draw recorded. Otherwise it is worked out: with
// a border, x_=0, width_=10 and left and right padding of 1, inner x = 0+1+1 = 2 and width =
// 10-1-1-2 = 6; the width is held at 0 or more.
Rect Box::GetInnerRect() const {
  if (innerX_ >= 0) return {innerX_, innerY_, innerWidth_, innerHeight_};
  const int b = border_ ? 1 : 0;
  return {x_ + b + paddingLeft_, y_ + b + paddingTop_,
          std::max(0, width_ - paddingLeft_ - paddingRight_ - 2 * b),
          std::max(0, height_ - paddingTop_ - paddingBottom_ - 2 * b)};
}

void Box::DrawForSubclass(term::Screen& screen, const Primitive& p) {
  if (width_ <= 0 || height_ <= 0) return;

  if (!dontClear_) {
    const term::Style fill = term::Style().WithBackground(backgroundColor_);
    for (int row = y_; row < y_ + height_; ++row) {
      for (int col = x_; col < x_ + width_; ++col) screen.SetContent(col, row, U' ', {}, fill);
    }
  }

  // Below 2 by 2 cells the right column is the left one (right == x_), so corners and edges would
  // land on each other.
  if (border_ && width_ >= 2 && height_ >= 2) {
    const bool focused = p.HasFocus();
    const char32_t horizontal = focused ? Borders.HorizontalFocus : Borders.Horizontal;
    const char32_t vertical = focused ? Borders.VerticalFocus : Borders.Vertical;
    const char32_t topLeft = focused ? Borders.TopLeftFocus : Borders.TopLeft;
    const char32_t topRight = focused ? Borders.TopRightFocus : Borders.TopRight;
    const char32_t bottomLeft = focused ? Borders.BottomLeftFocus : Borders.BottomLeft;
    const char32_t bottomRight = focused ? Borders.BottomRightFocus : Borders.BottomRight;
    const int right = x_ + width_ - 1;
    const int bottom = y_ + height_ - 1;
    for (int col = x_ + 1; col < right; ++col) {
      screen.SetContent(col, y_, horizontal, {}, borderStyle_);
      screen.SetContent(col, bottom, horizontal, {}, borderStyle_);
    }
    for (int row = y_ + 1; row < bottom; ++row) {
      screen.SetContent(x_, row, vertical, {}, borderStyle_);
      screen.SetContent(right, row, vertical, {}, borderStyle_);
    }
    screen.SetContent(x_, y_, topLeft, {}, borderStyle_);
    screen.SetContent(right, y_, topRight, {}, borderStyle_);
    screen.SetContent(x_, bottom, bottomLeft, {}, borderStyle_);
    screen.SetContent(right, bottom, bottomRight, {}, borderStyle_);

    // Two of the width go to the corners, which leaves width_-2 cells for the title.
    if (!title_.empty() && width_ >= 4) {
      const PrintResult printed =
          Print(screen, title_, x_ + 1, y_, width_ - 2, titleAlign_, titleColor_);
      // A cut title ends in "…" so that the user sees there is more; it keeps the colour the
      // title had in that cell.
      if (printed.bytes > 0 && printed.bytes < static_cast<int>(title_.size())) {
        // Takes the foreground of the last cell before the top-right corner.
        const term::Color fg = screen.GetContent(right - 1, y_).style.Foreground();
        Print(screen, "\u2026", right - 1, y_, 1, AlignLeft, fg);
      }
    }
  }

  if (draw_) {
    // The draw function gets the whole outer rectangle and returns the inner one, which
    // GetInnerRect reports until SetRect.
    const Rect inner = draw_(screen, x_, y_, width_, height_);
    innerX_ = inner.x;
    innerY_ = inner.y;
    innerWidth_ = inner.width;
    innerHeight_ = inner.height;
  } else {
    // Resetting to -1 first makes GetInnerRect compute from the border and padding instead of
    // returning the rectangle kept from the previous draw.
    innerX_ = -1;
    const Rect inner = GetInnerRect();
    innerX_ = inner.x;
    innerY_ = inner.y;
    innerWidth_ = inner.width;
    innerHeight_ = inner.height;
  }
}

// A capture may swallow the key (nothing returned) or hand on another one. Box::InputHandler wraps
// nullptr, so on a plain box only the capture runs.
InputHandlerFunc Box::WrapInputHandler(InputHandlerFunc inputHandler) {
  return [this, inputHandler = std::move(inputHandler)](const term::KeyEvent& event,
                                                        const FocusDelegate& setFocus) {
    std::optional<term::KeyEvent> passed = event;
    if (inputCapture_) passed = inputCapture_(event);
    if (passed && inputHandler) inputHandler(*passed, setFocus);
  };
}

MouseHandlerFunc Box::WrapMouseHandler(MouseHandlerFunc mouseHandler) {
  return
      [this, mouseHandler = std::move(mouseHandler)](MouseAction action, const MouseEvent& event,
                                                     const FocusDelegate& setFocus) -> MouseResult {
        std::optional<MouseEvent> passed = event;
        if (mouseCapture_) std::tie(action, passed) = mouseCapture_(action, event);
        // A swallowed action counts as consumed, which the application's routing takes as a frame
        // being due.
        if (!passed) return {.consumed = true, .capture = nullptr};
        if (mouseHandler) return mouseHandler(action, *passed, setFocus);
        return {};
      };
}

// The hook runs before the flag is cleared, so it still sees HasFocus() as true.
void Box::Blur() {
  if (blur_) blur_();
  hasFocus_ = false;
}

void Box::Draw(term::Screen& screen) {
  DrawForSubclass(screen, *this);
}

// The delegate is not used: a plain box keeps the focus itself. The flag is set before the hook
// runs, so the hook already sees the box focused.
void Box::Focus(const FocusDelegate& /*delegate*/) {
  hasFocus_ = true;
  if (focus_) focus_();
}

Rect Box::GetRect() const {
  return {x_, y_, width_, height_};
}

bool Box::HasFocus() const {
  return hasFocus_;
}

InputHandlerFunc Box::InputHandler() {
  return WrapInputHandler(nullptr);
}

MouseHandlerFunc Box::MouseHandler() {
  return WrapMouseHandler(nullptr);
}

void Box::SetRect(int x, int y, int width, int height) {
  x_ = x;
  y_ = y;
  width_ = width;
  height_ = height;
  // A move or resize throws away the inner rectangle kept from the last draw.
  innerX_ = -1;
}

}  // namespace widgets
