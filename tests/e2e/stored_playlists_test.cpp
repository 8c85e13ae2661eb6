// Stored playlists as a user works them, against a real mpd: the queue saved under a name
// (and a name taken: replaced on yes, kept on no), the fifth view listing them with their
// counts, a playlist appended to the queue, opened, a song of it removed and another played,
// renaming, deleting after a yes, and a name the server refuses told with its reason.

#include <gtest/gtest.h>

#include <string>

#include "e2e/e2e_support.h"
#include "support/library_builder.h"
#include "support/temp_dir.h"

namespace e2e {
namespace {

using testsupport::PtyTerminal;
using testsupport::RealMpd;

// "Song 1" to "Song 3" in the folder "P", tagged, written and scanned; then `commands`.
core::Result<void> ThreeSongs(RealMpd& mpd, const std::vector<std::string>& commands) {
  for (int i = 1; i <= 3; ++i) {
    const std::string title = "Song " + std::to_string(i);
    if (auto written = testsupport::WriteSong(mpd.MusicDirectory(), {.path = "P/" + title + ".mp3",
                                                                     .title = title,
                                                                     .artist = "P Artist",
                                                                     .album = "P Album"});
        !written)
      return written;
  }
  if (auto updated = mpd.Update(); !updated) return updated;
  return Commands(mpd, commands);
}

// The server's playlists, one name a line; and the files of one, one a line.
std::string Listed(const RealMpd& mpd, const std::string& line) {
  auto reply = mpd.Command(line);
  return reply ? *reply : "(" + reply.error().message + ")";
}
Condition Lists(const RealMpd& mpd, const std::string& line, const std::string& expected) {
  return {line + " gives " + expected, [&mpd, line, expected] {
            std::string names;
            std::string reply = Listed(mpd, line);
            for (std::size_t at = 0; at < reply.size();) {
              const std::size_t end = reply.find('\n', at);
              const std::string pair = reply.substr(at, end - at);
              if (!pair.starts_with("Last-Modified")) names += pair + ";";
              at = end == std::string::npos ? reply.size() : end + 1;
            }
            return names == expected;
          }};
}

Condition Notice(const PtyTerminal& nalvo, const std::string& text) {
  return {"the notice \"" + text + "\"", [&nalvo, text] { return NoticeSays(nalvo, text); }};
}

// The main table's row `row` (from its top) starts with `text`, selected or not.
Condition TableRow(const PtyTerminal& nalvo, int row, const std::string& text, bool selected,
                   int colour) {
  return RowStarts(nalvo, kTableY + row, text, colour, selected);
}

constexpr int kYellow = 11;
constexpr int kGreen = 2;

SessionOptions WithPlaylists(const testsupport::TempDir& playlists,
                             std::vector<std::string> commands) {
  return {.cols = 100,
          .mpdConfig = {"playlist_directory \"" + playlists.Path().string() + "\""},
          .prepare = [commands = std::move(commands)](RealMpd& mpd) {
            return ThreeSongs(mpd, commands);
          }};
}

TEST(StoredPlaylists, SaveListAppendOpenRemovePlayAndDelete) {
  testsupport::TempDir playlists;
  auto session = StartSession(WithPlaylists(playlists, {"add \"P\""}));
  ASSERT_TRUE(session) << session.error().message;
  PtyTerminal& nalvo = *(*session)->nalvo;
  const RealMpd& mpd = *(*session)->mpd;
  ASSERT_TRUE(WaitFrame(nalvo, {OnScreen(nalvo, "Song 3")}));

  nalvo.Type("S");
  ASSERT_TRUE(WaitFrame(nalvo, {OnScreen(nalvo, "Save queue as")}));
  nalvo.Type("mix\r");
  EXPECT_TRUE(
      WaitFrame(nalvo, {Notice(nalvo, "Playlist Saved : mix"), OnScreen(nalvo, "Search"),
                        Lists(mpd, "listplaylist mix",
                              "file: P/Song 1.mp3;file: P/Song 2.mp3;file: P/Song 3.mp3;")}));

  nalvo.Type("5");
  EXPECT_TRUE(WaitFrame(nalvo, {TableRow(nalvo, 0, "mix", true, kYellow),
                                OnScreen(nalvo, "3 songs"), OnScreen(nalvo, "Playlists")}));
  nalvo.Type("a");
  EXPECT_TRUE(WaitFrame(nalvo, {Notice(nalvo, "Playlist Added : mix")}));
  EXPECT_NE(Listed(mpd, "status").find("playlistlength: 6"), std::string::npos);

  // Opened: its songs as the queue shows them; "d" takes the first out of the playlist.
  nalvo.Type("l");
  ASSERT_TRUE(WaitFrame(nalvo, {TableRow(nalvo, 0, "Song 1", true, kGreen),
                                TableRow(nalvo, 2, "Song 3", false, kGreen)}));
  nalvo.Type("d");
  EXPECT_TRUE(
      WaitFrame(nalvo, {TableRow(nalvo, 0, "Song 2", true, kGreen),
                        Lists(mpd, "listplaylist mix", "file: P/Song 2.mp3;file: P/Song 3.mp3;")}));
  // "a" appends the selected song alone; Enter queues the next and plays it.
  nalvo.Type("a");
  EXPECT_TRUE(WaitFrame(nalvo, {{"7 songs queued", [&mpd] {
                                   return Listed(mpd, "status").find("playlistlength: 7") !=
                                          std::string::npos;
                                 }}}));
  nalvo.Type("j\r");
  EXPECT_TRUE(WaitFrame(nalvo, {{"Song 3 playing", [&mpd] {
                                   return Listed(mpd, "currentsong").find("Title: Song 3") !=
                                          std::string::npos;
                                 }}}));

  // Back on the list, the playlist selected, its count as it is now.
  nalvo.Type("h");
  EXPECT_TRUE(
      WaitFrame(nalvo, {TableRow(nalvo, 0, "mix", true, kYellow), OnScreen(nalvo, "2 songs")}));

  // Deleting asks first: no keeps it, yes deletes it.
  nalvo.Type("d");
  EXPECT_TRUE(WaitFrame(nalvo, {OnScreen(nalvo, "Delete playlist mix? (y/n)")}));
  nalvo.Type("n");
  EXPECT_TRUE(WaitFrame(nalvo, {OnScreen(nalvo, "Delete playlist", false),
                                Lists(mpd, "listplaylists", "playlist: mix;")}));
  nalvo.Type("dy");
  EXPECT_TRUE(
      WaitFrame(nalvo, {Notice(nalvo, "Playlist Deleted : mix"), OnScreen(nalvo, "2 songs", false),
                        Lists(mpd, "listplaylists", "")}));
}

TEST(StoredPlaylists, ATakenNameIsReplacedOnlyOnYesAndRenamingEscapesNames) {
  testsupport::TempDir playlists;
  auto session = StartSession(
      WithPlaylists(playlists, {"add \"P/Song 1.mp3\"", "save \"mix\"", "clear", "add \"P\""}));
  ASSERT_TRUE(session) << session.error().message;
  PtyTerminal& nalvo = *(*session)->nalvo;
  const RealMpd& mpd = *(*session)->mpd;
  ASSERT_TRUE(WaitFrame(nalvo, {OnScreen(nalvo, "Song 3")}));

  nalvo.Type("S");
  ASSERT_TRUE(WaitFrame(nalvo, {OnScreen(nalvo, "Save queue as")}));
  nalvo.Type("mix\r");
  ASSERT_TRUE(WaitFrame(nalvo, {OnScreen(nalvo, "Replace playlist mix? (y/n)")}));
  nalvo.Type("n");
  EXPECT_TRUE(WaitFrame(nalvo, {OnScreen(nalvo, "Replace playlist", false),
                                Lists(mpd, "listplaylist mix", "file: P/Song 1.mp3;")}));

  nalvo.Type("S");
  ASSERT_TRUE(WaitFrame(nalvo, {OnScreen(nalvo, "Save queue as")}));
  nalvo.Type("mix\r");
  ASSERT_TRUE(WaitFrame(nalvo, {OnScreen(nalvo, "Replace playlist mix? (y/n)")}));
  nalvo.Type("y");
  EXPECT_TRUE(WaitFrame(
      nalvo,
      {Notice(nalvo, "Playlist Replaced : mix"), Lists(mpd, "listplaylists", "playlist: mix;"),
       Lists(mpd, "listplaylist mix",
             "file: P/Song 1.mp3;file: P/Song 2.mp3;file: P/Song 3.mp3;")}));

  // A name with a markup look shows as it is, on the list and in the notice.
  nalvo.Type("5");
  ASSERT_TRUE(WaitFrame(nalvo, {TableRow(nalvo, 0, "mix", true, kYellow)}));
  nalvo.Type("R");
  ASSERT_TRUE(WaitFrame(nalvo, {OnScreen(nalvo, "Rename playlist mix as")}));
  nalvo.Type("[red]best\r");
  // (The notice's box is sized by its tagged text, so the escape widens it: read it anywhere.)
  EXPECT_TRUE(WaitFrame(nalvo, {OnScreen(nalvo, "Playlist Renamed : [red]best"),
                                TableRow(nalvo, 0, "[red]best", true, kYellow),
                                Lists(mpd, "listplaylists", "playlist: [red]best;")}));

  // A name the server refuses: its reason shows, nothing is saved.
  nalvo.Type("1S");
  ASSERT_TRUE(WaitFrame(nalvo, {OnScreen(nalvo, "Save queue as")}));
  nalvo.Type("a/b\r");
  EXPECT_TRUE(WaitFrame(nalvo, {Notice(nalvo, "Could Not Save the Queue as a/b: Bad playlist name"),
                                Lists(mpd, "listplaylists", "playlist: [red]best;")}));
}

}  // namespace
}  // namespace e2e
