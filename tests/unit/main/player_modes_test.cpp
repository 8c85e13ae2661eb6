#include <gtest/gtest.h>

#include "main/player_modes.h"

namespace {

TEST(PlayerModes, VolumeParsesDecimalOrZero) {
  const std::pair<const char*, int> cases[] = {
      {"50", 50}, {"-1", -1}, {"0", 0}, {"100", 100}, {"", 0}, {"abc", 0}, {"50%", 0}, {" 5", 0},
  };
  for (auto [text, want] : cases) EXPECT_EQ(app::ParseVolume(text), want) << text;
}

TEST(PlayerModes, BooleansFollowTheStrictSpellings) {
  for (const char* yes : {"1", "t", "T", "true", "TRUE", "True"})
    EXPECT_TRUE(app::ParseBool(yes)) << yes;
  for (const char* no : {"0", "", "f", "false", "yes", "tRUE", "2", " 1"})
    EXPECT_FALSE(app::ParseBool(no)) << no;
}

TEST(PlayerModes, SetFromStatus) {
  app::SetPlayerModes(mpd::Attributes{{"volume", "-1"}, {"random", "1"}, {"repeat", "0"}});
  EXPECT_EQ(app::Volume, -1);
  EXPECT_TRUE(app::Random);
  EXPECT_FALSE(app::Repeat);
  app::SetPlayerModes(mpd::Attributes{{"volume", "loud"}});
  EXPECT_EQ(app::Volume, 0);
  // A server without a mixer may leave the volume out altogether: that is -1 too.
  app::SetPlayerModes(mpd::Attributes{});
  EXPECT_EQ(app::Volume, -1);
  EXPECT_FALSE(app::Random);
}

}  // namespace
