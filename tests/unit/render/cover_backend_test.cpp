// What the cover backend asks of the picture before it is decoded.

#include "render/cover_backend.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "config/config.h"
#include "render/image.h"
#include "support/scoped_env.h"
#include "ui/image_area.h"

namespace {

using testsupport::ScopedEnv;

// Drawn in symbols, the picture is decoded at 8 x 8 pixels a cell of the box's inside, at
// whatever size the terminal's cells are: chafa resamples it once from there. A terminal
// without 256 colours asks for nothing, so nothing is read.
TEST(CoverBackend, SymbolsAskForEightByEightPixelsACellInsideTheBox) {
  ASSERT_TRUE(config::GlobalStore().ReadContent("toml", "COVER_ART_PROTOCOL = \"symbols\""));
  ui::SetImageArea({0, 10, 17, 9});
  struct Case {
    const char* term;
    std::optional<std::string> colorTerm;
    render::Placement expected;
  };
  const Case cases[] = {
      {"xterm-256color", "truecolor", {1, 11, 15 * 8, 7 * 8}},
      {"xterm-256color", std::nullopt, {1, 11, 15 * 8, 7 * 8}},
      {"xterm", std::nullopt, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.term);
    const ScopedEnv term("TERM", c.term);
    const ScopedEnv colorTerm("COLORTERM", c.colorTerm);
    EXPECT_EQ(render::NewCoverBackend()->Place(), c.expected);
  }
}

}  // namespace
