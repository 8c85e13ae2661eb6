/*
 * Keeps named widgets in a vector ordered bottom to top, and Draw paints the visible ones in that
 * order so later pages cover earlier ones. Focus records the delegate it is given. AddPage and
 * RemovePage reuse it to move the focus to the top visible page whenever the pages held the focus
 * before the change. Keys go to a focused page, and mouse actions go to the visible pages under
 * the pointer from the top down.
 */
#include "widgets/pages.h"

#include <algorithm>
#include <utility>

namespace widgets {

std::shared_ptr<Pages> NewPages() {
  return std::make_shared<Pages>();
}

Pages& Pages::AddPage(std::string name, std::shared_ptr<Primitive> item, bool resize,
                      bool visible) {
  // Checked before the change, since removing the focused page would make HasFocus false
  // afterwards.
  const bool hadFocus = HasFocus();
  auto same = std::ranges::find(pages_, name, &page::Name);
  if (same != pages_.end()) pages_.erase(same);
  pages_.push_back({std::move(name), std::move(item), resize, visible});
  // Runs on every add, even for a hidden page or a replacement.
  if (changed_) changed_();
  if (hadFocus) Focus(setFocus_);
  return *this;
}

Pages& Pages::RemovePage(std::string_view name) {
  const bool hadFocus = HasFocus();
  auto found = std::ranges::find(pages_, name, &page::Name);
  if (found != pages_.end()) {
    const bool wasVisible = found->Visible;
    pages_.erase(found);
    if (wasVisible) {
      if (changed_) changed_();
      // Never leave the stack with nothing to show below its top: the top page comes back.
      if (!pages_.empty() &&
          std::none_of(pages_.begin(), pages_.end() - 1, [](const page& p) { return p.Visible; })) {
        pages_.back().Visible = true;
      }
    }
  }
  if (hadFocus) Focus(setFocus_);
  return *this;
}

Pages& Pages::SetChangedFunc(std::function<void()> handler) {
  changed_ = std::move(handler);
  return *this;
}

bool Pages::HasPage(std::string_view name) const {
  return std::ranges::find(pages_, name, &page::Name) != pages_.end();
}

void Pages::Draw(term::Screen& screen) {
  DrawForSubclass(screen, *this);
  for (const page& p : pages_) {
    if (!p.Visible || !p.Item) continue;
    if (p.Resize) {
      const Rect inner = GetInnerRect();
      // Resized pages get the rectangle before every draw, so they follow the pages' own size.
      p.Item->SetRect(inner.x, inner.y, inner.width, inner.height);
    }
    p.Item->Draw(screen);
  }
}

void Pages::Focus(const FocusDelegate& delegate) {
  if (!delegate) return;
  setFocus_ = delegate;
  // Searches from the top; with no visible page holding a widget, the pages take the focus
  // themselves.
  for (auto it = pages_.rbegin(); it != pages_.rend(); ++it) {
    if (it->Visible && it->Item) {
      // Copies: moving the focus blurs and focuses widgets, which may change the pages and
      // the stored delegate while it runs.
      const FocusDelegate moveFocus = setFocus_;
      moveFocus(it->Item);
      return;
    }
  }
  Box::Focus(delegate);
}

bool Pages::HasFocus() const {
  // Hidden pages count too: a focused widget on a hidden page still makes this true.
  for (const page& p : pages_) {
    if (p.Item && p.Item->HasFocus()) return true;
  }
  return Box::HasFocus();
}

InputHandlerFunc Pages::InputHandler() {
  return WrapInputHandler([this](const term::KeyEvent& event, const FocusDelegate& setFocus) {
    // Walks bottom up, so when several pages report the focus, the lowest one gets the key.
    for (const page& p : pages_) {
      if (!p.Item || !p.Item->HasFocus()) continue;
      if (InputHandlerFunc handler = p.Item->InputHandler()) {
        // The handler may remove its own page; the copy keeps the widget alive until it
        // returns.
        const std::shared_ptr<Primitive> target = p.Item;
        handler(event, setFocus);
        return;
      }
    }
  });
}

MouseHandlerFunc Pages::MouseHandler() {
  return WrapMouseHandler([this](MouseAction action, const MouseEvent& event,
                                 const FocusDelegate& setFocus) -> MouseResult {
    // Copies: a handler may add or remove pages.
    std::vector<std::shared_ptr<Primitive>> under;
    for (auto it = pages_.rbegin(); it != pages_.rend(); ++it) {
      if (it->Visible && it->Item && it->Item->GetRect().Contains(event.x, event.y)) {
        under.push_back(it->Item);
      }
    }
    for (const auto& item : under) {
      const MouseHandlerFunc handler = item->MouseHandler();
      if (!handler) continue;
      MouseResult result = handler(action, event, setFocus);
      // A consumed result, capture included, goes straight back; otherwise the action falls
      // through to the page below.
      if (result.consumed) return result;
    }
    return {};
  });
}

}  // namespace widgets
