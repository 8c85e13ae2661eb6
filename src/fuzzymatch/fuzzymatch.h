#pragma once

// The fuzzy matcher behind the search bar: ranks candidate texts against a short pattern.
// A text matches when every pattern character occurs in it in order, case-insensitively;
// the score favours matches at the start, after separators, at camel-case humps and in runs
// of adjacent characters. Offsets are byte offsets into the UTF-8 text.
//
// Everything here is pure: it reads its inputs only and may run on any thread. The search
// bar runs it on the event loop at every key press, over every candidate, so a candidate
// costs one pass over its bytes (a table pre-check turns most away before the scan proper)
// and allocates nothing unless it matches.

#include <algorithm>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fuzzymatch {

// Score parts, added per placed pattern character.
inline constexpr int firstCharMatchBonus = 10;           // at byte 0 of the text
inline constexpr int camelCaseMatchBonus = 20;           // upper-case letter after a lower-case one
inline constexpr int matchFollowingSeparatorBonus = 20;  // right after a separator
inline constexpr int adjacentMatchBonus = 5;             // after the last placed one; grows
inline constexpr int unmatchedLeadingCharPenalty = -5;   // per byte before the first placed one
inline constexpr int maxUnmatchedLeadingCharPenalty = -15;  // floor of the leading penalty

// Characters after which a match starts a new word.
inline constexpr std::u32string_view separators = U"/-_ .\\";

// A candidate list: Len() candidates, String(i) the text of candidate i.
template <typename S>
concept Source = requires(const S& source, std::size_t i) {
  { source.Len() } -> std::convertible_to<std::size_t>;
  { source.String(i) } -> std::convertible_to<std::string_view>;
};

// A plain list of texts (strings, or views of texts kept elsewhere) as a Source. Borrows the
// list, which must outlive it.
class stringSource {
 public:
  explicit stringSource(std::span<const std::string> texts)
      : strings_(texts.data()), size_(texts.size()) {}
  explicit stringSource(std::span<const std::string_view> texts)
      : views_(texts.data()), size_(texts.size()) {}
  std::size_t Len() const { return size_; }
  std::string_view String(std::size_t i) const {
    return strings_ != nullptr ? std::string_view(strings_[i]) : views_[i];
  }

 private:
  const std::string* strings_ = nullptr;
  const std::string_view* views_ = nullptr;
  std::size_t size_ = 0;
};

struct Match {
  // The candidate's text as the source gave it.
  std::string Str;
  // The candidate's position in the source.
  std::size_t Index = 0;
  // Per pattern character, in pattern order, the byte offset in Str of the character chosen
  // for it. Ascending; an offset repeats only after a NUL character in the text.
  std::vector<int> MatchedIndexes;
  // Higher is better; may be negative.
  std::int64_t Score = 0;
};

// A result list in rank order: best score first, equal scores in reverse source order.
class Matches {
 public:
  Matches() = default;
  explicit Matches(std::vector<Match> items) : items_(std::move(items)) {}

  // The sortable-sequence operations.
  std::size_t Len() const { return items_.size(); }
  void Swap(std::size_t i, std::size_t j) { std::swap(items_[i], items_[j]); }
  // True when entry i ranks before entry j.
  bool Less(std::size_t i, std::size_t j) const { return Before(items_[i], items_[j]); }
  static bool Before(const Match& a, const Match& b) {
    return a.Score != b.Score ? a.Score > b.Score : a.Index > b.Index;
  }
  // Puts the entries in rank order.
  void Sort() {
    std::sort(items_.begin(), items_.end(),
              [](const Match& a, const Match& b) { return Before(a, b); });
  }

  void push_back(Match match) { items_.push_back(std::move(match)); }
  std::size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  void clear() { items_.clear(); }
  const Match& operator[](std::size_t i) const { return items_[i]; }
  Match& operator[](std::size_t i) { return items_[i]; }
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }
  auto begin() { return items_.begin(); }
  auto end() { return items_.end(); }

 private:
  std::vector<Match> items_;
};

// A pattern decoded once and scanned against many candidates.
class Pattern {
 public:
  explicit Pattern(std::string_view pattern);

  // Characters in the pattern.
  std::size_t Len() const { return runes_.size(); }

  // Scans one candidate. True when every pattern character was placed; then `placed` holds
  // their offsets and `score` the candidate's score. `placed` is cleared first and keeps its
  // capacity, so one list serves every candidate that does not match.
  bool Scan(std::string_view s, std::vector<int>& placed, std::int64_t& score) const;

 private:
  // equalFold(c, runes_[k]) with the pattern side folded once.
  bool Fits(char32_t c, std::size_t k) const;
  // False only when the scan cannot place every character: without a NUL in the text, the
  // scan places them all exactly when the pattern occurs in order, so one pass over the
  // bytes against a per-character byte table turns most candidates away.
  bool MayMatch(std::string_view s) const;

  std::vector<char32_t> runes_;
  std::vector<char32_t> folded_;
  // Longer patterns (pasted, not typed) skip the byte table and go straight to the scan.
  static constexpr std::size_t kMaxFilteredPattern = 64;
  // 256 entries per pattern character: 1 when a character beginning with that byte may fit.
  // Empty for a pattern longer than kMaxFilteredPattern.
  std::vector<std::uint8_t> firstBytes_;
};

// Every candidate of `data` that matches `pattern`, in rank order. Empty for an empty
// pattern.
template <Source S>
Matches FindFrom(std::string_view pattern, const S& data) {
  Matches result;
  if (pattern.empty()) return result;
  const Pattern compiled(pattern);
  std::vector<int> placed;
  placed.reserve(compiled.Len());
  const std::size_t count = data.Len();
  for (std::size_t i = 0; i < count; ++i) {
    const std::string_view s = data.String(i);
    std::int64_t score = 0;
    if (!compiled.Scan(s, placed, score)) continue;
    result.push_back(Match{std::string(s), i, std::move(placed), score});
    placed = std::vector<int>();
    placed.reserve(compiled.Len());
  }
  result.Sort();
  return result;
}

// The best `limit` matches of `pattern` over a source scanned a piece at a time, in source
// order: once every candidate is scanned, what FindTop gives. Only the best `limit` matches
// so far are kept, so a short pattern that matches most of a large list costs no more than
// one that matches little. A list too long to scan between two keys is scanned in pieces.
class TopMatches {
 public:
  TopMatches(std::string_view pattern, std::size_t limit)
      : compiled_(pattern), limit_(pattern.empty() ? 0 : limit) {
    kept_.reserve(limit_);
    placed_.reserve(compiled_.Len());
  }

  // Scans the candidates of `data` from `from` up to `to`, after those scanned before.
  template <Source S>
  void Scan(const S& data, std::size_t from, std::size_t to) {
    if (limit_ == 0) return;
    for (std::size_t i = from; i < to; ++i) {
      std::int64_t score = 0;
      if (!compiled_.Scan(data.String(i), placed_, score)) continue;
      Keep(i, score);
    }
  }

  // The matches kept, in rank order, with their texts from `data`; none are kept after.
  template <Source S>
  Matches Take(const S& data) {
    std::sort_heap(kept_.begin(), kept_.end(), Matches::Before);
    Matches result;
    for (Match& match : kept_) {
      match.Str = std::string(data.String(match.Index));
      result.push_back(std::move(match));
    }
    kept_.clear();
    return result;
  }

 private:
  // Keeps candidate `i`, whose placements are in placed_, if it ranks among the best.
  void Keep(std::size_t i, std::int64_t score) {
    if (kept_.size() < limit_) {
      kept_.push_back(Match{{}, i, std::move(placed_), score});
      std::push_heap(kept_.begin(), kept_.end(), Matches::Before);
      placed_ = std::vector<int>();
      placed_.reserve(compiled_.Len());
      return;
    }
    // Later candidates win ties, so only a lower score than this one's keeps it out.
    if (score < kept_.front().Score) return;
    std::pop_heap(kept_.begin(), kept_.end(), Matches::Before);
    Match& replaced = kept_.back();
    replaced.Index = i;
    replaced.Score = score;
    std::swap(replaced.MatchedIndexes, placed_);
    std::push_heap(kept_.begin(), kept_.end(), Matches::Before);
  }

  const Pattern compiled_;
  const std::size_t limit_;
  // A heap whose top is the kept match that ranks last.
  std::vector<Match> kept_;
  std::vector<int> placed_;
};

// The first `limit` entries of FindFrom(pattern, data), in the same order: the autocompletion
// shows ten names out of a whole library's.
template <Source S>
Matches FindTop(std::string_view pattern, const S& data, std::size_t limit) {
  TopMatches top(pattern, limit);
  top.Scan(data, 0, data.Len());
  return top.Take(data);
}

// FindFrom over a plain list of texts.
Matches Find(std::string_view pattern, std::span<const std::string> texts);

}  // namespace fuzzymatch
