#include <gtest/gtest.h>

#include "term/color.h"
#include "widgets/styles.h"

namespace {

// The theme's defaults are the colour table's entries under their names.
TEST(Theme, DefaultsAreTheNamedColours) {
  const widgets::Theme& t = widgets::Styles;
  EXPECT_EQ(t.PrimitiveBackgroundColor, term::GetColor("black"));
  EXPECT_EQ(t.ContrastBackgroundColor, term::GetColor("blue"));
  EXPECT_EQ(t.MoreContrastBackgroundColor, term::GetColor("green"));
  EXPECT_EQ(t.PrimaryTextColor, term::GetColor("white"));
  EXPECT_EQ(t.SecondaryTextColor, term::GetColor("yellow"));
  EXPECT_EQ(t.ContrastSecondaryTextColor, term::GetColor("darkblue"));
}

}  // namespace
