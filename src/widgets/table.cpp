/*
 * Table's setters only store state (selection, offsets, flags, handlers, separator) that the draw
 * and key code read later, while cell access goes to the owned content store. The selection steps
 * share one walk in reading order over every row and column, wrapping at both ends. SelectFirst,
 * SelectLast and StepSelection place the selection, and Walk then settles it on a selectable cell.
 */
#include "widgets/table.h"

#include <algorithm>
#include <utility>

#include "widgets/styles.h"
#include "widgets/util.h"

namespace widgets {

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
  // A null content is ignored, so content_, which the constructor sets, is never null for the
  // calls that dereference it.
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
  // The handler runs on every call, even when row and column equal the current selection.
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

Table& Table::ScrollToBeginning() {
  rowOffset_ = 0;
  columnOffset_ = 0;
  trackEnd_ = false;
  clampToSelection_ = true;
  return *this;
}

Table& Table::ScrollToSelection() {
  clampToSelection_ = true;
  return *this;
}

bool Table::Selectable(int row, int column) const {
  const TableCellPtr cell = content_->GetCell(row, column);
  return cell && !cell->NotSelectable;
}

void Table::Walk(bool forward) {
  const int rowCount = content_->GetRowCount();
  const int lastColumn = content_->GetColumnCount() - 1;
  // The number of positions to test, multiplied in long so the product cannot overflow int. An
  // empty table gives 0, so the loop is skipped and the selection falls back to (0, 0).
  const long total = static_cast<long>(rowCount) * (lastColumn + 1);
  int row = selectedRow_;
  int column = selectedColumn_;
  const auto step = [&] {
    if (forward) {
      if (++column > lastColumn) {
        column = 0;
        if (++row > rowCount - 1) {
          row = 0;
        }
      }
    } else if (--column < 0) {
      column = lastColumn;
      if (--row < 0) {
        row = rowCount - 1;
      }
    }
  };
  for (long tested = 0; tested < total;) {
    // Example with lastColumn 2 and column 5: backwards, (row, 2) is tested next; forwards, the
    // step from column 2 moves to column 0 of the next row.
    if (column > lastColumn) {
      // Positions right of the last column are never tested: backwards the walk goes on
      // from the row's last column, forwards from the next row.
      column = lastColumn;
      if (forward) {
        step();
      }
      continue;
    }
    if (Selectable(row, column)) {
      selectedRow_ = row;
      selectedColumn_ = column;
      return;
    }
    // Only positions that were actually tested count toward total, so each cell is checked at most
    // once before giving up.
    ++tested;
    step();
  }
  selectedRow_ = 0;
  selectedColumn_ = 0;
}

void Table::SelectFirst() {
  selectedRow_ = 0;
  selectedColumn_ = 0;
  Walk(true);
}

void Table::SelectLast() {
  selectedRow_ = content_->GetRowCount() - 1;
  selectedColumn_ = content_->GetColumnCount() - 1;
  Walk(false);
}

void Table::StepSelection(int row, int bound, bool forward) {
  selectedRow_ = row;
  Walk(forward);
  // A walk that wrapped around never lands on the far end: the selection stays at the end
  // it was heading for.
  if (forward && selectedRow_ < bound) {
    SelectLast();
  } else if (!forward && selectedRow_ > bound) {
    SelectFirst();
  }
}

void Table::TellIfMoved(std::pair<int, int> start) const {
  // Compared as a (row, column) pair, so a change of column alone also counts as a move.
  if (selectionChanged_ && GetSelection() != start) {
    selectionChanged_(selectedRow_, selectedColumn_);
  }
}

}  // namespace widgets
