#include "term/frame_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "support/terminal_emulator.h"
#include "core/utf8.h"

namespace term {
namespace {

using testsupport::EmulatedCell;
using testsupport::TerminalEmulator;

TermCaps Caps(std::string_view term, std::string_view colorTerm = "") {
  auto caps = LoadTermCaps(term, colorTerm);
  if (!caps) ADD_FAILURE() << caps.error().message;
  return caps.value_or(TermCaps{});
}

void Put(CellBuffer& frame, int x, int y, std::u32string_view text, Style style = Style()) {
  for (char32_t c : text) {
    frame.Set(x, y, c, {}, style);
    x += CharWidth(c) == 2 ? 2 : 1;
  }
}

std::size_t WriteFrame(FrameWriter& writer, const CellBuffer& frame, TerminalEmulator& emulator,
                       std::optional<std::pair<int, int>> cursor = std::nullopt) {
  std::string out;
  writer.Write(frame, cursor, out);
  emulator.Feed(out);
  return out.size();
}

// What the terminal must show for a cell: control codes as blanks, zero-width characters
// on a blank, a wide character that does not fit as a blank.
std::string ExpectedText(const Cell& cell, bool wideFits) {
  const bool control = cell.main < 0x20 || (cell.main >= 0x7F && cell.main < 0xA0);
  if (control || (cell.width == 2 && !wideFits)) return " ";
  std::string text;
  if (CharWidth(cell.main) == 0) text.push_back(' ');
  core::AppendUtf8(text, cell.main);
  for (char32_t c : cell.combining) core::AppendUtf8(text, c);
  return text;
}

// Compares every visible cell of the emulated terminal with `frame`. `paletteSize` is
// what the terminal was told it has (RGB colours are then shown as the nearest entry);
// 0 means 24-bit colour.
void ExpectShows(const TerminalEmulator& emulator, const CellBuffer& frame, int paletteSize,
                 const std::string& context = "") {
  auto shown = [paletteSize](Color c) {
    return paletteSize == 0 ? c : NearestPaletteColor(c, paletteSize);
  };
  for (int y = 0; y < frame.Height(); ++y) {
    for (int x = 0; x < frame.Width(); ++x) {
      const Cell& cell = frame.At(x, y);
      const bool wide = cell.width == 2 && x + 1 < frame.Width();
      const EmulatedCell got = emulator.Cell(x, y);
      const Style style = cell.style;
      SCOPED_TRACE(context + " cell " + std::to_string(x) + "," + std::to_string(y));
      EXPECT_EQ(got.text, ExpectedText(cell, wide));
      EXPECT_EQ(got.width, wide ? 2 : 1);
      EXPECT_EQ(got.foreground, shown(style.Foreground()));
      EXPECT_EQ(got.background, shown(style.Background()));
      const AttrMask a = style.Attributes();
      EXPECT_EQ(got.bold, Has(a, AttrMask::kBold));
      EXPECT_EQ(got.italic, Has(a, AttrMask::kItalic));
      EXPECT_EQ(got.underline, Has(a, AttrMask::kUnderline));
      EXPECT_EQ(got.blink, Has(a, AttrMask::kBlink));
      EXPECT_EQ(got.reverse, Has(a, AttrMask::kReverse));
      EXPECT_EQ(got.strikeThrough, Has(a, AttrMask::kStrikeThrough));
      if (::testing::Test::HasFailure()) return;  // one broken cell says enough
      if (wide) ++x;
    }
  }
}

// Number of attribute sequences ("ESC [ digits and semicolons m") in `out`.
int CountSgr(std::string_view out) {
  int count = 0;
  for (auto pos = out.find("\x1b["); pos != std::string_view::npos;
       pos = out.find("\x1b[", pos + 1)) {
    const auto end = out.find_first_not_of("0123456789;", pos + 2);
    if (end != std::string_view::npos && out[end] == 'm') ++count;
  }
  return count;
}

TEST(FrameWriter, DrawsTextWideAndCombiningCharacters) {
  CellBuffer frame(12, 4);
  Put(frame, 0, 0, U"Hello");
  Put(frame, 0, 1, U"日本語");
  const char32_t acute[] = {U'\u0301'};
  frame.Set(7, 1, U'e', acute, Style());
  frame.Set(11, 1, U'字', {}, Style());     // a wide character in the last column
  frame.Set(0, 2, U'\x07', {}, Style());    // a control code must not reach the terminal
  frame.Set(1, 2, U'\u0308', {}, Style());  // a lone combining mark
  frame.Set(2, 2, U'\x9b', {}, Style());
  Put(frame, 0, 3, U"end of line!");
  TerminalEmulator emulator(12, 4);
  FrameWriter writer(Caps("xterm-256color"));
  WriteFrame(writer, frame, emulator);
  ExpectShows(emulator, frame, 256);
  EXPECT_EQ(emulator.Row(1), "日本語 e\u0301    ");
}

TEST(FrameWriter, ColoursAndEveryAttribute) {
  const std::vector<Style> styles = {
      Style(),
      Style().WithForeground(kRed),
      Style().WithForeground(kBlack).WithBackground(kWhite),
      Style().WithForeground(Color::Palette(7)).WithBackground(Color::Palette(8)),
      Style().WithForeground(Color::Palette(100)).WithBackground(Color::Palette(255)),
      Style().WithForeground(GetColor("darkblue")).WithBackground(GetColor("#fa8072")),
      Style().WithBold(),
      Style().WithBlink(),
      Style().WithReverse(),
      Style().WithUnderline(),
      Style().WithItalic(),
      Style().WithStrikeThrough(),
      Style().WithDim(),
      Style().WithBold().WithItalic().WithForeground(kYellow),
      Style().WithForeground(kGreen),  // attributes off again, colour kept
      Style().WithBackground(kBlue),   // colour back to the default
  };
  struct Terminal {
    std::string term, colorTerm;
    int paletteSize;
  };
  for (const Terminal& t : {Terminal{"xterm-256color", "truecolor", 0},
                            Terminal{"xterm-256color", "", 256}, Terminal{"xterm", "", 8}}) {
    CellBuffer frame(static_cast<int>(styles.size()), 2);
    for (std::size_t i = 0; i < styles.size(); ++i) {
      frame.Set(static_cast<int>(i), 0, U'x', {}, styles[i]);
      // The same styles in reverse order, so each is also reached from a different pen.
      frame.Set(static_cast<int>(styles.size() - 1 - i), 1, U'y', {}, styles[i]);
    }
    TerminalEmulator emulator(frame.Width(), frame.Height());
    FrameWriter writer(Caps(t.term, t.colorTerm));
    std::string out;
    writer.Write(frame, std::nullopt, out);
    emulator.Feed(out);
    ExpectShows(emulator, frame, t.paletteSize, t.term + " " + t.colorTerm);
    // The emulator keeps no dim attribute, so look for the dim parameter itself.
    EXPECT_TRUE(out.find("\x1b[2m") != std::string::npos ||
                out.find("\x1b[0;2m") != std::string::npos)
        << testing::PrintToString(out);
    EXPECT_EQ(out.find("\x1b[38;2;") != std::string::npos, t.paletteSize == 0);
  }
}

TEST(FrameWriter, OneStyleRunSetsThePenOnce) {
  CellBuffer frame(40, 2);
  const Style red = Style().WithForeground(kRed).WithBold();
  Put(frame, 0, 0, U"a run of forty cells in one single style", red);
  Put(frame, 0, 1, U"and a second row of forty in that style!", red);
  TerminalEmulator emulator(40, 2);
  FrameWriter writer(Caps("xterm-256color"));
  std::string out;
  writer.Write(frame, std::nullopt, out);
  // One reset when the screen is cleared, then one pen change for the whole run.
  EXPECT_EQ(CountSgr(out), 2) << testing::PrintToString(out);
  // Text flows from one row into the next without any cursor addressing.
  EXPECT_EQ(std::count(out.begin(), out.end(), 'H'), 1) << testing::PrintToString(out);
  emulator.Feed(out);
  ExpectShows(emulator, frame, 256);
}

TEST(FrameWriter, UnchangedFrameWritesNothingAndOneCellLittle) {
  CellBuffer frame(200, 60);
  std::mt19937 random(7);
  for (int y = 0; y < 60; ++y) {
    for (int x = 0; x < 200; ++x) {
      frame.Set(x, y, U'a' + random() % 26, {},
                Style().WithForeground(Color::Palette(static_cast<std::uint8_t>(random() % 16))));
    }
  }
  TerminalEmulator emulator(200, 60);
  FrameWriter writer(Caps("xterm-256color", "truecolor"));
  WriteFrame(writer, frame, emulator);
  EXPECT_EQ(WriteFrame(writer, frame, emulator), 0u);

  frame.Set(150, 40, U'#', {}, Style().WithForeground(GetColor("#123456")).WithBold());
  EXPECT_LT(WriteFrame(writer, frame, emulator), 32u);
  EXPECT_EQ(WriteFrame(writer, frame, emulator), 0u);
  // With the cursor shown, the changed cell costs a way back to it as well.
  WriteFrame(writer, frame, emulator, std::pair(10, 5));
  frame.Set(11, 5, U'!', {}, frame.At(10, 5).style);
  EXPECT_LT(WriteFrame(writer, frame, emulator, std::pair(10, 5)), 32u);
  EXPECT_EQ(WriteFrame(writer, frame, emulator, std::pair(10, 5)), 0u);
  ExpectShows(emulator, frame, 0);
}

TEST(FrameWriter, CursorIsPlacedShownAndHidden) {
  CellBuffer frame(10, 3);
  Put(frame, 0, 0, U"abc");
  TerminalEmulator emulator(10, 3);
  const TermCaps caps = Caps("xterm-256color");
  emulator.Feed(caps.hideCursor);  // as the screen does when it takes the terminal over
  FrameWriter writer(caps);
  WriteFrame(writer, frame, emulator);
  EXPECT_FALSE(emulator.CursorVisible());
  WriteFrame(writer, frame, emulator, std::pair(4, 2));
  EXPECT_TRUE(emulator.CursorVisible());
  EXPECT_EQ(emulator.Cursor(), std::pair(4, 2));
  // Off-screen positions hide it.
  WriteFrame(writer, frame, emulator, std::pair(10, 0));
  EXPECT_FALSE(emulator.CursorVisible());
}

// Frames as a user interface makes them: each one changes some cells, rows or styles of the
// one before. Whatever the history, the terminal ends up showing exactly the last frame.
TEST(FrameWriter, SequenceOfFramesLeavesTheLastFrame) {
  const std::u32string glyphs = U"ab c─│日本語😀é\u0301";
  const std::vector<Style> styles = {
      Style(),
      Style().WithForeground(kWhite).WithBackground(kBlue).WithBold(),
      Style().WithForeground(GetColor("darkblue")).WithUnderline(),
      Style().WithBackground(GetColor("#203040")).WithReverse().WithItalic(),
      Style().WithForeground(kYellow).WithStrikeThrough().WithBlink(),
  };
  struct Terminal {
    std::string colorTerm;
    int paletteSize;
  };
  for (const Terminal& t : {Terminal{"truecolor", 0}, Terminal{"", 256}}) {
    std::mt19937 random(42);
    auto pick = [&random](std::size_t n) { return static_cast<std::size_t>(random() % n); };
    const int width = 23, height = 7;
    CellBuffer frame(width, height);
    TerminalEmulator emulator(width, height);
    FrameWriter writer(Caps("xterm-256color", t.colorTerm));
    for (int step = 0; step < 300; ++step) {
      const int changes = static_cast<int>(pick(step % 10 == 0 ? 200 : 12));
      for (int i = 0; i < changes; ++i) {
        const int x = static_cast<int>(pick(width)), y = static_cast<int>(pick(height));
        const char32_t c = glyphs[pick(glyphs.size())];
        const Style style = styles[pick(styles.size())];
        if (c == U'\u0301') {
          // The emulator loses a combining mark written in the last column after the reset
          // string has re-selected the character set ("ESC ( B"); terminals keep it.
          const char32_t mark[] = {c};
          frame.Set(x, y, U'o', x < width - 1 ? mark : std::span<const char32_t>(), style);
        } else {
          frame.Set(x, y, c, {}, style);
        }
      }
      if (step % 17 == 0) frame.Fill(U' ', styles[pick(styles.size())]);
      const auto cursor = step % 3 == 0 ? std::optional(std::pair(static_cast<int>(pick(width)),
                                                                  static_cast<int>(pick(height))))
                                        : std::nullopt;
      WriteFrame(writer, frame, emulator, cursor);
      ExpectShows(emulator, frame, t.paletteSize, "step " + std::to_string(step));
      if (cursor) {
        EXPECT_EQ(emulator.Cursor(), *cursor);
      }
      if (HasFailure()) return;
    }
  }
}

TEST(FrameWriter, RepaintsAfterResizeAndInvalidate) {
  CellBuffer frame(10, 3);
  Put(frame, 0, 0, U"top");
  Put(frame, 0, 2, U"bottom", Style().WithForeground(kRed));
  TerminalEmulator emulator(10, 3);
  FrameWriter writer(Caps("xterm-256color"));
  WriteFrame(writer, frame, emulator);

  // Someone else scribbled on the terminal: only a repaint can repair it.
  emulator.Feed("\x1b[2;1Hgarbage\x1b[41m!!!");
  writer.Invalidate();
  WriteFrame(writer, frame, emulator);
  ExpectShows(emulator, frame, 256);

  frame.Resize(14, 4);
  emulator.Resize(14, 4);
  Put(frame, 10, 3, U"new!");
  WriteFrame(writer, frame, emulator);
  ExpectShows(emulator, frame, 256);
}

}  // namespace
}  // namespace term
