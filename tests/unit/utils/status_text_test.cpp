// The status bar's words and numbers.

#include "utils/status_text.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// The conversion truncates: 65.9 s is 65 whole seconds, "01:05". Minutes never wrap into hours, so
// 3725 s reads "62:05" and 6000 s grows to three digits. Negative and NaN inputs both read
// "00:00".
TEST(StrTime, MinutesAndSecondsTruncated) {
  const struct {
    double seconds;
    const char* want;
  } cases[] = {
      {0, "00:00"},
      {65.9, "01:05"},
      {59.999, "00:59"},
      {3725, "62:05"},
      {6000, "100:00"},
      {-3, "00:00"},
      {std::numeric_limits<double>::quiet_NaN(), "00:00"},
  };
  for (const auto& c : cases) EXPECT_EQ(utils::StrTime(c.seconds), c.want) << c.seconds;
}

// Only the exact lower-case words and "1"/"0" map; anything else, including "" and "Play", falls
// back to "Paused".
TEST(FormatString, OneWordTableForStateAndModes) {
  const struct {
    const char* value;
    const char* want;
  } cases[] = {{"play", "Playing"}, {"stop", "Stopped"}, {"pause", "Paused"}, {"1", "On"},
               {"0", "Off"},        {"", "Paused"},      {"Play", "Paused"}};
  for (const auto& c : cases) EXPECT_EQ(utils::FormatString(c.value), c.want) << c.value;
}

// The position counts bytes and is clamped to the range 0 through the text's size, so -5 prepends
// and 99 appends.
TEST(InsertAt, BeforeTheByteAndClampedToTheText) {
  EXPECT_EQ(utils::InsertAt("abcd", "XY", 2), "abXYcd");
  EXPECT_EQ(utils::InsertAt("abcd", "XY", 0), "XYabcd");
  EXPECT_EQ(utils::InsertAt("abcd", "XY", 4), "abcdXY");
  EXPECT_EQ(utils::InsertAt("abcd", "XY", -5), "XYabcd");
  EXPECT_EQ(utils::InsertAt("abcd", "XY", 99), "abcdXY");
  EXPECT_EQ(utils::InsertAt("", "XY", 3), "XY");
}

}  // namespace
