// The stored playlists read off the loop, against the scripted server: the names, then the
// counts in chunks, a newer read taking over from the one under way at its next chunk, the
// password on the reader's own connection, a server gone and back, and a way out that does
// not wait for a server that never answers.

#include "main/stored_playlist_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "mpd/dial.h"
#include "support/fake_mpd.h"
#include "support/held_reply.h"
#include "support/temp_dir.h"

namespace {

using namespace std::chrono_literals;
using app::StoredPlaylistReader;
using testsupport::FakeMpd;

// Polls `done` until it holds or `timeout` has passed.
bool Eventually(const std::function<bool()>& done, std::chrono::milliseconds timeout = 10s) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

// The event loop's side of a reader: what it is handed, kept until the test runs it, and the
// answers that ran, one line each ("list 1: 70", "counts 1 from 0: 64 done", "songs 2: lost").
class Loop {
 public:
  StoredPlaylistReader::Post Post() {
    return [this](std::function<void()> f) {
      std::lock_guard lock(mutex_);
      posted_.push_back(std::move(f));
    };
  }
  StoredPlaylistReader::Answers Answers() {
    return {
        .list =
            [this](unsigned ticket, core::Result<std::vector<mpd::StoredPlaylist>> list,
                   bool lost) {
              lists.push_back(list.value_or(std::vector<mpd::StoredPlaylist>{}));
              heard.push_back("list " + std::to_string(ticket) + ": " +
                              (list ? std::to_string(list->size()) : Failed(lost)));
            },
        .counts =
            [this](unsigned ticket, std::size_t first, std::vector<std::size_t> counts, bool done) {
              heard.push_back("counts " + std::to_string(ticket) + " from " +
                              std::to_string(first) + ": " + std::to_string(counts.size()) +
                              (done ? " done" : ""));
            },
        .songs =
            [this](unsigned ticket, core::Result<mpd::Reply> songs, bool lost) {
              heard.push_back("songs " + std::to_string(ticket) + ": " +
                              (songs ? std::to_string(songs->size()) : Failed(lost)));
            }};
  }
  // Runs everything handed over so far, as the loop would in its turn; how many ran.
  std::size_t RunPosted() {
    std::vector<std::function<void()>> posted;
    {
      std::lock_guard lock(mutex_);
      posted.swap(posted_);
    }
    for (const auto& f : posted) f();
    return posted.size();
  }
  // Runs what is handed over until `line` was heard (true) or 10 s have passed.
  bool RunUntilHeard(const std::string& line) {
    return Eventually([&] {
      RunPosted();
      return std::ranges::find(heard, line) != heard.end();
    });
  }

  std::vector<std::string> heard;
  std::vector<std::vector<mpd::StoredPlaylist>> lists;

 private:
  static std::string Failed(bool lost) { return lost ? "lost" : "refused"; }

  std::mutex mutex_;
  std::vector<std::function<void()>> posted_;
};

using testsupport::HeldReply;

// `count` playlists, "list 00" on, as "listplaylists" gives them.
std::string Playlists(int count) {
  std::string names;
  for (int i = 0; i < count; ++i)
    names += "playlist: list " + std::string(i < 10 ? "0" : "") + std::to_string(i) +
             "\nLast-Modified: 2024-05-01T10:20:30Z\n";
  return names;
}

// How many playlists each command list of the counts asked, in order.
std::vector<std::size_t> CountLists(const FakeMpd& mpd) {
  std::vector<std::size_t> lists;
  for (const std::string& line : mpd.Received()) {
    if (line == "command_list_ok_begin") lists.push_back(0);
    if (line.starts_with("listplaylist \"") && !lists.empty()) ++lists.back();
  }
  return lists;
}

mpd::Address AddressOf(const FakeMpd& mpd, std::string password = {}) {
  mpd::Address address = mpd::ComposeAddress("tcp", "127.0.0.1", std::to_string(mpd.Port()));
  address.password = std::move(password);
  return address;
}

TEST(StoredPlaylistReader, NamesThenCountsInChunksAndANewerReadTakesOverAtTheNextChunk) {
  FakeMpd mpd;
  mpd.OnCommand("listplaylists", Playlists(70));
  HeldReply counts(mpd, "listplaylist", "file: a.flac\nfile: b.flac\n");
  Loop loop;
  StoredPlaylistReader reader(AddressOf(mpd, "s3cret"), loop.Post(), loop.Answers());

  reader.Ask(1, std::nullopt);
  ASSERT_TRUE(loop.RunUntilHeard("list 1: 70"));
  EXPECT_EQ(loop.lists[0][0].name, "list 00");
  EXPECT_FALSE(loop.lists[0][0].songs.has_value());
  // The first chunk's counts are held; meanwhile the list is asked again.
  ASSERT_TRUE(mpd.WaitForReceived("command_list_end"));
  reader.Ask(2, std::nullopt);
  counts.Release();
  ASSERT_TRUE(loop.RunUntilHeard("counts 2 from 64: 6 done"));
  EXPECT_EQ(loop.heard,
            (std::vector<std::string>{"list 1: 70", "counts 1 from 0: 64", "list 2: 70",
                                      "counts 2 from 0: 64", "counts 2 from 64: 6 done"}));
  EXPECT_EQ(CountLists(mpd), (std::vector<std::size_t>{64, 64, 6}));
  // The reader's own connection logs in before anything else.
  ASSERT_FALSE(mpd.Received().empty());
  EXPECT_EQ(mpd.Received().front(), "password \"s3cret\"");
}

TEST(StoredPlaylistReader, AServerGoneIsToldAsLostAndTheNextReadConnectsAgain) {
  testsupport::TempDir dir;
  const std::string socket = (dir.Path() / "mpd.sock").string();
  const mpd::Address address{"unix", socket};
  auto first = std::make_unique<FakeMpd>(FakeMpd::Options{.unixSocketPath = socket});
  first->OnCommand("listplaylistinfo", "file: a.flac\nTitle: A\n");
  Loop loop;
  StoredPlaylistReader reader(address, loop.Post(), loop.Answers());

  reader.Ask(1, "mix");
  ASSERT_TRUE(loop.RunUntilHeard("songs 1: 1"));
  first.reset();
  reader.Ask(2, "mix");
  ASSERT_TRUE(loop.RunUntilHeard("songs 2: lost"));
  reader.Ask(3, std::nullopt);
  ASSERT_TRUE(loop.RunUntilHeard("list 3: lost"));

  FakeMpd second(FakeMpd::Options{.unixSocketPath = socket});
  second.OnCommand("listplaylistinfo", FakeMpd::Ack(50, "No such playlist"));
  reader.Ask(4, "mix");
  ASSERT_TRUE(loop.RunUntilHeard("songs 4: refused"));
  EXPECT_EQ(second.Received().back(), "listplaylistinfo \"mix\"");
}

TEST(StoredPlaylistReader, TheWayOutDoesNotWaitForAServerThatNeverAnswers) {
  FakeMpd mpd;
  mpd.OnCommand("listplaylistinfo", FakeMpd::Silent());
  Loop loop;
  {
    StoredPlaylistReader reader(AddressOf(mpd), loop.Post(), loop.Answers());
    reader.Ask(1, "mix");
    ASSERT_TRUE(mpd.WaitForReceived("listplaylistinfo \"mix\""));
  }
  // Hurried and joined: its connection is closed by the time the reader is gone.
  EXPECT_TRUE(mpd.WaitForAllClosed());
}

}  // namespace
