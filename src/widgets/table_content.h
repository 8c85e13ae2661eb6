#pragma once

// What a table shows: its cells and the store that holds them. A table reads the store at
// each draw, so a change to a cell shows at the next one.
//
// Threads: the event loop only, like the table that shows them. No locks.

#include <any>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "term/color.h"
#include "term/style.h"
#include "widgets/util.h"

namespace widgets {

// One cell. Held by shared pointer: the content keeps the very record its owner passed in,
// so a later change to that record shows at the next draw.
struct TableCell {
  std::any Reference;  // the owner's; the table never reads it
  std::string Text;    // may carry colour tags
  int Align = AlignLeft;
  int MaxWidth = 0;   // never set here: columns are sized from the text alone
  int Expansion = 0;  // never set here: surplus width stays empty at the right
  term::Color Color;
  term::Color BackgroundColor;
  bool Transparent = false;  // an unselected cell keeps the background already on screen
  term::AttrMask Attributes = term::AttrMask::kNone;
  bool NotSelectable = false;
  std::function<bool()> Clicked;  // never called: a click selects the cell's row

  TableCell& SetAlign(int align);
  // Copies the style's colours and attributes; Transparent is left alone.
  TableCell& SetStyle(term::Style style);
  TableCell& SetSelectable(bool selectable);

  // Where the last draw put the cell: screen column, line and drawn width; 0 until then.
  int x = 0;
  int y = 0;
  int width = 0;
};

using TableCellPtr = std::shared_ptr<TableCell>;

// A transparent cell in the theme's primary text colour on its background.
TableCellPtr NewTableCell(std::string text);

// The cell store behind a table. The table calls only GetCell, GetRowCount, GetColumnCount,
// SetCell and Clear.
class TableContent {
 public:
  virtual ~TableContent() = default;

  virtual void Clear() = 0;
  // The cell at (row, column), or null.
  virtual TableCellPtr GetCell(int row, int column) const = 0;
  virtual int GetColumnCount() const = 0;
  virtual int GetRowCount() const = 0;
  virtual void InsertColumn(int column) = 0;
  virtual void InsertRow(int row) = 0;
  virtual void RemoveColumn(int column) = 0;
  virtual void RemoveRow(int row) = 0;
  virtual void SetCell(int row, int column, TableCellPtr cell) = 0;
};

// The content every new table starts with: rows of cell references, rows of any length.
class tableDefaultContent final : public TableContent {
 public:
  void Clear() override;
  TableCellPtr GetCell(int row, int column) const override;
  // The highest column set since the last clear, plus one; 0 without rows.
  int GetColumnCount() const override;
  // Empty rows included.
  int GetRowCount() const override;
  // The insert and remove operations shift the cells; a row or column outside the table
  // changes nothing (a row insert at the end appends an empty row).
  void InsertColumn(int column) override;
  void InsertRow(int row) override;
  void RemoveColumn(int column) override;
  void RemoveRow(int row) override;
  // Grows the rows and the row as needed; positions passed over in the row get fresh empty
  // cells, rows passed over stay empty.
  void SetCell(int row, int column, TableCellPtr cell) override;

 private:
  std::vector<std::vector<TableCellPtr>> cells_;
  int lastColumn_ = -1;
};

}  // namespace widgets
