#pragma once

// UTF-8 decoding for the matcher and the text formatting beside it. Text is taken as it
// comes: a byte that does not begin a well-formed sequence is read as one U+FFFD of length
// 1, so every byte belongs to exactly one character and offsets stay byte offsets.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace fuzzymatch {

inline constexpr char32_t kReplacementChar = 0xFFFD;

struct Rune {
  char32_t c = 0;
  // Bytes the character takes in the text; 0 only for the "no character" past the end.
  std::uint32_t len = 0;
};

namespace detail {
Rune DecodeMultiByte(std::string_view s, std::size_t at);
}  // namespace detail

// The character that begins at byte `at` of `s`; {0, 0} when `at` is at or past the end.
inline Rune DecodeRune(std::string_view s, std::size_t at) {
  if (at >= s.size()) return {};
  const auto b = static_cast<unsigned char>(s[at]);
  // Most names in a library are ASCII: keep that path free of calls.
  if (b < 0x80) return {b, 1};
  return detail::DecodeMultiByte(s, at);
}

}  // namespace fuzzymatch
