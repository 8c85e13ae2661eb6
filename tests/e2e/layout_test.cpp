// The main screen's layout as the user sees it: where each box lies on two terminal sizes,
// which box holds the focus, and what the navigation bar and the search bar say.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/e2e_support.h"

namespace e2e {
namespace {

struct Box {
  const char* name;
  int x, y, width, height;
  Frame frame;
};

// The boxes of a W×H screen: the search bar on top, the navigation bar above the cover-art
// box on the left, the main table beside them with the focus, the status bar at the bottom.
std::vector<Box> Layout(int W, int H) {
  return {
      {"search bar", 0, 0, W, 3, Frame::kSingle},
      {"navigation bar", 0, 3, 17, H - 17, Frame::kSingle},
      {"cover-art box", 0, H - 14, 17, 9, Frame::kSingle},
      {"main table", 17, 3, W - 17, H - 8, Frame::kDouble},
      {"status bar", 0, H - 5, W, 5, Frame::kSingle},
  };
}

// What a W×H screen shows of the layout.
std::vector<Condition> LayoutOf(const testsupport::PtyTerminal& nalvo, int W, int H) {
  std::vector<Condition> layout;
  for (const Box& box : Layout(W, H)) {
    const std::string framing = box.frame == Frame::kDouble ? "double" : "single";
    layout.push_back({std::string("the ") + box.name + " framed " + framing, [&nalvo, box] {
                        return FrameOf(nalvo, box.x, box.y, box.width, box.height) == box.frame;
                      }});
  }
  // The search bar's title sits on its top edge at the left.
  layout.push_back(CellsShow(nalvo, 0, 0, 8, "┌Search─"));
  // The navigation bar's entries, one a row from the top of its inner area; the first is
  // selected (white behind it), the others are not.
  const char* entries[] = {"PlayList", "Files", "Most Played", "Search", "Playlists"};
  for (int i = 0; i < 5; ++i) {
    const std::string entry = entries[i];
    layout.push_back(CellsShow(nalvo, 1, 4 + i, static_cast<int>(entry.size()), entry));
    layout.push_back({"\"" + entry + "\"" + (i == 0 ? " selected" : " not selected"), [&nalvo, i] {
                        return (nalvo.Cell(1, 4 + i).background == Palette(15)) == (i == 0);
                      }});
  }
  return layout;
}

TEST(Layout, BoxesFocusAndNavigationOnTwoSizes) {
  auto session = StartSession();
  ASSERT_TRUE(session) << session.error().message;
  testsupport::PtyTerminal& nalvo = *(*session)->nalvo;
  EXPECT_TRUE(WaitFrame(nalvo, LayoutOf(nalvo, 80, 24))) << "80x24";

  nalvo.Resize(100, 30);
  EXPECT_TRUE(WaitFrame(nalvo, LayoutOf(nalvo, 100, 30))) << "100x30";

  // Too small for the fixed sizes: the flexible boxes shrink away, the program goes on and
  // the fixed ones stay where they belong.
  nalvo.Resize(15, 12);
  ASSERT_TRUE(nalvo.WaitUntil([&] { return FrameOf(nalvo, 0, 7, 15, 5) == Frame::kSingle; }))
      << nalvo.Text();
  ExpectQuitsOnCtrlC(nalvo);
}

}  // namespace
}  // namespace e2e
