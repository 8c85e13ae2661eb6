/*
 * Keeps the entries as shared listItem records in display order, with currentItem_ as the
 * highlighted index that inserts and selections keep in range. Setters only store options that
 * Draw reads. Draw moves itemOffset_ so the highlight is on screen, prints each entry with an
 * optional shortcut column, then recolours the highlighted row in the grid it has just drawn. The
 * changed handler fires through TellChanged when the highlight moves or the first entry arrives.
 * The key handler moves the highlight through SetCurrentItem, so key moves notify as well.
 */
#include "widgets/list.h"

#include <algorithm>

#include "widgets/styles.h"
#include "widgets/util.h"

namespace widgets {

std::shared_ptr<List> NewList() {
  return std::make_shared<List>();
}

List::List()
    : mainTextColor_(Styles.PrimaryTextColor),
      secondaryTextColor_(Styles.TertiaryTextColor),
      shortcutColor_(Styles.SecondaryTextColor),
      selectedTextColor_(Styles.PrimitiveBackgroundColor),
      selectedBackgroundColor_(Styles.PrimaryTextColor) {}

List& List::ShowSecondaryText(bool show) {
  showSecondaryText_ = show;
  return *this;
}
List& List::SetMainTextColor(term::Color color) {
  mainTextColor_ = color;
  return *this;
}
List& List::SetSecondaryTextColor(term::Color color) {
  secondaryTextColor_ = color;
  return *this;
}
List& List::SetSelectedTextColor(term::Color color) {
  selectedTextColor_ = color;
  return *this;
}
List& List::SetSelectedBackgroundColor(term::Color color) {
  selectedBackgroundColor_ = color;
  return *this;
}
List& List::SetHighlightFullLine(bool highlight) {
  highlightFullLine_ = highlight;
  return *this;
}
List& List::SetSelectedFocusOnly(bool focusOnly) {
  selectedFocusOnly_ = focusOnly;
  return *this;
}
List& List::SetWrapAround(bool wrapAround) {
  wrapAround_ = wrapAround;
  return *this;
}
List& List::SetChangedFunc(ListItemFunc handler) {
  changed_ = std::move(handler);
  return *this;
}
List& List::SetSelectedFunc(ListItemFunc handler) {
  selected_ = std::move(handler);
  return *this;
}
List& List::SetDoneFunc(std::function<void()> handler) {
  done_ = std::move(handler);
  return *this;
}

// itemOffset_ is left as it is, but the next Draw pulls it back to 0 because currentItem_ is then
// below it; no changed handler runs.
List& List::Clear() {
  items_.clear();
  currentItem_ = 0;
  return *this;
}

List& List::AddItem(std::string mainText, std::string secondaryText, char32_t shortcut,
                    std::function<void()> selected) {
  return InsertItem(-1, std::move(mainText), std::move(secondaryText), shortcut,
                    std::move(selected));
}

List& List::InsertItem(int index, std::string mainText, std::string secondaryText,
                       char32_t shortcut, std::function<void()> selected) {
  // With 3 entries, -1 becomes 3 (append) and -2 becomes 2 (before the last); anything past either
  // end is clamped to 0 or 3.
  const int count = GetItemCount();
  if (index < 0) {
    index += count + 1;
  }
  index = std::clamp(index, 0, count);
  // Inserting at or before the highlighted entry shifts its index: current 1, insert at 0, current
  // becomes 2. On an empty list both are 0, so it stays 0.
  if (currentItem_ < count && currentItem_ >= index) {
    ++currentItem_;
  }
  auto item = std::make_shared<listItem>(
      listItem{std::move(mainText), std::move(secondaryText), shortcut, std::move(selected)});
  items_.insert(items_.begin() + index, std::move(item));
  // The first entry becomes highlighted without going through SetCurrentItem, so the changed
  // handler is told here.
  if (items_.size() == 1) {
    TellChanged(0);
  }
  return *this;
}

List& List::SetCurrentItem(int index) {
  const int count = GetItemCount();
  // -1 picks the last entry. On an empty list count - 1 is -1, so the result is 0, and TellChanged
  // ignores that index.
  if (index < 0) {
    index += count;
  }
  index = std::max(std::min(index, count - 1), 0);
  // The handler runs before currentItem_ is stored, so GetCurrentItem inside it still returns the
  // previous index.
  if (index != currentItem_) {
    TellChanged(index);
  }
  currentItem_ = index;
  return *this;
}

std::pair<std::string, std::string> List::GetItemText(int index) const {
  if (index < 0 || index >= GetItemCount()) {
    return {};
  }
  const listItem& item = *items_[static_cast<std::size_t>(index)];
  return {item.MainText, item.SecondaryText};
}

void List::TellChanged(int index) const {
  if (!changed_ || index < 0 || index >= GetItemCount()) {
    return;
  }
  const listItem& item = *items_[static_cast<std::size_t>(index)];
  changed_(index, item.MainText, item.SecondaryText, item.Shortcut);
}

void List::Draw(term::Screen& screen) {
  DrawForSubclass(screen, *this);
  const Rect inner = GetInnerRect();
  const int X = inner.x;
  const int W = inner.width;
  const int bottom = std::min(inner.y + inner.height, screen.Size().height);
  const int linesPerItem = showSecondaryText_ ? 2 : 1;
  const int shownItems = std::max(inner.height / linesPerItem, 1);

  // Scrolls as little as needed: height 6 with secondary text shows 3 entries, so current 5 at
  // offset 0 sets the offset to 3 and entries 3 to 5 show.
  if (currentItem_ < itemOffset_) {
    itemOffset_ = currentItem_;
  } else if (currentItem_ - itemOffset_ >= shownItems) {
    itemOffset_ = currentItem_ + 1 - shownItems;
  }

  // Shortcuts take a column of their own when any entry has one.
  const bool shortcuts = std::any_of(items_.begin(), items_.end(),
                                     [](const auto& item) { return item->Shortcut != 0; });
  const int textX = shortcuts ? X + 4 : X;
  const int textW = shortcuts ? std::max(W - 4, 0) : W;

  overflowing_ = false;
  const term::Style plain;
  int line = inner.y;
  for (int index = itemOffset_; index < GetItemCount() && line < bottom; ++index) {
    const listItem& item = *items_[static_cast<std::size_t>(index)];
    if (item.Shortcut != 0) {
      std::string mark = "(";
      // Only ASCII shortcuts print as themselves; any other shows as '?'.
      mark += static_cast<char>(item.Shortcut < 0x80 ? item.Shortcut : U'?');
      mark += ")";
      printWithStyle(screen, mark, X, line, 0, 4, AlignLeft, plain.WithForeground(shortcutColor_),
                     true);
    }
    const StyledPrintResult printed =
        printWithStyle(screen, item.MainText, textX, line, horizontalOffset_, textW, AlignLeft,
                       plain.WithForeground(mainTextColor_), true);
    // Recomputed on every draw: true if any drawn main text is wider than the space left after the
    // horizontal offset.
    overflowing_ = overflowing_ || TaggedStringWidth(item.MainText) - horizontalOffset_ > textW;

    // The highlight recolours cells already drawn. Without full-line highlighting it covers only
    // textX up to the printed width of the main text.
    if (index == currentItem_ && (!selectedFocusOnly_ || HasFocus())) {
      const int from = highlightFullLine_ ? X : textX;
      const int to = highlightFullLine_ ? X + W : textX + printed.width;
      for (int px = from; px < to; ++px) {
        const term::CellContent cell = screen.GetContent(px, line);
        term::Style style = cell.style.WithBackground(selectedBackgroundColor_);
        if (cell.style.Foreground() == mainTextColor_) {
          style = style.WithForeground(selectedTextColor_);  // tagged colours keep theirs
        }
        screen.SetContent(px, line, cell.main, cell.combining, style);
      }
    }
    ++line;
    if (showSecondaryText_) {
      // A secondary line that would fall below the bottom ends the loop instead of being drawn.
      if (line >= bottom) {
        break;
      }
      printWithStyle(screen, item.SecondaryText, textX, line, horizontalOffset_, textW, AlignLeft,
                     plain.WithForeground(secondaryTextColor_), true);
      ++line;
    }
  }
}

InputHandlerFunc List::InputHandler() {
  // The drop-down's keys are handled by its input field; these serve a list with the focus.
  return WrapInputHandler([this](const term::KeyEvent& event, const FocusDelegate&) {
    const int count = GetItemCount();
    // Escape reaches done_ even when the list is empty.
    if (event.key == term::Key::kEscape) {
      if (done_) {
        done_();
      }
      return;
    }
    if (count == 0) {
      return;
    }
    int index = currentItem_;
    switch (event.key) {
      case term::Key::kDown:
        // At the last entry Down goes to 0 with wrapAround_ and otherwise stays; Up mirrors this
        // at the first entry.
        index = index + 1 >= count ? (wrapAround_ ? 0 : count - 1) : index + 1;
        break;
      case term::Key::kUp:
        index = index - 1 < 0 ? (wrapAround_ ? count - 1 : 0) : index - 1;
        break;
      case term::Key::kHome:
        index = 0;
        break;
      case term::Key::kEnd:
        index = count - 1;
        break;
      case term::Key::kEnter: {
        const listItem& item = *items_[static_cast<std::size_t>(index)];
        // The entry's own callback runs before the list-wide selected_ handler; neither moves the
        // highlight.
        if (item.Selected) {
          item.Selected();
        }
        if (selected_) {
          selected_(index, item.MainText, item.SecondaryText, item.Shortcut);
        }
        return;
      }
      default:
        return;
    }
    SetCurrentItem(index);
  });
}

}  // namespace widgets
