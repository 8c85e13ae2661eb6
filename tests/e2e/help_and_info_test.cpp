// The boxes laid over the main table: the song information, with every tag the server has
// (beyond the few the shared connection asks for) and the tag limits set again after it; and
// the help, listing the keys that work now, configured ones included.

#include <gtest/gtest.h>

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

constexpr std::string_view kF1 = "\x1bOP";

// `name` and `value` on one row of the screen, the value after the name.
Condition InfoRow(const PtyTerminal& nalvo, const std::string& name, const std::string& value) {
  return {
      name + ": " + value, [&nalvo, name, value] {
        for (int y = 0; y < nalvo.Screen().Rows(); ++y) {
          const std::string line = Cells(nalvo, 0, y, nalvo.Screen().Cols());
          const std::size_t at = line.find(" " + name + " ");
          if (at != std::string::npos && line.find(value, at + name.size()) != std::string::npos)
            return true;
        }
        return false;
      }};
}

TEST(SongInfo, ShowsEveryTagOfTheSongAndClosesWithIOrEscape) {
  auto session =
      StartSession({.cols = 100, .rows = 30, .prepare = [](RealMpd& mpd) -> core::Result<void> {
                      if (auto written = testsupport::WriteSong(
                              mpd.MusicDirectory(), {.path = "Info/Tagged.mp3",
                                                     .title = "Tagged [red]Song",
                                                     .artist = "Info Artist",
                                                     .album = "Info Album",
                                                     .track = 3,
                                                     .extraTags = {{"ALBUMARTIST", "The Band"},
                                                                   {"DATE", "1999"},
                                                                   {"GENRE", "Ambient"},
                                                                   {"COMPOSER", "Some Composer"}}});
                          !written)
                        return written;
                      if (auto updated = mpd.Update(); !updated) return updated;
                      return Commands(mpd, {"add \"Info/Tagged.mp3\""});
                    }});
  ASSERT_TRUE(session) << session.error().message;
  PtyTerminal& nalvo = *(*session)->nalvo;
  ASSERT_TRUE(WaitFrame(nalvo, {OnScreen(nalvo, "Tagged [red]Song")}));

  for (const std::string_view close : {std::string_view("i"), testsupport::keys::kEscape}) {
    nalvo.Type("i");
    // Genre, date and composer are none of the tags the queue is listed with.
    EXPECT_TRUE(WaitFrame(
        nalvo, {OnScreen(nalvo, "Song Information"), InfoRow(nalvo, "Title", "Tagged [red]Song"),
                InfoRow(nalvo, "Artist", "Info Artist"), InfoRow(nalvo, "AlbumArtist", "The Band"),
                InfoRow(nalvo, "Genre", "Ambient"), InfoRow(nalvo, "Date", "1999"),
                InfoRow(nalvo, "Composer", "Some Composer"), InfoRow(nalvo, "Track", "3"),
                InfoRow(nalvo, "File", "Info/Tagged.mp3"), InfoRow(nalvo, "Format", " Hz, "),
                InfoRow(nalvo, "Duration", "00:0"), InfoRow(nalvo, "Last modified", " UTC")}));
    nalvo.Type(close);
    EXPECT_TRUE(WaitFrame(nalvo, {OnScreen(nalvo, "Song Information", false),
                                  RowStarts(nalvo, kTableY, "Tagged [red]Song", 2, true)}));
  }
}

// In the file view too: a song's file is asked for; a folder is no song.
TEST(SongInfo, InTheFileViewASongHasItAndAFolderNot) {
  auto session = StartSession({.cols = 100, .rows = 30});
  ASSERT_TRUE(session) << session.error().message;
  PtyTerminal& nalvo = *(*session)->nalvo;
  nalvo.Type("2");
  ASSERT_TRUE(WaitFrame(nalvo, {OnScreen(nalvo, "Top Level Tune")}));
  const int song = RowOf(nalvo, "Top Level Tune") - kTableY;
  const int folder = song == 0 ? 1 : 0;

  nalvo.Type("g" + std::string(static_cast<std::size_t>(folder), 'j') + "i");
  EXPECT_TRUE(WaitFrame(nalvo, {{"the notice", [&] { return NoticeSays(nalvo, "Not a Song"); }},
                                OnScreen(nalvo, "Song Information", false)}));
  nalvo.Type("g" + std::string(static_cast<std::size_t>(song), 'j') + "i");
  EXPECT_TRUE(WaitFrame(
      nalvo, {OnScreen(nalvo, "Song Information"), InfoRow(nalvo, "File", "Top Level Tune.flac"),
              InfoRow(nalvo, "Title", "Top Level Tune")}));
}

// The request goes out with the limits lifted and set again in the same list; a refusal is
// told, and the limits are still set again.
TEST(SongInfo, LiftsTheTagLimitsForItsOneRequestEvenWhenRefused) {
  testsupport::FakeMpd mpd;
  testsupport::NalvoHome home;
  mpd.OnCommand("playlistinfo", "file: a.mp3\nTitle: A\nArtist: X\nAlbum: Y\nPos: 0\nId: 7\n");
  mpd.OnCommand("playlistid", testsupport::FakeMpd::Ack(50, "No such song"));
  auto nalvo = StartOnIdleServer(mpd, home, "volume: 50\nstate: stop\nplaylistlength: 1\n");
  ASSERT_TRUE(WaitFrame(*nalvo, {RowStarts(*nalvo, kTableY, "A", 2, true)}));
  nalvo->WaitQuiet();
  const std::size_t from = mpd.Received().size();

  nalvo->Type("i");
  EXPECT_TRUE(WaitFrame(*nalvo, {{"the notice", [&] {
                                    return NoticeSays(*nalvo, "Could Not Get the Song Information");
                                  }}}));
  const std::vector<std::string> all = mpd.Received();
  std::vector<std::string> sent;
  for (std::size_t i = from; i < all.size(); ++i) {
    // Without the quotes the client may put around arguments.
    std::string line = all[i];
    std::erase(line, '"');
    if (line.starts_with("tagtypes") || line.starts_with("playlistid")) sent.push_back(line);
  }
  const std::string limits = "tagtypes enable Artist Album Title Track Disc";
  // The whole list went out; the server ran it up to the refusal, so the limits go again.
  EXPECT_EQ(sent, (std::vector<std::string>{"tagtypes all", "playlistid 7", "tagtypes clear",
                                            limits, "tagtypes clear", limits}));
}

TEST(Help, ListsTheKeysThatWorkNowConfiguredOnesIncluded) {
  auto session = StartSession({.cols = 100,
                               .rows = 50,
                               .prepare = [](RealMpd& mpd) { return QueueManyTracks(mpd); },
                               .config = {"togglePlayBack = [\"SPACE\"]", "showHelp = [\"H\"]"}});
  ASSERT_TRUE(session) << session.error().message;
  PtyTerminal& nalvo = *(*session)->nalvo;
  ASSERT_TRUE(WaitFrame(nalvo, {OnScreen(nalvo, "Track 01")}));

  nalvo.Type(kF1);
  EXPECT_TRUE(WaitFrame(
      nalvo, {OnScreen(nalvo, "Keys"), OnScreen(nalvo, "Track 01", false),
              OnScreen(nalvo, "Playback"), InfoRow(nalvo, "p, Space", "play or pause"),
              InfoRow(nalvo, "N", "play the previous song"), OnScreen(nalvo, "Moving around")}));
  // The table's keys scroll it: its end holds the help's own keys and the mouse.
  nalvo.Type("G");
  EXPECT_TRUE(WaitFrame(
      nalvo, {InfoRow(nalvo, "F1, H", "show this list of keys"),
              InfoRow(nalvo, "K", "move the selected song up one place"),
              InfoRow(nalvo, "Wheel", "scroll the list"), OnScreen(nalvo, "Playback", false)}));
  // While it is up, keys are the help's: Enter plays nothing.
  nalvo.Type(testsupport::keys::kEnter);
  nalvo.Type("H");  // the configured key closes it as F1 does
  EXPECT_TRUE(WaitFrame(
      nalvo, {OnScreen(nalvo, "Keys", false), RowStarts(nalvo, kTableY, "Track 01", 2, true)}));
  const auto status = (*session)->mpd->Command("status");
  ASSERT_TRUE(status);
  EXPECT_EQ(status->find("\nsong: "), std::string::npos) << *status;

  nalvo.Type(kF1);
  ASSERT_TRUE(WaitFrame(nalvo, {OnScreen(nalvo, "Keys")}));
  nalvo.Type(testsupport::keys::kEscape);
  EXPECT_TRUE(WaitFrame(nalvo, {OnScreen(nalvo, "Keys", false)}));
}

}  // namespace
}  // namespace e2e
