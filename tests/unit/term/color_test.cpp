#include "term/color.h"

#include <gtest/gtest.h>

#include <string>

namespace term {
namespace {

TEST(ColorLookup, NamesTagsAndHexValues) {
  struct Case {
    std::string name;
    Color expected;
  };
  const Case cases[] = {
      // The sixteen basic names are the palette, in order.
      {"black", Color::Palette(0)},
      {"maroon", Color::Palette(1)},
      {"green", Color::Palette(2)},
      {"olive", Color::Palette(3)},
      {"navy", Color::Palette(4)},
      {"purple", Color::Palette(5)},
      {"teal", Color::Palette(6)},
      {"silver", Color::Palette(7)},
      {"gray", Color::Palette(8)},
      {"red", Color::Palette(9)},
      {"lime", Color::Palette(10)},
      {"yellow", Color::Palette(11)},
      {"blue", Color::Palette(12)},
      {"fuchsia", Color::Palette(13)},
      {"aqua", Color::Palette(14)},
      {"white", Color::Palette(15)},
      // Every other name is its RGB value; "grey" spellings match the "gray" ones.
      {"darkblue", Color::FromHex(0x00008B)},
      {"rebeccapurple", Color::FromHex(0x663399)},
      {"yellowgreen", Color::FromHex(0x9ACD32)},
      {"aliceblue", Color::FromHex(0xF0F8FF)},
      {"darkslategrey", Color::FromHex(0x2F4F4F)},
      {"lightgrey", LookupColorName("lightgray").value()},
      {"grey", Color::Palette(8)},
      // Hex values in either case.
      {"#ff0000", Color::Rgb(255, 0, 0)},
      {"#00Ff7f", Color::Rgb(0, 255, 127)},
      // Everything else is the default colour: case matters, cyan and magenta are absent.
      {"Red", Color()},
      {"RED", Color()},
      {"cyan", Color()},
      {"magenta", Color()},
      {"nosuchcolour", Color()},
      {"", Color()},
      {"#ff00zz", Color()},
      {"#ff000", Color()},
      {"#ff00000", Color()},
      {"ff0000", Color()},
      {"-", Color()},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GetColor(c.name), c.expected) << c.name;
  }
  EXPECT_EQ(ColorNameCount(), 146u);
}

TEST(ColorLookup, ComponentsOfEveryKind) {
  EXPECT_EQ(Color::Rgb(1, 2, 3).Hex(), 0x010203);
  const auto rgb = GetColor("#a0b1c2").RGB();
  EXPECT_EQ(rgb.r, 0xa0);
  EXPECT_EQ(rgb.g, 0xb1);
  EXPECT_EQ(rgb.b, 0xc2);
  // Palette colours report the values a standard palette shows for them.
  EXPECT_EQ(GetColor("red").Hex(), 0xFF0000);
  EXPECT_EQ(Color::Palette(196).Hex(), 0xFF0000);
  EXPECT_EQ(Color::Palette(232).Hex(), 0x080808);
  const auto none = Color().RGB();
  EXPECT_EQ(none.r, -1);
  EXPECT_EQ(none.g, -1);
  EXPECT_EQ(none.b, -1);
}

TEST(ColorLookup, NearestPaletteEntry) {
  struct Case {
    Color color;
    int paletteSize;
    Color expected;
  };
  const Case cases[] = {
      {Color::FromHex(0xFF0000), 256, Color::Palette(196)},
      {Color::FromHex(0x00008B), 256, Color::Palette(18)},   // 0x000087
      {Color::FromHex(0x7F7F7F), 256, Color::Palette(244)},  // grey ramp 0x808080
      {Color::FromHex(0xFF0000), 16, Color::Palette(9)},
      {Color::FromHex(0x00008B), 16, Color::Palette(4)},
      {Color::FromHex(0x00FF00), 8, Color::Palette(2)},
      {Color::Palette(200), 16, Color::Palette(13)},
      {Color::Palette(12), 16, Color::Palette(12)},  // fits: unchanged
      {Color::Palette(12), 8, Color::Palette(4)},
      {Color(), 8, Color()},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NearestPaletteColor(c.color, c.paletteSize), c.expected)
        << std::hex << c.color.Hex() << " in " << std::dec << c.paletteSize;
  }
}

// The sixteen standard colours on 8- and 16-colour terminals: the bright half keeps its hue
// on eight colours (bright yellow is yellow, not silver), and everything passes on sixteen.
TEST(ColorLookup, TheSixteenColoursKeepTheirHue) {
  for (std::uint8_t index = 0; index < 16; ++index) {
    EXPECT_EQ(NearestPaletteColor(Color::Palette(index), 8), Color::Palette(index % 8))
        << static_cast<int>(index);
    EXPECT_EQ(NearestPaletteColor(Color::Palette(index), 16), Color::Palette(index))
        << static_cast<int>(index);
  }
}

}  // namespace
}  // namespace term
