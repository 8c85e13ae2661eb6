/*
 * Holds the cell record helpers and the default cell store. Rows are vectors of shared cell
 * pointers, each of its own length, and lastColumn_ holds the highest column set, which gives the
 * column count. SetCell grows the rows and the row as needed, the insert and remove operations
 * shift pointers and keep lastColumn_ in step, and Clear resets it.
 */
#include "widgets/table_content.h"

#include <algorithm>
#include <utility>

#include "widgets/styles.h"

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
  // The theme is read when the cell is made, so a later change to Styles leaves this cell's
  // colours as they are.
  cell->Color = Styles.PrimaryTextColor;
  cell->BackgroundColor = Styles.PrimitiveBackgroundColor;
  cell->Transparent = true;
  return cell;
}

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
  // Rows may be shorter than this count; GetCell gives null past the end of a row.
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
    // A row shorter than column is left as it is, and a column equal to the row's length appends.
    // Example: a row of 2 cells gets a new third cell for column 2 but nothing for column 3.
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
  // The count drops by one even when no row was long enough to hold the column.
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
  // The pointer is kept as passed; a null one makes GetCell return null there, which Selectable
  // treats as not selectable.
  cells[static_cast<std::size_t>(column)] = std::move(cell);
  lastColumn_ = std::max(lastColumn_, column);
}

}  // namespace widgets
