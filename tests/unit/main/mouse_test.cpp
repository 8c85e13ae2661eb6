#include "main/mouse.h"

#include <gtest/gtest.h>

namespace {

// "seekcur" takes whole or fractional seconds; a fraction is cut to the millisecond, so that
// the line stays short and never carries float noise.
TEST(SeekSeconds, WholeOrToTheMillisecond) {
  const std::pair<double, const char*> cases[] = {
      {0, "0"},      {100, "100"},    {12.5, "12.5"}, {200.0 * 37 / 78, "94.872"},
      {0.0004, "0"}, {59.9999, "60"}, {-3, "0"},      {3725.25, "3725.25"},
  };
  for (const auto& [seconds, text] : cases) EXPECT_EQ(app::SeekSeconds(seconds), text) << seconds;
}

}  // namespace
