#include "utils/formatting.h"

#include <algorithm>
#include <cstddef>

#include "core/utf8.h"

namespace utils {

namespace {

constexpr std::string_view kCloseTag = "[-:-:-]";

}  // namespace

std::string GetFormattedString(std::string_view s, int width) {
  if (width <= 0) return {};
  const auto columns = static_cast<std::size_t>(width);
  if (s.size() < columns) {
    std::string out(s);
    out.append(columns - s.size(), ' ');
    return out;
  }
  if (width < 2) return std::string(columns, ' ');

  // Walk characters from the start (an invalid byte is a character of its own) and keep
  // the last start that does not pass the cut.
  const std::size_t limit = columns - 2;
  std::size_t cut = 0;
  while (cut < limit) {
    const std::size_t next = cut + core::DecodeRune(s, cut).len;
    if (next > limit) break;
    cut = next;
  }
  std::string out(s.substr(0, cut));
  out.append("  ");
  return out;
}

std::string GetMatchedString(std::span<const int> indexes, std::string_view s,
                             std::string_view color, TextFilter filter) {
  const auto append = [filter](std::string& out, std::string_view piece) {
    if (filter != nullptr)
      out.append(filter(piece));
    else
      out.append(piece);
  };
  if (indexes.empty()) {
    std::string out;
    append(out, s);
    return out;
  }
  std::string out;
  out.reserve(s.size() + indexes.size() * (color.size() + kCloseTag.size()));
  std::size_t copied = 0;  // bytes of s already in out
  std::size_t i = 0;
  while (i < indexes.size()) {
    const int first = indexes[i];
    // A run: each entry exactly one greater than the one before.
    std::size_t last = i;
    while (last + 1 < indexes.size() && indexes[last + 1] == indexes[last] + 1) ++last;
    const int end = indexes[last];
    i = last + 1;

    if (first < 0 || static_cast<std::size_t>(first) < copied ||
        static_cast<std::size_t>(end) >= s.size()) {
      continue;
    }
    const auto start = static_cast<std::size_t>(first);
    const auto endChar = static_cast<std::size_t>(end);
    const std::size_t stop = endChar + core::DecodeRune(s, endChar).len;
    append(out, s.substr(copied, start - copied));
    out.append(color);
    append(out, s.substr(start, stop - start));
    out.append(kCloseTag);
    copied = stop;
  }
  append(out, s.substr(copied));
  return out;
}

std::vector<int> Unique(std::span<const int> offsets) {
  // A handful of offsets (one per pattern character): a scan beats a set.
  std::vector<int> unique;
  unique.reserve(offsets.size());
  for (int offset : offsets)
    if (std::find(unique.begin(), unique.end(), offset) == unique.end()) unique.push_back(offset);
  return unique;
}

}  // namespace utils
