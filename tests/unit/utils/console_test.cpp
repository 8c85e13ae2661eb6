// Outside text on the console: every control character made visible, the rest untouched.

#include "utils/console.h"

#include <gtest/gtest.h>

#include <string>

namespace utils {
namespace {

TEST(VisibleControls, MakesEveryControlVisibleAndKeepsTheRest) {
  struct Case {
    std::string text, expected;
  };
  const Case cases[] = {
      {"plain Ünïcode 東京 🎸", "plain Ünïcode 東京 🎸"},
      {"\x1b]52;c;aGk=\x07", "^[]52;c;aGk=^G"},
      {"a\nb\tc\rd", "a^Jb^Ic^Md"},
      {std::string("nul\0here", 8), "nul^@here"},
      {"del\x7f", "del^?"},
      {"c1 \xc2\x9b"
       "2J",
       "c1 <U+009B>2J"},
      // A lone byte 0x9B is CSI to an 8-bit terminal: it is no UTF-8 and becomes U+FFFD.
      {"raw \x9b"
       "2J",
       "raw \xEF\xBF\xBD"
       "2J"},
      {"kept \xEF\xBF\xBD", "kept \xEF\xBF\xBD"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(VisibleControls(c.text), c.expected) << testing::PrintToString(c.text);
}

}  // namespace
}  // namespace utils
