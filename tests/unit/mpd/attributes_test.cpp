#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mpd/attributes.h"

namespace {

TEST(Attributes, LastValueWinsAndMissingKeysReadEmpty) {
  mpd::Attributes song{
      {"file", "a/b.flac"}, {"Artist", "First"}, {"Artist", "Second"}, {"Title", ""}};
  EXPECT_EQ(song.Get("Artist"), "Second");
  EXPECT_EQ(song.Get("file"), "a/b.flac");
  // Present but empty and absent both read as empty; Has tells them apart.
  EXPECT_EQ(song.Get("Title"), "");
  EXPECT_TRUE(song.Has("Title"));
  EXPECT_EQ(song.Get("Album"), "");
  EXPECT_FALSE(song.Has("Album"));
  EXPECT_EQ(song.Get("artist"), "");  // keys are case-sensitive, as sent

  std::vector<std::string> seen;
  song.ForEach([&](std::string_view k, std::string_view v) {
    seen.push_back(std::string(k) + "=" + std::string(v));
  });
  EXPECT_EQ(seen,
            (std::vector<std::string>{"file=a/b.flac", "Artist=First", "Artist=Second", "Title="}));
  EXPECT_EQ(song.Size(), 4u);
}

TEST(Attributes, EqualityComparesPairsInOrder) {
  // Keys and values share one buffer; the split between them must still count.
  EXPECT_EQ((mpd::Attributes{{"ab", "c"}}), (mpd::Attributes{{"ab", "c"}}));
  EXPECT_NE((mpd::Attributes{{"ab", "c"}}), (mpd::Attributes{{"a", "bc"}}));
  EXPECT_NE((mpd::Attributes{{"a", "1"}, {"b", "2"}}), (mpd::Attributes{{"b", "2"}, {"a", "1"}}));
  EXPECT_NE((mpd::Attributes{{"a", "1"}}), (mpd::Attributes{}));
  EXPECT_TRUE(mpd::Attributes{}.Empty());
}

}  // namespace
