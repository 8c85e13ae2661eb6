#pragma once

// Box: the base every widget embeds. It owns the widget's rectangle, background, optional
// border with a title, padding, the inner rectangle left for content, the focus flag, and
// the hooks through which the program changes a widget's behaviour without deriving a new
// widget: a draw hook, an input capture and a mouse capture.
//
// A widget derives from Box, overrides Draw (calling DrawForSubclass with itself first, so
// that the border shows the focus of the whole widget) and InputHandler (built with
// WrapInputHandler, so that the input capture sees every key first), and keeps the box's
// Focus, Blur, HasFocus, GetRect and SetRect.
//
// Event-loop thread only, like every widget; no lock of its own.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "term/color.h"
#include "term/event.h"
#include "term/screen.h"
#include "term/style.h"
#include "widgets/primitive.h"

namespace widgets {

// Called when a box gains or loses the focus.
using FocusHook = std::function<void()>;
// Sees every key before the widget: returns the key to hand on (possibly another one), or
// nothing to swallow it.
using InputCapture = std::function<std::optional<term::KeyEvent>(const term::KeyEvent&)>;
// Draws extra content after the box (screen, x, y, width, height) and returns the inner
// rectangle that the widget's own content is to use.
using DrawFunc = std::function<Rect(term::Screen&, int, int, int, int)>;
// Sees every mouse event before the widget: returns the action and the event to hand on,
// or no event to swallow it.
using MouseCapture = std::function<std::pair<MouseAction, std::optional<MouseEvent>>(
    MouseAction, const MouseEvent&)>;

class Box : public Primitive {
 public:
  // A box at (0, 0), 15 × 10, without border, padding, title or hooks, in the theme's
  // colours as they are now (Styles is read here, not at draw time).
  Box();
  ~Box() override = default;
  Box(const Box&) = delete;
  Box& operator=(const Box&) = delete;

  Box& SetBorder(bool show);
  Box& SetTitle(std::string title);
  Box& SetTitleAlign(int align);
  Box& SetTitleColor(term::Color color);
  Box& SetBorderColor(term::Color color);
  Box& SetBorderAttributes(term::AttrMask attributes);
  Box& SetBorderPadding(int top, int bottom, int left, int right);
  // Sets the fill colour and the background of the border glyphs.
  Box& SetBackgroundColor(term::Color color);
  // True: the rectangle is not filled before drawing, so what lies beneath shows through.
  Box& SetDontClear(bool dontClear);
  Box& SetDrawFunc(DrawFunc handler);
  Box& SetInputCapture(InputCapture capture);
  Box& SetMouseCapture(MouseCapture capture);
  Box& SetFocusFunc(FocusHook callback);
  Box& SetBlurFunc(FocusHook callback);

  bool GetBorder() const { return border_; }
  const std::string& GetTitle() const { return title_; }
  term::Color GetBackgroundColor() const { return backgroundColor_; }
  term::Style GetBorderStyle() const { return borderStyle_; }
  bool GetDontClear() const { return dontClear_; }
  const DrawFunc& GetDrawFunc() const { return draw_; }
  const InputCapture& GetInputCapture() const { return inputCapture_; }
  const MouseCapture& GetMouseCapture() const { return mouseCapture_; }

  // True if (x, y) lies inside the rectangle.
  bool InRect(int x, int y) const;
  // The inner rectangle of the last draw; before the first draw after SetRect, the one the
  // border and padding leave (never of negative size).
  Rect GetInnerRect() const;

  // Draws the box part of widget `p`: background, border (with the focus glyphs when `p`
  // has the focus), title, then the draw hook. Stores the inner rectangle.
  void DrawForSubclass(term::Screen& screen, const Primitive& p);

  // A key handler that runs the input capture first and hands what it returns (if
  // anything) to `inputHandler` (if any).
  InputHandlerFunc WrapInputHandler(InputHandlerFunc inputHandler);
  // The mouse counterpart of WrapInputHandler.
  MouseHandlerFunc WrapMouseHandler(MouseHandlerFunc mouseHandler);

  void Blur() override;
  void Draw(term::Screen& screen) override;
  // Sets the focus flag and runs the focus hook; the delegate is not used.
  void Focus(const FocusDelegate& delegate) override;
  Rect GetRect() const override;
  bool HasFocus() const override;
  // A bare box only runs its input capture.
  InputHandlerFunc InputHandler() override;
  MouseHandlerFunc MouseHandler() override;
  // Places the box and forgets the inner rectangle of the last draw.
  void SetRect(int x, int y, int width, int height) override;

 private:
  int x_ = 0;
  int y_ = 0;
  int width_ = 15;
  int height_ = 10;
  // Inner rectangle of the last draw; innerX_ below 0 marks it as not computed.
  int innerX_ = -1;
  int innerY_ = 0;
  int innerWidth_ = 0;
  int innerHeight_ = 0;
  int paddingTop_ = 0;
  int paddingBottom_ = 0;
  int paddingLeft_ = 0;
  int paddingRight_ = 0;
  term::Color backgroundColor_;
  bool dontClear_ = false;
  bool border_ = false;
  term::Style borderStyle_;
  std::string title_;
  term::Color titleColor_;
  int titleAlign_;
  bool hasFocus_ = false;
  FocusHook focus_;
  FocusHook blur_;
  InputCapture inputCapture_;
  DrawFunc draw_;
  MouseCapture mouseCapture_;
};

// A new box with the defaults above.
std::shared_ptr<Box> NewBox();

}  // namespace widgets
