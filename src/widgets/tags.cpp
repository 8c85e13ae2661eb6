#include "widgets/tags.h"

#include <cstring>

namespace widgets {
namespace {

// Plain ASCII tests: the markup is ASCII-only, and locale-dependent <cctype> would accept
// other bytes in some locales.
bool IsLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsAlnum(char c) {
  return IsLetter(c) || (c >= '0' && c <= '9');
}
bool IsFlag(char c) {
  return std::strchr("lbidrus", c) != nullptr && c != '\0';
}
// The characters allowed inside an escapable bracketed run.
bool IsRunChar(char c) {
  return IsAlnum(c) || (c != '\0' && std::strchr("_,;: -.\"#", c) != nullptr);
}

// Every group of the patterns is either absent or non-empty and is followed by a character
// it cannot contain, so each pattern has at most one parse from a given start and a greedy
// left-to-right scan finds it; no backtracking is ever needed.

// A colour name, "#" and six letters or digits, or "-", starting at `pos`. Returns the end
// of the field, or `pos` when no field starts there.
std::size_t ScanColorField(std::string_view text, std::size_t pos) {
  const std::size_t n = text.size();
  if (pos >= n) return pos;
  const char c = text[pos];
  if (c == '-') return pos + 1;
  if (IsLetter(c)) {
    std::size_t end = pos + 1;
    while (end < n && IsLetter(text[end])) ++end;
    return end;
  }
  if (c == '#') {
    std::size_t end = pos + 1;
    while (end < n && end < pos + 7 && IsAlnum(text[end])) ++end;
    // Fewer than six digits is no field; a seventh one makes the whole tag fail later,
    // because only ":" or "]" may follow a field.
    return end == pos + 7 ? end : pos;
  }
  return pos;
}

std::size_t ScanFlagField(std::string_view text, std::size_t pos) {
  const std::size_t n = text.size();
  if (pos >= n) return pos;
  if (text[pos] == '-') return pos + 1;
  std::size_t end = pos;
  while (end < n && IsFlag(text[end])) ++end;
  return end;
}

// `text[pos]` is "[".
bool MatchColor(std::string_view text, std::size_t pos, TagMatch& m) {
  const std::size_t n = text.size();
  m = TagMatch{};
  std::size_t i = pos + 1;
  if (std::size_t end = ScanColorField(text, i); end != i) {
    m.group[1] = {i, end};
    i = end;
  }
  if (i < n && text[i] == ':') {
    const std::size_t second = i++;
    if (std::size_t end = ScanColorField(text, i); end != i) {
      m.group[3] = {i, end};
      i = end;
    }
    if (i < n && text[i] == ':') {
      const std::size_t third = i++;
      if (std::size_t end = ScanFlagField(text, i); end != i) {
        m.group[5] = {i, end};
        i = end;
      }
      m.group[4] = {third, i};
    }
    m.group[2] = {second, i};
  }
  if (i >= n || text[i] != ']') return false;
  m.group[0] = {pos, i + 1};
  return true;
}

// `text[pos]` is "[". Scans "[" run "[" "["* "]"; `escaped` selects the escape pattern's
// groups (run, extra brackets), otherwise the non-escape pattern's single group.
bool MatchRun(std::string_view text, std::size_t pos, bool escaped, TagMatch& m) {
  const std::size_t n = text.size();
  m = TagMatch{};
  std::size_t i = pos + 1;
  while (i < n && IsRunChar(text[i])) ++i;
  const std::size_t runEnd = i;
  if (runEnd == pos + 1) return false;
  while (i < n && text[i] == '[') ++i;
  if (i >= n || text[i] != ']') return false;
  if (escaped) {
    if (i == runEnd) return false;  // an escaped tag needs at least one extra "["
    m.group[1] = {pos + 1, runEnd};
    m.group[2] = {runEnd + 1, i};
  } else {
    m.group[1] = {pos, i};
  }
  m.group[0] = {pos, i + 1};
  return true;
}

}  // namespace

bool MatchTagAt(TagPattern pattern, std::string_view text, std::size_t pos, TagMatch& match) {
  if (pos >= text.size() || text[pos] != '[') return false;
  switch (pattern) {
    case TagPattern::kColor:
      return MatchColor(text, pos, match);
    case TagPattern::kEscape:
      return MatchRun(text, pos, true, match);
    case TagPattern::kNonEscape:
      return MatchRun(text, pos, false, match);
  }
  return false;
}

std::vector<TagMatch> FindAllTags(TagPattern pattern, std::string_view text) {
  std::vector<TagMatch> matches;
  TagMatch m;
  std::size_t pos = text.find('[');
  while (pos != std::string_view::npos) {
    if (MatchTagAt(pattern, text, pos, m)) {
      matches.push_back(m);
      pos = text.find('[', m.End());
    } else {
      pos = text.find('[', pos + 1);
    }
  }
  return matches;
}

}  // namespace widgets
