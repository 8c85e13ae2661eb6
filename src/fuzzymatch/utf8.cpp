#include "fuzzymatch/utf8.h"

namespace fuzzymatch::detail {

namespace {

bool IsContinuation(unsigned char b) {
  return (b & 0xC0) == 0x80;
}

}  // namespace

Rune DecodeMultiByte(std::string_view s, std::size_t at) {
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

}  // namespace fuzzymatch::detail
