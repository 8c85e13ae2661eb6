// Column padding and match highlighting as the views use them.

#include "utils/formatting.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/utf8.h"
#include "fuzzymatch/fuzzymatch.h"
#include "term/memory_screen.h"
#include "term/style.h"
#include "widgets/util.h"

namespace utils {
namespace {

TEST(GetFormattedString, PadsOrCutsWithoutSplittingCharacters) {
  struct Case {
    std::string text;
    int width;
    std::string expected;
  };
  const Case cases[] = {
      {"abcde", 8, "abcde   "},
      {"abcdefghij", 8, "abcdef  "},
      {"abcdefgh", 8, "abcdef  "},  // exactly the width is cut too
      {"abcdefg", 8, "abcdefg "},
      {"", 3, "   "},
      {"abc", 2, "  "},
      // The cut backs off to the start of the character it would split.
      {"abcd\xc3\xa9"
       "f",
       7, "abcd  "},
      {"abcd\xc3\xa9"
       "fg",
       8, "abcd\xc3\xa9  "},
      {"a\xf0\x9f\x8e\xb5"
       "b",
       6, "a  "},  // three bytes short of the width
      {"\xe6\xbc\xa2\xe5\xad\x97", 4, "  "},
      // An invalid byte is a character of its own and is never backed over.
      {"ab\xe2\x82xy", 6, "ab\xe2\x82  "},
      {"ab\xff\xff"
       "cd",
       5, "ab\xff  "},
      // Below a width of 2 nothing fails and nothing exceeds the width.
      {"abc", 1, " "},
      {"", 1, " "},
      {"abc", 0, ""},
      {"abc", -4, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GetFormattedString(c.text, c.width), c.expected)
        << testing::PrintToString(c.text) << " to width " << c.width;
  }
}

TEST(GetMatchedString, WrapsEachRunOfOffsets) {
  struct Case {
    std::vector<int> indexes;
    std::string text;
    std::string color;
    std::string expected;
  };
  const Case cases[] = {
      {{4, 5, 6, 7}, "The Beatles", "[blue:-:bi]", "The [blue:-:bi]Beat[-:-:-]les"},
      {{0, 2, 4},
       "a-b-c",
       "[yellow:-:bi]",
       "[yellow:-:bi]a[-:-:-]-[yellow:-:bi]b[-:-:-]-[yellow:-:bi]c[-:-:-]"},
      {{}, "abc", "[blue:-:bi]", "abc"},
      {{0, 1, 2}, "abc", "[b]", "[b]abc[-:-:-]"},
      // The closing tag follows the whole character at the run's last offset; offsets one
      // character apart but more than one byte apart are separate runs.
      {{0, 1}, "x\xc3\xa9y", "[b]", "[b]x\xc3\xa9[-:-:-]y"},
      {{0, 2},
       "\xc3\x89"
       "COLE",
       "[b]",
       "[b]\xc3\x89[-:-:-][b]C[-:-:-]OLE"},
      {{1}, "a\xf0\x9f\x8e\xb5", "[b]", "a[b]\xf0\x9f\x8e\xb5[-:-:-]"},
      // An offset repeated after a NUL, or one past the end, adds no tag.
      {{0, 0}, std::string("a\0", 2), "[b]", std::string("[b]a[-:-:-]\0", 12)},
      {{1, 9}, "ab", "[b]", "a[b]b[-:-:-]"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GetMatchedString(c.indexes, c.text, c.color), c.expected)
        << testing::PrintToString(c.text);
  }
}

TEST(GetMatchedString, HighlightsExactlyTheMatchedCharacters) {
  const std::vector<std::string> names{"The Beatles", "Björk - Début", "Bébé Beat", "ab-be-at"};
  const fuzzymatch::Matches matches = fuzzymatch::Find("bé", names);
  ASSERT_FALSE(matches.empty());
  for (const fuzzymatch::Match& m : matches) {
    const std::string highlighted = GetMatchedString(m.MatchedIndexes, m.Str, "[blue:-:bi]");
    // The tags print nothing: the text reads as before.
    EXPECT_EQ(widgets::stripTags(highlighted), m.Str);
    // Each tagged run holds the matched characters, in order.
    std::string tagged;
    for (std::size_t at = highlighted.find("[blue:-:bi]"); at != std::string::npos;
         at = highlighted.find("[blue:-:bi]", at)) {
      at += std::string("[blue:-:bi]").size();
      const std::size_t close = highlighted.find("[-:-:-]", at);
      tagged += highlighted.substr(at, close - at);
    }
    std::string chosen;
    for (int offset : m.MatchedIndexes) {
      const auto at = static_cast<std::size_t>(offset);
      chosen += m.Str.substr(at, core::DecodeRune(m.Str, at).len);
    }
    EXPECT_EQ(tagged, chosen) << m.Str;
  }
}

// Names full of brackets, colons and dashes (the stuff tags are made of), highlighted at
// random characters with every piece escaped: printed, each name reads exactly as it is, and
// exactly the chosen characters are highlighted, whatever the highlight cuts through.
TEST(GetMatchedString, EscapedPiecesShowTheNameWholeAndHighlightOnlyTheMatch) {
  const std::vector<std::string> alphabet = {"[", "]", ":", "-", "a", "b",
                                             "r", "e", "d", " ", "#", "\xc3\xa9"};
  std::mt19937 rng(151226);
  const auto below = [&](std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng);
  };
  term::MemoryScreen screen(40, 1);
  for (int round = 0; round < 2000; ++round) {
    std::string name;
    std::vector<int> starts;  // each character's first byte
    std::vector<bool> chosen;
    const std::size_t length = 1 + below(14);
    std::vector<int> indexes;
    for (std::size_t i = 0; i < length; ++i) {
      starts.push_back(static_cast<int>(name.size()));
      chosen.push_back(below(3) == 0);
      if (chosen.back()) indexes.push_back(starts.back());
      name += alphabet[below(alphabet.size())];
    }
    SCOPED_TRACE(testing::PrintToString(name));

    const std::string tagged = GetMatchedString(indexes, name, "[blue:-:bi]", widgets::Escape);
    screen.Fill(U' ', term::Style());
    widgets::Print(screen, tagged, 0, 0, 40, widgets::AlignLeft, term::GetColor("white"));
    std::string shown;
    for (std::size_t i = 0; i < length; ++i) {
      const term::CellContent cell = screen.GetContent(static_cast<int>(i), 0);
      core::AppendUtf8(shown, cell.main);
      EXPECT_EQ(term::Has(cell.style.Attributes(), term::AttrMask::kItalic), chosen[i])
          << "character " << i << " of " << tagged;
    }
    ASSERT_EQ(shown, name) << tagged;
  }
}

}  // namespace
}  // namespace utils
