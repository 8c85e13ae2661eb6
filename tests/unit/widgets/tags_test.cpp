// The markup scanner and the text operations built on it, checked against std::regex running
// the documented patterns on generated text.

#include <gtest/gtest.h>

#include <random>
// GCC 12 sees uninitialised members inside std::regex's own state machine when building
// with sanitizers; the warning is about the library, not this test.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <regex>
#pragma GCC diagnostic pop
#include <string>
#include <vector>

#include "widgets/tags.h"
#include "widgets/util.h"

namespace {

using widgets::TagMatch;
using widgets::TagPattern;

// Maps each pattern kind to a std::regex compiled from the same pattern text the scanner exports,
// so both sides of a comparison use one definition. The statics are compiled once, on first use,
// rather than on each of the thousands of calls. The trailing return is reached only for a value
// outside the three enumerators.
const std::regex& Regex(TagPattern p) {
  static const std::regex color{std::string(widgets::colorPattern)};
  static const std::regex escape{std::string(widgets::escapePattern)};
  static const std::regex nonEscape{std::string(widgets::nonEscapePattern)};
  switch (p) {
    case TagPattern::kColor:
      return color;
    case TagPattern::kEscape:
      return escape;
    case TagPattern::kNonEscape:
      return nonEscape;
  }
  return color;
}

using RegexMatches = std::vector<std::smatch>;

// Collects every non-overlapping match, left to right, as the regex engine finds them. Each
// std::smatch points into `s`, so the string must outlive the returned vector, as it does at every
// call here.
RegexMatches RegexFindAll(TagPattern p, const std::string& s) {
  return {std::sregex_iterator(s.begin(), s.end(), Regex(p)), std::sregex_iterator()};
}

// Text made of pieces that often form or nearly form markup, so that most strings hold
// matches, near misses and overlaps.
std::string RandomMarkup(std::mt19937& rng) {
  // Pieces are drawn uniformly by index, so a piece listed more than once comes up more often: "["
  // fills 3 of the 34 entries. Whole tags and unclosed ones make matches and near misses likely,
  // and "é" and "漢" add multi-byte UTF-8.
  static const std::vector<std::string> pieces = {
      "[",        "[",       "[",    "]",  "]",  ":",       ":",      "-",     "#",
      "a",        "b",       "r",    "u",  "Z",  "x",       "0",      "9",     " ",
      "_",        ".",       "\"",   ",",  ";",  "é",       "漢",     "[red]", "[::b]",
      "[#ff00aa", "[-:-:-]", "[a[]", "[]", "ed", "lbidrus", "#abc123"};
  // Each string has between 0 and 14 pieces, both bounds included, so the empty string is among
  // the inputs.
  std::uniform_int_distribution<std::size_t> len(0, 14);
  std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
  std::string s;
  for (std::size_t n = len(rng); n > 0; --n) s += pieces[pick(rng)];
  return s;
}

// The number of strings tried per randomized test. Each test seeds its own generator with a fixed
// number, so on a given standard library every run sees the same strings.
constexpr int kRandomCases = 4000;

TEST(TagScanner, FindsWhatTheDocumentedPatternsFind) {
  std::mt19937 rng(7);
  for (int i = 0; i < kRandomCases; ++i) {
    const std::string s = RandomMarkup(rng);
    for (TagPattern p : {TagPattern::kColor, TagPattern::kEscape, TagPattern::kNonEscape}) {
      const RegexMatches want = RegexFindAll(p, s);
      const std::vector<TagMatch> got = widgets::FindAllTags(p, s);
      // The counts must agree before matches are paired by index; ASSERT stops the test here
      // rather than reading past the end of `want`.
      ASSERT_EQ(got.size(), want.size()) << "pattern " << int(p) << " on: " << s;
      for (std::size_t m = 0; m < got.size(); ++m) {
        for (std::size_t g = 0; g < got[m].group.size(); ++g) {
          const widgets::Span& span = got[m].group[g];
          // The scanner may report more groups than the regex has. Any group the regex lacks, or
          // left unmatched, must be unmatched in the scanner too.
          if (g >= want[m].size() || !want[m][g].matched) {
            EXPECT_FALSE(span.Matched()) << "group " << g << " on: " << s;
            continue;
          }
          // The regex position and length become a half-open byte span: "[red]" found in "x[red]"
          // is {1, 6}.
          const auto pos = static_cast<std::size_t>(want[m].position(g));
          const auto len = static_cast<std::size_t>(want[m].length(g));
          EXPECT_EQ(span, (widgets::Span{pos, pos + len})) << "group " << g << " on: " << s;
        }
      }
    }
  }
}

// decomposeString as its steps describe it, on std::regex matches.
std::string ReferenceStripped(const std::string& s) {
  // A byte range to cut out of the text. An escaped tag keeps its text minus the last two bytes,
  // closed with "]".
  struct Range {
    std::size_t begin, end;
    bool escape;
  };
  std::vector<Range> ranges;
  for (const std::smatch& m : RegexFindAll(TagPattern::kColor, s)) {
    // A colour match of only two bytes, such as "[]", stays as text.
    if (m.length(0) == 2) continue;
    const auto b = static_cast<std::size_t>(m.position(0));
    ranges.push_back({b, b + static_cast<std::size_t>(m.length(0)), false});
  }
  for (const std::smatch& m : RegexFindAll(TagPattern::kEscape, s)) {
    const auto b = static_cast<std::size_t>(m.position(0));
    ranges.push_back({b, b + static_cast<std::size_t>(m.length(0)), true});
  }
  // Both kinds of range are merged in text order; the stable sort keeps a colour range ahead of an
  // escape range that begins at the same byte.
  std::stable_sort(ranges.begin(), ranges.end(),
                   [](const Range& a, const Range& b) { return a.begin < b.begin; });
  std::string out;
  std::size_t copied = 0;
  for (const Range& r : ranges) {
    out += s.substr(copied, r.begin - copied);
    // "[red[]" spans bytes 0 to 6: the first four bytes, "[red", plus "]" give "[red]".
    if (r.escape) out += s.substr(r.begin, r.end - r.begin - 2) + "]";
    copied = r.end;
  }
  return out + s.substr(copied);
}

// Removes the colour tags first and only then resolves escapes, on the joined text. The order
// matters: in "[a[red][]", removing "[red]" leaves "[a[]", which the escape pass turns into "[a]",
// while decomposeString keeps "[a[]".
std::string ReferenceStripTags(const std::string& s) {
  std::string untagged;
  std::size_t copied = 0;
  for (const std::smatch& m : RegexFindAll(TagPattern::kColor, s)) {
    if (m.length(0) == 2) continue;
    untagged += s.substr(copied, static_cast<std::size_t>(m.position(0)) - copied);
    copied = static_cast<std::size_t>(m.position(0) + m.length(0));
  }
  untagged += s.substr(copied);
  return std::regex_replace(untagged, Regex(TagPattern::kEscape), "[$1$2]");
}

TEST(TagScanner, TextOperationsAgreeWithRegexReplacement) {
  std::mt19937 rng(11);
  for (int i = 0; i < kRandomCases; ++i) {
    const std::string s = RandomMarkup(rng);
    const widgets::Decomposition d = widgets::decomposeString(s);
    ASSERT_EQ(d.stripped, ReferenceStripped(s)) << s;
    // colorIndices and colors are parallel lists with one entry per removed tag. Each tag is
    // longer than two bytes, and its recorded texts must equal the spans it records.
    ASSERT_EQ(d.colorIndices.size(), d.colors.size());
    for (std::size_t t = 0; t < d.colors.size(); ++t) {
      EXPECT_GT(d.colorIndices[t].Size(), 2u) << s;
      EXPECT_EQ(d.colors[t][0], d.colorIndices[t].group[0].In(s));
      EXPECT_EQ(d.colors[t][widgets::colorFlagPos],
                d.colorIndices[t].group[widgets::colorFlagPos].In(s));
    }
    ASSERT_EQ(widgets::stripTags(s), ReferenceStripTags(s)) << s;
    // Escape must equal putting "[]" after the first group of each non-escape match: "[red]abc"
    // becomes "[red[]abc".
    ASSERT_EQ(widgets::Escape(s), std::regex_replace(s, Regex(TagPattern::kNonEscape), "$1[]"))
        << s;
  }
}

// Worked examples, each string run through five operations. The width counts display columns of
// the stripped text, two per CJK character, so "漢字" is 4.
TEST(TagText, StripEscapeAndWidthExamples) {
  struct Case {
    const char* text;
    const char* stripped;  // decomposeString
    int width;
    const char* stripTags;
    const char* escaped;
  };
  const Case cases[] = {
      {"[red]abc", "abc", 3, "abc", "[red[]abc"},
      {"abc[red]", "abc", 3, "abc", "abc[red[]"},
      {"[]", "[]", 2, "[]", "[]"},
      {"[:][::]x", "x", 1, "x", "[:[][::[]x"},
      {"[red[]", "[red]", 5, "[red]", "[red[[]"},
      {"[red][blue[]x", "[blue]x", 7, "[blue]x", "[red[][blue[[]x"},
      {"Song [Live]", "Song ", 5, "Song ", "Song [Live[]"},
      {"[white::b]ab", "ab", 2, "ab", "[white::b[]ab"},
      {"[::x] [red green]", "[::x] [red green]", 17, "[::x] [red green]", "[::x[] [red green[]"},
      // Removing the tag joins an escaped tag, which only stripTags then resolves.
      {"[a[red][]", "[a[]", 4, "[a]", "[a[red[][]"},
      {"漢[#ff0000]字", "漢字", 4, "漢字", "漢[#ff0000[]字"},
  };
  for (const Case& c : cases) {
    const widgets::Decomposition d = widgets::decomposeString(c.text);
    EXPECT_EQ(d.stripped, c.stripped) << c.text;
    EXPECT_EQ(d.width, c.width) << c.text;
    EXPECT_EQ(widgets::TaggedStringWidth(c.text), c.width) << c.text;
    EXPECT_EQ(widgets::stripTags(c.text), c.stripTags) << c.text;
    EXPECT_EQ(widgets::Escape(c.text), c.escaped) << c.text;
  }
  // stringWidth measures the raw text with its tags: the twelve characters of "[white::b]ab",
  // against a width of 2 once the tag is removed.
  EXPECT_EQ(widgets::stringWidth("[white::b]ab"), 12);
}

// Escape followed by decomposeString must give back the input, for every random string.
TEST(TagText, EscapedTextPrintsAsItWas) {
  std::mt19937 rng(13);
  for (int i = 0; i < kRandomCases; ++i) {
    const std::string s = RandomMarkup(rng);
    ASSERT_EQ(widgets::decomposeString(widgets::Escape(s)).stripped, s) << s;
  }
}

}  // namespace
