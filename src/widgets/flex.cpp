#include "widgets/flex.h"

#include <utility>

namespace widgets {

Flex::Flex() {
  SetDontClear(true);
}

std::shared_ptr<Flex> NewFlex() {
  return std::make_shared<Flex>();
}

Flex& Flex::SetDirection(int direction) {
  direction_ = direction;
  return *this;
}

Flex& Flex::SetFullScreen(bool fullScreen) {
  fullScreen_ = fullScreen;
  return *this;
}

Flex& Flex::AddItem(std::shared_ptr<Primitive> item, int fixedSize, int proportion, bool focus) {
  items_.push_back({std::move(item), fixedSize, proportion, focus});
  return *this;
}

void Flex::Draw(term::Screen& screen) {
  // Take the whole screen before drawing the box, so that after a resize the border is
  // drawn where the items go and not at the old size.
  if (fullScreen_) {
    const term::ScreenSize size = screen.Size();
    SetRect(0, 0, size.width, size.height);
  }
  DrawForSubclass(screen, *this);

  const Rect inner = GetInnerRect();
  const bool column = direction_ == FlexColumn;
  int space = column ? inner.width : inner.height;
  int proportionSum = 0;
  for (const flexItem& item : items_) {
    if (item.FixedSize > 0) {
      space -= item.FixedSize;
    } else {
      proportionSum += item.Proportion;
    }
  }

  int position = column ? inner.x : inner.y;
  std::shared_ptr<Primitive> focused;
  for (const flexItem& item : items_) {
    int size = 0;
    if (item.FixedSize > 0) {
      size = item.FixedSize;
    } else if (proportionSum > 0) {
      // Each share is taken from what is left, so the rounding losses all end up in the
      // last proportional item and the items always fill the space exactly.
      size = space * item.Proportion / proportionSum;
      space -= size;
      proportionSum -= item.Proportion;
    }
    if (item.Item) {
      if (column) {
        item.Item->SetRect(position, inner.y, size, inner.height);
      } else {
        item.Item->SetRect(inner.x, position, inner.width, size);
      }
      if (item.Item->HasFocus()) {
        focused = item.Item;
      } else {
        item.Item->Draw(screen);
      }
    }
    position += size;
  }
  if (focused) focused->Draw(screen);
}

void Flex::Focus(const FocusDelegate& delegate) {
  if (delegate) {
    for (const flexItem& item : items_) {
      if (item.Item && item.Focus) {
        delegate(item.Item);
        return;
      }
    }
  }
  Box::Focus(delegate);
}

bool Flex::HasFocus() const {
  for (const flexItem& item : items_) {
    if (item.Item && item.Item->HasFocus()) return true;
  }
  return Box::HasFocus();
}

InputHandlerFunc Flex::InputHandler() {
  return WrapInputHandler([this](const term::KeyEvent& event, const FocusDelegate& setFocus) {
    for (const flexItem& item : items_) {
      if (!item.Item || !item.Item->HasFocus()) continue;
      if (InputHandlerFunc handler = item.Item->InputHandler()) {
        // The handler may change this flex's items; the copy keeps the widget alive until
        // it returns.
        const std::shared_ptr<Primitive> target = item.Item;
        handler(event, setFocus);
        return;
      }
    }
  });
}

MouseHandlerFunc Flex::MouseHandler() {
  return WrapMouseHandler([this](MouseAction action, const MouseEvent& event,
                                 const FocusDelegate& setFocus) -> MouseResult {
    for (const flexItem& item : items_) {
      if (!item.Item || !item.Item->GetRect().Contains(event.x, event.y)) continue;
      const MouseHandlerFunc handler = item.Item->MouseHandler();
      if (!handler) return {};
      // As for keys: the handler may change this flex's items.
      const std::shared_ptr<Primitive> target = item.Item;
      return handler(action, event, setFocus);
    }
    return {};
  });
}

}  // namespace widgets
