// The play queue in the main table: its three coloured columns, the path shown for a song
// that lacks a tag, and a change made by another client showing up without a key press.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <utility>

#include "e2e/e2e_support.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

constexpr int kInnerX = kTableX;
constexpr int kFirstRow = kTableY;

// The queue, in order. Row 0 holds the table's selection, which shows each cell's black as
// text on its colour; the rows after it show the colours on the table's own background.
const std::vector<std::string> kQueue = {
    "Top Level Tune.flac",                       // all three tags
    "Aurora Fields/High Water/02 Riverbed.mp3",  // all three tags
    "Singles/Lonely Single.mp3",                 // no album
    "Unsorted/untitled track.mp3",               // no tags at all
};

// The queue's rows when a third of the main table's inner width is `third` cells: title and
// artist each exactly that wide (padded, or cut and ended with two blanks), a separator
// after each, then the whole album; a song missing a tag shows its path alone, cut or padded
// the same way.
struct Expected {
  int third;
  std::string title, artist, album;
  std::string lonelyPath, untitledPath;
};

std::vector<Condition> QueueRows(const testsupport::PtyTerminal& nalvo, const Expected& want) {
  const int c = want.third;
  return {
      {"the selected row black on green, purple and yellow",
       [&nalvo, c] {
         for (auto [x, colour] :
              {std::pair{kInnerX, 2}, {kInnerX + c + 1, 5}, {kInnerX + 2 * c + 2, 11}}) {
           if (nalvo.Cell(x, kFirstRow).foreground != Palette(0) ||
               nalvo.Cell(x, kFirstRow).background != Palette(colour))
             return false;
         }
         return true;
       }},
      Span(nalvo, kInnerX, kFirstRow + 1, want.title, 2, false),
      Span(nalvo, kInnerX + c + 1, kFirstRow + 1, want.artist, 5, false),
      Span(nalvo, kInnerX + 2 * c + 2, kFirstRow + 1, want.album, 11, false),
      Span(nalvo, kInnerX, kFirstRow + 2, want.lonelyPath, 12, true),
      Span(nalvo, kInnerX, kFirstRow + 3, want.untitledPath, 12, true),
  };
}

TEST(Queue, ColumnsColoursAndAChangeByAnotherClient) {
  auto session = StartSession({.prepare = [](testsupport::RealMpd& mpd) {
    std::vector<std::string> adds;
    for (const std::string& path : kQueue) adds.push_back("add \"" + path + "\"");
    return Commands(mpd, adds);
  }});
  ASSERT_TRUE(session) << session.error().message;
  testsupport::PtyTerminal& nalvo = *(*session)->nalvo;

  // 80 columns: the table's inner width is 59, a third is 19.
  EXPECT_TRUE(WaitFrame(nalvo, QueueRows(nalvo, {.third = 19,
                                                 .title = "Riverbed           ",
                                                 .artist = "Aurora Fields      ",
                                                 .album = "High Water",
                                                 .lonelyPath = "Singles/Lonely Si  ",
                                                 .untitledPath = "Unsorted/untitled  "})));

  // Another client adds a song; the screen follows with no key pressed (about a second,
  // with room for slow builds).
  ASSERT_TRUE((*session)->mpd->Command("add \"Sigur Ørn/Greatest Hits/01 Hoppípolla.mp3\""));
  ASSERT_TRUE(
      WaitFrame(nalvo,
                {OnRow(nalvo, "Hoppípolla", kFirstRow + 4),
                 {"its title green",
                  [&] { return nalvo.Cell(kInnerX, kFirstRow + 4).foreground == Palette(2); }}},
                3s));

  // 100 columns: inner width 79, a third is 26; the path of the single now fits.
  nalvo.Resize(100, 30);
  EXPECT_TRUE(WaitFrame(nalvo, QueueRows(nalvo, {.third = 26,
                                                 .title = "Riverbed                  ",
                                                 .artist = "Aurora Fields             ",
                                                 .album = "High Water",
                                                 .lonelyPath = "Singles/Lonely Single.mp3 ",
                                                 .untitledPath = "Unsorted/untitled track.  "})));
  ExpectQuitsOnCtrlC(nalvo);
}

}  // namespace
}  // namespace e2e
