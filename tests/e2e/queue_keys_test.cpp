// The queue as a daily user works it: the playing song in bold, "o" to bring it into view
// from anywhere, "K" and "J" to move a song (the server's order checked after each press),
// Enter to play, and a refused move told to the user.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "e2e/e2e_support.h"
#include "support/fake_mpd.h"
#include "support/library_builder.h"
#include "support/nalvo_session.h"

namespace e2e {
namespace {

using testsupport::PtyTerminal;
using testsupport::RealMpd;

// "Song 001" to "Song <count>" in the folder "Q", all tagged, queued in order.
core::Result<void> QueueSongs(RealMpd& mpd, int count) {
  for (int i = 1; i <= count; ++i) {
    char title[16];
    std::snprintf(title, sizeof title, "Song %03d", i);
    if (auto written = testsupport::WriteSong(mpd.MusicDirectory(),
                                              {.path = std::string("Q/") + title + ".mp3",
                                               .title = title,
                                               .artist = "Q Artist",
                                               .album = "Q Album"});
        !written)
      return written;
  }
  if (auto updated = mpd.Update(); !updated) return updated;
  return Commands(mpd, {"add \"Q\""});
}

// The queue's titles as the server has them, in order.
std::vector<std::string> ServerQueue(const RealMpd& mpd) {
  std::vector<std::string> titles;
  const auto reply = mpd.Command("playlistinfo");
  if (!reply) return titles;
  constexpr std::string_view kTitle = "\nTitle: ";
  for (std::size_t at = reply->find(kTitle); at != std::string::npos;
       at = reply->find(kTitle, at + 1)) {
    const std::size_t start = at + kTitle.size();
    titles.push_back(reply->substr(start, reply->find('\n', start) - start));
  }
  return titles;
}

// The row showing `title` is selected (black on green) or not, and bold or not.
Condition Row(const PtyTerminal& nalvo, const std::string& title, bool selected, bool bold) {
  return {"\"" + title + "\"" + (selected ? " selected" : "") + (bold ? " bold" : " not bold"),
          [&nalvo, title, selected, bold] {
            const int y = RowOf(nalvo, title);
            if (y < kTableY) return false;
            const testsupport::EmulatedCell cell = nalvo.Cell(kTableX, y);
            const bool isSelected = cell.background == Palette(2);
            return isSelected == selected && cell.bold == bold &&
                   (selected || cell.foreground == Palette(2));
          }};
}

// `title` is on none of the main table's rows (the status bar below may show it).
Condition NotInTable(const PtyTerminal& nalvo, const std::string& title) {
  return {"\"" + title + "\" not in the table", [&nalvo, title] {
            const int y = RowOf(nalvo, title);
            return y < kTableY || y >= nalvo.Screen().Rows() - 5 - 1;
          }};
}

// Repeat and single together play one song over and over: the short fixture songs stay the
// playing one for as long as a test needs.
constexpr const char* kRepeatOne[] = {"repeat 1", "single 1"};

TEST(QueueKeys, ThePlayingSongIsBoldAndOBringsItIntoViewFromAnyView) {
  auto session = StartSession({.prepare = [](RealMpd& mpd) -> core::Result<void> {
    if (auto queued = QueueSongs(mpd, 200); !queued) return queued;
    return Commands(mpd, {kRepeatOne[0], kRepeatOne[1], "play 150"});
  }});
  ASSERT_TRUE(session) << session.error().message;
  PtyTerminal& nalvo = *(*session)->nalvo;
  const RealMpd& mpd = *(*session)->mpd;

  ASSERT_TRUE(
      WaitFrame(nalvo, {Row(nalvo, "Song 001", true, false), Row(nalvo, "Song 002", false, false),
                        NotInTable(nalvo, "Song 151")}));

  // From the file view: the queue comes back with the playing row selected, in bold.
  nalvo.Type("2");
  ASSERT_TRUE(WaitFrame(nalvo, {NotInTable(nalvo, "Song 001")}));
  nalvo.Type("o");
  EXPECT_TRUE(
      WaitFrame(nalvo, {Row(nalvo, "Song 151", true, true), Row(nalvo, "Song 150", false, false)}));

  // Another client plays another song: the mark follows it, the selection stays.
  ASSERT_TRUE(mpd.Command("play 2"));
  EXPECT_TRUE(WaitFrame(nalvo, {Row(nalvo, "Song 151", true, false)}));
  nalvo.Type("g");
  EXPECT_TRUE(
      WaitFrame(nalvo, {Row(nalvo, "Song 001", true, false), Row(nalvo, "Song 003", false, true),
                        Row(nalvo, "Song 002", false, false)}));

  // Stopped, nothing is bold and "o" says so.
  ASSERT_TRUE(mpd.Command("stop"));
  EXPECT_TRUE(WaitFrame(nalvo, {Row(nalvo, "Song 003", false, false)}));
  nalvo.Type("o");
  EXPECT_TRUE(
      WaitFrame(nalvo, {{"the notice", [&] { return NoticeSays(nalvo, "No Song Is Playing"); }},
                        Row(nalvo, "Song 001", true, false)}));
}

TEST(QueueKeys, KAndJMoveTheSelectedSongAndNothingAtTheEnds) {
  auto session = StartSession({.prepare = [](RealMpd& mpd) { return QueueSongs(mpd, 3); }});
  ASSERT_TRUE(session) << session.error().message;
  PtyTerminal& nalvo = *(*session)->nalvo;
  const RealMpd& mpd = *(*session)->mpd;
  ASSERT_TRUE(WaitFrame(nalvo, {Row(nalvo, "Song 001", true, false)}));

  const struct {
    const char* key;
    std::vector<std::string> order;
    const char* selected;  // the song the selection is on after the key
  } steps[] = {
      {"K", {"Song 001", "Song 002", "Song 003"}, "Song 001"},  // at the top: nothing
      {"J", {"Song 002", "Song 001", "Song 003"}, "Song 001"},
      {"J", {"Song 002", "Song 003", "Song 001"}, "Song 001"},
      {"J", {"Song 002", "Song 003", "Song 001"}, "Song 001"},  // at the bottom: nothing
      {"k", {"Song 002", "Song 003", "Song 001"}, "Song 003"},
      {"K", {"Song 003", "Song 002", "Song 001"}, "Song 003"},  // in the middle
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.key);
    nalvo.Type(step.key);
    EXPECT_TRUE(nalvo.WaitUntil([&] { return ServerQueue(mpd) == step.order; }));
    std::vector<Condition> frame = {Row(nalvo, step.selected, true, false)};
    for (int row = 0; row < 3; ++row)
      frame.push_back(OnRow(nalvo, step.order[static_cast<std::size_t>(row)], kTableY + row));
    EXPECT_TRUE(WaitFrame(nalvo, frame));
  }
  // The keys at the ends sent nothing: only the three moves reached the server.
  EXPECT_EQ(ServerQueue(mpd), (std::vector<std::string>{"Song 003", "Song 002", "Song 001"}));
}

TEST(QueueKeys, EnterPlaysTheSelectedSong) {
  auto session = StartSession({.prepare = [](RealMpd& mpd) -> core::Result<void> {
    if (auto queued = QueueSongs(mpd, 3); !queued) return queued;
    return Commands(mpd, {kRepeatOne[0], kRepeatOne[1]});
  }});
  ASSERT_TRUE(session) << session.error().message;
  PtyTerminal& nalvo = *(*session)->nalvo;
  ASSERT_TRUE(WaitFrame(nalvo, {Row(nalvo, "Song 001", true, false)}));
  nalvo.Type("j");
  nalvo.Type(testsupport::keys::kEnter);
  EXPECT_TRUE(WaitFrame(nalvo, {Row(nalvo, "Song 002", true, true)}));
  const auto status = (*session)->mpd->Command("status");
  ASSERT_TRUE(status);
  EXPECT_NE(status->find("\nsong: 1\n"), std::string::npos) << *status;
  EXPECT_NE(status->find("\nstate: play\n"), std::string::npos) << *status;
}

// What only a scripted server can do: refuse a move. The user is told, and the key at an end
// of the queue sends nothing at all.
TEST(QueueKeys, ARefusedMoveIsToldAndTheEndsSendNothing) {
  testsupport::FakeMpd mpd;
  testsupport::NalvoHome home;
  const std::string queue =
      "file: a.mp3\nTitle: A\nArtist: X\nAlbum: Y\nPos: 0\nId: 7\n"
      "file: b.mp3\nTitle: B\nArtist: X\nAlbum: Y\nPos: 1\nId: 9\n";
  mpd.OnCommand("playlistinfo", queue);
  mpd.OnCommand("moveid", testsupport::FakeMpd::Ack(50, "No such song"));
  auto nalvo = StartOnIdleServer(mpd, home, "volume: 50\nstate: stop\nplaylistlength: 2\n");
  ASSERT_TRUE(WaitFrame(*nalvo, {RowStarts(*nalvo, kTableY, "A", 2, true)}));
  nalvo->WaitQuiet();

  nalvo->Type("K");  // at the top
  nalvo->Type("j");
  nalvo->Type("J");  // at the bottom
  nalvo->Type("K");  // refused
  EXPECT_TRUE(WaitFrame(
      *nalvo, {{"the notice", [&] { return NoticeSays(*nalvo, "Could Not Move the Song"); }},
               RowStarts(*nalvo, kTableY + 1, "B", 2, true)}));
  std::vector<std::string> moves;
  for (const std::string& line : mpd.Received())
    if (line.starts_with("moveid")) moves.push_back(line);
  EXPECT_EQ(moves, (std::vector<std::string>{"moveid 9 0"}));
}

}  // namespace
}  // namespace e2e
