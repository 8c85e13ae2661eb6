// The test harness's reading of the synchronized updates the screen writes: what it shows of
// a program's output, read by read.

#include "support/frame_gate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace testsupport {
namespace {

constexpr char kBegin[] = "\x1b[?2026h";
constexpr char kEnd[] = "\x1b[?2026l";

// One read (or the program's end, when `end`), and the pieces the gate then hands on.
struct Step {
  std::string read;
  std::vector<std::string> shown;
  bool end = false;
};

TEST(FrameGate, HandsOnWholeFramesOneAtATimeAndOtherBytesAsTheyCome) {
  const std::string a = std::string(kBegin) + "A" + kEnd;
  const std::string b = std::string(kBegin) + "B" + kEnd;
  struct Case {
    const char* what;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {"bytes outside frames", {{"plain \x1b[1mtext", {"plain \x1b[1mtext"}}}},
      {"a frame waits for its end",
       {{"x" + std::string(kBegin) + "A", {"x"}}, {std::string(kEnd) + "y", {a, "y"}}}},
      {"two frames in one read", {{a + b, {a, b}}}},
      {"brackets split between reads",
       {{"x\x1b[?20", {"x"}}, {"26hA\x1b[", {}}, {"?2026", {}}, {"l", {a}}}},
      {"an escape that starts no bracket", {{"x\x1b", {"x"}}, {"[Ay", {"\x1b[Ay"}}}},
      {"an unfinished frame shows once the program has gone",
       {{"x" + std::string(kBegin) + "A", {"x"}}, {"", {std::string(kBegin) + "A"}, true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FrameGate gate;
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      const Step& step = c.steps[i];
      gate.Feed(step.read);
      if (step.end) gate.End();
      std::vector<std::string> shown;
      for (std::string piece = gate.Next(); !piece.empty(); piece = gate.Next())
        shown.push_back(piece);
      EXPECT_EQ(shown, step.shown) << "step " << i;
    }
  }
}

}  // namespace
}  // namespace testsupport
