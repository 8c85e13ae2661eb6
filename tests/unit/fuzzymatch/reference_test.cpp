// The matcher against a plain, slow reading of the scan on random patterns and texts: same
// candidates, same offsets, same scores, same order. The reference decodes the whole text
// first and knows the case classes and letter categories of its small alphabet by table, so
// it shares neither the decoder nor the Unicode lookups with the code under test.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "fuzzymatch/fuzzymatch.h"

namespace fuzzymatch {
namespace {

// Pieces texts are built from: letters in both cases and with foreign folds (long s, Kelvin
// sign, sharp s, Greek sigmas), every separator, a NUL, invalid bytes, and a stray
// continuation byte that can join a preceding "\xc3" into a valid character.
const std::vector<std::string> kTokens = {"a",      "b",
                                          "c",      "A",
                                          "B",      "C",
                                          "x",      " ",
                                          "-",      "_",
                                          ".",      "/",
                                          "\\",     "é",
                                          "É",      "ſ",
                                          "s",      "S",
                                          "\u212A", "k",
                                          "ß",      "\u1E9E",
                                          "σ",      "Σ",
                                          "ς",      std::string(1, '\0'),
                                          "\xff",   "\xc3",
                                          "\x80",   "aa",
                                          "ab",     "Ab"};
const std::vector<std::string> kPatternTokens = {"a", "b", "A",    "B", "s", "k", "é",
                                                 "σ", "ß", "\xff", "-", " ", "x"};

struct Char {
  char32_t c;
  int at;
};

// UTF-8 of one value, for the round-trip check below.
std::string Encode(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

// A byte run is a character when its bits make a scalar value whose own encoding is
// exactly that run (this rules out overlong forms, surrogates and values past U+10FFFF).
std::vector<Char> Decode(const std::string& s) {
  std::vector<Char> chars;
  std::size_t at = 0;
  while (at < s.size()) {
    const auto lead = static_cast<unsigned char>(s[at]);
    const int len = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    bool valid = len > 0 && at + static_cast<std::size_t>(len) <= s.size();
    char32_t value = 0;
    if (valid) {
      value = len == 1 ? lead : lead & (0x7F >> len);
      for (int i = 1; i < len; ++i) {
        const auto b = static_cast<unsigned char>(s[at + static_cast<std::size_t>(i)]);
        valid = valid && (b & 0xC0) == 0x80;
        value = (value << 6) | (b & 0x3F);
      }
      valid = valid && value <= 0x10FFFF && !(value >= 0xD800 && value <= 0xDFFF) &&
              Encode(value) == s.substr(at, static_cast<std::size_t>(len));
    }
    if (!valid) {
      chars.push_back({U'\uFFFD', static_cast<int>(at)});
      at += 1;
    } else {
      chars.push_back({value, static_cast<int>(at)});
      at += static_cast<std::size_t>(len);
    }
  }
  return chars;
}

char32_t Fold(char32_t c) {
  static const std::map<char32_t, char32_t> folds = {
      {U'A', U'a'},      {U'B', U'b'}, {U'C', U'c'}, {U'S', U's'},      {U'ſ', U's'},
      {U'\u212A', U'k'}, {U'K', U'k'}, {U'É', U'é'}, {U'\u1E9E', U'ß'}, {U'Σ', U'σ'},
      {U'ς', U'σ'},      {U'À', U'à'}, {U'X', U'x'}};
  const auto it = folds.find(c);
  return it == folds.end() ? c : it->second;
}

bool Lower(char32_t c) {
  static const std::set<char32_t> lower = {U'a', U'b', U'c', U'k', U's', U'x',
                                           U'é', U'ſ', U'ß', U'σ', U'ς'};
  return lower.contains(c);
}

bool Upper(char32_t c) {
  static const std::set<char32_t> upper = {U'A',      U'B',      U'C', U'S', U'É',
                                           U'\u212A', U'\u1E9E', U'Σ', U'À'};
  return upper.contains(c);
}

bool Separator(char32_t c) {
  return c == '/' || c == '-' || c == '_' || c == ' ' || c == '.' || c == '\\';
}

bool Same(char32_t a, char32_t b) {
  return a == b || Fold(a) == Fold(b);
}

// The scan, step by step as the matcher is described.
std::optional<Match> ReferenceScan(const std::string& pattern, const std::string& s,
                                   std::size_t index) {
  std::vector<char32_t> p;
  for (const Char& ch : Decode(pattern)) p.push_back(ch.c);
  const std::vector<Char> chars = Decode(s);
  const std::size_t n = p.size();
  std::size_t k = 0;
  int best = -1;
  int pos = -1;
  int adj = 0;
  char32_t prev = 0;
  int prevAt = 0;
  std::vector<int> placed;
  int total = 0;
  for (std::size_t t = 0; t < chars.size(); ++t) {
    if (placed.size() == n) break;
    const char32_t c = chars[t].c;
    const int j = chars[t].at;
    if (Same(c, p[k])) {
      int score = 0;
      if (j == 0) score += 10;
      if (Lower(prev) && Upper(c)) score += 20;
      if (j > 0 && Separator(prev)) score += 20;
      if (!placed.empty()) {
        const int b = placed.back() == prevAt ? 2 * adj + 5 : 0;
        adj += b;
        score += b;
      }
      if (score > best) {
        best = score;
        pos = j;
      }
    }
    const char32_t next = k < n - 1 ? p[k + 1] : 0;
    const char32_t follow = t + 1 < chars.size() ? chars[t + 1].c : 0;
    if ((Same(next, follow) || follow == 0) && pos != -1) {
      if (placed.empty()) best += std::max(pos * -5, -15);
      total += best;
      placed.push_back(pos);
      best = -1;
      ++k;
    }
    prev = c;
    prevAt = j;
  }
  total += static_cast<int>(n) - static_cast<int>(s.size());
  if (placed.size() != n) return std::nullopt;
  return Match{s, index, placed, total};
}

// Find, and FindTop's best few, against the reference on random patterns and texts.
TEST(FuzzyMatchReference, RandomPatternsAndTextsAgree) {
  std::mt19937 rng(20261215);
  const auto pick = [&](const std::vector<std::string>& from) {
    return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(rng)];
  };
  const auto below = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };

  std::size_t matched = 0;
  for (int round = 0; round < 3000; ++round) {
    std::vector<std::string> patternTokens(static_cast<std::size_t>(1 + below(4)));
    std::string pattern;
    for (std::string& t : patternTokens) {
      t = pick(kPatternTokens);
      pattern += t;
    }
    std::vector<std::string> texts(static_cast<std::size_t>(1 + below(8)));
    for (std::string& text : texts) {
      const int length = below(12);
      // Half of the texts carry the pattern's pieces in order, so that most rounds match.
      const bool seeded = below(2) == 0;
      std::size_t nextPiece = 0;
      for (int i = 0; i < length; ++i) {
        if (seeded && nextPiece < patternTokens.size() && below(3) == 0) {
          text += patternTokens[nextPiece++];
        } else {
          text += pick(kTokens);
        }
      }
    }

    std::vector<Match> expected;
    for (std::size_t i = 0; i < texts.size(); ++i) {
      if (auto m = ReferenceScan(pattern, texts[i], i)) expected.push_back(*m);
    }
    std::sort(expected.begin(), expected.end(), [](const Match& a, const Match& b) {
      return a.Score != b.Score ? a.Score > b.Score : a.Index > b.Index;
    });
    matched += expected.size();

    const Matches actual = Find(pattern, texts);
    ASSERT_EQ(actual.Len(), expected.size()) << "pattern " << testing::PrintToString(pattern);
    for (std::size_t i = 0; i < expected.size(); ++i) {
      SCOPED_TRACE("pattern " + testing::PrintToString(pattern) + " text " +
                   testing::PrintToString(expected[i].Str));
      EXPECT_EQ(actual[i].Index, expected[i].Index);
      EXPECT_EQ(actual[i].Str, expected[i].Str);
      EXPECT_EQ(actual[i].MatchedIndexes, expected[i].MatchedIndexes);
      EXPECT_EQ(actual[i].Score, expected[i].Score);
    }
    // The best few alone come out the same, ties included.
    for (const std::size_t limit : {std::size_t{1}, std::size_t{3}}) {
      const Matches top = FindTop(pattern, stringSource(texts), limit);
      ASSERT_EQ(top.Len(), std::min(limit, expected.size()));
      for (std::size_t i = 0; i < top.Len(); ++i) {
        EXPECT_EQ(top[i].Index, expected[i].Index) << "limit " << limit << " rank " << i;
        EXPECT_EQ(top[i].Str, expected[i].Str);
        EXPECT_EQ(top[i].MatchedIndexes, expected[i].MatchedIndexes);
        EXPECT_EQ(top[i].Score, expected[i].Score);
      }
    }
    // Scanned in pieces, the best few are the same.
    TopMatches pieces(pattern, 3);
    for (std::size_t from = 0; from < texts.size();) {
      const std::size_t to = std::min(texts.size(), from + static_cast<std::size_t>(1 + below(3)));
      pieces.Scan(stringSource(texts), from, to);
      from = to;
    }
    const Matches pieced = pieces.Take(stringSource(texts));
    ASSERT_EQ(pieced.Len(), std::min(std::size_t{3}, expected.size()));
    for (std::size_t i = 0; i < pieced.Len(); ++i) {
      EXPECT_EQ(pieced[i].Index, expected[i].Index) << "in pieces, rank " << i;
      EXPECT_EQ(pieced[i].Score, expected[i].Score);
    }
  }
  // The comparison means little unless plenty of candidates matched.
  EXPECT_GT(matched, 3000u);
}

}  // namespace
}  // namespace fuzzymatch
