#pragma once

// UTF-8: the one place where bytes become code points (the matcher, the column formatting,
// the console's safe text) and code points become bytes (the screen's output, the
// configuration readers' escapes, the tests' emulated screen).
//
// Text is decoded as it comes: a byte that does not begin a well-formed sequence is read as
// one U+FFFD of length 1, so every byte belongs to exactly one character and offsets stay
// byte offsets.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace core {

inline constexpr char32_t kReplacementChar = 0xFFFD;

struct Rune {
  char32_t c = 0;
  // Bytes the character takes in the text; 0 only for the "no character" past the end.
  std::uint32_t len = 0;
};

namespace detail {

inline bool IsContinuation(unsigned char b) {
  return (b & 0xC0) == 0x80;
}

// The character of two to four bytes that begins at `at`, else U+FFFD of length 1. Kept out
// of line: DecodeRune stays small enough for the matcher's loops to take in whole.
[[gnu::noinline]] inline Rune DecodeMultiByte(std::string_view s, std::size_t at) {
  const auto b0 = static_cast<unsigned char>(s[at]);
  const std::size_t left = s.size() - at;
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[at + i]); };

  // The second byte's range is narrowed for the lead bytes that could otherwise start an
  // overlong form, a surrogate or a value past U+10FFFF (the well-formed table of UTF-8).
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    if (left >= 2 && IsContinuation(byte(1))) {
      return {static_cast<char32_t>(((b0 & 0x1F) << 6) | (byte(1) & 0x3F)), 2};
    }
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    if (left >= 3) {
      const unsigned char b1 = byte(1);
      const unsigned char lo = b0 == 0xE0 ? 0xA0 : 0x80;
      const unsigned char hi = b0 == 0xED ? 0x9F : 0xBF;
      if (b1 >= lo && b1 <= hi && IsContinuation(byte(2))) {
        return {static_cast<char32_t>(((b0 & 0x0F) << 12) | ((b1 & 0x3F) << 6) | (byte(2) & 0x3F)),
                3};
      }
    }
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    if (left >= 4) {
      const unsigned char b1 = byte(1);
      const unsigned char lo = b0 == 0xF0 ? 0x90 : 0x80;
      const unsigned char hi = b0 == 0xF4 ? 0x8F : 0xBF;
      if (b1 >= lo && b1 <= hi && IsContinuation(byte(2)) && IsContinuation(byte(3))) {
        return {static_cast<char32_t>(((b0 & 0x07) << 18) | ((b1 & 0x3F) << 12) |
                                      ((byte(2) & 0x3F) << 6) | (byte(3) & 0x3F)),
                4};
      }
    }
  }
  return {kReplacementChar, 1};
}

}  // namespace detail

// The character that begins at byte `at` of `s`; {0, 0} when `at` is at or past the end.
inline Rune DecodeRune(std::string_view s, std::size_t at) {
  if (at >= s.size()) return {};
  const auto b = static_cast<unsigned char>(s[at]);
  // Most names in a library are ASCII: keep that path free of calls.
  if (b < 0x80) return {b, 1};
  return detail::DecodeMultiByte(s, at);
}

// Appends `c` to `out`; a value that is not a Unicode scalar becomes U+FFFD.
inline void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
    return;
  }
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = kReplacementChar;
  if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
  }
  out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
}

}  // namespace core
