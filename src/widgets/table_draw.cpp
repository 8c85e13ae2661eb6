// The table's draw: the selection and the offsets are settled first, the columns laid out
// from the rows that will show, and only then is anything painted.

#include "widgets/table.h"

#include <algorithm>
#include <utility>

#include "widgets/util.h"

namespace widgets {

void Table::Draw(term::Screen& screen) {
  DrawForSubclass(screen, *this);
  const Rect inner = GetInnerRect();
  visibleRows_ = inner.height;
  SettleSelection();
  SettleOffsets();

  const int shownRows = std::max(0, std::min(content_->GetRowCount() - rowOffset_, inner.height));
  TableColumnLayout layout =
      LayOutTableColumns(*content_, rowOffset_, shownRows, columnOffset_, inner.width);
  columnOffset_ = layout.columnOffset;

  PaintCells(screen, inner, layout, shownRows);
  PaintBackgrounds(screen, inner, layout, shownRows);

  visibleColumnIndices_ = std::move(layout.columns);
  visibleColumnWidths_ = std::move(layout.widths);
}

// Forward to the first selectable cell in reading order; back to the last one when none lies
// ahead, as when the content shrank below the selection, so that a row the user sees stays
// selected (the top of a table left with none).
void Table::SettleSelection() {
  const int rowCount = content_->GetRowCount();
  const int columnCount = content_->GetColumnCount();
  selectedColumn_ = std::max(selectedColumn_, 0);
  selectedRow_ = std::max(selectedRow_, 0);
  while (selectedRow_ < rowCount && !Selectable(selectedRow_, selectedColumn_)) {
    ++selectedColumn_;
    if (selectedColumn_ > columnCount - 1) {
      selectedColumn_ = 0;
      ++selectedRow_;
    }
  }
  if (selectedRow_ >= rowCount) {
    SelectLast();
  }
}

// Brings the selection into view after a keyboard move, keeps the last row at the bottom
// while the end is tracked, and holds both offsets within the content.
void Table::SettleOffsets() {
  const int rowCount = content_->GetRowCount();
  const int columnCount = content_->GetColumnCount();
  if (std::exchange(clampToSelection_, false)) {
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
}

// The texts and separators, column by column; each cell learns where it was drawn.
void Table::PaintCells(term::Screen& screen, const Rect& inner, const TableColumnLayout& layout,
                       int shownRows) const {
  const int columnCount = content_->GetColumnCount();
  const term::Style separatorStyle =
      term::Style().WithForeground(bordersColor_).WithBackground(GetBackgroundColor());
  int columnX = 0;
  for (std::size_t k = 0; k < layout.columns.size(); ++k) {
    const int column = layout.columns[k];
    const int w = layout.widths[k];
    for (int i = 0; i < shownRows; ++i) {
      const int line = inner.y + i;
      // The separator of a column cut at the right edge would land outside the inner area.
      if (column < columnCount - 1 && columnX + w < inner.width) {
        screen.SetContent(inner.x + columnX + w, line, separator_, {}, separatorStyle);
      }
      const TableCellPtr cell = content_->GetCell(rowOffset_ + i, column);
      if (!cell) {
        continue;
      }
      const int finalWidth = columnX + w >= inner.width ? inner.width - columnX : w;
      cell->x = inner.x + columnX;
      cell->y = line;
      cell->width = finalWidth;
      const term::Style style =
          term::Style().WithForeground(cell->Color).WithAttributes(cell->Attributes);
      const StyledPrintResult printed = printWithStyle(screen, cell->Text, inner.x + columnX, line,
                                                       0, finalWidth, cell->Align, style, true);
      if (printed.width > 0 && layout.textWidths[k][static_cast<std::size_t>(i)] > printed.width) {
        const int ex = inner.x + columnX + finalWidth - 1;
        screen.SetContent(ex, line, U'…', {}, screen.GetContent(ex, line).style);
      }
    }
    columnX += w + 1;
  }
}

// Backgrounds, then the selection on top. A cell's rectangle covers its separator.
void Table::PaintBackgrounds(term::Screen& screen, const Rect& inner,
                             const TableColumnLayout& layout, int shownRows) const {
  const int right = inner.x + inner.width;
  const auto paint = [&](int left, int line, int w, const TableCell& cell, bool selected) {
    for (int px = left; px < left + w + 1 && px < right; ++px) {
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
  for (const bool selectedPass : {false, true}) {
    for (int i = 0; i < shownRows; ++i) {
      const int row = rowOffset_ + i;
      int left = inner.x;
      for (std::size_t k = 0; k < layout.columns.size(); ++k) {
        const int w = layout.widths[k];
        if (const TableCellPtr cell = content_->GetCell(row, layout.columns[k])) {
          const bool selected = rowsSelectable_ && !cell->NotSelectable && row == selectedRow_;
          if (selected == selectedPass) {
            paint(left, inner.y + i, w, *cell, selected);
          }
        }
        left += w + 1;
      }
    }
  }
}

}  // namespace widgets
