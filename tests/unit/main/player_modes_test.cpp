/*
 * Checks three parsers of server text: a volume read as a whole decimal string, a strictly spelled
 * boolean, and the volume taken from a status's attributes.
 */
#include <gtest/gtest.h>

#include "main/player_modes.h"

namespace {

TEST(PlayerModes, VolumeParsesDecimalOrZero) {
  const std::pair<const char*, int> cases[] = {
      {"50", 50}, {"-1", -1}, {"0", 0}, {"100", 100}, {"", 0}, {"abc", 0}, {"50%", 0}, {" 5", 0},
  };
  // A volume that is not wholly a decimal number, sign aside, reads as 0, so a trailing percent or
  // a leading space also gives 0.
  for (auto [text, want] : cases) EXPECT_EQ(app::ParseVolume(text), want) << text;
}

TEST(PlayerModes, BooleansFollowTheStrictSpellings) {
  for (const char* yes : {"1", "t", "T", "true", "TRUE", "True"})
    EXPECT_TRUE(app::ParseBool(yes)) << yes;
  for (const char* no : {"0", "", "f", "false", "yes", "tRUE", "2", " 1"})
    EXPECT_FALSE(app::ParseBool(no)) << no;
}

// A server without a mixer says -1, or leaves the volume out altogether.
TEST(PlayerModes, VolumeOfAStatus) {
  EXPECT_EQ(app::VolumeOf(mpd::Attributes{{"volume", "80"}, {"random", "1"}}), 80);
  EXPECT_EQ(app::VolumeOf(mpd::Attributes{{"volume", "-1"}}), -1);
  EXPECT_EQ(app::VolumeOf(mpd::Attributes{{"volume", "loud"}}), 0);
  // With no volume key at all the result is -1, as with a server without a mixer; an unreadable
  // value gives 0.
  EXPECT_EQ(app::VolumeOf(mpd::Attributes{{"random", "1"}}), -1);
}

}  // namespace
