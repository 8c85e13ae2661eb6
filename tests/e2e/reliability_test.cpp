// What a real user meets on a bad day: a server that stops answering while the screen runs,
// a song with a 5,000-character title, a queue of 40,000 songs on a server with default
// settings. The program goes on, or ends when asked to, and leaves the terminal as it was.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "e2e/e2e_support.h"
#include "mpd/connection.h"
#include "support/fake_mpd.h"
#include "support/library_builder.h"
#include "support/library_database.h"
#include "support/nalvo_session.h"
#include "support/temp_dir.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;
using testsupport::FakeMpd;

// A server that stops answering while a draw waits on it: Ctrl-C still ends the program at
// once, with status 0, and gives the terminal back.
TEST(Reliability, CtrlCEndsTheProgramWhateverTheServerDoes) {
  for (const FakeMpd::Response& stuck : {FakeMpd::Silent(), FakeMpd::Stream("volume: 1", 500ms)}) {
    FakeMpd mpd;
    testsupport::NalvoHome home;
    auto nalvo = StartOnIdleServer(mpd, home, "volume: 50\nrepeat: 0\nrandom: 0\nstate: stop\n");
    ASSERT_TRUE(nalvo->WaitForText("Volume: 50")) << nalvo->Text();
    // What the shared connection sent: the change watcher's "idle", the library's listing
    // (its tag limits, "stats", the listing) and its check of the database ("stats"), and
    // their goodbyes, on connections of their own, may come in between.
    const auto shared = [&mpd] {
      std::vector<std::string> lines = mpd.Received();
      std::erase_if(lines, [](const std::string& line) {
        return line == "idle" || line == "stats" || line == "close" ||
               line.starts_with("tagtypes") || line.starts_with("listallinfo");
      });
      return lines;
    };
    const std::size_t before = shared().size();
    mpd.OnCommand("status", stuck);
    // The next draw asks for the status and waits.
    ASSERT_TRUE(nalvo->WaitUntil(
        [&] {
          const std::vector<std::string> lines = shared();
          return lines.size() > before && lines.back() == "status";
        },
        5s));
    // The draw is stuck: nothing more comes.
    nalvo->WaitQuiet(200ms);
    const auto pressed = std::chrono::steady_clock::now();
    nalvo->Type(testsupport::keys::Ctrl('c'));
    ASSERT_TRUE(nalvo->WaitExit(5s)) << nalvo->Text();
    const auto took = std::chrono::steady_clock::now() - pressed;
    EXPECT_EQ(nalvo->ExitCode(), 0) << nalvo->Text();
    ExpectRestored(*nalvo);
    // The program's own budget is 200 ms; this leaves room for slow builds.
    EXPECT_LT(took, 2s);
  }
}

// One song with a title far longer than a reply line may be costs only that title: the
// library, the queue and the status bar all come, the other songs whole.
TEST(Reliability, ASongWithAHugeTitleCostsOnlyItsTitle) {
  auto session = StartSession({.prepare = [](testsupport::RealMpd& mpd) -> core::Result<void> {
    if (auto written = testsupport::WriteSong(mpd.MusicDirectory(),
                                              {.path = "Long/huge.mp3",
                                               .title = std::string(5000, 't'),
                                               .artist = "Long Names",
                                               .album = "Huge",
                                               .extraTags = {{"COMMENT", std::string(5000, 'c')}}});
        !written)
      return written;
    if (auto updated = mpd.Update(); !updated) return updated;
    return Commands(mpd, {"add \"Long/huge.mp3\"", "add \"Top Level Tune.flac\"", "repeat 1",
                          "single 1", "play 0"});
  }});
  ASSERT_TRUE(session) << session.error().message;
  testsupport::PtyTerminal& nalvo = *(*session)->nalvo;
  // The queue: the long song by its path (its title is lost), the next one whole.
  const int statusRow = nalvo.Screen().Rows() - 5;
  ASSERT_TRUE(WaitFrame(
      nalvo, {OnScreen(nalvo, "Long/huge.mp3"),
              {"\"Top Level Tune\" on the second row",
               [&] { return nalvo.Row(kTableY + 1).find("Top Level Tune") != std::string::npos; }},
              {"\"Playing\" on the status line",
               [&] { return nalvo.Row(statusRow).find("Playing") != std::string::npos; }}}));
  // The library too: the folder view shows every folder.
  nalvo.Type("2");
  ASSERT_TRUE(WaitFrame(
      nalvo, {OnScreen(nalvo, "Compilations"),
              {"\"Long\" in the table", [&] { return RowOf(nalvo, "Long") >= kTableY; }}}));
  ExpectQuitsOnCtrlC(nalvo);
  ExpectRestored(nalvo);
}

// A queue whose whole list outgrows the output buffer of a server with its default size comes
// in parts, at start-up and when another client makes it longer still.
TEST(Reliability, AFortyThousandSongQueueOnADefaultServer) {
  testsupport::TempDir dir;
  auto uris = testsupport::WriteGeneratedDatabase(dir.Path() / "db", 41'000);
  ASSERT_TRUE(uris) << uris.error().message;
  // The queue may be that long (by default 16,384); the output buffer keeps its default.
  auto server = testsupport::RealMpd::Start(
      {.database = dir.Path() / "db", .extraConfig = {"max_playlist_length \"50000\""}});
  ASSERT_TRUE(server) << server.error().message;
  auto conn = mpd::Connection::Open(mpd::ComposeAddress(
      (*server)->NetworkType(), (*server)->NetworkAddress(), (*server)->PortText()));
  ASSERT_TRUE(conn) << conn.error().message;
  // In lists of 5,000, well below the server's limit on a command list.
  const auto queue = [&](std::size_t from, std::size_t to) {
    for (std::size_t first = from; first < to; first += 5'000) {
      std::vector<mpd::Command> adds;
      for (std::size_t i = first; i < std::min(to, first + 5'000); ++i)
        adds.push_back({"add", {(*uris)[i]}});
      if (auto added = (*conn)->RunList(adds); !added) {
        ADD_FAILURE() << added.error().message;
        return false;
      }
    }
    return true;
  };
  ASSERT_TRUE(queue(0, 40'000));

  testsupport::NalvoHome home;
  testsupport::ConnectHomeTo(home, **server);
  // Wide enough for whole titles, which end in the song's number.
  auto nalvo = testsupport::StartNalvo(home, {.cols = 200, .rows = 30});
  ASSERT_TRUE(nalvo->WaitForText("Shuffle:", 30s)) << nalvo->Text();
  EXPECT_TRUE(nalvo->WaitUntil([&] {
    return nalvo->Row(kTableY).find("Nº 0 ") != std::string::npos;
  })) << nalvo->Text();
  // Another client makes it longer: the program goes on showing it.
  ASSERT_TRUE(queue(40'000, 41'000));
  // To the last row, again until it is the new one: a key read before the program has heard
  // of the added songs goes to the old last row, and the selection rightly stays there.
  EXPECT_TRUE(nalvo->WaitUntil(
      [&] {
        nalvo->Type("G");
        return nalvo->WaitUntil([&] { return nalvo->Text().find("Nº 40999") != std::string::npos; },
                                500ms);
      },
      20s))
      << nalvo->Text();
  EXPECT_TRUE(nalvo->Running());
  ExpectQuitsOnCtrlC(*nalvo);
  ExpectRestored(*nalvo);
}

}  // namespace
}  // namespace e2e
