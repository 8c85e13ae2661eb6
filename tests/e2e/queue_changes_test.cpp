// Another client changes the queue while nalvo shows it, on a real server: after each change
// the rows on screen are the server's queue ("playlistinfo"), song for song; and songs removed
// or added above the rows shown leave the view on the songs it showed.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/e2e_support.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;
using testsupport::PtyTerminal;
using testsupport::RealMpd;

// An 80×24 screen shows twelve rows of the main table.
constexpr int kShownRows = 12;

// The queue's titles, in order, as the server has it now.
std::vector<std::string> ServerTitles(const RealMpd& mpd) {
  std::vector<std::string> titles;
  auto reply = mpd.Command("playlistinfo");
  EXPECT_TRUE(reply) << reply.error().message;
  if (!reply) return titles;
  for (std::size_t at = reply->find("Title: "); at != std::string::npos;
       at = reply->find("Title: ", at + 1))
    titles.push_back(reply->substr(at + 7, reply->find('\n', at) - at - 7));
  return titles;
}

// The table's rows show the server's songs from position `first` on, each row its title, and
// blank rows after the last song.
std::vector<Condition> ShowsQueue(const PtyTerminal& nalvo, const std::vector<std::string>& titles,
                                  std::size_t first) {
  std::vector<Condition> shown;
  for (int row = 0; row < kShownRows; ++row) {
    const std::size_t position = first + static_cast<std::size_t>(row);
    shown.push_back(CellsShow(nalvo, kTableX, kTableY + row, 8,
                              position < titles.size() ? titles[position] : "        "));
  }
  return shown;
}

TEST(QueueChanges, EveryChangeByAnotherClientShowsAsTheServersQueue) {
  auto session = StartSession({.prepare = QueueManyTracks});
  ASSERT_TRUE(session) << session.error().message;
  PtyTerminal& nalvo = *(*session)->nalvo;
  const RealMpd& mpd = *(*session)->mpd;
  ASSERT_TRUE(WaitFrame(nalvo, ShowsQueue(nalvo, ServerTitles(mpd), 0)));

  const struct {
    std::string change;
    bool end = false;  // the table shows the queue's end rather than its start
  } cases[] = {
      {"add \"Many/Track 05.mp3\" 0"},  // in front of the rows shown
      {"add \"Many/Track 06.mp3\" 3"},  // among them
      {"add \"Many/Track 07.mp3\""},    // at the end, below them
      {"delete 1"},
      {"delete 30:40"},  // the end cut off
      {"move 0 20"},
      {"move 25 2"},
      {"shuffle"},
      {"delete 0:25"},  // fewer songs than rows
      {"clear"},
      // A table that held fewer songs than rows keeps its last row at the bottom.
      {"add \"Many\"", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.change);
    ASSERT_TRUE(mpd.Command(c.change));
    const std::vector<std::string> titles = ServerTitles(mpd);
    const std::size_t first = c.end ? titles.size() - kShownRows : 0;
    ASSERT_TRUE(WaitFrame(nalvo, ShowsQueue(nalvo, titles, first), 3s));
  }

  // The last rows too: the end of the queue, the last song selected.
  nalvo.Type("G");
  const std::vector<std::string> titles = ServerTitles(mpd);
  ASSERT_TRUE(WaitFrame(nalvo, ShowsQueue(nalvo, titles, titles.size() - kShownRows)));
  ExpectQuitsOnCtrlC(nalvo);
}

// Songs removed or added above the rows on screen: the rows and the selection stay on their
// songs. A song moved among the rows shown leaves the selection on its row.
TEST(QueueChanges, TheViewStaysOnItsSongsWhenSongsAboveChange) {
  auto session = StartSession({.prepare = QueueManyTracks});
  ASSERT_TRUE(session) << session.error().message;
  PtyTerminal& nalvo = *(*session)->nalvo;
  const RealMpd& mpd = *(*session)->mpd;

  // Row 20 selected, on the last line: the rows shown are the songs from position 9.
  const int last = kTableY + kShownRows - 1;
  nalvo.Type(std::string(20, 'j'));
  ASSERT_TRUE(WaitFrame(nalvo, {RowStarts(nalvo, last, "Track 21", 2, true),
                                CellsShow(nalvo, kTableX, kTableY, 8, "Track 10")}));

  // A change above the rows leaves the screen as it was: each comes with two songs swapped
  // among the rows (neither the top one nor the selected one), a different pair each time,
  // so that the frame checked is one drawn after the change.
  const struct {
    std::string change;
    std::size_t first;     // the position the top row shows afterwards
    std::string selected;  // on the last line
    std::string swap;
  } cases[] = {
      {"delete 0:3", 6, "Track 21", "move 8 9"},
      {"add \"Many/Track 01.mp3\" 0", 7, "Track 21", "move 10 11"},
      {"move 0 37", 6, "Track 21", "move 10 11"},  // from above to below the rows shown
      // The selected song moved: the selection keeps its row.
      {"move 17 15", 6, "Track 20", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.change);
    ASSERT_TRUE(mpd.Command(c.change));
    if (!c.swap.empty()) {
      ASSERT_TRUE(mpd.Command(c.swap));
    }
    std::vector<Condition> shown = ShowsQueue(nalvo, ServerTitles(mpd), c.first);
    shown.push_back(RowStarts(nalvo, last, c.selected, 2, true));
    ASSERT_TRUE(WaitFrame(nalvo, shown, 3s));
  }
  ExpectQuitsOnCtrlC(nalvo);
}

}  // namespace
}  // namespace e2e
