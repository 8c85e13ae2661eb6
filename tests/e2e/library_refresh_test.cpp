// The library following the server's database while nalvo runs: a folder added or removed
// and the database updated show without a key in the file view, the suggestions and the live
// filter; the browser keeps its folder (or the nearest one still there) and its entry; the
// last search's result stays, and still queues. A server restarted with its database as it
// was costs one "stats" and no listing.

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/e2e_support.h"
#include "support/nalvo_session.h"
#include "support/silent_wav.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;
using testsupport::PtyTerminal;
using testsupport::RealMpd;

// The search bar's text row; suggestions start on the row below it, one column in.
constexpr int kBarRow = 1;
constexpr int kSuggestionsRow = 2;

// Writes one song "<folder>/Album/01 <folder>.wav" by artist `folder`, on album "<folder>
// Album", titled "<folder> Song", and has the server update its database.
void AddFolder(RealMpd& mpd, const std::string& folder) {
  ASSERT_TRUE(testsupport::WriteSilentWav(
      mpd.MusicDirectory() / folder / "Album" / ("01 " + folder + ".wav"), 200,
      {.title = folder + " Song", .artist = folder, .album = folder + " Album"}));
  ASSERT_TRUE(mpd.Update());
}

void RemoveFolder(RealMpd& mpd, const std::string& folder) {
  std::filesystem::remove_all(mpd.MusicDirectory() / folder);
  ASSERT_TRUE(mpd.Update());
}

// The selected row of the main table shows its cells' colour behind black text.
Condition Selected(const PtyTerminal& nalvo, int row) {
  return {"row " + std::to_string(row) + " selected", [&nalvo, row] {
            return nalvo.Cell(kTableX, kTableY + row).foreground == Palette(0) &&
                   !nalvo.Cell(kTableX, kTableY + row).background.IsDefault();
          }};
}

// The table row (from 0) that shows `text`, or -1.
int TableRow(const PtyTerminal& nalvo, const std::string& text) {
  const int row = RowOf(nalvo, text);
  return row < 0 ? -1 : row - kTableY;
}

// Selects the table row showing `text`, from the top.
void SelectEntry(PtyTerminal& nalvo, const std::string& text) {
  const int row = TableRow(nalvo, text);
  ASSERT_GE(row, 0) << text << "\n" << nalvo.Text();
  nalvo.Type("g" + std::string(static_cast<std::size_t>(row), 'j'));
  ASSERT_TRUE(WaitFrame(nalvo, {Selected(nalvo, row), OnRow(nalvo, text, kTableY + row)}));
}

// One of the first `count` suggestions reads `text`.
Condition Suggested(const PtyTerminal& nalvo, const std::string& text, int count = 3) {
  return {"\"" + text + "\" suggested", [&nalvo, text, count] {
            for (int i = 0; i < count; ++i)
              if (Cells(nalvo, 1, kSuggestionsRow + i, static_cast<int>(text.size())) == text)
                return true;
            return false;
          }};
}

TEST(LibraryRefresh, AFolderAddedShowsInTheFileViewAndTheSuggestionsWithoutAKey) {
  auto session = StartSession();
  ASSERT_TRUE(session) << session.error().message;
  PtyTerminal& nalvo = *(*session)->nalvo;
  RealMpd& mpd = *(*session)->mpd;

  nalvo.Type("2");
  ASSERT_TRUE(WaitFrame(nalvo, {OnScreen(nalvo, "Aurora Fields")}));
  // An entry below the new folder stays selected as the rows move.
  SelectEntry(nalvo, "Unsorted");
  const int unsorted = TableRow(nalvo, "Unsorted");
  AddFolder(mpd, "Aardvark Trio");
  ASSERT_TRUE(WaitFrame(nalvo, {OnScreen(nalvo, "Aardvark Trio"),
                                OnRow(nalvo, "Unsorted", kTableY + unsorted + 1),
                                Selected(nalvo, unsorted + 1)}));

  // The suggestions on show are made again from the new library.
  nalvo.Type("?Vbnq");
  ASSERT_TRUE(WaitFrame(nalvo, {CellsShow(nalvo, 1, kBarRow, 4, "Vbnq"),
                                CellsShow(nalvo, 1, kSuggestionsRow, 5, "═════")}));
  AddFolder(mpd, "Vbnq");
  ASSERT_TRUE(WaitFrame(nalvo, {Suggested(nalvo, "Vbnq Album"), Suggested(nalvo, "Vbnq Song"),
                                CellsShow(nalvo, 1, kBarRow, 4, "Vbnq")}));
  ExpectQuitsOnCtrlC(nalvo);
}

TEST(LibraryRefresh, AFolderRemovedUnderTheFileViewLeavesItForTheNearestOneStillThere) {
  auto session = StartSession({.prepare = [](RealMpd& mpd) -> core::Result<void> {
    return AddLongSongs(mpd, {{"Gone Soon/Album/01 Leaving.wav"},
                              {"Gone Soon/Album/02 Left.wav"}});
  }});
  ASSERT_TRUE(session) << session.error().message;
  PtyTerminal& nalvo = *(*session)->nalvo;
  RealMpd& mpd = *(*session)->mpd;

  nalvo.Type("2");
  ASSERT_TRUE(WaitFrame(nalvo, {OnScreen(nalvo, "Gone Soon")}));
  const int gone = TableRow(nalvo, "Gone Soon");
  ASSERT_GE(gone, 0);
  // What follows it, which takes its row once it is gone.
  const std::string next = Cells(nalvo, kTableX, kTableY + gone + 1, 8);
  SelectEntry(nalvo, "Gone Soon");
  nalvo.Type("ll");
  ASSERT_TRUE(WaitFrame(nalvo, {OnScreen(nalvo, "01 Leaving.wav"), Selected(nalvo, 0)}));

  RemoveFolder(mpd, "Gone Soon");
  ASSERT_TRUE(WaitFrame(nalvo, {OnScreen(nalvo, "Aurora Fields"), OnScreen(nalvo, "Gone Soon", false),
                                OnScreen(nalvo, "Leaving", false),
                                CellsShow(nalvo, kTableX, kTableY + gone, 8, next),
                                Selected(nalvo, gone)}));
  // The browser goes on from there.
  SelectEntry(nalvo, "Compilations");
  nalvo.Type("l");
  ASSERT_TRUE(WaitFrame(nalvo, {OnRow(nalvo, "Summer", kTableY), Selected(nalvo, 0)}));
  ExpectQuitsOnCtrlC(nalvo);
}

TEST(LibraryRefresh, AnOpenFilterRanksTheRefreshedFolderAgain) {
  auto session = StartSession();
  ASSERT_TRUE(session) << session.error().message;
  PtyTerminal& nalvo = *(*session)->nalvo;
  RealMpd& mpd = *(*session)->mpd;

  nalvo.Type("2");
  ASSERT_TRUE(WaitFrame(nalvo, {OnScreen(nalvo, "Aurora Fields")}));
  // Nothing matches yet: the whole folder shows.
  nalvo.Type("/zqx");
  ASSERT_TRUE(WaitFrame(nalvo, {CellsShow(nalvo, 1, kBarRow, 3, "zqx"),
                                OnScreen(nalvo, "Aurora Fields")}));
  AddFolder(mpd, "Zqx Collective");
  ASSERT_TRUE(WaitFrame(nalvo, {CellsShow(nalvo, kTableX, kTableY, 14, "Zqx Collective"),
                                OnScreen(nalvo, "Aurora Fields", false),
                                CellsShow(nalvo, 1, kBarRow, 3, "zqx")}));
  // The filter goes on over the new folder: Enter hands the keys to the table, "l" opens the
  // match.
  nalvo.Type("\rl");
  ASSERT_TRUE(WaitFrame(nalvo, {OnRow(nalvo, "Album", kTableY)}));
  ExpectQuitsOnCtrlC(nalvo);
}

TEST(LibraryRefresh, TheLastSearchResultStaysAndStillQueues) {
  auto session = StartSession();
  ASSERT_TRUE(session) << session.error().message;
  PtyTerminal& nalvo = *(*session)->nalvo;
  RealMpd& mpd = *(*session)->mpd;

  nalvo.Type("?Aurora Fields\r\r");
  ASSERT_TRUE(WaitFrame(nalvo, {OnScreen(nalvo, "Artists :"), OnScreen(nalvo, "Artist Albums :"),
                                OnScreen(nalvo, "High Water")}));
  AddFolder(mpd, "Newcomer");
  nalvo.Type("2");
  ASSERT_TRUE(WaitFrame(nalvo, {OnScreen(nalvo, "Newcomer")}));
  nalvo.Type("4");
  ASSERT_TRUE(WaitFrame(nalvo, {OnScreen(nalvo, "Artists :"), OnScreen(nalvo, "Artist Albums :"),
                                OnScreen(nalvo, "High Water"), OnScreen(nalvo, "Newcomer", false)}));
  // Its artist queues from the new library.
  ASSERT_TRUE(mpd.Command("clear"));
  nalvo.Type("ga");
  ASSERT_TRUE(nalvo.WaitUntil([&] {
    return mpd.Command("playlistinfo").value_or("").find("Aurora Fields/Low Tide/01 Morning.mp3") !=
           std::string::npos;
  })) << nalvo.Text();
  ExpectQuitsOnCtrlC(nalvo);
}

// How many times the server's log says it ran `command` (a server logging verbosely).
std::size_t Ran(const RealMpd& mpd, const std::string& command) {
  const std::string log = mpd.Log();
  const std::string line = "process command \"" + command;
  std::size_t count = 0;
  for (std::size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1))
    ++count;
  return count;
}

TEST(LibraryRefresh, AServerRestartedWithItsDatabaseAsItWasIsNotListedAgain) {
  auto started = testsupport::StartFixtureMpd(std::vector<std::string>{"log_level \"verbose\""});
  ASSERT_TRUE(started) << started.error().message;
  RealMpd& mpd = **started;
  testsupport::NalvoHome home;
  testsupport::ConnectHomeTo(home, mpd);
  auto nalvo = testsupport::StartNalvo(home);
  // Start-up's "stats" and listing, then the check once the change watcher connected.
  ASSERT_TRUE(nalvo->WaitUntil([&] { return Ran(mpd, "stats") == 2; }, 10s)) << mpd.Log();
  ASSERT_EQ(Ran(mpd, "listallinfo"), 1u) << mpd.Log();

  mpd.Stop();
  ASSERT_TRUE(mpd.Resume());
  ASSERT_TRUE(nalvo->WaitUntil([&] { return Ran(mpd, "stats") == 3; }, 30s))
      << mpd.Log() << nalvo->Text();
  // The check's connection closes with nothing more asked.
  nalvo->WaitQuiet(500ms, 5s);
  EXPECT_EQ(Ran(mpd, "stats"), 3u) << mpd.Log();
  EXPECT_EQ(Ran(mpd, "listallinfo"), 1u) << mpd.Log();
  ExpectQuitsOnCtrlC(*nalvo);
}

}  // namespace
}  // namespace e2e
