#pragma once

// The grid widget: rows and columns of styled text cells inside a box, with a row selection
// that the keyboard and the mouse move, vertical and horizontal scrolling, columns sized from
// the rows on screen, and "…" where a cell's text is cut.
//
// Threads: a table, its content and its cells are used by the event loop only (draws, key
// handlers and the commands and view updates that run from them). No locks.

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "term/color.h"
#include "term/event.h"
#include "term/screen.h"
#include "term/style.h"
#include "widgets/box.h"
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

// The table widget. Every table here selects whole rows and has no grid lines, fixed rows
// or columns, wrapping, selected style or selection handlers; the draw and the keys are
// built for those settings.
class Table : public Box {
 public:
  Table();

  // Stores through the content.
  Table& SetCell(int row, int column, TableCellPtr cell);
  // The content's cell, or a fresh empty one that is not stored.
  TableCellPtr GetCell(int row, int column) const;
  int GetRowCount() const;
  int GetColumnCount() const;
  Table& SetContent(std::unique_ptr<TableContent> content);
  // Clears the content only; selection, offsets and trackEnd stay.
  Table& Clear();

  Table& SetSelectable(bool rows, bool columns);
  // No range check, no scrolling: the view follows only the next keyboard move.
  Table& Select(int row, int column);
  std::pair<int, int> GetSelection() const { return {selectedRow_, selectedColumn_}; }
  Table& SetDoneFunc(std::function<void(term::Key)> handler);
  Table& SetSelectionChangedFunc(std::function<void(int, int)> handler);
  Table& SetSeparator(char32_t separator);

  std::pair<int, int> GetOffset() const { return {rowOffset_, columnOffset_}; }
  Table& SetOffset(int row, int column);
  bool TrackEnd() const { return trackEnd_; }
  // Rows that fitted at the last draw: the page size.
  int VisibleRows() const { return visibleRows_; }
  const std::vector<int>& VisibleColumnIndices() const { return visibleColumnIndices_; }
  const std::vector<int>& VisibleColumnWidths() const { return visibleColumnWidths_; }

  // The row shown on screen line `y`, when (x, y) lies in the inner area on a row, as of the
  // last draw.
  std::optional<int> RowAt(int x, int y) const;

  // Rows a wheel notch scrolls.
  static constexpr int kWheelRows = 3;

  void Draw(term::Screen& screen) override;
  InputHandlerFunc InputHandler() override;
  // A left press on a row selects it (a row without a selectable cell is passed over); the
  // wheel scrolls kWheelRows rows a notch, and the selection moves along by as many rows (kept
  // within the rows shown), so that it stays where the eye follows it. The table does not take
  // the focus.
  MouseHandlerFunc MouseHandler() override;

 private:
  bool Selectable(int row, int column) const;
  // Walk from the selection in reading order (backwards or forwards) to the first
  // selectable cell; (0, 0) when there is none.
  void Previous(int rowCount, int lastColumn);
  void Next(int rowCount, int lastColumn);
  void HandleKey(const term::KeyEvent& event);
  void SelectRow(int row);
  void Scroll(int rows);

  term::Color bordersColor_;
  char32_t separator_ = U' ';
  std::unique_ptr<TableContent> content_;
  bool rowsSelectable_ = false;
  bool columnsSelectable_ = false;
  int selectedRow_ = 0;
  int selectedColumn_ = 0;
  bool clampToSelection_ = false;  // set by a keyboard move, cleared by the next draw
  int rowOffset_ = 0;
  int columnOffset_ = 0;
  bool trackEnd_ = false;  // keeps the last row at the bottom while set
  int visibleRows_ = 0;
  std::vector<int> visibleColumnIndices_;
  std::vector<int> visibleColumnWidths_;
  std::function<void(int, int)> selectionChanged_;
  std::function<void(term::Key)> done_;
};

std::shared_ptr<Table> NewTable();

}  // namespace widgets
