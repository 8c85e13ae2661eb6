// The table's keys and mouse: keys become named moves, which scroll the rows of a table
// without a selection and move the selection of one that has it.

#include "widgets/table.h"

#include <algorithm>

namespace widgets {

// Scans the table in order and returns the first binding whose key matches the event, so arrows,
// vi letters and Ctrl-B/Ctrl-F share moves; an event with no binding gives kNone.
Table::Move Table::MoveFor(const term::KeyEvent& event) {
  struct Binding {
    term::Key key;
    char32_t rune;  // for term::Key::kRune only
    Move move;
  };
  using term::Key;
  // Each key or rune appears only once, so the order of the entries never changes which move is
  // found.
  static constexpr Binding kBindings[] = {
      {Key::kEscape, 0, Move::kDone},
      {Key::kTab, 0, Move::kDone},
      {Key::kBacktab, 0, Move::kDone},
      {Key::kEnter, 0, Move::kEnter},
      {Key::kUp, 0, Move::kUp},
      {Key::kRune, U'k', Move::kUp},
      {Key::kDown, 0, Move::kDown},
      {Key::kRune, U'j', Move::kDown},
      {Key::kLeft, 0, Move::kLeft},
      {Key::kRune, U'h', Move::kLeft},
      {Key::kRight, 0, Move::kRight},
      {Key::kRune, U'l', Move::kRight},
      {Key::kHome, 0, Move::kHome},
      {Key::kRune, U'g', Move::kHome},
      {Key::kEnd, 0, Move::kEnd},
      {Key::kRune, U'G', Move::kEnd},
      {Key::kPageUp, 0, Move::kPageUp},
      {Key::kCtrlB, 0, Move::kPageUp},
      {Key::kPageDown, 0, Move::kPageDown},
      {Key::kCtrlF, 0, Move::kPageDown},
  };
  for (const Binding& binding : kBindings) {
    // The rune counts only for kRune events: 'k' gives kUp and any other letter gives kNone, while
    // for the other keys the zero in `rune` is never compared.
    if (binding.key == event.key && (event.key != Key::kRune || binding.rune == event.ch)) {
      return binding.move;
    }
  }
  return Move::kNone;
}

void Table::HandleKey(const term::KeyEvent& event) {
  // With either kind of selection, the vertical moves drive the selection; without one, they
  // scroll the rows.
  const bool selectable = rowsSelectable_ || columnsSelectable_;
  switch (const Move move = MoveFor(event)) {
    case Move::kNone:
      return;
    case Move::kDone:
      // `done_` may be empty. In that case Escape, Tab and Backtab are still used up and reach no
      // one.
      if (done_) {
        done_(event.key);
      }
      return;
    case Move::kEnter:
      // Without a selection, Enter ends the entry as Escape does.
      if (!selectable && done_) {
        done_(event.key);
      }
      return;
    case Move::kLeft:
    case Move::kRight:
      columnOffset_ += move == Move::kLeft ? -1 : 1;  // the next draw brings it into range
      return;
    default:
      // Only Up, Down, Home, End, PageUp and PageDown reach here.
      selectable ? MoveSelection(move) : ScrollRows(move);
      return;
  }
}

void Table::ScrollRows(Move move) {
  // A negative visible count pages by zero rows.
  const int page = std::max(visibleRows_, 0);
  switch (move) {
    case Move::kUp:
      // No bound is applied here, so Up at offset 0 leaves -1. End sets a flag rather than an
      // offset.
      --rowOffset_;
      break;
    case Move::kDown:
      ++rowOffset_;
      break;
    case Move::kHome:
      rowOffset_ = 0;
      break;
    case Move::kEnd:
      trackEnd_ = true;
      break;
    case Move::kPageUp:
      rowOffset_ -= page;
      break;
    case Move::kPageDown:
      rowOffset_ += page;
      break;
    default:
      break;
  }
  // Down, PageDown and End keep the view pinned to the last rows. Up, Home and PageUp release it.
  if (move != Move::kEnd && move != Move::kDown && move != Move::kPageDown) {
    trackEnd_ = false;
  }
}

// Down and Up wrap around, while PageDown and PageUp stop at the ends. With 10 rows, a page of 4
// and row 8 selected, PageDown gives min(12, 9) = 9, and a following Down gives row 0.
void Table::MoveSelection(Move move) {
  const int rowCount = content_->GetRowCount();
  const int page = std::max(visibleRows_, 0);
  // The selection before the move, so that TellIfMoved can compare it with the result.
  const std::pair<int, int> start = GetSelection();
  const int startRow = selectedRow_;
  switch (move) {
    case Move::kHome:
      SelectFirst();
      break;
    case Move::kEnd:
      SelectLast();
      break;
    case Move::kDown:
      StepSelection(startRow + 1 >= rowCount ? 0 : startRow + 1, startRow, true);
      break;
    case Move::kUp:
      StepSelection(startRow - 1 < 0 ? rowCount - 1 : startRow - 1, startRow, false);
      break;
    case Move::kPageDown:
      StepSelection(std::min(startRow + page, rowCount - 1), startRow, true);
      break;
    case Move::kPageUp:
      StepSelection(std::max(startRow - page, 0), startRow, false);
      break;
    // Other moves return here, so they neither set `clampToSelection_` nor report anything.
    default:
      return;
  }
  clampToSelection_ = true;
  TellIfMoved(start);
}

InputHandlerFunc Table::InputHandler() {
  return WrapInputHandler(
      [this](const term::KeyEvent& event, const FocusDelegate&) { HandleKey(event); });
}

// Maps a screen row through the scroll offset. With `inner.y` 2, `rowOffset_` 5 and y 4 it gives
// row 7. Points outside the inner rect or below the last row give nullopt.
std::optional<int> Table::RowAt(int x, int y) const {
  const Rect inner = GetInnerRect();
  if (!inner.Contains(x, y)) return std::nullopt;
  const int row = rowOffset_ + (y - inner.y);
  if (row >= content_->GetRowCount()) return std::nullopt;
  return row;
}

// Selects the leftmost selectable column of `row`. If no column in that row is selectable, or rows
// are not selectable, the selection stays as it is.
void Table::SelectRow(int row) {
  if (!rowsSelectable_) return;
  const int columnCount = content_->GetColumnCount();
  for (int column = 0; column < columnCount; ++column) {
    if (!Selectable(row, column)) continue;
    const std::pair<int, int> start = GetSelection();
    selectedRow_ = row;
    selectedColumn_ = column;
    TellIfMoved(start);
    return;
  }
}

void Table::Scroll(int rows) {
  const int rowCount = content_->GetRowCount();
  // With 50 rows, 20 visible, offset 28 and rows +3, this gives clamp(31, 0, 30) = 30. A table
  // shorter than the view stays at 0.
  rowOffset_ = std::clamp(rowOffset_ + rows, 0, std::max(rowCount - visibleRows_, 0));
  // Up the list: the next draw must not pin the view to the last rows again.
  if (rows < 0) trackEnd_ = false;
  if (!rowsSelectable_ || rowCount == 0) return;

  const std::pair<int, int> start = GetSelection();
  // Along with the view, and into it when it lay outside (a view pinned to the last rows, a
  // selection made without scrolling): the wheel never makes the view jump to the selection.
  const int firstShown = rowOffset_;
  // The height is floored at 1, so an empty view still has one row. At offset 30 with 20 visible
  // out of 50 rows, this gives rows 30 to 49.
  const int lastShown = std::min(rowOffset_ + std::max(visibleRows_, 1), rowCount) - 1;
  // With row 10 selected and rows +3, the result is clamp(13, 30, 49) = 30, which pulls the
  // selection into view.
  const int target = std::clamp(selectedRow_ + rows, firstShown, lastShown);
  StepSelection(target, target, rows > 0);
  clampToSelection_ = true;
  TellIfMoved(start);
}

MouseHandlerFunc Table::MouseHandler() {
  return WrapMouseHandler(
      [this](MouseAction action, const MouseEvent& event, const FocusDelegate&) -> MouseResult {
        switch (action) {
          case MouseAction::kLeftDown: {
            const std::optional<int> row = RowAt(event.x, event.y);
            if (!row) return {};
            SelectRow(*row);
            // A click on a row is consumed. A click outside the rows returns an empty result and
            // so passes on.
            return {.consumed = true, .capture = nullptr};
          }
          // Wheel events are consumed even when the table cannot move.
          case MouseAction::kScrollUp:
            Scroll(-kWheelRows);
            return {.consumed = true, .capture = nullptr};
          case MouseAction::kScrollDown:
            Scroll(kWheelRows);
            return {.consumed = true, .capture = nullptr};
          default:
            return {};
        }
      });
}

}  // namespace widgets
