#pragma once

// The toolkit's colour theme. Widget constructors copy their colours from `Styles` when the
// widget is created, so a change affects only widgets created afterwards. Set up before any
// widget exists and only read after start-up; safe to read from any thread then.

#include "term/color.h"

namespace widgets {

struct Theme {
  term::Color PrimitiveBackgroundColor;     // boxes, table cells, drop-down entry text
  term::Color ContrastBackgroundColor;      // input fields
  term::Color MoreContrastBackgroundColor;  // drop-down lists
  term::Color BorderColor;                  // box borders
  term::Color TitleColor;                   // box titles
  term::Color GraphicsColor;                // table grid lines
  term::Color PrimaryTextColor;             // most text
  term::Color SecondaryTextColor;           // labels, list shortcuts
  term::Color TertiaryTextColor;            // list secondary text
  term::Color InverseTextColor;
  term::Color ContrastSecondaryTextColor;  // input field placeholder
};

// The defaults that `Styles` starts with.
inline constexpr Theme kDefaultTheme{
    .PrimitiveBackgroundColor = term::kBlack,
    .ContrastBackgroundColor = term::kBlue,
    .MoreContrastBackgroundColor = term::kGreen,
    .BorderColor = term::kWhite,
    .TitleColor = term::kWhite,
    .GraphicsColor = term::kWhite,
    .PrimaryTextColor = term::kWhite,
    .SecondaryTextColor = term::kYellow,
    .TertiaryTextColor = term::kGreen,
    .InverseTextColor = term::kBlue,
    .ContrastSecondaryTextColor = term::Color::FromHex(0x00008B),  // darkblue
};

extern Theme Styles;

}  // namespace widgets
