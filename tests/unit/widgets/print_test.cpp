// printWithStyle and Print drawn into a memory screen and read back as rows and cell styles.

#include <gtest/gtest.h>

#include <string>

#include "term/memory_screen.h"
#include "widgets/util.h"

namespace {

using term::AttrMask;
using term::Color;
using term::Style;
using widgets::AlignCenter;
using widgets::AlignLeft;
using widgets::AlignRight;

// The screen is ten cells wide, matching the ten-character rows expected below.
constexpr int kWidth = 10;

class PrintTest : public testing::Test {
 protected:
  term::MemoryScreen screen_{kWidth, 3};

  // Draws on row 0 of the shared screen and returns the bytes, cells and positions that
  // printWithStyle reports.
  widgets::StyledPrintResult PrintRow0(std::string_view text, int x, int skip, int maxWidth,
                                       int align, Style style = Style(),
                                       bool keepBackground = false) {
    return widgets::printWithStyle(screen_, text, x, 0, skip, maxWidth, align, style,
                                   keepBackground);
  }
  Style At(int x) { return screen_.GetContent(x, 0).style; }
};

// For example, "ab漢" in 3 cells prints "ab": the wide character would need cells 3 and 4, so it
// stops with 2 bytes and 2 cells; in 4 cells it fits, giving 5 bytes, since the character takes
// three bytes in UTF-8, and 4 cells.
TEST_F(PrintTest, LaysOutTextAndReportsBytesCellsAndPositions) {
  struct Case {
    const char* text;
    int x, skip, maxWidth, align;
    const char* row;
    int bytes, width, start, end;
  };
  const Case cases[] = {
      {"[red]abc", 0, 0, 10, AlignLeft, "abc       ", 8, 3, 0, 3},
      {"abc[red]", 0, 0, 10, AlignLeft, "abc       ", 3, 3, 0, 3},  // trailing tag not counted
      {"[]", 0, 0, 10, AlignLeft, "[]        ", 2, 2, 0, 2},
      {"[:]a[::]", 0, 0, 10, AlignLeft, "a         ", 4, 1, 0, 1},
      {"[red[]", 0, 0, 10, AlignLeft, "[red]     ", 6, 5, 0, 5},
      {"Song [Live]", 0, 0, 10, AlignLeft, "Song      ", 5, 5, 0, 5},
      {"e\u0301x", 0, 0, 10, AlignLeft, "e\u0301x        ", 4, 2, 0, 4},
      {"ab\n", 0, 0, 10, AlignLeft, "ab        ", 3, 2, 0, 3},  // counted, never drawn
      {"\u0301\x01z", 0, 0, 10, AlignLeft, "z         ", 4, 1, 0, 4},
      // A wide character one cell too wide ends the line, even if a narrow one would fit.
      {"ab漢", 0, 0, 3, AlignLeft, "ab        ", 2, 2, 0, 2},
      {"a漢b", 0, 0, 2, AlignLeft, "a         ", 1, 1, 0, 1},
      {"ab漢", 0, 0, 4, AlignLeft, "ab漢      ", 5, 4, 0, 5},
      // Skipping: tags in the skipped part still count in the bytes.
      {"abcdef", 0, 2, 3, AlignLeft, "cde       ", 3, 3, 2, 5},
      {"[red]abcdef", 0, 2, 3, AlignLeft, "cde       ", 8, 3, 2, 5},
      {"漢字ab", 0, 1, 3, AlignLeft, "字a       ", 4, 3, 3, 7},
      // Clipped by either edge of the screen.
      {"abcdef", 7, 0, 10, AlignLeft, "       abc", 3, 3, 0, 3},
      {"abcdef", -2, 0, 5, AlignLeft, "cde       ", 5, 5, 0, 5},
      // Right alignment: shifted when it fits, else the widest tail that does.
      {"ab", 0, 0, 5, AlignRight, "   ab     ", 2, 2, 0, 2},
      {"abcd", 0, 1, 5, AlignRight, "  bcd     ", 3, 3, 1, 4},
      {"abcdef", 0, 0, 4, AlignRight, "cdef      ", 4, 4, 2, 6},
      {"abcdef", 0, 1, 4, AlignRight, "cdef      ", 4, 4, 2, 6},  // skip ignored when cut
      {"abcdef", 0, 3, 4, AlignRight, " def      ", 3, 3, 3, 6},
      {"[red]abc[blue]def", 0, 0, 4, AlignRight, "cdef      ", 10, 4, 7, 11},
      // A cut inside an escaped tag keeps printing it literally, from wherever it starts.
      {"[abcdef[]", 0, 0, 3, AlignRight, "ef]       ", 3, 3, 5, 8},
      {"x[ab[]", 0, 0, 4, AlignRight, "[ab]      ", 5, 4, 1, 5},
      {"漢字", 0, 0, 1, AlignRight, "          ", 0, 0, 0, 0},
      // Centred: the odd spare cell goes right; cuts start on the right, then alternate.
      {"ab", 0, 0, 5, AlignCenter, " ab       ", 2, 2, 0, 2},
      {"abc", 0, 0, 4, AlignCenter, "abc       ", 3, 3, 0, 3},
      {"abcd", 0, 1, 3, AlignCenter, "bcd       ", 3, 3, 1, 4},
      {"abcdef", 0, 0, 4, AlignCenter, "bcde      ", 4, 4, 1, 5},
      {"abcdefg", 0, 0, 4, AlignCenter, "bcde      ", 4, 4, 1, 5},
      {"abcdef", 0, 1, 4, AlignCenter, "bcde      ", 4, 4, 1, 5},
      {"[abcdef[]", 0, 0, 4, AlignCenter, "bcde      ", 4, 4, 2, 6},
      {"漢字仮名", 0, 0, 5, AlignCenter, "字仮      ", 6, 4, 3, 9},
  };
  for (const Case& c : cases) {
    // Each case starts from a blank screen so its row holds only its own output.
    screen_.Clear();
    const auto r = PrintRow0(c.text, c.x, c.skip, c.maxWidth, c.align);
    const std::string where = std::string(c.text) + " align " + std::to_string(c.align) + " in " +
                              std::to_string(c.maxWidth);
    EXPECT_EQ(screen_.RowText(0), c.row) << where;
    EXPECT_EQ(r.bytes, c.bytes) << where;
    EXPECT_EQ(r.width, c.width) << where;
    EXPECT_EQ(r.start, c.start) << where;
    EXPECT_EQ(r.end, c.end) << where;
  }
}

TEST_F(PrintTest, NoRoomEmptyTextOrRowOffScreenDrawsNothing) {
  struct Case {
    const char* text;
    int y, maxWidth;
  };
  const Case cases[] = {{"abc", 0, 0}, {"abc", 0, -3}, {"", 0, 5}, {"abc", 3, 5}, {"abc", -1, 5}};
  for (const Case& c : cases) {
    const auto r =
        widgets::printWithStyle(screen_, c.text, 0, c.y, 0, c.maxWidth, AlignLeft, Style(), false);
    // The four result fields are checked through their sum.
    EXPECT_EQ(r.bytes + r.width + r.start + r.end, 0) << c.text << " y " << c.y;
  }
  // The screen is never cleared in this test, so blank rows show that no case drew anything.
  for (int y = 0; y < 3; ++y) EXPECT_EQ(screen_.RowText(y), "          ");
}

TEST_F(PrintTest, TagsSetColoursAgainstTheBaseStyle) {
  const Style base = Style().WithForeground(term::kYellow).WithItalic();
  struct Case {
    const char* text;
    int cell;
    Style want;
    int align = AlignLeft;
  };
  const Color red = term::GetColor("red");
  const Color blue = term::GetColor("blue");
  // Colour names are case-sensitive and bad hex digits give the default colour, while hex digits
  // themselves accept either case.
  const Case cases[] = {
      {"[red]abc", 2, base.WithForeground(red)},
      {"[Red]x", 0, base.WithForeground(Color())},
      {"[nosuchcolour]x", 0, base.WithForeground(Color())},
      {"[#ff0000]x", 0, base.WithForeground(Color::FromHex(0xFF0000))},
      {"[#FF00aa]x", 0, base.WithForeground(Color::FromHex(0xFF00AA))},
      {"[#ff00zz]x", 0, base.WithForeground(Color())},
      {"[red:blue]a[-]b", 0, base.WithForeground(red).WithBackground(blue)},
      {"[red:blue]a[-]b", 1, base.WithBackground(blue)},
      {"[red:blue]a[:-]b", 1, base.WithForeground(red)},
      {"[red]a[:blue]b", 1, base.WithForeground(red).WithBackground(blue)},
      {"[::b]a[::-]b", 0, base.WithAttributes(AttrMask::kBold)},
      {"[::b]a[::-]b", 1, base},
      {"[::i]a[::bu]b", 1, base.WithAttributes(AttrMask::kBold | AttrMask::kUnderline)},
      {"[::lbidrus]x", 0,
       base.WithAttributes(AttrMask::kBlink | AttrMask::kBold | AttrMask::kItalic | AttrMask::kDim |
                           AttrMask::kReverse | AttrMask::kUnderline | AttrMask::kStrikeThrough)},
      {"[-:-:-]x", 0, base},
      {"[red::b][::]x", 0, base.WithForeground(red).WithAttributes(AttrMask::kBold)},
      // The trailing cell of a wide character is a space in the same style.
      {"[red]漢", 1, base.WithForeground(red)},
      // Tags before a cut become the base: a later "-" returns to them.
      {"[red]abc[-]def", 3, base.WithForeground(red), AlignRight},
  };
  for (const Case& c : cases) {
    screen_.Clear();
    // Every case prints with the same base style in four cells.
    PrintRow0(c.text, 0, 0, 4, c.align, base);
    EXPECT_EQ(At(c.cell), c.want) << c.text << " cell " << c.cell;
  }
}

TEST_F(PrintTest, TagStateStartsEmptyOnEveryCall) {
  PrintRow0("[red::b]a", 0, 0, 5, AlignLeft);
  PrintRow0("b", 1, 0, 5, AlignLeft);
  // The second call starts from the default style, so the red bold set by the first call does not
  // carry over.
  EXPECT_EQ(At(1), Style());
}

TEST_F(PrintTest, KeepingTheBackgroundUnlessATagSetsOne) {
  const Color navy = term::kNavy;
  const Color green = term::GetColor("green");
  struct Case {
    const char* text;
    int align, maxWidth;
    bool keep;
    Color bg[4];
  };
  const Case cases[] = {
      {"ab[:green]c[:-]d", AlignLeft, 4, true, {navy, navy, green, navy}},
      {"ab[:green]c[:-]d", AlignLeft, 4, false, {Color(), Color(), green, Color()}},
      // A background set before a cut still wins over the screen's.
      {"[:green]abcdef", AlignRight, 4, true, {green, green, green, green}},
      {"[:green]abcdef", AlignCenter, 4, true, {green, green, green, green}},
  };
  for (const Case& c : cases) {
    // The navy background is laid down before each case so that keeping it has something to keep.
    screen_.Fill(U'.', Style().WithBackground(navy));
    PrintRow0(c.text, 0, 0, c.maxWidth, c.align, Style(), c.keep);
    for (int x = 0; x < 4; ++x) {
      EXPECT_EQ(At(x).Background(), c.bg[x]) << c.text << " keep " << c.keep << " cell " << x;
    }
  }
}

TEST_F(PrintTest, PrintUsesTheColourOnTheBackgroundThere) {
  screen_.Fill(U' ', Style().WithBackground(term::kNavy));
  const widgets::PrintResult r =
      widgets::Print(screen_, "[::b]ab[white]c", 1, 0, 8, AlignRight, term::kYellow);
  // The bytes count the whole string: five for "[::b]", two for "ab", seven for "[white]" and one
  // for "c", fifteen in all.
  EXPECT_EQ(r.bytes, 15);
  EXPECT_EQ(r.width, 3);
  // Three cells right-aligned in eight from x=1 begin at 1+8-3=6, leaving cell 9 untouched.
  EXPECT_EQ(screen_.RowText(0), "      abc ");
  const Style yellowBold =
      Style().WithForeground(term::kYellow).WithBackground(term::kNavy).WithBold();
  // The foreground is the yellow passed in, and the background is the navy already on the screen
  // at that cell.
  EXPECT_EQ(At(6), yellowBold);
  EXPECT_EQ(At(8), yellowBold.WithForeground(term::GetColor("white")));
}

}  // namespace
