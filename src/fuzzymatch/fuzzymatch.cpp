#include "fuzzymatch/fuzzymatch.h"

#include <algorithm>
#include <iterator>

#include "core/utf8.h"
#include "fuzzymatch/fold.h"

namespace fuzzymatch {

namespace {

constexpr char32_t AsciiLower(char32_t c) {
  return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
}

// Ceilings far above any score a typed pattern reaches (the adjacency bonus passes the
// first one after about 25 adjacent characters): a bonus stays below 2^42 and the total
// below 2^62, so no sum can overflow.
constexpr std::int64_t kMaxAdjacency = std::int64_t{1} << 40;
constexpr std::int64_t kMaxTotal = std::int64_t{1} << 62;

bool IsSeparator(char32_t c) {
  return separators.find(c) != std::u32string_view::npos;
}

}  // namespace

Pattern::Pattern(std::string_view pattern) {
  for (std::size_t at = 0; at < pattern.size();) {
    const core::Rune r = core::DecodeRune(pattern, at);
    runes_.push_back(r.c);
    folded_.push_back(SimpleFold(r.c));
    at += r.len;
  }

  if (runes_.size() > kMaxFilteredPattern) return;
  firstBytes_.assign(runes_.size() * 256, 0);
  for (std::size_t k = 0; k < runes_.size(); ++k) {
    std::uint8_t* row = &firstBytes_[k * 256];
    for (char32_t b = 0; b < 0x80; ++b) row[b] = equalFold(b, runes_[k]) ? 1 : 0;
    // A byte above 0x7F begins (or is) a non-ASCII character, which can fit a non-ASCII
    // pattern character, an invalid byte's U+FFFD, or an ASCII one through the few
    // characters that fold into ASCII.
    bool nonAscii = runes_[k] >= 0x80;
    for (char32_t c : kNonAsciiFoldingToAscii) nonAscii = nonAscii || equalFold(c, runes_[k]);
    if (nonAscii) std::fill(row + 0x80, row + 256, std::uint8_t{1});
  }
}

inline bool Pattern::Fits(char32_t c, std::size_t k) const {
  const char32_t p = runes_[k];
  if (c == p) return true;
  if ((c | p) < 0x80) return AsciiLower(c) == AsciiLower(p);
  if (p < 0x80 && std::find(std::begin(kNonAsciiFoldingToAscii), std::end(kNonAsciiFoldingToAscii),
                            c) == std::end(kNonAsciiFoldingToAscii)) {
    return false;  // most non-ASCII text against an ASCII pattern, without a table lookup
  }
  return SimpleFold(c) == folded_[k];
}

bool Pattern::MayMatch(std::string_view s) const {
  if (firstBytes_.empty()) return true;
  const std::size_t n = runes_.size();
  std::size_t k = 0;
  const std::uint8_t* row = firstBytes_.data();
  for (const char ch : s) {
    const auto b = static_cast<unsigned char>(ch);
    // A NUL places characters as the end of the text does: leave such texts to the scan.
    if (b == 0) return true;
    if (row[b] != 0) {
      if (++k == n) return true;
      row += 256;
    }
  }
  return false;
}

// Each pattern character is placed once the text's next character fits the next pattern
// character (or the text ends), at the best-scoring position seen since the previous
// placement. The state mirrors that: `best`/`pos` for the character being placed, `adj` for
// the adjacency bonus that grows with every bonus computed, whether chosen or not.
bool Pattern::Scan(std::string_view s, std::vector<int>& placed, std::int64_t& score) const {
  placed.clear();
  if (!MayMatch(s)) return false;
  const std::size_t n = runes_.size();
  std::size_t k = 0;
  std::int64_t best = -1;
  int pos = -1;
  std::int64_t adj = 0;
  char32_t prev = 0;
  int prevAt = 0;
  std::int64_t total = 0;

  core::Rune cur = core::DecodeRune(s, 0);
  std::size_t j = 0;
  while (j < s.size() && k < n) {
    const char32_t c = cur.c;
    const int at = static_cast<int>(j);
    if (Fits(c, k)) {
      std::int64_t candidate = 0;
      if (j == 0) candidate += firstCharMatchBonus;
      if (IsLowerLetter(prev) && IsUpperLetter(c)) candidate += camelCaseMatchBonus;
      if (j > 0 && IsSeparator(prev)) candidate += matchFollowingSeparatorBonus;
      if (!placed.empty()) {
        const std::int64_t bonus = placed.back() == prevAt ? 2 * adj + adjacentMatchBonus : 0;
        // The bonus triples with each adjacent character; held at a ceiling, a long run
        // of them (a whole title typed out) cannot overflow the score.
        adj = std::min(adj + bonus, kMaxAdjacency);
        candidate += bonus;
      }
      if (candidate > best) {
        best = candidate;
        pos = at;
      }
    }

    const core::Rune follow = core::DecodeRune(s, j + cur.len);
    // follow.c is 0 at the end of the text and at a NUL character alike.
    if (pos >= 0 && (follow.c == 0 || (k + 1 < n && Fits(follow.c, k + 1)))) {
      if (placed.empty()) {
        best += std::max<std::int64_t>(std::int64_t{pos} * unmatchedLeadingCharPenalty,
                                       maxUnmatchedLeadingCharPenalty);
      }
      total = std::min(total + best, kMaxTotal);
      placed.push_back(pos);
      best = -1;
      ++k;
    }

    prev = c;
    prevAt = at;
    j += cur.len;
    cur = follow;
  }

  if (placed.size() != n) return false;
  score = total + static_cast<std::int64_t>(n) - static_cast<std::int64_t>(s.size());
  return true;
}

Matches Find(std::string_view pattern, std::span<const std::string> texts) {
  return FindFrom(pattern, stringSource(texts));
}

}  // namespace fuzzymatch
