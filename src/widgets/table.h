#pragma once

// The grid widget: rows and columns of styled text cells inside a box, with a row selection
// that the keyboard and the mouse move, vertical and horizontal scrolling, columns sized from
// the rows on screen, and "…" where a cell's text is cut.
//
// Threads: a table, its content and its cells are used by the event loop only (draws, key
// handlers and the commands and view updates that run from them). No locks.

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "term/color.h"
#include "term/event.h"
#include "term/screen.h"
#include "widgets/box.h"
#include "widgets/table_content.h"
#include "widgets/table_layout.h"

namespace widgets {

// The table widget. Every table here selects whole rows and has no grid lines, fixed rows
// or columns, wrapping or selected style; the draw and the keys are built for those
// settings. A handler for selection changes may be set; the program sets none.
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
  TableContent& GetContent() const { return *content_; }
  // Clears the content only; selection, offsets and trackEnd stay.
  Table& Clear();

  Table& SetSelectable(bool rows, bool columns);
  // No range check, no scrolling: the view follows only the next keyboard move.
  Table& Select(int row, int column);
  // The next draw scrolls as far as the selection needs to show, as after a keyboard move.
  Table& ScrollToSelection();
  std::pair<int, int> GetSelection() const { return {selectedRow_, selectedColumn_}; }
  Table& SetDoneFunc(std::function<void(term::Key)> handler);
  Table& SetSelectionChangedFunc(std::function<void(int, int)> handler);
  Table& SetSeparator(char32_t separator);

  std::pair<int, int> GetOffset() const { return {rowOffset_, columnOffset_}; }
  Table& SetOffset(int row, int column);
  // Back to the first row and column, the last row no longer kept at the bottom, as for a
  // list shown anew; the next draw scrolls down only as far as the selection needs to show.
  Table& ScrollToBeginning();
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
  // What a key asks of the table; the key table in MoveFor maps keys to them.
  enum class Move {
    kNone,
    kDone,
    kEnter,
    kUp,
    kDown,
    kLeft,
    kRight,
    kHome,
    kEnd,
    kPageUp,
    kPageDown
  };

  bool Selectable(int row, int column) const;

  // Drawing (table_draw.cpp): the selection and offsets settled, then the cells painted
  // where the layout puts them.
  void SettleSelection();
  void SettleOffsets();
  void PaintCells(term::Screen& screen, const Rect& inner, const TableColumnLayout& layout,
                  int shownRows) const;
  void PaintBackgrounds(term::Screen& screen, const Rect& inner, const TableColumnLayout& layout,
                        int shownRows) const;

  // Keys and the mouse (table_input.cpp).
  static Move MoveFor(const term::KeyEvent& event);
  void HandleKey(const term::KeyEvent& event);
  // The vertical moves of a table without a selection: they scroll the rows.
  void ScrollRows(Move move);
  // The vertical moves of a table with one: they move it and bring it into view.
  void MoveSelection(Move move);
  void SelectRow(int row);
  void Scroll(int rows);

  // Selection steps (table.cpp), shared by the keys and the wheel.
  // Walks from the selection in reading order (backwards or forwards, wrapping around) to
  // the first selectable cell; (0, 0) when there is none.
  void Walk(bool forward);
  void SelectFirst();
  void SelectLast();
  // Selects the nearest selectable cell from `row` in the direction of the step; a walk
  // that wrapped around to the far side of `bound` ends on the last (or first) one instead.
  void StepSelection(int row, int bound, bool forward);
  // Tells the selection handler when the selection is no longer `start`.
  void TellIfMoved(std::pair<int, int> start) const;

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
