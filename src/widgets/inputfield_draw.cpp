// The input field's draw: the label, the field with its text scrolled to the cursor (laid out
// before it is painted), and the open drop-down placed below or above it.

#include "widgets/inputfield.h"

#include <algorithm>

#include "widgets/util.h"

namespace widgets {

void InputField::Draw(term::Screen& screen) {
  DrawForSubclass(screen, *this);
  const Rect inner = GetInnerRect();
  // The box was drawn first so that its inner rectangle is current; with no room left, neither the
  // drop-down nor the cursor is drawn.
  if (inner.height < 1 || inner.width < 1) {
    return;
  }
  fieldX_ = DrawLabel(screen, inner);
  const int room = inner.x + inner.width - fieldX_;
  // Example: inner.x 2, width 30, label ending at 12: room is 20; fieldWidth_ 8 gives 8, while 0
  // or 40 give 20.
  const int fieldWidth = fieldWidth_ == 0 ? room : std::min(fieldWidth_, room);
  const int cursorX = DrawField(screen, inner.y, fieldWidth);
  DrawDropDown(screen, inner.y);
  if (HasFocus()) {
    screen.ShowCursor(cursorX, inner.y);
  }
}

int InputField::DrawLabel(term::Screen& screen, const Rect& inner) const {
  // The label keeps the background beneath it unless its style brings one.
  const bool keepBackground = labelStyle_.Background().IsDefault();
  // A set width reserves that many cells, capped at the inner width, even when the label text is
  // shorter.
  if (labelWidth_ > 0) {
    const int labelWidth = std::min(labelWidth_, inner.width);
    printWithStyle(screen, label_, inner.x, inner.y, 0, labelWidth, AlignLeft, labelStyle_,
                   keepBackground);
    return inner.x + labelWidth;
  }
  // Without a set width the label takes what it draws.
  const StyledPrintResult printed = printWithStyle(screen, label_, inner.x, inner.y, 0, inner.width,
                                                   AlignLeft, labelStyle_, keepBackground);
  return inner.x + printed.width;
}

InputField::TextLayout InputField::LayOutText(int fieldWidth) {
  // When the whole text fits, there is no scroll, and the column is the width of the clusters that
  // start before the cursor: "héllo" with cursor 3 gives h and é, so 2.
  if (stringWidth(text_) <= fieldWidth) {
    offset_ = 0;
    int column = 0;
    iterateString(text_,
                  [&](char32_t, std::span<const char32_t>, int textPos, int, int, int screenWidth) {
                    if (textPos >= cursorPos_) {
                      return true;
                    }
                    column += screenWidth;
                    return false;
                  });
    return {text_, column};
  }

  // offset_ survives from the last draw, so the text only shifts when the cursor leaves the part
  // already shown.
  cursorPos_ = std::clamp(cursorPos_, 0, static_cast<int>(text_.size()));
  offset_ = std::clamp(offset_, 0, static_cast<int>(text_.size()));
  if (cursorPos_ < offset_) {
    offset_ = cursorPos_;
  } else if (const int subWidth = stringWidth(
                 std::string_view(text_).substr(static_cast<std::size_t>(offset_),
                                                static_cast<std::size_t>(cursorPos_ - offset_)));
             subWidth > fieldWidth - 1) {
    // Drop cells on the left until the cursor has the last field cell to itself.
    int shiftLeft = subWidth - fieldWidth + 1;
    // Example: fieldWidth 10, offset 0, cursor after 15 ASCII characters: subWidth 15, shiftLeft
    // 6, six clusters dropped, offset 6, cursor at column 9. A wide cluster can overshoot by one
    // cell.
    iterateString(
        std::string_view(text_).substr(static_cast<std::size_t>(offset_)),
        [&](char32_t, std::span<const char32_t>, int, int textWidth, int, int screenWidth) {
          offset_ += textWidth;
          shiftLeft -= screenWidth;
          return shiftLeft <= 0;
        });
  }
  const std::string_view shown = std::string_view(text_).substr(static_cast<std::size_t>(offset_));
  int column = 0;
  iterateString(shown, [&](char32_t, std::span<const char32_t>, int textPos, int textWidth, int,
                           int screenWidth) {
    // textPos is relative to shown, hence offset_ is added; a cluster counts only if it ends at or
    // before the cursor.
    if (offset_ + textPos + textWidth > cursorPos_) {
      return true;
    }
    column += screenWidth;
    return false;
  });
  return {shown, column};
}

int InputField::DrawField(term::Screen& screen, int y, int fieldWidth) {
  const bool showPlaceholder = text_.empty() && !placeholder_.empty();
  const term::Style style = showPlaceholder ? placeholderStyle_ : fieldStyle_;
  // Without a background of its own, the style leaves the cells beneath as they are.
  if (!style.Background().IsDefault()) {
    for (int px = fieldX_; px < fieldX_ + fieldWidth; ++px) {
      screen.SetContent(px, y, U' ', {}, style);
    }
  }
  if (showPlaceholder) {
    offset_ = 0;
    printWithStyle(screen, Escape(placeholder_), fieldX_, y, 0, fieldWidth, AlignLeft,
                   placeholderStyle_, true);
    return fieldX_;
  }
  const TextLayout layout = LayOutText(fieldWidth);
  printWithStyle(screen, Escape(layout.shown), fieldX_, y, 0, fieldWidth, AlignLeft, fieldStyle_,
                 true);
  return fieldX_ + layout.cursorColumn;
}

void InputField::DrawDropDown(term::Screen& screen, int fieldY) {
  // The lock covers both placing and drawing, so Autocomplete cannot replace or drop the list
  // midway.
  const std::lock_guard lock(autocompleteListMutex_);
  if (!autocompleteList_) {
    return;
  }
  const Rect rect = PlaceDropDown(fieldY, screen.Size().height);
  autocompleteList_->SetRect(rect.x, rect.y, rect.width, rect.height);
  autocompleteList_->Draw(screen);
}

Rect InputField::PlaceDropDown(int fieldY, int screenHeight) {
  const int count = autocompleteList_->GetItemCount();
  // The width comes from the widest entry, measured only while width_ is 0; later refills keep it.
  if (width_ == 0) {
    for (int i = 0; i < count; ++i) {
      width_ = std::max(width_, TaggedStringWidth(autocompleteList_->GetItemText(i).first));
    }
  }
  int h = count;
  int y = fieldY + 1;
  // Example, screen height 24: fieldY 20 with 6 entries gives y 21 and 27 ≥ 24, and 19 > −15, so
  // the list opens upward at 14 and covers rows 14 to 19. fieldY 2 with 30 entries gives 1 > 27
  // false, so it stays at 3 and is clipped to 21 rows.
  if (y + h >= screenHeight && y - 2 > h - y) {
    y = std::max(fieldY - h, 0);  // not enough room below: open upwards
  }
  if (y + h >= screenHeight) {
    h = screenHeight - y;
  }
  return Rect{fieldX_, y, width_, h};
}

}  // namespace widgets
