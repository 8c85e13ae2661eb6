#pragma once

// The glyphs boxes and table grids are drawn with. Set up before any widget exists and only
// read after start-up; safe to read from any thread then.

namespace widgets {

struct BorderSet {
  // Light lines: box borders and table grids.
  char32_t Horizontal;
  char32_t Vertical;
  char32_t TopLeft;
  char32_t TopRight;
  char32_t BottomLeft;
  char32_t BottomRight;
  char32_t LeftT;
  char32_t RightT;
  char32_t TopT;
  char32_t BottomT;
  char32_t Cross;
  // Double lines: the border of a box that holds the focus.
  char32_t HorizontalFocus;
  char32_t VerticalFocus;
  char32_t TopLeftFocus;
  char32_t TopRightFocus;
  char32_t BottomLeftFocus;
  char32_t BottomRightFocus;
};

inline constexpr BorderSet kDefaultBorders{
    .Horizontal = U'\u2500',
    .Vertical = U'\u2502',
    .TopLeft = U'\u250C',
    .TopRight = U'\u2510',
    .BottomLeft = U'\u2514',
    .BottomRight = U'\u2518',
    .LeftT = U'\u251C',
    .RightT = U'\u2524',
    .TopT = U'\u252C',
    .BottomT = U'\u2534',
    .Cross = U'\u253C',
    .HorizontalFocus = U'\u2550',
    .VerticalFocus = U'\u2551',
    .TopLeftFocus = U'\u2554',
    .TopRightFocus = U'\u2557',
    .BottomLeftFocus = U'\u255A',
    .BottomRightFocus = U'\u255D',
};

extern BorderSet Borders;

}  // namespace widgets
