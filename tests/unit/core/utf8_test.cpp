// UTF-8 both ways: decoding takes every byte exactly once, malformed ones as U+FFFD, and
// every Unicode scalar comes back from its encoding.

#include "core/utf8.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace core {
namespace {

TEST(Utf8, DecodeRuneReadsEachByteOnce) {
  struct DecodeCase {
    std::string text;
    std::vector<char32_t> runes;
  };
  const DecodeCase cases[] = {
      {"a\xc3\xa9", {U'a', U'\u00E9'}},
      {"\xe2\x82\xac\xf0\x9f\x8e\xb5", {U'\u20AC', U'\U0001F3B5'}},
      {"\xc3", {kReplacementChar}},  // truncated at the end
      {"\xe2\x82"
       "a",
       {kReplacementChar, kReplacementChar, U'a'}},        // truncated inside
      {"\x80\xbf", {kReplacementChar, kReplacementChar}},  // stray continuations
      {"\xe0\x80\x80", {kReplacementChar, kReplacementChar, kReplacementChar}},  // overlong
      {"\xf4\x90\x80\x80",
       {kReplacementChar, kReplacementChar, kReplacementChar, kReplacementChar}},  // past U+10FFFF
      {"\xf4\x8f\xbf\xbf", {U'\U0010FFFF'}},
  };
  for (const DecodeCase& c : cases) {
    std::vector<char32_t> runes;
    for (std::size_t at = 0; at < c.text.size();) {
      const Rune r = DecodeRune(c.text, at);
      ASSERT_GT(r.len, 0u);
      runes.push_back(r.c);
      at += r.len;
    }
    EXPECT_EQ(runes, c.runes) << c.text;
  }
  EXPECT_EQ(DecodeRune("a", 1).len, 0u);
}

// Each scalar's encoding decodes to it, taking all its bytes; a surrogate or a value past
// U+10FFFF is written as U+FFFD.
TEST(Utf8, EveryScalarSurvivesTheRoundTrip) {
  for (char32_t c = 0; c <= 0x110000; ++c) {
    std::string bytes;
    AppendUtf8(bytes, c);
    const bool scalar = c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
    const Rune r = DecodeRune(bytes, 0);
    ASSERT_EQ(r.c, scalar ? c : kReplacementChar) << std::hex << static_cast<std::uint32_t>(c);
    ASSERT_EQ(r.len, bytes.size()) << std::hex << static_cast<std::uint32_t>(c);
  }
}

}  // namespace
}  // namespace core
