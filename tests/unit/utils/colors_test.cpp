/*
 * Checks that Colored wraps text in a colour escape only for exact, known names and always ends it
 * with a reset, that Print writes the same with no newline of its own, and that directory paths
 * end in one slash.
 */
#include <gtest/gtest.h>

#include "cache/cache.h"
#include "utils/colors.h"
#include "utils/paths.h"

namespace {

TEST(Colors, PrintWrapsTextInColourAndReset) {
  struct Case {
    const char* color;
    const char* want;
  };
  const Case cases[] = {
      {"RED", "\x1b[31mhello\x1b[0m"},
      {"GREEN", "\x1b[32mhello\x1b[0m"},
      {"WHITE", "\x1b[97mhello\x1b[0m"},
      {"red", "hello\x1b[0m"},  // names are exact: unknown colours add nothing
      {"", "hello\x1b[0m"},
  };
  for (const Case& c : cases) EXPECT_EQ(utils::Colored(c.color, "hello"), c.want) << c.color;
  EXPECT_EQ(utils::COLORS.size(), 9u);
}

TEST(Colors, PrintWritesToStandardOutputWithoutNewline) {
  testing::internal::CaptureStdout();
  utils::Print("RED", "Could Not Connect to MPD Server\n");
  utils::Print("NOPE", "x");
  // The unknown name still gets its reset, so both calls' output runs together in one capture.
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "\x1b[31mCould Not Connect to MPD Server\n\x1b[0mx\x1b[0m");
}

TEST(Paths, CheckDirectoryFmtAppendsOneSlash) {
  EXPECT_EQ(utils::CheckDirectoryFmt(""), "/");
  EXPECT_EQ(utils::CheckDirectoryFmt("/tmp/c"), "/tmp/c/");
  EXPECT_EQ(utils::CheckDirectoryFmt("/tmp/c/"), "/tmp/c/");
  // SetCacheDir passes the same formatting through, so the stored directory gains its trailing
  // slash.
  cache::SetCacheDir("/var/cache/nalvo");
  EXPECT_EQ(cache::CACHE_DIR, "/var/cache/nalvo/");
}

}  // namespace
