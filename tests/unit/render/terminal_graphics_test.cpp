// Pictures as the terminal draws them: chafa's kitty, sixel and iTerm2 sequences checked
// against the protocols, the cover's block symbols with the picture's colours, where the
// sequences go, and their passage through tmux.

#include "render/terminal_graphics.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/chafa_picture.h"
#include "support/picture_sequences.h"
#include "term/graphics.h"

namespace {

using render::CellBox;
using render::PictureSequence;
using render::SymbolColours;

// 120 × 120 pixels, the left half red and the right half blue.
render::Image RedBlue() {
  render::Image image{120, 120, {}};
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 120; ++x)
      image.rgba.insert(image.rgba.end(),
                        x < 60 ? std::initializer_list<std::uint8_t>{255, 0, 0, 255}
                               : std::initializer_list<std::uint8_t>{0, 0, 255, 255});
  return image;
}

constexpr CellBox kBox{.columns = 15, .rows = 7, .cellWidth = 9, .cellHeight = 15};

TEST(TerminalGraphics, KittyIsOneWellFormedPictureUnderTheCoverId) {
  const std::string bytes = render::ChafaSequence(RedBlue(), PictureSequence::kKitty, kBox);
  std::string error;
  const auto kitty = testsupport::FindKitty(bytes, 0, &error);
  ASSERT_TRUE(kitty) << error;
  EXPECT_EQ(kitty->start, 0u);
  EXPECT_EQ(kitty->end, bytes.size());
  // The box's pixels, in its cells; replacing the last cover, quietly, the cursor left alone.
  EXPECT_EQ(kitty->keys.at("s"), "135");
  EXPECT_EQ(kitty->keys.at("v"), "105");
  EXPECT_EQ(kitty->keys.at("c"), "15");
  EXPECT_EQ(kitty->keys.at("r"), "7");
  EXPECT_EQ(kitty->keys.at("i"), std::to_string(render::kCoverImageId));
  EXPECT_EQ(kitty->keys.at("q"), "2");
  EXPECT_EQ(kitty->keys.at("C"), "1");
}

bool Near(const testsupport::SixelSequence::Rgb& c, int r, int g, int b) {
  return std::abs(c.r - r) <= 15 && std::abs(c.g - g) <= 15 && std::abs(c.b - b) <= 15;
}

TEST(TerminalGraphics, SixelIsWellFormedBandsInThePicturesColours) {
  const std::string bytes = render::ChafaSequence(RedBlue(), PictureSequence::kSixel, kBox);
  std::string error;
  const auto sixel = testsupport::FindSixel(bytes, 0, &error);
  ASSERT_TRUE(sixel) << error;
  EXPECT_EQ(sixel->end, bytes.size());
  // As wide as the box, as high as whole bands of six rows fit in it.
  EXPECT_EQ(sixel->width, 135);
  EXPECT_GT(sixel->height, 105 - 6);
  EXPECT_LE(sixel->height, 105);
  bool red = false;
  bool blue = false;
  for (const int colour : sixel->used) {
    red = red || Near(sixel->palette.at(colour), 100, 0, 0);
    blue = blue || Near(sixel->palette.at(colour), 0, 0, 100);
  }
  EXPECT_TRUE(red && blue) << bytes.substr(0, 200);
}

TEST(TerminalGraphics, ItermIsAnInlineImageOverTheBoxsCells) {
  const std::string bytes = render::ChafaSequence(RedBlue(), PictureSequence::kIterm, kBox);
  std::string error;
  const auto iterm = testsupport::FindIterm(bytes, 0, &error);
  ASSERT_TRUE(iterm) << error;
  EXPECT_EQ(iterm->end, bytes.size());
  EXPECT_EQ(iterm->arguments.at("inline"), "1");
  EXPECT_EQ(iterm->arguments.at("width"), "15");
  EXPECT_EQ(iterm->arguments.at("height"), "7");
  EXPECT_GT(iterm->payloadBytes, 0u);
}

TEST(TerminalGraphics, NothingToEncodeGivesNoSequence) {
  for (const CellBox& box : {CellBox{0, 7, 9, 15}, CellBox{15, 7, 0, 15}})
    EXPECT_EQ(render::ChafaSequence(RedBlue(), PictureSequence::kSixel, box), "");
  EXPECT_EQ(render::ChafaSequence(render::Image{}, PictureSequence::kKitty, kBox), "");
}

// Counts the cells whose colour `Side` calls red and blue.
template <typename Side>
std::pair<int, int> RedAndBlue(const term::CellPicture& picture, Side side) {
  int red = 0;
  int blue = 0;
  for (const auto& cell : picture.cells) {
    // A space shows its background; a block symbol mostly its foreground.
    const term::Color shown = cell.character == U' ' ? cell.background : cell.foreground;
    const auto [r, g, b] = shown.RGB();
    red += side(r, g, b) == 'r';
    blue += side(r, g, b) == 'b';
  }
  return {red, blue};
}

TEST(TerminalGraphics, SymbolsFillTheBoxInThePicturesColours) {
  const auto side = [](int r, int g, int b) {
    if (r > 200 && g < 60 && b < 60) return 'r';
    if (b > 200 && r < 60 && g < 60) return 'b';
    return '?';
  };
  for (const SymbolColours colours : {SymbolColours::kTrue, SymbolColours::kIndexed}) {
    SCOPED_TRACE(static_cast<int>(colours));
    const term::CellPicture picture = render::ChafaSymbols(RedBlue(), 15, 7, colours);
    ASSERT_EQ(picture.width, 15);
    ASSERT_EQ(picture.height, 7);
    ASSERT_EQ(picture.cells.size(), 105u);
    for (const auto& cell : picture.cells) {
      // Spaces and block elements only, in the colours asked for.
      EXPECT_TRUE(cell.character == U' ' || (cell.character >= 0x2580 && cell.character <= 0x259F))
          << static_cast<std::uint32_t>(cell.character);
      for (const term::Color colour : {cell.foreground, cell.background}) {
        if (colours == SymbolColours::kTrue) {
          EXPECT_TRUE(colour.IsRgb() || colour.IsDefault());
        } else {
          // Never one of the sixteen colours the user's theme may change.
          EXPECT_TRUE(colour.IsDefault() || (colour.IsPalette() && colour.Index() >= 16));
        }
      }
    }
    // The left half red, the right half blue, one column of the boundary between.
    const auto [red, blue] = RedAndBlue(picture, side);
    EXPECT_GE(red, 7 * 7);
    EXPECT_GE(blue, 7 * 7);
    for (int y = 0; y < 7; ++y) {
      const auto& left = picture.cells[static_cast<std::size_t>(y * 15)];
      const auto& right = picture.cells[static_cast<std::size_t>(y * 15 + 14)];
      EXPECT_EQ(side(left.background.RGB().r, left.background.RGB().g, left.background.RGB().b),
                'r');
      EXPECT_EQ(side(right.background.RGB().r, right.background.RGB().g, right.background.RGB().b),
                'b');
    }
  }
  EXPECT_TRUE(render::ChafaSymbols(RedBlue(), 15, 7, SymbolColours::kNone).cells.empty());
}

TEST(TerminalGraphics, SymbolsTakeTheColoursTheTerminalShows) {
  struct Case {
    bool truecolor;
    int colors;
    SymbolColours expected;
  };
  for (const Case& c : std::vector<Case>{{true, 256, SymbolColours::kTrue},
                                         {true, 8, SymbolColours::kTrue},
                                         {false, 256, SymbolColours::kIndexed},
                                         {false, 88, SymbolColours::kNone},
                                         {false, 16, SymbolColours::kNone},
                                         {false, 0, SymbolColours::kNone}})
    EXPECT_EQ(render::SymbolColoursFor(c.truecolor, c.colors), c.expected)
        << c.truecolor << ' ' << c.colors;
}

TEST(TerminalGraphics, PicturesGoToTheirCellAndTheCoverIsDeletedById) {
  EXPECT_EQ(render::PictureAt("\x1bPq-\x1b\\", 1, 2), "\x1b[3;2H\x1bPq-\x1b\\");
  EXPECT_EQ(render::KittyErase(), "\x1b_Ga=d,d=I,i=7,q=2\x1b\\");
}

TEST(TerminalGraphics, TmuxPassesGraphicsThroughAndKeepsCursorMoves) {
  EXPECT_EQ(term::TmuxPassthrough("\x1b[1;1H\x1b_Ga=d\x1b\\\x1bPq#0\x1b\\"),
            "\x1b[1;1H"
            "\x1bPtmux;\x1b\x1b_Ga=d\x1b\x1b\\\x1b\\"
            "\x1bPtmux;\x1b\x1bPq#0\x1b\x1b\\\x1b\\");
}

}  // namespace
