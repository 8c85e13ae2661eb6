#pragma once

// The scanner for the three kinds of bracketed markup in displayed text: colour tags,
// escaped tags, and the bracketed runs that Escape makes literal.
//
// The patterns below are the definition of the markup; the scanner accepts exactly their
// languages and reports the same sub-matches a leftmost-first regular-expression engine
// would, but runs in one pass without backtracking, because text is scanned on every draw.
// Stateless; safe to call from any thread.

#include <array>
#include <cstddef>
#include <string_view>
#include <vector>

namespace widgets {

// A colour tag: "[fg:bg:attributes]", fields optional, trailing fields omissible.
inline constexpr std::string_view colorPattern =
    R"(\[([a-zA-Z]+|#[0-9a-zA-Z]{6}|\-)?(:([a-zA-Z]+|#[0-9a-zA-Z]{6}|\-)?(:([lbidrus]+|\-)?)?)?\])";
// An escaped tag: a bracketed run with one extra "[" before its closing bracket.
inline constexpr std::string_view escapePattern = R"(\[([a-zA-Z0-9_,;: \-\."#]+)\[(\[*)\])";
// A bracketed run that Escape makes literal by adding a "[" before its closing bracket.
inline constexpr std::string_view nonEscapePattern = R"((\[[a-zA-Z0-9_,;: \-\."#]+\[*)\])";

// Sub-match numbers of a colour tag's three fields.
inline constexpr int colorForegroundPos = 1;
inline constexpr int colorBackgroundPos = 3;
inline constexpr int colorFlagPos = 5;

enum class TagPattern { kColor, kEscape, kNonEscape };

// Byte offsets [begin, end) of a match or of one of its groups in the scanned text. A group
// that took no part in the match has both offsets at npos.
struct Span {
  static constexpr std::size_t npos = std::string_view::npos;
  std::size_t begin = npos;
  std::size_t end = npos;

  bool Matched() const { return begin != npos; }
  std::size_t Size() const { return Matched() ? end - begin : 0; }
  // The group's text, empty when it took no part.
  std::string_view In(std::string_view text) const {
    return Matched() ? text.substr(begin, end - begin) : std::string_view();
  }
  friend bool operator==(const Span&, const Span&) = default;
};

// One match: group 0 is the whole run, then the pattern's groups in order (five for a colour
// tag, two for the others; the unused entries stay unmatched).
struct TagMatch {
  std::array<Span, 6> group;

  std::size_t Begin() const { return group[0].begin; }
  std::size_t End() const { return group[0].end; }
  std::size_t Size() const { return group[0].Size(); }
};

// The match of `pattern` starting exactly at `pos`, if there is one.
bool MatchTagAt(TagPattern pattern, std::string_view text, std::size_t pos, TagMatch& match);

// All non-overlapping matches of `pattern`, leftmost first, as a regular-expression engine's
// find-all reports them. "[]" is a colour-tag match here; callers decide what it means.
std::vector<TagMatch> FindAllTags(TagPattern pattern, std::string_view text);

}  // namespace widgets
