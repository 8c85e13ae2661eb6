#pragma once

// Helpers for the layout tests: a widget that shows where it was placed and what it
// received, and a stand-in for the application's focus handling.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "term/memory_screen.h"
#include "widgets/box.h"
#include "widgets/primitive.h"

namespace layout_test {

// Fills its inner rectangle with its label character, and logs every draw (into a log that
// several probes may share, to check the drawing order) and every key it handles.
class Probe : public widgets::Box {
 public:
  Probe(char label, std::shared_ptr<std::vector<char>> drawLog)
      : label_(label), drawLog_(std::move(drawLog)) {}

  void Draw(term::Screen& screen) override {
    DrawForSubclass(screen, *this);
    const widgets::Rect r = GetInnerRect();
    if (r.width <= 0 || r.height <= 0) return;
    drawLog_->push_back(label_);
    for (int y = r.y; y < r.y + r.height; ++y) {
      for (int x = r.x; x < r.x + r.width; ++x) {
        screen.SetContent(x, y, static_cast<char32_t>(label_), {}, term::Style());
      }
    }
  }

  widgets::InputHandlerFunc InputHandler() override {
    return WrapInputHandler([this](const term::KeyEvent& event, const widgets::FocusDelegate&) {
      keys.push_back(event);
    });
  }

  std::vector<term::KeyEvent> keys;

 private:
  char label_;
  std::shared_ptr<std::vector<char>> drawLog_;
};

// Moves the focus the way the application does: blur the old widget, remember the new
// one, then let it hand the focus on through a delegate that comes back here.
class FocusTracker {
 public:
  void SetFocus(std::shared_ptr<widgets::Primitive> p) {
    if (focus_) focus_->Blur();
    focus_ = p;
    ++moves_;
    if (p) p->Focus(Delegate());
  }

  widgets::FocusDelegate Delegate() {
    return [this](std::shared_ptr<widgets::Primitive> next) { SetFocus(std::move(next)); };
  }

  const std::shared_ptr<widgets::Primitive>& Focused() const { return focus_; }
  int Moves() const { return moves_; }

 private:
  std::shared_ptr<widgets::Primitive> focus_;
  int moves_ = 0;
};

// The screen as text rows, for comparing whole pictures.
inline std::vector<std::string> Rows(term::MemoryScreen& screen) {
  std::vector<std::string> rows;
  for (int y = 0; y < screen.Size().height; ++y) rows.push_back(screen.RowText(y));
  return rows;
}

inline term::KeyEvent Rune(char32_t c) {
  return {.key = term::Key::kRune, .ch = c};
}

}  // namespace layout_test
