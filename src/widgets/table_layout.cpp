/*
 * Picks which columns fit a given width and how wide each is drawn, measuring only the rows on
 * screen. ColumnFiller adds columns one at a time and counts each drawn width plus a one-cell
 * separator. LayOutTableColumns first fills rightwards from the requested offset. If every
 * remaining column fits with room to spare and the offset is above 0, it starts over from the last
 * column leftwards and reverses the result into left-to-right order.
 */
#include "widgets/table_layout.h"

#include <algorithm>
#include <utility>

#include "widgets/util.h"

namespace widgets {
namespace {

// Adds columns to a layout while there is room; tableWidth counts the separators too.
class ColumnFiller {
 public:
  // Keeps a reference to `content`, so the filler must not outlive it.
  ColumnFiller(const TableContent& content, int firstRow, int shownRows, int width)
      : content_(content), firstRow_(firstRow), shownRows_(shownRows), width_(width) {}

  // False, adding nothing, once the room is used up.
  bool Add(int column) {
    // A width of 0 adds nothing. Otherwise a column is refused once earlier columns and their
    // separators have filled the room.
    if (width_ == 0 || tableWidth_ >= width_) {
      return false;
    }
    int maxWidth = 0;
    // One entry per shown row. A row with no cell counts as 0.
    std::vector<int> rowWidths(static_cast<std::size_t>(shownRows_), 0);
    for (int i = 0; i < shownRows_; ++i) {
      if (const TableCellPtr cell = content_.GetCell(firstRow_ + i, column)) {
        rowWidths[static_cast<std::size_t>(i)] = TaggedStringWidth(cell->Text);
        maxWidth = std::max(maxWidth, rowWidths[static_cast<std::size_t>(i)]);
      }
    }
    // With width 20, 15 used and a widest text of 8, the column is cut to 5. The width used
    // becomes 21, so RoomLeft turns false and the next Add fails.
    const int clamped = tableWidth_ + maxWidth > width_ ? width_ - tableWidth_ : maxWidth;
    layout_.columns.push_back(column);
    layout_.widths.push_back(clamped);
    layout_.textWidths.push_back(std::move(rowWidths));
    tableWidth_ += clamped + 1;
    return true;
  }

  bool RoomLeft() const { return tableWidth_ < width_; }
  TableColumnLayout& Layout() { return layout_; }

 private:
  const TableContent& content_;
  int firstRow_;
  int shownRows_;
  int width_;
  int tableWidth_ = 0;
  TableColumnLayout layout_;
};

}  // namespace

TableColumnLayout LayOutTableColumns(const TableContent& content, int firstRow, int shownRows,
                                     int columnOffset, int width) {
  const int columnCount = content.GetColumnCount();
  ColumnFiller forward(content, firstRow, shownRows, width);
  bool allAdded = true;
  for (int column = columnOffset; column < columnCount; ++column) {
    if (!forward.Add(column)) {
      allAdded = false;
      break;
    }
  }
  // The forward layout stands if a column did not fit, if nothing lies to the left of the offset,
  // or if the width is used up.
  if (!allAdded || columnOffset <= 0 || !forward.RoomLeft()) {
    forward.Layout().columnOffset = columnOffset;
    return std::move(forward.Layout());
  }

  // Room left over at the right: fill the width from the right instead.
  ColumnFiller backward(content, firstRow, shownRows, width);
  // This stays -1 when every column fits from the right, which makes the first shown column 0.
  int full = -1;
  // With 6 columns where 5, 4 and 3 fit and 2 fails, `full` is 2 and the offset becomes 3. After
  // the reversal, any column cut to the room left comes first.
  for (int column = columnCount - 1; column >= 0; --column) {
    if (!backward.Add(column)) {
      full = column;
      break;
    }
  }
  TableColumnLayout& layout = backward.Layout();
  std::reverse(layout.columns.begin(), layout.columns.end());
  std::reverse(layout.widths.begin(), layout.widths.end());
  std::reverse(layout.textWidths.begin(), layout.textWidths.end());
  layout.columnOffset = full + 1;
  return std::move(layout);
}

}  // namespace widgets
