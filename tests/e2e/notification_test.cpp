// Notification boxes on the real screen, through a small program that runs the main screen
// with the notification service and sends the messages its command line names, so that the
// boxes are tested apart from the commands that send them.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "e2e/e2e_support.h"
#include "support/pty_terminal.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;
using testsupport::PtyOptions;
using testsupport::PtyTerminal;

// Rows 1 to 3 are where boxes lie.
bool AnyBlackBetween(const PtyTerminal& probe, int fromX, int toX) {
  for (int y = 1; y <= 3; ++y)
    for (int x = std::max(fromX, 0); x <= toX; ++x)
      if (probe.Cell(x, y).background == Palette(0)) return true;
  return false;
}

std::unique_ptr<PtyTerminal> StartProbe(int cols, const std::vector<std::string>& args) {
  return std::make_unique<PtyTerminal>(NOTIFICATION_PROBE,
                                       PtyOptions{.cols = cols, .rows = 24, .args = args});
}

// The box of a message of n bytes spans columns W-n-7 to W-4 of rows 1 to 3, black, with the
// text in white two columns in; on a terminal too narrow for it the part left of the screen
// is cut off. A message sent before the loop runs shows once it runs, and every message goes
// again after about a second.
TEST(Notification, PlacesItsBoxAtTheTopRightForAboutASecond) {
  const std::string message = "Volume Changed to 70";  // 20 bytes
  struct Case {
    int cols;
    int boxLeft;  // first visible column of the box
    int textX;    // where the visible text starts
    std::string visibleText;
  };
  const Case cases[] = {
      {80, 53, 55, message},
      // The box would start at column -3: its first three columns and the text's first
      // character are off the screen.
      {24, 0, 0, message.substr(1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.cols << " columns");
    auto probe = StartProbe(c.cols, {"-s", message});
    const PtyTerminal& screen = *probe;
    const int boxRight = c.cols - 4;
    const int textWidth = static_cast<int>(c.visibleText.size());
    const Condition box{
        "the box black from column " + std::to_string(c.boxLeft) + " to " +
            std::to_string(boxRight) + ", and no further",
        [&] {
          for (int y = 1; y <= 3; ++y) {
            for (int x = c.boxLeft; x <= boxRight; ++x)
              if (screen.Cell(x, y).background != Palette(0)) return false;
            if (c.boxLeft > 0 && screen.Cell(c.boxLeft - 1, y).background == Palette(0))
              return false;
            if (screen.Cell(boxRight + 1, y).background == Palette(0)) return false;
          }
          return true;
        }};
    const Condition whiteText{"the text white", [&] {
                                for (int x = c.textX; x < c.textX + textWidth; ++x)
                                  if (screen.Cell(x, 2).foreground != Palette(15)) return false;
                                return true;
                              }};
    ASSERT_TRUE(WaitFrame(*probe, {box, CellsShow(screen, c.textX, 2, textWidth, c.visibleText),
                                   whiteText, CellsShow(screen, boxRight - 1, 2, 2, "  ")}));
    const auto shown = std::chrono::steady_clock::now();

    ASSERT_TRUE(probe->WaitUntil([&] { return !AnyBlackBetween(*probe, 0, c.cols - 1); }, 3s))
        << probe->Text();
    EXPECT_LT(std::chrono::steady_clock::now() - shown, 3s);
    EXPECT_EQ(RowOf(*probe, c.visibleText), -1);
    ExpectQuitsOnCtrlC(*probe);
  }
}

// Messages in quick succession lie on top of each other, the newest on top, and all go
// again; the reserved empty message never shows, whenever it is sent. The order is checked
// over a few bursts of five.
TEST(Notification, StacksQuickMessagesNewestOnTopAndNeverShowsTheEmptyOne) {
  auto probe = StartProbe(
      80, {"-s", "EMPTY NOTIFICATION", "-k", "first of five messages", "-k", "EMPTY NOTIFICATION",
           "-k", "the second message", "-k", "third message", "-k", "the 4th", "-k", "5th"});
  ASSERT_TRUE(probe->WaitForText("PlayList")) << probe->Text();
  for (int burst = 1; burst <= 3; ++burst) {
    SCOPED_TRACE(testing::Message() << "burst " << burst);
    probe->Type("n");
    // The widest box, the first message's, starts at column 51. All boxes end at column 76;
    // each shorter one covers the middle of the one below it, leaving the first characters of
    // the one below visible.
    EXPECT_TRUE(WaitFrame(*probe, {CellsShow(*probe, 51, 2, 26, "  fi  the  thir  th  5th  ")}));

    ASSERT_TRUE(probe->WaitUntil([&] { return !AnyBlackBetween(*probe, 0, 79); }, 3s))
        << probe->Text();
  }
  EXPECT_EQ(probe->Output().find("NOTIFICATION"), std::string::npos);
  ExpectQuitsOnCtrlC(*probe);
}

// A message leaves the focus (a double border) where the user types, when its box comes and
// when it goes: with the main table, or with the search bar while it has it.
TEST(Notification, LeavesTheFocusWhereTheUserTypes) {
  auto probe = StartProbe(80, {"-k", "Track Added"});
  ASSERT_TRUE(probe->WaitForText("PlayList")) << probe->Text();
  // The box lies over the search bar's right end: its left edge tells.
  const auto searchBar = [&] {
    const std::string left =
        Cells(*probe, 0, 0, 1) + Cells(*probe, 0, 1, 1) + Cells(*probe, 0, 2, 1);
    return left == "╔║╚" ? Frame::kDouble : left == "┌│└" ? Frame::kSingle : Frame::kNone;
  };
  const auto mainTable = [&] { return FrameOf(*probe, 17, 3, 63, 16); };

  const Condition barFocused{"the search bar focused",
                             [&] { return searchBar() == Frame::kDouble; }};
  const Condition barUnfocused{"the search bar unfocused",
                               [&] { return searchBar() == Frame::kSingle; }};
  const Condition tableFocused{"the main table focused",
                               [&] { return mainTable() == Frame::kDouble; }};
  const Condition tableUnfocused{"the main table unfocused",
                                 [&] { return mainTable() == Frame::kSingle; }};

  probe->Type("n");
  ASSERT_TRUE(WaitFrame(*probe, {OnScreen(*probe, "Track Added"), tableFocused, barUnfocused}));
  EXPECT_TRUE(WaitFrame(*probe, {OnScreen(*probe, "Track Added", false), tableFocused}, 3s));

  probe->Type("s");
  ASSERT_TRUE(WaitFrame(*probe, {barFocused, tableUnfocused}));
  probe->Type("n");
  ASSERT_TRUE(WaitFrame(*probe, {OnScreen(*probe, "Track Added"), barFocused, tableUnfocused}));
  EXPECT_TRUE(WaitFrame(*probe, {OnScreen(*probe, "Track Added", false), barFocused}, 3s));

  // Quitting while a box is up leaves its removal timed for a loop that is gone, which must
  // not matter.
  probe->Type("n");
  ASSERT_TRUE(probe->WaitForText("Track Added")) << probe->Text();
  ExpectQuitsOnCtrlC(*probe);
}

}  // namespace
}  // namespace e2e
