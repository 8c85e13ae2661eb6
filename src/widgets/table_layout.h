#pragma once

// Where a table's columns go on screen: which columns fit, how wide each is drawn, and how
// wide each shown cell's text is. Worked out from the rows on screen only, so that a draw
// costs what is shown, not what the table holds.
//
// Threads: a pure function of the content it reads; the table calls it from its draw.

#include <vector>

#include "widgets/table_content.h"

namespace widgets {

struct TableColumnLayout {
  std::vector<int> columns;  // the content's column indices, left to right
  std::vector<int> widths;   // drawn width of each, the last one cut to the room left
  // The full width of each shown cell's text, by column then shown row, kept for the "…"
  // check so that a text is measured once per draw.
  std::vector<std::vector<int>> textWidths;
  // The first column shown: the one asked for, or less when the columns from there left
  // room at the right and were laid out from the last column leftwards instead.
  int columnOffset = 0;
};

// Lays out the columns from `columnOffset` rightwards within `width` cells, one separator
// cell after each, sized from rows [firstRow, firstRow + shownRows).
TableColumnLayout LayOutTableColumns(const TableContent& content, int firstRow, int shownRows,
                                     int columnOffset, int width);

}  // namespace widgets
