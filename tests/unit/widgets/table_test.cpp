// The table drawn into a memory screen and read back row by row, and keys fed to its
// handler: layout, ellipsis, selection paint, scrolling, trackEnd and the moves over rows
// that cannot be selected.

#include "widgets/table.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "term/memory_screen.h"
#include "widgets/styles.h"

namespace {

using term::Key;
using term::KeyEvent;
using widgets::NewTableCell;
using widgets::Table;

constexpr KeyEvent K(Key key) {
  return KeyEvent{key, 0, term::ModMask::kNone};
}
constexpr KeyEvent Rune(char32_t c) {
  return KeyEvent{Key::kRune, c, term::ModMask::kNone};
}

class TableTest : public testing::Test {
 protected:
  // A borderless, row-selecting table over the whole screen.
  void Make(int width, int height) {
    screen_ = std::make_unique<term::MemoryScreen>(width, height);
    table_ = widgets::NewTable();
    table_->SetSelectable(true, false);
    table_->SetRect(0, 0, width, height);
  }
  // One row per entry, its cells split at '|'; a row starting with '#' cannot be selected.
  void Fill(const std::vector<std::string>& rows) {
    table_->Clear();
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
      std::string row = rows[static_cast<std::size_t>(r)];
      const bool heading = !row.empty() && row[0] == '#';
      int c = 0;
      std::size_t start = 0;
      while (true) {
        const std::size_t bar = row.find('|', start);
        auto cell = NewTableCell(row.substr(start, bar - start));
        cell->SetSelectable(!heading);
        table_->SetCell(r, c++, cell);
        if (bar == std::string::npos) {
          break;
        }
        start = bar + 1;
      }
    }
  }
  std::vector<std::string> Draw() {
    screen_->Clear();
    table_->Draw(*screen_);
    std::vector<std::string> rows;
    for (int y = 0; y < screen_->Size().height; ++y) {
      rows.push_back(screen_->RowText(y));
    }
    return rows;
  }
  void Press(const KeyEvent& key) { table_->InputHandler()(key, {}); }
  bool Mouse(widgets::MouseAction action, int x, int y) {
    return table_->MouseHandler()(action, {.x = x, .y = y, .buttons = 0, .mods = {}}, {}).consumed;
  }
  int SelectedRow() const { return table_->GetSelection().first; }

  std::unique_ptr<term::MemoryScreen> screen_;
  std::shared_ptr<Table> table_;
};

TEST(TableContent, GrowsRowsAndCountsColumnsFromTheHighestSet) {
  widgets::tableDefaultContent content;
  EXPECT_EQ(content.GetRowCount(), 0);
  EXPECT_EQ(content.GetColumnCount(), 0);

  auto cell = NewTableCell("x");
  content.SetCell(2, 3, cell);
  EXPECT_EQ(content.GetRowCount(), 3);
  EXPECT_EQ(content.GetColumnCount(), 4);
  EXPECT_EQ(content.GetCell(2, 3), cell);  // the very record passed in
  // Gaps in the row get fresh cells of their own; rows passed over stay empty.
  ASSERT_NE(content.GetCell(2, 0), nullptr);
  EXPECT_NE(content.GetCell(2, 0), content.GetCell(2, 1));
  EXPECT_TRUE(content.GetCell(2, 0)->Text.empty());
  EXPECT_FALSE(content.GetCell(2, 0)->Transparent);
  EXPECT_EQ(content.GetCell(0, 0), nullptr);
  EXPECT_EQ(content.GetCell(2, 4), nullptr);
  EXPECT_EQ(content.GetCell(-1, 0), nullptr);
  EXPECT_EQ(content.GetCell(2, -1), nullptr);

  // The column count follows the highest column set, not the longest row.
  content.SetCell(0, 1, NewTableCell("y"));
  EXPECT_EQ(content.GetColumnCount(), 4);

  content.Clear();
  EXPECT_EQ(content.GetRowCount(), 0);
  EXPECT_EQ(content.GetColumnCount(), 0);
  content.SetCell(0, 0, NewTableCell("z"));
  EXPECT_EQ(content.GetColumnCount(), 1);
}

TEST(TableContent, TableHandsOutUnstoredCellForEmptyPositions) {
  Table table;
  auto cell = table.GetCell(5, 5);
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(table.GetRowCount(), 0);
}

TEST_F(TableTest, SizesColumnsFromShownRowsAndCutsWithEllipsis) {
  struct Case {
    int width;
    std::vector<std::string> rows;
    std::vector<std::string> screen;
  };
  const Case cases[] = {
      {10, {"ab|xyz", "abcd|q"}, {"ab  |xyz  ", "abcd|q    "}},
      // The last column is cut to the room left and ends in "…".
      {8, {"abc|0123456789"}, {"abc|012…"}},
      {8, {"abcdefghij"}, {"abcdefg…"}},
      // A wide character that does not fit draws nothing, so no "…" either.
      {4, {"ab|漢字"}, {"ab| "}},
      // Tags take no room.
      {10, {"[red]ab[-]|c"}, {"ab|c      "}},
  };
  for (const Case& c : cases) {
    Make(c.width, static_cast<int>(c.rows.size()));
    table_->SetSeparator(U'|');
    Fill(c.rows);
    EXPECT_EQ(Draw(), c.screen) << c.rows[0];
  }
}

TEST_F(TableTest, SelectedRowSwapsCellColoursOverCellAndSeparator) {
  Make(10, 2);
  Fill({"ab|xyz", "abcd|q"});
  auto cell = table_->GetCell(1, 0);
  cell->Color = term::kGreen;
  cell->Attributes = term::AttrMask::kBold;
  table_->Select(1, 0);
  Draw();

  const term::Style unselected = screen_->GetContent(0, 0).style;
  EXPECT_EQ(unselected.Foreground(), widgets::Styles.PrimaryTextColor);
  EXPECT_EQ(unselected.Background(), widgets::Styles.PrimitiveBackgroundColor);

  // Green on black, bold: black on green, still bold; the separator is swapped too.
  for (int x : {0, 4}) {
    const term::Style s = screen_->GetContent(x, 1).style;
    EXPECT_EQ(s.Foreground(), term::kBlack) << x;
    EXPECT_EQ(s.Background(), term::kGreen) << x;
  }
  EXPECT_EQ(screen_->GetContent(0, 1).style.Attributes(), term::AttrMask::kBold);
  EXPECT_EQ(screen_->GetContent(5, 1).style.Background(), widgets::Styles.PrimaryTextColor);
  // Past the last column's rectangle nothing is painted.
  EXPECT_EQ(screen_->GetContent(9, 1).style.Background(), widgets::Styles.PrimitiveBackgroundColor);
}

// An opaque cell paints its background over its rectangle, its separator cell included, and
// the selection is painted over it.
TEST_F(TableTest, OpaqueCellPaintsItsBackgroundUnderTheSelection) {
  Make(10, 2);
  Fill({"ab|xyz", "abcd|q"});
  for (int row : {0, 1}) {
    auto cell = table_->GetCell(row, 1);
    cell->Transparent = false;
    cell->BackgroundColor = term::kBlue;
  }
  table_->Select(1, 0);
  Draw();
  for (int x = 0; x < 10; ++x) {
    const bool inCell = x >= 5 && x <= 8;
    EXPECT_EQ(screen_->GetContent(x, 0).style.Background(),
              inCell ? term::kBlue : widgets::Styles.PrimitiveBackgroundColor)
        << x;
  }
  EXPECT_EQ(screen_->GetContent(6, 1).style.Background(), widgets::Styles.PrimaryTextColor);
  EXPECT_EQ(screen_->GetContent(6, 1).style.Foreground(), term::kBlue);
}

TEST_F(TableTest, KeyboardMovesScrollTheSelectionIntoView) {
  Make(4, 3);
  Fill({"r0", "r1", "r2", "r3", "r4", "r5", "r6", "r7", "r8", "r9"});
  EXPECT_EQ(Draw(), (std::vector<std::string>{"r0  ", "r1  ", "r2  "}));
  for (int i = 0; i < 3; ++i) {
    Press(K(Key::kDown));
  }
  EXPECT_EQ(Draw(), (std::vector<std::string>{"r1  ", "r2  ", "r3  "}));
  Press(K(Key::kEnd));
  EXPECT_EQ(Draw(), (std::vector<std::string>{"r7  ", "r8  ", "r9  "}));
  EXPECT_EQ(SelectedRow(), 9);
  Press(K(Key::kHome));
  EXPECT_EQ(Draw(), (std::vector<std::string>{"r0  ", "r1  ", "r2  "}));

  // Select alone does not scroll; the next keyboard move does.
  table_->Select(6, 0);
  EXPECT_EQ(Draw()[0], "r0  ");
  Press(Rune(U'j'));
  EXPECT_EQ(Draw(), (std::vector<std::string>{"r5  ", "r6  ", "r7  "}));
}

TEST_F(TableTest, TrackEndPinsTheLastRowsAfterARefillUntilAMoveGoesAbove) {
  Make(4, 3);
  Fill({"a0", "a1"});
  Draw();
  EXPECT_TRUE(table_->TrackEnd());

  Fill({"r0", "r1", "r2", "r3", "r4", "r5"});
  EXPECT_EQ(Draw(), (std::vector<std::string>{"r3  ", "r4  ", "r5  "}));
  EXPECT_EQ(SelectedRow(), 0);
  Fill({"r0", "r1", "r2", "r3", "r4", "r5", "r6"});
  EXPECT_EQ(Draw()[2], "r6  ");  // still pinned

  Press(K(Key::kDown));
  EXPECT_EQ(Draw(), (std::vector<std::string>{"r1  ", "r2  ", "r3  "}));
  EXPECT_FALSE(table_->TrackEnd());
}

// Scrolled back to the beginning, a list shows from its first row, pinned to its end no
// longer, and only as far down as the selection needs to show.
TEST_F(TableTest, ScrollToBeginningShowsTheFirstRowsTheSelectionAllows) {
  Make(4, 3);
  Fill({"a0", "a1"});
  Draw();
  ASSERT_TRUE(table_->TrackEnd());
  Fill({"r0", "r1", "r2", "r3", "r4", "r5"});
  table_->ScrollToBeginning();
  EXPECT_EQ(Draw(), (std::vector<std::string>{"r0  ", "r1  ", "r2  "}));
  EXPECT_FALSE(table_->TrackEnd());

  table_->Select(4, 0);
  table_->ScrollToBeginning();
  EXPECT_EQ(Draw(), (std::vector<std::string>{"r2  ", "r3  ", "r4  "}));
}

// A press selects the row drawn under it, wherever the view is scrolled; rows that cannot be
// selected, the space below the last row and the border take nothing.
TEST_F(TableTest, APressSelectsTheRowUnderIt) {
  using widgets::MouseAction;
  Make(6, 5);
  table_->SetBorder(true);  // inner rows 1..3
  Fill({"r0", "#h1", "r2", "r3", "r4", "r5"});
  Draw();
  EXPECT_TRUE(Mouse(MouseAction::kLeftDown, 3, 3));
  EXPECT_EQ(SelectedRow(), 2);
  Mouse(MouseAction::kLeftDown, 1, 2);  // the heading
  EXPECT_EQ(SelectedRow(), 2);
  EXPECT_FALSE(Mouse(MouseAction::kLeftDown, 0, 1));  // the border
  EXPECT_FALSE(Mouse(MouseAction::kRightDown, 2, 1));
  EXPECT_EQ(SelectedRow(), 2);

  Press(K(Key::kEnd));
  Draw();  // r3 to r5 shown
  Mouse(MouseAction::kLeftDown, 1, 1);
  EXPECT_EQ(SelectedRow(), 3);
  EXPECT_EQ(table_->RowAt(1, 3), 5);

  Fill({"a0", "a1"});
  Draw();
  EXPECT_EQ(table_->RowAt(1, 3), std::nullopt);  // below the last row
  EXPECT_FALSE(Mouse(MouseAction::kLeftDown, 1, 3));
}

// The wheel scrolls three rows a notch and the selection moves along, kept among the rows
// shown: at either end the view stops and the selection goes on to the first or last row.
TEST_F(TableTest, TheWheelScrollsThreeRowsWithTheSelection) {
  using widgets::MouseAction;
  Make(4, 3);
  Fill({"r0", "r1", "r2", "r3", "r4", "r5", "r6", "r7", "r8", "r9"});
  Draw();
  Press(K(Key::kDown));
  struct Step {
    MouseAction action;
    std::string firstShown;
    int selected;
  };
  const Step steps[] = {
      {MouseAction::kScrollDown, "r3  ", 4}, {MouseAction::kScrollDown, "r6  ", 7},
      {MouseAction::kScrollDown, "r7  ", 9}, {MouseAction::kScrollDown, "r7  ", 9},
      {MouseAction::kScrollUp, "r4  ", 6},   {MouseAction::kScrollUp, "r1  ", 3},
      {MouseAction::kScrollUp, "r0  ", 0},
  };
  for (const Step& step : steps) {
    EXPECT_TRUE(Mouse(step.action, 0, 0));
    EXPECT_EQ(Draw()[0], step.firstShown);
    EXPECT_EQ(SelectedRow(), step.selected) << step.firstShown;
  }

  // A view pinned to the last rows with the selection above them: the wheel scrolls from
  // where the view is, and takes the selection into it.
  Fill({"a0", "a1"});
  Draw();
  Fill({"r0", "r1", "r2", "r3", "r4", "r5", "r6", "r7", "r8", "r9"});
  EXPECT_EQ(Draw()[0], "r7  ");
  Mouse(MouseAction::kScrollUp, 0, 0);
  EXPECT_EQ(Draw(), (std::vector<std::string>{"r4  ", "r5  ", "r6  "}));
  EXPECT_EQ(SelectedRow(), 4);
}

TEST_F(TableTest, MovesSkipRowsThatCannotBeSelected) {
  const std::vector<std::string> rows = {"#Head", "a", "b", "#Head2", "c", "d", "#Tail"};
  struct Case {
    int start;
    KeyEvent key;
    int expected;
  };
  const Case cases[] = {
      {1, K(Key::kUp), 1},  // first selectable stays
      {1, Rune(U'k'), 1},
      {1, K(Key::kDown), 2},
      {2, Rune(U'j'), 4},  // over the heading
      {4, K(Key::kUp), 2},
      {5, K(Key::kDown), 5},  // last selectable stays
      {2, K(Key::kEnd), 5},
      {4, Rune(U'g'), 1},
      {2, Rune(U'G'), 5},
      {1, K(Key::kPageDown), 4},  // pages of 3 rows
      {4, K(Key::kCtrlF), 5},     // lands on the tail: back to the last selectable
      {4, K(Key::kPageUp), 1},
      {2, K(Key::kCtrlB), 1},  // lands on the heading: forward to the
                               // first selectable
      {7, K(Key::kUp), 5},     // from below the last row
      {6, Rune(U'j'), 5},      // from the tail: the walk wraps to the top, and
                               // the selection stays at the bottom
      {0, K(Key::kUp), 1},     // from the heading: wraps to the bottom, and the
                               // selection stays at the top
      {2, K(Key::kEnter), 2},
      {2, K(Key::kF1), 2},
  };
  for (const Case& c : cases) {
    Make(10, 3);
    Fill(rows);
    Draw();
    table_->Select(c.start, 0);
    Press(c.key);
    EXPECT_EQ(table_->GetSelection(), std::make_pair(c.expected, 0))
        << c.start << " " << term::KeyName(c.key);
  }
}

TEST_F(TableTest, DrawCorrectsTheSelectionToASelectableCell) {
  Make(6, 8);
  Fill({"#Head", "a", "#Tail"});
  table_->Select(-3, -1);
  Draw();
  EXPECT_EQ(table_->GetSelection(), std::make_pair(1, 0));

  // Past the last selectable cell, as when the rows shrank below the selection: back to it,
  // highlighted; on a table emptied, the top.
  table_->Select(2, 0);
  Draw();
  EXPECT_EQ(table_->GetSelection(), std::make_pair(1, 0));
  for (int y = 0; y < 3; ++y) {
    EXPECT_EQ(
        screen_->GetContent(0, y).style.Background() == widgets::Styles.PrimitiveBackgroundColor,
        y != 1)
        << y;
  }
  table_->Select(7, 0);
  Fill({});
  Draw();
  EXPECT_EQ(table_->GetSelection(), std::make_pair(0, 0));
}

TEST_F(TableTest, EmptyTableDrawsOnlyItsBoxAndMovesStayAtOrigin) {
  Make(6, 3);
  table_->SetBorder(true);
  const auto drawn = Draw();
  EXPECT_EQ(drawn[1], "│    │");
  for (Key key : {Key::kDown, Key::kUp, Key::kEnd, Key::kHome, Key::kPageDown, Key::kPageUp}) {
    table_->Select(3, 2);
    Press(K(key));
    EXPECT_EQ(table_->GetSelection(), std::make_pair(0, 0)) << static_cast<int>(key);
  }
}

TEST_F(TableTest, DoneKeysAreReportedAndEnterIsNot) {
  Make(6, 3);
  Fill({"a", "b"});
  std::vector<Key> done;
  table_->SetDoneFunc([&](Key key) { done.push_back(key); });
  for (Key key : {Key::kEnter, Key::kEscape, Key::kTab, Key::kBacktab}) {
    Press(K(key));
  }
  EXPECT_EQ(done, (std::vector<Key>{Key::kEscape, Key::kTab, Key::kBacktab}));
  EXPECT_EQ(table_->GetSelection(), std::make_pair(0, 0));
}

TEST_F(TableTest, LeftAndRightScrollColumnsAndFillFromTheRight) {
  Make(10, 1);
  Fill({"aaaa|bbbb|cccc"});
  EXPECT_EQ(Draw()[0], "aaaa bbbb ");
  Press(K(Key::kRight));
  EXPECT_EQ(Draw()[0], "bbbb cccc ");
  // One more would leave room at the right: the columns fill the width from the right.
  Press(Rune(U'l'));
  EXPECT_EQ(Draw()[0], "bbbb cccc ");
  EXPECT_EQ(table_->GetOffset().second, 1);
  EXPECT_EQ(table_->VisibleColumnIndices(), (std::vector<int>{1, 2}));
  Press(K(Key::kLeft));
  EXPECT_EQ(Draw()[0], "aaaa bbbb ");
  EXPECT_EQ(table_->GetSelection(), std::make_pair(0, 0));
}

// A table that selects nothing: the vertical keys move the view, End pins it to the last
// rows, Enter ends the entry, and h and l scroll the columns as they do with a selection.
TEST_F(TableTest, WithoutASelectionTheKeysScrollTheRows) {
  Make(4, 3);
  table_->SetSelectable(false, false);
  Fill({"r0", "r1", "r2", "r3", "r4", "r5", "r6", "r7", "r8", "r9"});
  std::vector<Key> done;
  table_->SetDoneFunc([&](Key key) { done.push_back(key); });
  Draw();
  struct Step {
    KeyEvent key;
    std::string firstShown;
  };
  const Step steps[] = {
      {K(Key::kDown), "r1  "},  {Rune(U'j'), "r2  "},     {K(Key::kPageDown), "r5  "},
      {K(Key::kEnd), "r7  "},   {K(Key::kUp), "r6  "},    {K(Key::kHome), "r0  "},
      {K(Key::kCtrlF), "r3  "}, {K(Key::kCtrlB), "r0  "}, {Rune(U'k'), "r0  "},
      {Rune(U'G'), "r7  "},     {K(Key::kDown), "r7  "},  {K(Key::kPageUp), "r4  "},
      {Rune(U'g'), "r0  "},
  };
  for (const Step& step : steps) {
    Press(step.key);
    EXPECT_EQ(Draw()[0], step.firstShown) << term::KeyName(step.key);
  }
  EXPECT_EQ(table_->GetSelection(), std::make_pair(0, 0));
  Press(K(Key::kEnter));
  EXPECT_EQ(done, std::vector<Key>{Key::kEnter});

  Fill({"a|b|c|d|e"});
  EXPECT_EQ(Draw()[0], "a b ");
  Press(Rune(U'l'));
  EXPECT_EQ(Draw()[0], "b c ");
  Press(Rune(U'h'));
  EXPECT_EQ(Draw()[0], "a b ");
}

// The selection handler hears of every change of the selection, from the keys, a press or
// the wheel, and of nothing else.
TEST_F(TableTest, SelectionHandlerHearsOfEachChangeOnly) {
  using widgets::MouseAction;
  Make(10, 3);
  Fill({"#Head", "a", "b", "#H2", "c"});
  Draw();
  table_->Select(1, 0);
  std::vector<std::pair<int, int>> told;
  table_->SetSelectionChangedFunc([&](int row, int column) { told.emplace_back(row, column); });
  Press(K(Key::kUp));  // already the first selectable row
  Press(K(Key::kDown));
  Press(Rune(U'h'));
  Draw();
  Mouse(MouseAction::kLeftDown, 1, 1);
  Mouse(MouseAction::kLeftDown, 1, 1);
  Mouse(MouseAction::kScrollDown, 0, 0);
  Mouse(MouseAction::kScrollDown, 0, 0);
  EXPECT_EQ(told, (std::vector<std::pair<int, int>>{{2, 0}, {1, 0}, {4, 0}}));
}

}  // namespace
