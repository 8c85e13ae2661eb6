#include <gtest/gtest.h>
#include <utf8proc.h>

#include <random>

#include <span>
#include <string>
#include <vector>

#include "widgets/clusters.h"

namespace {

TEST(StringWidth, CountsEachClusterByItsFirstCodePointWithAWidth) {
  struct Case {
    const char* text;
    int width;
  };
  const Case cases[] = {
      {"", 0},
      {"abc", 3},
      {"漢字", 4},                                        // East Asian wide
      {"ＡＢ", 4},                                        // fullwidth
      {"e\u0301", 1},                                     // base + combining mark
      {"\u0301", 0},                                      // a lone combining mark
      {"\u0301\u4e00", 2},                                // lone mark, then a wide character
      {"ab\n", 2},                                        // newline takes no cell
      {"a\tb\x7f", 2},                                    // nor do other controls
      {"\r\n", 0},                                        // one cluster, no cell
      {"soft\u00adhyphen", 10},                           // the soft hyphen takes no cell
      {"a\u200bb", 2},                                    // zero-width space
      {"\U0001F468\u200D\U0001F469\u200D\U0001F467", 2},  // one emoji family cluster
      {"\xff!\xc3", 3},                                   // invalid bytes count one cell each
      {"[white::b]ab", 12},                               // tags are plain text here
  };
  for (const Case& c : cases) EXPECT_EQ(widgets::stringWidth(c.text), c.width) << c.text;
}

struct Seen {
  char32_t main;
  std::u32string comb;
  int textPos, textWidth, screenPos, screenWidth;
  friend bool operator==(const Seen&, const Seen&) = default;
};

std::vector<Seen> Walk(std::string_view text, bool reverse, std::size_t stopAfter, bool& stopped) {
  std::vector<Seen> seen;
  auto record = [&](char32_t main, std::span<const char32_t> comb, int textPos, int textWidth,
                    int screenPos, int screenWidth) {
    seen.push_back({main, std::u32string(comb.begin(), comb.end()), textPos, textWidth, screenPos,
                    screenWidth});
    return seen.size() == stopAfter;
  };
  stopped =
      reverse ? widgets::iterateStringReverse(text, record) : widgets::iterateString(text, record);
  return seen;
}

TEST(IterateString, HandsEachClusterWithItsBytesAndCells) {
  // "a", "e" + acute, "漢", "\n", the flag pair (one cluster), "b".
  const std::string text = "ae\u0301漢\n\U0001F1E9\U0001F1EAb";
  const std::vector<Seen> want = {
      {U'a', U"", 0, 1, 0, 1},
      {U'e', U"\u0301", 1, 3, 1, 1},
      {U'漢', U"", 4, 3, 2, 2},
      {U'\n', U"", 7, 1, 4, 0},
      {U'\U0001F1E9', U"\U0001F1EA", 8, 8, 4, 1},
      {U'b', U"", 16, 1, 5, 1},
  };
  bool stopped = true;
  EXPECT_EQ(Walk(text, false, 0, stopped), want);
  EXPECT_FALSE(stopped);

  // The reverse walk gives the same values from the last cluster back.
  EXPECT_EQ(Walk(text, true, 0, stopped), std::vector<Seen>(want.rbegin(), want.rend()));
  EXPECT_FALSE(stopped);

  EXPECT_EQ(Walk(text, false, 2, stopped).size(), 2u);
  EXPECT_TRUE(stopped);
  const std::vector<Seen> last = Walk(text, true, 1, stopped);
  ASSERT_EQ(last.size(), 1u);
  EXPECT_EQ(last[0], want.back());
  EXPECT_TRUE(stopped);

  EXPECT_TRUE(Walk("", false, 0, stopped).empty());
  EXPECT_FALSE(stopped);
}

// Where each cluster starts, asking utf8proc about every pair of neighbours.
std::vector<std::size_t> BreaksByUtf8proc(std::u32string_view text) {
  std::vector<std::size_t> starts;
  std::int32_t state = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (i == 0 || utf8proc_grapheme_break_stateful(static_cast<std::int32_t>(text[i - 1]),
                                                   static_cast<std::int32_t>(text[i]), &state))
      starts.push_back(i);
  }
  return starts;
}

TEST(ClusterWalker, BreaksWhereUtf8procDoesInMixedText) {
  // ASCII beside everything that joins or carries state across characters: CR LF, combining
  // marks, ZWJ emoji sequences, keycaps, regional indicators, Hangul jamo, a prepend mark.
  const std::u32string alphabet =
      U"a#1 \r\n\u0301\u200D\U0001F468\uFE0F\u20E3\U0001F1E9\U0001F1EA\u1100\u1161\u11A8"
      U"\u0600\u0903\u00AD";
  std::mt19937 random(7);
  for (int round = 0; round < 2000; ++round) {
    std::u32string text;
    std::string utf8;
    std::vector<std::size_t> byteOf;
    for (int n = static_cast<int>(random() % 12); n > 0; --n) {
      const char32_t cp = alphabet[random() % alphabet.size()];
      text.push_back(cp);
      byteOf.push_back(utf8.size());
      utf8proc_uint8_t bytes[4];
      utf8.append(
          reinterpret_cast<const char*>(bytes),
          static_cast<std::size_t>(utf8proc_encode_char(static_cast<std::int32_t>(cp), bytes)));
    }
    std::vector<std::size_t> want;
    for (const std::size_t start : BreaksByUtf8proc(text)) want.push_back(byteOf[start]);
    std::vector<std::size_t> got;
    widgets::ClusterWalker walker(utf8);
    while (walker.Next()) got.push_back(static_cast<std::size_t>(walker.Get().textPos));
    ASSERT_EQ(got, want) << "round " << round;
  }
}

}  // namespace
