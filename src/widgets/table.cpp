#include "widgets/table.h"

#include <algorithm>
#include <utility>

#include "widgets/styles.h"
#include "widgets/util.h"

namespace widgets {

TableCell& TableCell::SetAlign(int align) {
  Align = align;
  return *this;
}

TableCell& TableCell::SetStyle(term::Style style) {
  Color = style.Foreground();
  BackgroundColor = style.Background();
  Attributes = style.Attributes();
  return *this;
}

TableCell& TableCell::SetSelectable(bool selectable) {
  NotSelectable = !selectable;
  return *this;
}

TableCellPtr NewTableCell(std::string text) {
  auto cell = std::make_shared<TableCell>();
  cell->Text = std::move(text);
  cell->Align = AlignLeft;
  cell->Color = Styles.PrimaryTextColor;
  cell->BackgroundColor = Styles.PrimitiveBackgroundColor;
  cell->Transparent = true;
  return cell;
}

// --- tableDefaultContent ---

void tableDefaultContent::Clear() {
  cells_.clear();
  lastColumn_ = -1;
}

TableCellPtr tableDefaultContent::GetCell(int row, int column) const {
  if (row < 0 || column < 0 || row >= static_cast<int>(cells_.size())) {
    return nullptr;
  }
  const auto& cells = cells_[static_cast<std::size_t>(row)];
  if (column >= static_cast<int>(cells.size())) {
    return nullptr;
  }
  return cells[static_cast<std::size_t>(column)];
}

int tableDefaultContent::GetColumnCount() const {
  return cells_.empty() ? 0 : lastColumn_ + 1;
}

int tableDefaultContent::GetRowCount() const {
  return static_cast<int>(cells_.size());
}

void tableDefaultContent::InsertColumn(int column) {
  if (column < 0) {
    return;
  }
  for (auto& row : cells_) {
    if (column <= static_cast<int>(row.size())) {
      row.insert(row.begin() + column, std::make_shared<TableCell>());
    }
  }
  if (column <= lastColumn_) {
    ++lastColumn_;
  }
}

void tableDefaultContent::InsertRow(int row) {
  if (row < 0 || row > static_cast<int>(cells_.size())) {
    return;
  }
  cells_.insert(cells_.begin() + row, std::vector<TableCellPtr>{});
}

void tableDefaultContent::RemoveColumn(int column) {
  if (column < 0 || column > lastColumn_) {
    return;
  }
  for (auto& row : cells_) {
    if (column < static_cast<int>(row.size())) {
      row.erase(row.begin() + column);
    }
  }
  --lastColumn_;
}

void tableDefaultContent::RemoveRow(int row) {
  if (row < 0 || row >= static_cast<int>(cells_.size())) {
    return;
  }
  cells_.erase(cells_.begin() + row);
}

void tableDefaultContent::SetCell(int row, int column, TableCellPtr cell) {
  if (row < 0 || column < 0) {
    return;
  }
  if (row >= static_cast<int>(cells_.size())) {
    cells_.resize(static_cast<std::size_t>(row) + 1);
  }
  auto& cells = cells_[static_cast<std::size_t>(row)];
  // A row filled cell by cell is likely as wide as the others: one allocation, not three.
  if (cells.empty()) cells.reserve(static_cast<std::size_t>(std::max(column, lastColumn_) + 1));
  if (column >= static_cast<int>(cells.size())) {
    const std::size_t old = cells.size();
    cells.resize(static_cast<std::size_t>(column) + 1);
    // The gaps get empty records of their own, so that no two positions share a cell.
    for (std::size_t c = old; c < static_cast<std::size_t>(column); ++c) {
      cells[c] = std::make_shared<TableCell>();
    }
  }
  cells[static_cast<std::size_t>(column)] = std::move(cell);
  lastColumn_ = std::max(lastColumn_, column);
}

// --- Table ---

std::shared_ptr<Table> NewTable() {
  return std::make_shared<Table>();
}

Table::Table()
    : bordersColor_(Styles.GraphicsColor), content_(std::make_unique<tableDefaultContent>()) {}

Table& Table::SetCell(int row, int column, TableCellPtr cell) {
  content_->SetCell(row, column, std::move(cell));
  return *this;
}

TableCellPtr Table::GetCell(int row, int column) const {
  TableCellPtr cell = content_->GetCell(row, column);
  return cell ? cell : std::make_shared<TableCell>();
}

int Table::GetRowCount() const {
  return content_->GetRowCount();
}

int Table::GetColumnCount() const {
  return content_->GetColumnCount();
}

Table& Table::SetContent(std::unique_ptr<TableContent> content) {
  if (content) {
    content_ = std::move(content);
  }
  return *this;
}

Table& Table::Clear() {
  content_->Clear();
  return *this;
}

Table& Table::SetSelectable(bool rows, bool columns) {
  rowsSelectable_ = rows;
  columnsSelectable_ = columns;
  return *this;
}

Table& Table::Select(int row, int column) {
  selectedRow_ = row;
  selectedColumn_ = column;
  if (selectionChanged_) {
    selectionChanged_(row, column);
  }
  return *this;
}

Table& Table::SetDoneFunc(std::function<void(term::Key)> handler) {
  done_ = std::move(handler);
  return *this;
}

Table& Table::SetSelectionChangedFunc(std::function<void(int, int)> handler) {
  selectionChanged_ = std::move(handler);
  return *this;
}

Table& Table::SetSeparator(char32_t separator) {
  separator_ = separator;
  return *this;
}

Table& Table::SetOffset(int row, int column) {
  rowOffset_ = row;
  columnOffset_ = column;
  return *this;
}

bool Table::Selectable(int row, int column) const {
  const TableCellPtr cell = content_->GetCell(row, column);
  return cell && !cell->NotSelectable;
}

namespace {

// Clears a flag however the scope is left.
struct ClearOnExit {
  bool& flag;
  ~ClearOnExit() { flag = false; }
};

}  // namespace

void Table::Draw(term::Screen& screen) {
  DrawForSubclass(screen, *this);
  const Rect inner = GetInnerRect();
  const int X = inner.x;
  const int Y = inner.y;
  const int W = inner.width;
  const int H = inner.height;

  visibleRows_ = H;
  const int rowCount = content_->GetRowCount();
  const int columnCount = content_->GetColumnCount();

  // Forward to the first selectable cell in reading order; past the end when none is.
  selectedColumn_ = std::max(selectedColumn_, 0);
  selectedRow_ = std::max(selectedRow_, 0);
  while (selectedRow_ < rowCount && !Selectable(selectedRow_, selectedColumn_)) {
    ++selectedColumn_;
    if (selectedColumn_ > columnCount - 1) {
      selectedColumn_ = 0;
      ++selectedRow_;
    }
  }

  const ClearOnExit clearClamp{clampToSelection_};

  if (clampToSelection_) {
    if (selectedRow_ < rowOffset_) {
      rowOffset_ = selectedRow_;
      trackEnd_ = false;
    }
    if (selectedRow_ + 1 - rowOffset_ >= visibleRows_) {
      rowOffset_ = selectedRow_ + 1 - visibleRows_;
      trackEnd_ = false;
    }
  }
  rowOffset_ = std::max(rowOffset_, 0);
  if (rowCount - rowOffset_ < visibleRows_) {
    trackEnd_ = true;
  }
  if (trackEnd_) {
    rowOffset_ = rowCount - visibleRows_;
  }
  rowOffset_ = std::max(rowOffset_, 0);
  if (columnOffset_ >= columnCount) {
    columnOffset_ = columnCount - 1;
  }
  columnOffset_ = std::max(columnOffset_, 0);

  const int firstRow = rowOffset_;
  const int shownRows = std::max(0, std::min(rowCount - firstRow, H));

  // Column layout: widths come from the shown rows only, so a draw costs what is on screen.
  std::vector<int> columns;
  std::vector<int> widths;
  // The full width of each shown cell's text, kept for the "…" check below so that a cell's
  // text is measured once per draw.
  std::vector<std::vector<int>> textWidths;
  int tableWidth = 0;
  const auto addColumn = [&](int column) {
    if (W == 0 || tableWidth >= W) {
      return false;
    }
    int maxWidth = 0;
    std::vector<int> rowWidths(static_cast<std::size_t>(shownRows), 0);
    for (int i = 0; i < shownRows; ++i) {
      if (const TableCellPtr cell = content_->GetCell(firstRow + i, column)) {
        rowWidths[static_cast<std::size_t>(i)] = TaggedStringWidth(cell->Text);
        maxWidth = std::max(maxWidth, rowWidths[static_cast<std::size_t>(i)]);
      }
    }
    const int clamped = tableWidth + maxWidth > W ? W - tableWidth : maxWidth;
    columns.push_back(column);
    widths.push_back(clamped);
    textWidths.push_back(std::move(rowWidths));
    tableWidth += clamped + 1;
    return true;
  };
  bool allAdded = true;
  for (int column = columnOffset_; column < columnCount; ++column) {
    if (!addColumn(column)) {
      allAdded = false;
      break;
    }
  }
  if (allAdded && columnOffset_ > 0 && tableWidth < W) {
    // Room left over at the right: fill the width from the right instead.
    columns.clear();
    widths.clear();
    textWidths.clear();
    tableWidth = 0;
    int full = -1;
    for (int column = columnCount - 1; column >= 0; --column) {
      if (!addColumn(column)) {
        full = column;
        break;
      }
    }
    std::reverse(columns.begin(), columns.end());
    std::reverse(widths.begin(), widths.end());
    std::reverse(textWidths.begin(), textWidths.end());
    columnOffset_ = full + 1;
  }

  const term::Style separatorStyle =
      term::Style().WithForeground(bordersColor_).WithBackground(GetBackgroundColor());
  const term::Style noStyle;

  int columnX = 0;
  for (std::size_t k = 0; k < columns.size(); ++k) {
    const int column = columns[k];
    const int w = widths[k];
    for (int i = 0; i < shownRows; ++i) {
      const int row = firstRow + i;
      const int line = Y + i;
      // The separator of a column cut at the right edge would land outside the inner area.
      if (column < columnCount - 1 && columnX + w < W) {
        screen.SetContent(X + columnX + w, line, separator_, {}, separatorStyle);
      }
      const TableCellPtr cell = content_->GetCell(row, column);
      if (!cell) {
        continue;
      }
      const int finalWidth = columnX + w >= W ? W - columnX : w;
      cell->x = X + columnX;
      cell->y = line;
      cell->width = finalWidth;
      const term::Style style =
          noStyle.WithForeground(cell->Color).WithAttributes(cell->Attributes);
      const StyledPrintResult printed = printWithStyle(screen, cell->Text, X + columnX, line, 0,
                                                       finalWidth, cell->Align, style, true);
      if (printed.width > 0 && textWidths[k][static_cast<std::size_t>(i)] > printed.width) {
        const int ex = X + columnX + finalWidth - 1;
        screen.SetContent(ex, line, U'…', {}, screen.GetContent(ex, line).style);
      }
    }
    columnX += w + 1;
  }

  // Backgrounds, then the selection on top. A cell's rectangle covers its separator.
  const auto paint = [&](int left, int line, int w, const TableCell& cell, bool selected) {
    for (int px = left; px < left + w + 1 && px < X + W; ++px) {
      term::CellContent c = screen.GetContent(px, line);
      term::Style s = c.style;
      if (selected) {
        s = s.WithForeground(cell.BackgroundColor).WithBackground(cell.Color);
      } else if (!cell.Transparent) {
        s = s.WithBackground(cell.BackgroundColor);
      } else {
        continue;
      }
      screen.SetContent(px, line, c.main, c.combining, s);
    }
  };
  for (int pass = 0; pass < 2; ++pass) {
    const bool selectedPass = pass == 1;
    for (int i = 0; i < shownRows; ++i) {
      const int row = firstRow + i;
      int left = X;
      for (std::size_t k = 0; k < columns.size(); ++k) {
        const int w = widths[k];
        if (const TableCellPtr cell = content_->GetCell(row, columns[k])) {
          const bool selected = rowsSelectable_ && !cell->NotSelectable && row == selectedRow_;
          if (selected == selectedPass) {
            paint(left, Y + i, w, *cell, selected);
          }
        }
        left += w + 1;
      }
    }
  }

  visibleColumnIndices_ = std::move(columns);
  visibleColumnWidths_ = std::move(widths);
}

void Table::Previous(int rowCount, int lastColumn) {
  const long total = static_cast<long>(rowCount) * (lastColumn + 1);
  int row = selectedRow_;
  int column = selectedColumn_;
  for (long tested = 0; tested < total;) {
    if (column > lastColumn) {
      column = lastColumn;  // positions right of the last column are never tested
      continue;
    }
    if (Selectable(row, column)) {
      selectedRow_ = row;
      selectedColumn_ = column;
      return;
    }
    ++tested;
    if (--column < 0) {
      column = lastColumn;
      if (--row < 0) {
        row = rowCount - 1;
      }
    }
  }
  selectedRow_ = 0;
  selectedColumn_ = 0;
}

void Table::Next(int rowCount, int lastColumn) {
  const long total = static_cast<long>(rowCount) * (lastColumn + 1);
  int row = selectedRow_;
  int column = selectedColumn_;
  const auto step = [&] {
    if (++column > lastColumn) {
      column = 0;
      if (++row > rowCount - 1) {
        row = 0;
      }
    }
  };
  for (long tested = 0; tested < total;) {
    if (column > lastColumn) {
      column = lastColumn;
      step();
      continue;
    }
    if (Selectable(row, column)) {
      selectedRow_ = row;
      selectedColumn_ = column;
      return;
    }
    ++tested;
    step();
  }
  selectedRow_ = 0;
  selectedColumn_ = 0;
}

void Table::HandleKey(const term::KeyEvent& event) {
  const term::Key key = event.key;
  if (key == term::Key::kEscape || key == term::Key::kTab || key == term::Key::kBacktab) {
    if (done_) {
      done_(key);
    }
    return;
  }
  const bool selectable = rowsSelectable_ || columnsSelectable_;
  if (key == term::Key::kEnter) {
    // Without a selection, Enter ends the entry as Escape does.
    if (!selectable && done_) {
      done_(key);
    }
    return;
  }

  const char32_t ch = key == term::Key::kRune ? event.ch : 0;
  enum class Move { kNone, kUp, kDown, kLeft, kRight, kHome, kEnd, kPageUp, kPageDown };
  Move move = Move::kNone;
  if (key == term::Key::kUp || ch == U'k') {
    move = Move::kUp;
  } else if (key == term::Key::kDown || ch == U'j') {
    move = Move::kDown;
  } else if (key == term::Key::kLeft || ch == U'h') {
    move = Move::kLeft;
  } else if (key == term::Key::kRight || ch == U'l') {
    move = Move::kRight;
  } else if (key == term::Key::kHome || ch == U'g') {
    move = Move::kHome;
  } else if (key == term::Key::kEnd || ch == U'G') {
    move = Move::kEnd;
  } else if (key == term::Key::kPageUp || key == term::Key::kCtrlB) {
    move = Move::kPageUp;
  } else if (key == term::Key::kPageDown || key == term::Key::kCtrlF) {
    move = Move::kPageDown;
  }
  if (move == Move::kNone) {
    return;
  }

  if (move == Move::kLeft || move == Move::kRight) {
    columnOffset_ += move == Move::kLeft ? -1 : 1;  // the next draw brings it into range
    return;
  }

  const int rowCount = content_->GetRowCount();
  const int lastColumn = content_->GetColumnCount() - 1;
  const int offsetAmount = std::max(visibleRows_, 0);

  if (!selectable) {
    // Nothing to select: the keys scroll the rows.
    switch (move) {
      case Move::kUp:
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
        rowOffset_ -= offsetAmount;
        break;
      case Move::kPageDown:
        rowOffset_ += offsetAmount;
        break;
      default:
        break;
    }
    if (move != Move::kEnd && move != Move::kDown && move != Move::kPageDown) {
      trackEnd_ = false;
    }
    return;
  }

  const int startRow = selectedRow_;
  const int startColumn = selectedColumn_;
  const auto toEnd = [&] {
    selectedRow_ = rowCount - 1;
    selectedColumn_ = lastColumn;
    Previous(rowCount, lastColumn);
  };
  const auto toStart = [&] {
    selectedRow_ = 0;
    selectedColumn_ = 0;
    Next(rowCount, lastColumn);
  };
  switch (move) {
    case Move::kHome:
      clampToSelection_ = true;
      toStart();
      break;
    case Move::kEnd:
      clampToSelection_ = true;
      toEnd();
      break;
    case Move::kDown:
      if (++selectedRow_ >= rowCount) {
        selectedRow_ = 0;
      }
      clampToSelection_ = true;
      Next(rowCount, lastColumn);
      if (selectedRow_ < startRow) {
        toEnd();  // wrapped around: stay on the last selectable row
      }
      break;
    case Move::kUp:
      if (--selectedRow_ < 0) {
        selectedRow_ = rowCount - 1;
      }
      clampToSelection_ = true;
      Previous(rowCount, lastColumn);
      if (selectedRow_ > startRow) {
        toStart();
      }
      break;
    case Move::kPageDown:
      selectedRow_ = std::min(selectedRow_ + offsetAmount, rowCount - 1);
      clampToSelection_ = true;
      Next(rowCount, lastColumn);
      if (selectedRow_ < startRow) {
        toEnd();
      }
      break;
    case Move::kPageUp:
      selectedRow_ = std::max(selectedRow_ - offsetAmount, 0);
      clampToSelection_ = true;
      Previous(rowCount, lastColumn);
      if (selectedRow_ > startRow) {
        toStart();
      }
      break;
    default:
      break;
  }
  if (selectionChanged_ && (selectedRow_ != startRow || selectedColumn_ != startColumn)) {
    selectionChanged_(selectedRow_, selectedColumn_);
  }
}

InputHandlerFunc Table::InputHandler() {
  return WrapInputHandler(
      [this](const term::KeyEvent& event, const FocusDelegate&) { HandleKey(event); });
}

std::optional<int> Table::RowAt(int x, int y) const {
  const Rect inner = GetInnerRect();
  if (!inner.Contains(x, y)) return std::nullopt;
  const int row = rowOffset_ + (y - inner.y);
  if (row >= content_->GetRowCount()) return std::nullopt;
  return row;
}

void Table::SelectRow(int row) {
  if (!rowsSelectable_) return;
  const int columnCount = content_->GetColumnCount();
  for (int column = 0; column < columnCount; ++column) {
    if (!Selectable(row, column)) continue;
    const bool changed = row != selectedRow_ || column != selectedColumn_;
    selectedRow_ = row;
    selectedColumn_ = column;
    if (changed && selectionChanged_) selectionChanged_(row, column);
    return;
  }
}

void Table::Scroll(int rows) {
  const int rowCount = content_->GetRowCount();
  const int lastColumn = content_->GetColumnCount() - 1;
  rowOffset_ = std::clamp(rowOffset_ + rows, 0, std::max(rowCount - visibleRows_, 0));
  // Up the list: the next draw must not pin the view to the last rows again.
  if (rows < 0) trackEnd_ = false;
  if (!rowsSelectable_ || rowCount == 0) return;

  const int startRow = selectedRow_;
  const int startColumn = selectedColumn_;
  // Along with the view, and into it when it lay outside (a view pinned to the last rows, a
  // selection made without scrolling): the wheel never makes the view jump to the selection.
  const int firstShown = rowOffset_;
  const int lastShown = std::min(rowOffset_ + std::max(visibleRows_, 1), rowCount) - 1;
  selectedRow_ = std::clamp(selectedRow_ + rows, firstShown, lastShown);
  const int target = selectedRow_;
  if (rows > 0) {
    Next(rowCount, lastColumn);
    if (selectedRow_ < target) {  // wrapped past the end: the last selectable row
      selectedRow_ = rowCount - 1;
      selectedColumn_ = lastColumn;
      Previous(rowCount, lastColumn);
    }
  } else {
    Previous(rowCount, lastColumn);
    if (selectedRow_ > target) {  // wrapped past the start: the first selectable row
      selectedRow_ = 0;
      selectedColumn_ = 0;
      Next(rowCount, lastColumn);
    }
  }
  clampToSelection_ = true;
  if (selectionChanged_ && (selectedRow_ != startRow || selectedColumn_ != startColumn)) {
    selectionChanged_(selectedRow_, selectedColumn_);
  }
}

MouseHandlerFunc Table::MouseHandler() {
  return WrapMouseHandler(
      [this](MouseAction action, const MouseEvent& event, const FocusDelegate&) -> MouseResult {
        switch (action) {
          case MouseAction::kLeftDown: {
            const std::optional<int> row = RowAt(event.x, event.y);
            if (!row) return {};
            SelectRow(*row);
            return {.consumed = true, .capture = nullptr};
          }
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
