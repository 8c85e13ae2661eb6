// The matcher's scores and offsets on known texts, its ranking, and its handling of
// multi-byte, invalid and case-folded characters.

#include "fuzzymatch/fuzzymatch.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "fuzzymatch/fold.h"

namespace fuzzymatch {
namespace {

struct Case {
  std::string pattern;
  std::string text;
  bool matches;
  std::vector<int> offsets;
  std::int64_t score;
};

// One-candidate search: whether it matched, and its offsets and score.
void ExpectCase(const Case& c) {
  SCOPED_TRACE("pattern \"" + c.pattern + "\" against \"" + c.text + "\"");
  const std::vector<std::string> texts{c.text};
  const Matches result = Find(c.pattern, texts);
  if (!c.matches) {
    EXPECT_TRUE(result.empty());
    return;
  }
  ASSERT_EQ(result.Len(), 1u);
  EXPECT_EQ(result[0].Str, c.text);
  EXPECT_EQ(result[0].Index, 0u);
  EXPECT_EQ(result[0].MatchedIndexes, c.offsets);
  EXPECT_EQ(result[0].Score, c.score);
}

TEST(FuzzyMatch, ScoresAndOffsetsOfKnownTexts) {
  const Case cases[] = {
      {"abc", "abc", true, {0, 1, 2}, 30},  // 10 + 5 + 15 from the growing adjacency bonus
      {"abc", "a-b-c", true, {0, 2, 4}, 48},
      {"beat", "The Beatles", true, {4, 5, 6, 7}, 63},  // leading penalty capped at 15
      {"fb", "fooBar", true, {0, 3}, 26},               // camel-case hump
      {"fb", "foo_bar", true, {0, 4}, 25},
      {"fb", "foobar", true, {0, 3}, 6},
      {"ab", "aab", true, {0, 2}, 9},  // the first a keeps its bonus over the adjacent one
      {"ABC", "abc", true, {0, 1, 2}, 30},
      {"x", "X", true, {0}, 10},
      {"x", "ax", true, {1}, -6},
      {"ab", "abb", true, {0, 1}, 14},  // the last character takes its best position anywhere
      {"b", "ab\\b", true, {3}, 2},     // backslash is a separator: 20 - 15 + 1 - 4
  };
  for (const Case& c : cases) ExpectCase(c);
}

TEST(FuzzyMatch, TextsThatDoNotMatch) {
  const Case cases[] = {
      {"abcd", "abc", false, {}, 0},  // pattern longer than the text
      {"aa", "a", false, {}, 0},     {"a", "", false, {}, 0},
      {"ab", "ba", false, {}, 0},                               // out of order
      {"ab", "axa", false, {}, 0},   {"é", "e", false, {}, 0},  // no accent stripping
      {"ß", "ss", false, {}, 0},  // simple folding never expands a character
      {"i", "İ", false, {}, 0},   // dotted capital I has no simple fold
      {"ı", "I", false, {}, 0},
  };
  for (const Case& c : cases) ExpectCase(c);
}

TEST(FuzzyMatch, MultiByteAndInvalidCharacters) {
  const Case cases[] = {
      // Offsets are byte offsets; the leading penalty counts bytes.
      {"é", "Café", true, {3}, -15 + 1 - 5},
      {"éc", "ÉCOLE", true, {0, 2}, 10 + 5 + 2 - 6},
      // é is a lower-case letter, so the A after it is a camel-case hump.
      {"a", "éA", true, {2}, 20 - 10 + 1 - 3},
      {"ωσ", "ΩΣ", true, {0, 2}, 10 + 5 + 2 - 4},
      // Each invalid byte is one U+FFFD of length 1, also inside a truncated sequence.
      {"ab",
       "\xff"
       "ab",
       true,
       {1, 2},
       -5 + 5 + 2 - 3},
      {"a",
       "\xe2\x82"
       "a",
       true,
       {2},
       -10 + 1 - 3},
      {"\xff", "x\xc0y", true, {1}, 0 - 5 + 1 - 3},
      {"\xc3", "\xef\xbf\xbd", true, {0}, 10 + 1 - 3},  // a real U+FFFD
      // An overlong form and an encoded surrogate are invalid bytes, not characters.
      {"/", "\xc0\xaf", false, {}, 0},
      {"a\xed", "a\xed\xa0\x80", true, {0, 1}, 10 + 5 + 2 - 4},
      // A NUL in the text ends a run like the end of the text: the last pattern character
      // is placed at the previous position.
      {"ab", std::string("a\0", 2), true, {0, 0}, 10 - 1 + 2 - 2},
  };
  for (const Case& c : cases) ExpectCase(c);
}

TEST(FuzzyMatch, EqualFoldFollowsSimpleCaseFolding) {
  struct Pair {
    char32_t a;
    char32_t b;
    bool equal;
  };
  const Pair pairs[] = {
      {U'a', U'A', true},           {U'z', U'Z', true},           {U'@', U'`', false},
      {U'[', U'{', false},          {U'k', U'\u212A', true},      {U'K', U'\u212A', true},
      {U's', U'\u017F', true},      {U'S', U'\u017F', true},      {U'\u00DF', U'\u1E9E', true},
      {U'\u03C3', U'\u03C2', true}, {U'\u03A3', U'\u03C2', true}, {U'\u01C4', U'\u01C5', true},
      {U'\u01C5', U'\u01C6', true}, {U'\u13A0', U'\uAB70', true}, {U'\u1F80', U'\u1F88', true},
      {U'i', U'\u0130', false},     {U'I', U'\u0131', false},     {U'i', U'\u0131', false},
      {U'\u00E9', U'\u00C9', true}, {U'\u00E9', U'e', false},     {U'\uFFFD', U'\uFFFD', true},
      {U'\0', U'\0', true},         {U'\0', U'a', false},
  };
  for (const Pair& p : pairs) {
    EXPECT_EQ(equalFold(p.a, p.b), p.equal)
        << std::hex << static_cast<unsigned>(p.a) << " " << static_cast<unsigned>(p.b);
    EXPECT_EQ(equalFold(p.b, p.a), p.equal);
  }
}

// The scan's fast paths skip the fold tables for non-ASCII text against ASCII pattern
// characters, except for the listed characters; no other character may fold into ASCII.
TEST(FuzzyMatch, OnlyListedCharactersFoldIntoAscii) {
  std::vector<char32_t> found;
  for (char32_t c = 0x80; c <= 0x10FFFF; ++c) {
    if (SimpleFold(c) < 0x80) found.push_back(c);
  }
  EXPECT_EQ(found, std::vector<char32_t>(std::begin(kNonAsciiFoldingToAscii),
                                         std::end(kNonAsciiFoldingToAscii)));
}

TEST(FuzzyMatch, RanksByScoreThenReverseSourceOrder) {
  const std::vector<std::string> texts{"", "x", "ax", "X"};
  const Matches result = Find("x", texts);
  ASSERT_EQ(result.Len(), 3u);
  EXPECT_EQ(result[0].Str, "X");
  EXPECT_EQ(result[0].Index, 3u);
  EXPECT_EQ(result[1].Str, "x");
  EXPECT_EQ(result[1].Index, 1u);
  EXPECT_EQ(result[2].Str, "ax");
  EXPECT_EQ(result[2].Index, 2u);
  EXPECT_EQ(result[2].Score, -6);

  EXPECT_TRUE(result.Less(0, 1));
  EXPECT_FALSE(result.Less(1, 0));
  EXPECT_TRUE(result.Less(1, 2));
  Matches swapped = result;
  swapped.Swap(0, 2);
  EXPECT_EQ(swapped[0].Str, "ax");
  EXPECT_FALSE(swapped.Less(0, 2));
  swapped.Sort();
  EXPECT_EQ(swapped[0].Index, 3u);
  EXPECT_EQ(swapped[2].Index, 2u);
}

TEST(FuzzyMatch, LongPatternsMatchToo) {
  // Past a length the byte pre-check is skipped; the scan alone must give the same answer.
  // The adjacency bonus triples per character, so a run this long must not overflow.
  const std::string name(100, 'a');
  const std::vector<std::string> texts{name, name + "b", name.substr(1)};
  const Matches result = Find(name, texts);
  ASSERT_EQ(result.Len(), 2u);
  EXPECT_EQ(result[0].Index, 0u);
  EXPECT_EQ(result[1].Index, 1u);
  EXPECT_EQ(result[0].MatchedIndexes.size(), 100u);
  EXPECT_EQ(result[0].MatchedIndexes.back(), 99);
  EXPECT_GT(result[0].Score, result[1].Score);
  EXPECT_GT(result[1].Score, 0);
}

TEST(FuzzyMatch, EmptyPatternOrSourceGivesNothing) {
  const std::vector<std::string> texts{"", "a"};
  EXPECT_TRUE(Find("", texts).empty());
  EXPECT_TRUE(Find("a", std::vector<std::string>{}).empty());
}

// Any type with Len and String is a source, as the file view's directory entries are.
struct ViewSource {
  std::vector<std::string_view> names;
  std::size_t Len() const { return names.size(); }
  std::string_view String(std::size_t i) const { return names[i]; }
};

TEST(FuzzyMatch, FindFromTakesAnySource) {
  static_assert(Source<ViewSource>);
  static_assert(Source<stringSource>);
  const ViewSource source{{"Abbey Road", "Let It Be", "Revolver"}};
  const Matches result = FindFrom("ab", source);
  ASSERT_EQ(result.Len(), 1u);
  EXPECT_EQ(result[0].Str, "Abbey Road");
  EXPECT_EQ(result[0].MatchedIndexes, (std::vector<int>{0, 1}));
}

}  // namespace
}  // namespace fuzzymatch
