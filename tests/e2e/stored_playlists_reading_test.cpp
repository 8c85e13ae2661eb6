// The stored playlists view while the server takes its time, against the scripted server
// (which holds a reply until the test lets it go): the view comes at once with a loading line,
// the names show before their counts, the keys work all the while, the counts fill in when
// they come, and a playlist's songs that come after the user moved on are never shown.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "e2e/e2e_support.h"
#include "support/fake_mpd.h"
#include "support/held_reply.h"
#include "support/nalvo_session.h"

namespace e2e {
namespace {

using testsupport::FakeMpd;
using testsupport::PtyTerminal;

constexpr int kYellow = 11;
constexpr int kGreen = 2;

using testsupport::HeldReply;

// nalvo on a server whose changes come as they happen (its "idle" waits), once it is at rest.
std::unique_ptr<PtyTerminal> Start(FakeMpd& mpd, const testsupport::NalvoHome& home) {
  mpd.OnCommand("idle", FakeMpd::Silent());
  auto nalvo = StartOnIdleServer(mpd, home, "volume: 50\nstate: stop\n");
  EXPECT_TRUE(WaitFrame(*nalvo, {OnScreen(*nalvo, "Volume:")}));
  // The watcher waits: its news that anything may have changed is in.
  EXPECT_TRUE(mpd.WaitForReceived("idle"));
  nalvo->WaitQuiet();
  return nalvo;
}

// "list 00" to "list 69": more than the first chunk of counts.
std::string SeventyPlaylists() {
  std::string names;
  for (int i = 0; i < 70; ++i)
    names += "playlist: list " + std::string(i < 10 ? "0" : "") + std::to_string(i) +
             "\nLast-Modified: 2024-05-01T10:20:30Z\n";
  return names;
}

Condition RowHas(const PtyTerminal& nalvo, int row, const std::string& text) {
  return {"table row " + std::to_string(row) + " has \"" + text + "\"",
          [&nalvo, row, text] { return nalvo.Row(kTableY + row).find(text) != std::string::npos; }};
}

// No row of the table on screen shows a count.
Condition NoCounts(const PtyTerminal& nalvo) {
  return {"no count on the table's rows", [&nalvo] {
            for (int row = 0; row < 15; ++row)
              if (nalvo.Row(kTableY + row).find(" song") != std::string::npos) return false;
            return true;
          }};
}

TEST(StoredPlaylistsReading, TheViewComesAtOnceAndTheCountsFillInWhenTheyCome) {
  FakeMpd mpd;
  testsupport::NalvoHome home;
  HeldReply names(mpd, "listplaylists", SeventyPlaylists());
  HeldReply counts(mpd, "listplaylist", "file: a.flac\nfile: b.flac\n");
  auto nalvo = Start(mpd, home);

  nalvo->Type("5");
  EXPECT_TRUE(WaitFrame(*nalvo, {OnScreen(*nalvo, "Loading playlists...")}));
  names.Release();
  // The names, their counts left blank while they are on their way (not "0 songs").
  EXPECT_TRUE(WaitFrame(
      *nalvo, {RowStarts(*nalvo, kTableY, "list 00", kYellow, true), RowHas(*nalvo, 1, "list 01"),
               NoCounts(*nalvo), OnScreen(*nalvo, "Loading", false)}));
  nalvo->Type("j");
  EXPECT_TRUE(WaitFrame(*nalvo, {RowStarts(*nalvo, kTableY + 1, "list 01", kYellow, true)}));
  nalvo->Type("1");
  EXPECT_TRUE(WaitFrame(*nalvo, {OnScreen(*nalvo, "list 00", false)}));
  // Back: the names kept, read again behind them.
  nalvo->Type("5");
  EXPECT_TRUE(
      WaitFrame(*nalvo, {RowStarts(*nalvo, kTableY, "list 00", kYellow, true), NoCounts(*nalvo)}));

  counts.Release();
  EXPECT_TRUE(WaitFrame(*nalvo, {RowStarts(*nalvo, kTableY, "list 00", kYellow, true),
                                 RowHas(*nalvo, 0, "2 songs"), RowHas(*nalvo, 1, "2 songs")}));
  // The first read's counts went unused once the view was left; the second read asked its
  // counts a screenful first, then the rest.
  ASSERT_TRUE(mpd.WaitForReceived("listplaylist \"list 69\""));
  std::vector<std::size_t> lists;
  std::size_t listings = 0;
  for (const std::string& line : mpd.Received()) {
    if (line == "listplaylists") ++listings;
    if (line == "command_list_ok_begin") lists.push_back(0);
    if (line.starts_with("listplaylist \"") && !lists.empty()) ++lists.back();
  }
  EXPECT_EQ(listings, 2u);
  EXPECT_EQ(lists, (std::vector<std::size_t>{64, 64, 6}));
}

TEST(StoredPlaylistsReading, SongsThatComeAfterTheUserMovedOnAreNeverShown) {
  FakeMpd mpd;
  testsupport::NalvoHome home;
  mpd.OnCommand("listplaylists", "playlist: alpha\nplaylist: beta\n");
  mpd.OnCommand("listplaylist", "file: x.flac\n");
  HeldReply alpha(mpd, "listplaylistinfo \"alpha\"",
             "file: x.flac\nTitle: Alpha Song\nArtist: A\nAlbum: A\n");
  mpd.OnCommand("listplaylistinfo \"beta\"",
                "file: y.flac\nTitle: Beta Song\nArtist: B\nAlbum: B\n");
  auto nalvo = Start(mpd, home);

  nalvo->Type("5");
  ASSERT_TRUE(WaitFrame(
      *nalvo, {RowStarts(*nalvo, kTableY, "alpha", kYellow, true), RowHas(*nalvo, 1, "1 song")}));
  nalvo->Type("l");
  EXPECT_TRUE(WaitFrame(
      *nalvo, {OnScreen(*nalvo, "Loading playlist..."), OnScreen(*nalvo, "beta", false)}));
  // Back while alpha is still read, and on to beta.
  nalvo->Type("h");
  EXPECT_TRUE(WaitFrame(*nalvo, {RowStarts(*nalvo, kTableY, "alpha", kYellow, true),
                                 OnScreen(*nalvo, "Loading", false)}));
  nalvo->Type("jl");
  ASSERT_TRUE(mpd.WaitForReceived("listplaylistinfo \"alpha\""));
  alpha.Release();
  bool alphaShown = false;
  EXPECT_TRUE(WaitFrame(*nalvo, {{"(alpha's songs looked for on every frame)",
                                  [&] {
                                    alphaShown |=
                                        nalvo->Text().find("Alpha Song") != std::string::npos;
                                    return true;
                                  }},
                                 RowStarts(*nalvo, kTableY, "Beta Song", kGreen, true)}));
  EXPECT_FALSE(alphaShown);
}

}  // namespace
}  // namespace e2e
