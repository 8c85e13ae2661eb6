// How the main table shows a list anew, on a real server: a filter left by any way starts
// the next one empty, over the folder it is in, and a list shown anew shows its first rows
// with the selection on them, whatever the table showed before.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/e2e_support.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;
using testsupport::PtyTerminal;

// An 80×24 screen shows twelve rows of the main table.
constexpr int kLastTableRow = kTableY + 11;

// The top folder of the fixture library with "Many" beside it, and the queue holding "Many"'s
// forty songs, each repeated alone once played (so that the one playing stays put).
core::Result<void> ManyInTheLibraryAndTheQueue(testsupport::RealMpd& mpd) {
  if (auto queued = QueueManyTracks(mpd); !queued) return queued;
  return Commands(mpd, {"repeat 1", "single 1"});
}

Condition BarFocused(const PtyTerminal& nalvo, bool focused) {
  return {focused ? "the search bar focused" : "the search bar unfocused",
          [&nalvo, focused] { return (Cells(nalvo, 0, 1, 1) == "║") == focused; }};
}

Condition BarShows(const PtyTerminal& nalvo, const std::string& text) {
  return CellsShow(nalvo, 1, 1, 8, text + std::string(8 - text.size(), ' '));
}

// The top folder on screen, whole.
testing::AssertionResult TopFolderShown(PtyTerminal& nalvo) {
  return WaitFrame(nalvo, {OnScreen(nalvo, "Compilations"), OnScreen(nalvo, "Many")});
}

// The top folder's entry "Many" selected and opened.
void OpenMany(PtyTerminal& nalvo) {
  ASSERT_TRUE(TopFolderShown(nalvo));
  const int many = RowOf(nalvo, "Many") - kTableY;
  nalvo.Type("g" + std::string(static_cast<std::size_t>(many), 'j') + "l");
}

// The filter is left by every way out in turn: the next filter, in another folder, starts with
// an empty bar over that whole folder, and ranks it.
TEST(OpeningViews, EveryWayOutOfTheFilterEmptiesIt) {
  auto session = StartSession({.prepare = ManyInTheLibraryAndTheQueue});
  ASSERT_TRUE(session) << session.error().message;
  PtyTerminal& nalvo = *(*session)->nalvo;

  const struct {
    std::string name;
    std::string keys;  // from the filter with the table's focus back to the top folder
  } waysOut[] = {
      {"the queue", "12"},
      {"the files", "2"},
      {"the search result", "42"},
      {"Escape", std::string(testsupport::keys::kEscape)},
      {"q", "q"},
  };
  for (const auto& way : waysOut) {
    SCOPED_TRACE(way.name);
    nalvo.Type("2/uns");
    ASSERT_TRUE(
        WaitFrame(nalvo, {BarShows(nalvo, "uns"), RowStarts(nalvo, kTableY, "Unsorted", 11, true),
                          OnScreen(nalvo, "Compilations", false)}));
    nalvo.Type(testsupport::keys::kEnter);
    ASSERT_TRUE(WaitFrame(nalvo, {BarFocused(nalvo, false)}));

    nalvo.Type(way.keys);
    ASSERT_TRUE(WaitFrame(nalvo, {BarShows(nalvo, ""), OnScreen(nalvo, "Compilations")}));
    OpenMany(nalvo);
    nalvo.Type("/");
    ASSERT_TRUE(WaitFrame(nalvo, {BarFocused(nalvo, true),
                                  BarShows(nalvo, ""),
                                  {"a song on every row, none marked", [&] {
                                     for (int y = kTableY; y <= kLastTableRow; ++y) {
                                       if (Cells(nalvo, kTableX, y, 6) != "Track " ||
                                           nalvo.Cell(kTableX + 1, y).italic)
                                         return false;
                                     }
                                     return true;
                                   }}}));
    nalvo.Type("07");
    ASSERT_TRUE(
        WaitFrame(nalvo, {BarShows(nalvo, "07"), RowStarts(nalvo, kTableY, "Track 07", 2, true),
                          OnScreen(nalvo, "Track 01", false)}));
    nalvo.Type(testsupport::keys::kEscape);
    ASSERT_TRUE(WaitFrame(nalvo, {BarFocused(nalvo, false)}));
    nalvo.Type("h");
  }
  ExpectQuitsOnCtrlC(nalvo);
}

// After a list short enough to fit the table, a long one shown anew shows its first rows with
// the first row selected, and "l" plays that row's song.
TEST(OpeningViews, AListShownAnewShowsItsFirstRows) {
  auto session = StartSession({.prepare = ManyInTheLibraryAndTheQueue});
  ASSERT_TRUE(session) << session.error().message;
  PtyTerminal& nalvo = *(*session)->nalvo;
  const testsupport::RealMpd& mpd = *(*session)->mpd;

  const struct {
    std::string name;
    std::string shortList;  // keys that show the top folder, which fits the table
    bool queue;             // the long list: the queue, else the folder "Many"
    std::string played;     // the queue position "l" then plays
  } cases[] = {
      {"a folder opened", "2", false, "40"},
      {"the queue shown again", "h", true, "0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    nalvo.Type(c.shortList);
    ASSERT_TRUE(TopFolderShown(nalvo));
    if (c.queue)
      nalvo.Type("1");
    else
      OpenMany(nalvo);
    ASSERT_TRUE(WaitFrame(nalvo, {RowStarts(nalvo, kTableY, "Track 01", 2, true),
                                  RowStarts(nalvo, kLastTableRow, "Track 12", 2, false)}));
    nalvo.Type("l");
    EXPECT_TRUE(nalvo.WaitUntil(
        [&] {
          return mpd.Command("status").value_or("").find("\nsong: " + c.played + "\n") !=
                 std::string::npos;
        },
        3s));
  }
  ExpectQuitsOnCtrlC(nalvo);
}

}  // namespace
}  // namespace e2e
