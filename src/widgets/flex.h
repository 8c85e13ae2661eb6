#pragma once

// Flex: lays out a list of widgets side by side (FlexColumn) or one above the other
// (FlexRow), with fixed sizes and proportional shares of what the fixed ones leave. Owns
// (shares) its items; an item without a widget is an empty spacer that takes its share
// and draws nothing. The focused item is drawn last, so that what it draws beyond its own
// rectangle (a drop-down) lies on top of its siblings.
//
// Event-loop thread only, like every widget; no lock of its own.

#include <memory>
#include <vector>

#include "term/screen.h"
#include "widgets/box.h"
#include "widgets/primitive.h"

namespace widgets {

// Items stacked top to bottom; sizes count rows.
inline constexpr int FlexRow = 0;
// Items side by side left to right; sizes count columns.
inline constexpr int FlexColumn = 1;

struct flexItem {
  std::shared_ptr<Primitive> Item;  // none: a spacer
  int FixedSize = 0;                // cells; 0 or less makes the item proportional
  int Proportion = 0;               // share of the cells the fixed items leave
  bool Focus = false;               // takes the focus when the flex receives it
};

class Flex : public Box {
 public:
  // Direction FlexColumn, no items, and a box that does not clear its rectangle, so that
  // an empty flex leaves what lies beneath it alone.
  Flex();

  Flex& SetDirection(int direction);
  // True: the flex covers the whole screen at every draw.
  Flex& SetFullScreen(bool fullScreen);
  // Appends an item; `item` may be null for a spacer.
  Flex& AddItem(std::shared_ptr<Primitive> item, int fixedSize, int proportion, bool focus);

  int GetDirection() const { return direction_; }
  const std::vector<flexItem>& GetItems() const { return items_; }

  // Places and draws the items, the focused one last.
  void Draw(term::Screen& screen) override;
  // Hands the focus to the first item marked to take it, else takes it itself.
  void Focus(const FocusDelegate& delegate) override;
  bool HasFocus() const override;
  // Passes the key to the first focused item that takes keys.
  InputHandlerFunc InputHandler() override;
  // Passes the mouse action to the item under the pointer.
  MouseHandlerFunc MouseHandler() override;

 private:
  std::vector<flexItem> items_;
  int direction_ = FlexColumn;
  bool fullScreen_ = false;
};

std::shared_ptr<Flex> NewFlex();

}  // namespace widgets
