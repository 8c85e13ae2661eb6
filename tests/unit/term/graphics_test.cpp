// What the terminal can draw pictures with, read from its answers, and how pictures wait for
// the frames they follow.

#include "term/graphics.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace term {
namespace {

using namespace std::chrono_literals;
using Clock = GraphicsProbe::Clock;
using Kind = ReplyEvent::Kind;

TEST(GraphicsProbe, AsksForGraphicsCellSizeAndAttributes) {
  GraphicsProbe probe;
  EXPECT_EQ(probe.Start(false, Clock::time_point{}),
            "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\\x1b[16t\x1b[c");
  // Inside tmux every question goes through the passthrough, ESCs doubled.
  EXPECT_EQ(probe.Start(true, Clock::time_point{}),
            "\x1bPtmux;\x1b\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\x1b\\\x1b\\"
            "\x1bPtmux;\x1b\x1b[16t\x1b\\"
            "\x1bPtmux;\x1b\x1b[c\x1b\\");
  EXPECT_TRUE(probe.Support().tmux);
}

TEST(GraphicsProbe, ReadsTheAnswers) {
  struct Case {
    std::vector<ReplyEvent> replies;
    GraphicsSupport expected;
  };
  const std::vector<Case> cases = {
      {{{Kind::kGraphics, "i=31;OK"}, {Kind::kAttributes, "62;22"}},
       {.decided = true, .kitty = true}},
      {{{Kind::kAttributes, "64;1;4;22"}}, {.decided = true, .sixel = true}},
      {{{Kind::kAttributes, "4;22"}}, {.decided = true}},  // 4 as the class is no feature
      {{{Kind::kGraphics, "i=31;ENOTSUPPORTED:no"}, {Kind::kAttributes, "1;2"}}, {.decided = true}},
      {{{Kind::kGraphics, "i=7;OK"}, {Kind::kAttributes, "1;2"}}, {.decided = true}},
      {{{Kind::kCellSize, "6;20;10"}, {Kind::kAttributes, "1;2"}},
       {.decided = true, .cellWidth = 10, .cellHeight = 20}},
      {{{Kind::kCellSize, "6;0;0"}, {Kind::kAttributes, "1;2"}}, {.decided = true}},
      // Cells no terminal has are ignored: a picture sized from them would take all memory.
      {{{Kind::kCellSize, "6;20000;10000"}, {Kind::kAttributes, "1;2"}}, {.decided = true}},
      {{{Kind::kCellSize, "6;100000;100000"}, {Kind::kAttributes, "1;2"}}, {.decided = true}},
      {{{Kind::kCellSize, "6;1000;1000"}, {Kind::kAttributes, "1;2"}}, {.decided = true}},
      {{{Kind::kCellSize, "6;129;10"}, {Kind::kAttributes, "1;2"}}, {.decided = true}},
      {{{Kind::kCellSize, "6;16;65"}, {Kind::kAttributes, "1;2"}}, {.decided = true}},
      {{{Kind::kCellSize, "6;7;4"}, {Kind::kAttributes, "1;2"}}, {.decided = true}},
      {{{Kind::kCellSize, "6;16;3"}, {Kind::kAttributes, "1;2"}}, {.decided = true}},
      {{{Kind::kCellSize, "6;128;64"}, {Kind::kAttributes, "1;2"}},
       {.decided = true, .cellWidth = 64, .cellHeight = 128}},
      {{{Kind::kCellSize, "6;8;4"}, {Kind::kAttributes, "1;2"}},
       {.decided = true, .cellWidth = 4, .cellHeight = 8}},
      // Until the attributes come, nothing is decided.
      {{{Kind::kGraphics, "i=31;OK"}}, {.kitty = true}},
      // A graphics answer after the attributes comes too late; a cell size still counts.
      {{{Kind::kAttributes, "1;2"}, {Kind::kGraphics, "i=31;OK"}, {Kind::kCellSize, "6;16;8"}},
       {.decided = true, .cellWidth = 8, .cellHeight = 16}},
  };
  for (const auto& c : cases) {
    GraphicsProbe probe;
    probe.Start(false, Clock::time_point{});
    for (const auto& reply : c.replies) probe.Answer(reply);
    EXPECT_EQ(probe.Support(), c.expected) << c.replies.back().text;
  }
}

TEST(GraphicsProbe, ASilentTerminalHasNothingAfterTheTimeOut) {
  GraphicsProbe probe;
  EXPECT_FALSE(probe.Deadline());
  const Clock::time_point start{};
  probe.Start(false, start);
  EXPECT_EQ(probe.Deadline(), start + GraphicsProbe::kTimeout);
  EXPECT_FALSE(probe.Expire(start + GraphicsProbe::kTimeout - 1ms));
  EXPECT_FALSE(probe.Support().decided);
  EXPECT_TRUE(probe.Expire(start + GraphicsProbe::kTimeout));
  EXPECT_EQ(probe.Support(), GraphicsSupport{.decided = true});
  // Once only.
  EXPECT_FALSE(probe.Deadline());
  EXPECT_FALSE(probe.Expire(start + 1h));
}

TEST(GraphicsPort, APictureFollowsTheNextFrameAndEveryRepaint) {
  GraphicsPort port;
  int wakes = 0;
  port.SetWake([&] { ++wakes; });
  EXPECT_EQ(port.After(true), "");
  port.Show("P1");
  EXPECT_EQ(wakes, 1);
  EXPECT_FALSE(port.TakeRepaint());
  EXPECT_EQ(port.After(false), "P1");
  EXPECT_EQ(port.After(false), "");   // written once; a diff frame leaves it alone
  EXPECT_EQ(port.After(true), "P1");  // a repaint painted over it
  // Replaced: the delete command once, and the new picture.
  port.Erase("D", false);
  port.Show("P2");
  EXPECT_FALSE(port.TakeRepaint());
  EXPECT_EQ(port.After(false), "DP2");
  // Gone with a repaint: the frame repaints every cell, and nothing follows it.
  port.Erase("", true);
  EXPECT_TRUE(port.TakeRepaint());
  EXPECT_FALSE(port.TakeRepaint());
  EXPECT_EQ(port.After(true), "");
  EXPECT_EQ(wakes, 4);
}

TEST(GraphicsPort, CellsStayUntilErasedOrReplaced) {
  GraphicsPort port;
  int wakes = 0;
  port.SetWake([&] { ++wakes; });
  EXPECT_EQ(port.Cells(), nullptr);
  auto cells =
      std::make_shared<const CellPicture>(CellPicture{.width = 1, .height = 1, .cells = {{}}});
  port.ShowCells(cells);
  EXPECT_EQ(wakes, 1);
  EXPECT_EQ(port.Cells(), cells);
  EXPECT_EQ(port.After(true), "");  // nothing to write: the frame has them
  EXPECT_EQ(port.Cells(), cells);
  port.Erase("", false);
  EXPECT_EQ(port.Cells(), nullptr);
  // A picture of either kind replaces the other.
  port.ShowCells(cells);
  port.Show("P");
  EXPECT_EQ(port.Cells(), nullptr);
  port.ShowCells(cells);
  EXPECT_EQ(port.After(true), "");
  EXPECT_EQ(wakes, 5);
}

}  // namespace
}  // namespace term
