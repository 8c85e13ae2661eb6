// The first frame before the library: the queue and the status show at once while the
// library is still on its way; the folders and the search say how many songs have come, the
// keys that need the library say the same instead of acting, and the rest works. Once the
// library is in it is used as ever. A listing the server refuses still ends the program as
// it always did, with the terminal given back first.

#include <gtest/gtest.h>

#include <charconv>
#include <cstddef>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "e2e/e2e_support.h"
#include "support/fake_mpd.h"
#include "support/held_reply.h"
#include "support/nalvo_session.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;
using testsupport::FakeMpd;
using testsupport::PtyTerminal;

// `count` songs as the server lists them: "Folder/Song <n>.flac" from n = `first`.
std::string Songs(std::size_t first, std::size_t count) {
  std::string songs;
  for (std::size_t n = first; n < first + count; ++n)
    songs += "file: Folder/Song " + std::to_string(n) + ".flac\nTitle: Song " +
             std::to_string(n) + "\n";
  return songs;
}

// A server whose library is large enough to be listed in windows: the first window comes at
// once, the last one (a few songs) only once the test releases it. The state is shared with
// the fake's threads, which may still wait on it when a test ends early.
class HeldListing {
 public:
  explicit HeldListing(FakeMpd& mpd) {
    mpd.OnCommand("stats", "songs: 100000\ndb_update: 1\n");
    mpd.OnCommand("find", [state = state_](const std::string& line) {
      const std::size_t at = line.rfind('"', line.size() - 2);
      std::size_t first = 0;
      std::size_t end = 0;
      const char* text = line.data() + at + 1;
      auto [colon, ec] = std::from_chars(text, line.data() + line.size(), first);
      if (ec == std::errc()) std::from_chars(colon + 1, line.data() + line.size(), end);
      if (first == 0) return FakeMpd::Ok(Songs(0, end));
      state->released.wait();
      return FakeMpd::Ok(Songs(first, 3));
    });
  }
  ~HeldListing() { Release(); }

  void Release() {
    if (!state_->done) state_->release.set_value();
    state_->done = true;
  }

 private:
  struct State {
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    bool done = false;  // the test's
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

void ScriptPausedQueue(FakeMpd& mpd) {
  const std::string song = "file: q.flac\nTitle: Queued Tune\nArtist: Someone\nAlbum: Some\n"
                           "Pos: 0\nId: 7\nTime: 200\n";
  mpd.OnCommand("playlistinfo", song);
  mpd.OnCommand("currentsong", song);
  mpd.OnCommand("status",
                "volume: 40\nrepeat: 0\nrandom: 0\nsingle: 0\nconsume: 0\nplaylist: 2\n"
                "playlistlength: 1\nstate: pause\nsong: 0\nsongid: 7\nelapsed: 12.000\n"
                "duration: 200.000\n");
}

TEST(FirstFrame, TheQueueShowsBeforeTheLibraryAndLibraryKeysWaitForIt) {
  FakeMpd mpd;
  ScriptPausedQueue(mpd);
  HeldListing listing(mpd);
  testsupport::NalvoHome home;
  testsupport::ConnectHomeTo(home, mpd);
  auto nalvo = testsupport::StartNalvo(home);
  PtyTerminal& term = *nalvo;

  // The first window has come, the last one not: the queue and the status meanwhile.
  ASSERT_TRUE(mpd.WaitForReceived("find \"(base \\\"\\\")\" \"window\" \"16384:32768\""));
  ASSERT_TRUE(WaitFrame(term, {OnScreen(term, "Queued Tune"), OnScreen(term, "Volume:")}));

  // The folders say how far the listing has come, and so does a key that needs them.
  term.Type("2");
  const std::string line = "Loading library... 16384 songs";
  ASSERT_TRUE(WaitFrame(term, {CellsShow(term, kTableX, kTableY, static_cast<int>(line.size()),
                                         line)}));
  term.Type("l");
  ASSERT_TRUE(WaitFrame(term, {{"the loading notice", [&] { return NoticeSays(term, line); }}}));
  // Nor does the search bar take the keys: the queue's key after it shows the queue.
  term.Type("?1");
  ASSERT_TRUE(WaitFrame(term, {OnScreen(term, "Queued Tune"), CellsShow(term, 1, 1, 1, " ")}));

  listing.Release();
  term.Type("2");
  ASSERT_TRUE(WaitFrame(term, {OnScreen(term, "Loading library", false),
                               CellsShow(term, kTableX, kTableY, 6, "Folder")}));
  term.Type("l");
  ASSERT_TRUE(WaitFrame(term, {OnScreen(term, "Song 0.flac")}));
  // The held-back window's songs are in too, at the folder's end.
  term.Type("G");
  ASSERT_TRUE(WaitFrame(term, {OnScreen(term, "Song 16386.flac")}));
  ExpectQuitsOnCtrlC(term);
}

// The folder view opened while the library loads shows the top folder from its first row
// once the library is in, however many rows it has.
TEST(FirstFrame, TheFolderViewOpenedWhileLoadingStartsAtTheTop) {
  FakeMpd mpd;
  ScriptPausedQueue(mpd);
  std::string songs;
  for (int n = 0; n < 500; ++n) songs += "file: Top " + std::to_string(1000 + n) + ".flac\n";
  testsupport::HeldReply listing(mpd, "listallinfo", songs);
  testsupport::NalvoHome home;
  testsupport::ConnectHomeTo(home, mpd);
  auto nalvo = testsupport::StartNalvo(home);
  PtyTerminal& term = *nalvo;
  ASSERT_TRUE(mpd.WaitForReceived("listallinfo \"/\""));
  term.Type("2");
  ASSERT_TRUE(WaitFrame(term, {OnScreen(term, "Loading library")}));
  listing.Release();
  ASSERT_TRUE(WaitFrame(term, {OnScreen(term, "Loading library", false),
                               CellsShow(term, kTableX, kTableY, 13, "Top 1000.flac")}))
      << term.Text();
  ExpectQuitsOnCtrlC(term);
}

// However the listing fails while the server still answers, the program ends as it did when
// the listing came before the screen: the terminal given back, the red line, the hint, the
// reason.
TEST(FirstFrame, AFailedListingEndsTheProgramWithItsLines) {
  struct Case {
    const char* name;
    std::function<void(FakeMpd&)> script;
    std::vector<std::string> config;
    std::string reason;
  };
  const Case cases[] = {
      {"listing refused",
       [](FakeMpd& m) { m.OnCommand("listallinfo", FakeMpd::Ack(50, "No such directory")); },
       {},
       "No such directory"},
      {"a folder refused while the folders are walked",
       [](FakeMpd& m) {
         m.OnCommand("listallinfo", FakeMpd::Ack(5, "unknown command \"listallinfo\""));
         m.OnCommand("lsinfo", FakeMpd::Ack(50, "No such directory"));
       },
       {},
       "No such directory"},
      // A listing that never ends meets the size limit instead of eating all memory.
      {"a listing that never ends",
       [](FakeMpd& m) {
         m.OnCommand("listallinfo", FakeMpd::Stream("file: again/and/again.mp3", 0ms));
       },
       {"MAX_REPLY_MIB = 1"},
       "larger than 1048576 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeMpd mpd;
    ScriptPausedQueue(mpd);
    c.script(mpd);
    testsupport::NalvoHome home;
    testsupport::ConnectHomeTo(home, mpd, c.config);
    auto nalvo = testsupport::StartNalvo(home);

    ASSERT_TRUE(nalvo->WaitExit()) << nalvo->Text();
    EXPECT_EQ(nalvo->ExitCode(), 1) << nalvo->Text();
    ExpectRestored(*nalvo);
    const int row = RowOf(*nalvo, "Could Not Generate the File Map");
    ASSERT_GE(row, 0) << nalvo->Text();
    EXPECT_EQ(nalvo->Cell(0, row).foreground, Palette(1));
    EXPECT_EQ(RowOf(*nalvo, "Make Sure You Mention the Correct MPD Port"), row + 1);
    EXPECT_GT(RowOf(*nalvo, c.reason), row + 1) << nalvo->Text();
    // The server was told goodbye on every connection.
    EXPECT_TRUE(mpd.WaitForAllClosed());
  }
}

}  // namespace
}  // namespace e2e
