// The library listed again in the background: one relisting at a time with one more queued
// behind it however many changes come, the "db_update" check after a reconnect, and the way
// out, which does not wait for a relisting.

#include "main/library_refresh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "client/indexed_library.h"
#include "client/library.h"
#include "mpd/attributes.h"
#include "mpd/dial.h"
#include "support/fake_mpd.h"
#include "support/nalvo_session.h"
#include "support/real_mpd.h"
#include "support/silent_wav.h"
#include "support/temp_dir.h"

namespace {

using namespace std::chrono_literals;
using app::LibraryRefresher;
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

// The event loop's side of a refresher: keeps what it is handed until the test runs it, and
// swaps each library with the one "in use".
class Loop {
 public:
  LibraryRefresher::Post Post() {
    return [this](std::function<void()> f) {
      std::lock_guard lock(mutex_);
      posted_.push_back(std::move(f));
    };
  }
  LibraryRefresher::Swap Swap() {
    return [this](client::IndexedLibrary& listed) { std::swap(inUse, listed); };
  }
  std::size_t Posted() const {
    std::lock_guard lock(mutex_);
    return posted_.size();
  }
  // Runs the next handed-over function, as the loop would in its turn.
  void RunNext() {
    std::function<void()> f;
    {
      std::lock_guard lock(mutex_);
      ASSERT_LT(ran_, posted_.size());
      f = posted_[ran_++];
    }
    f();
  }
  // The top-level entries of the library in use.
  std::vector<std::string> TopLevel() const {
    std::vector<std::string> names;
    if (inUse.library)
      for (const auto& child : inUse.library->Root().Children()) names.emplace_back(child->Path());
    return names;
  }

  client::IndexedLibrary inUse;

 private:
  mutable std::mutex mutex_;
  std::vector<std::function<void()>> posted_;
  std::size_t ran_ = 0;
};

mpd::Address AddressOf(const testsupport::RealMpd& mpd) {
  return mpd::ComposeAddress(mpd.NetworkType(), mpd.NetworkAddress(), mpd.PortText());
}

mpd::Address AddressOf(const FakeMpd& mpd) {
  return mpd::ComposeAddress("tcp", "127.0.0.1", std::to_string(mpd.Port()));
}

std::string DbUpdate(const testsupport::RealMpd& mpd) {
  const std::string stats = mpd.Command("stats").value_or("");
  const std::size_t at = stats.find("db_update: ");
  if (at == std::string::npos) return {};
  return stats.substr(at + 11, stats.find('\n', at) - at - 11);
}

bool Contains(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

TEST(LibraryRefresh, ChangesDuringARelistingMakeOneMoreAfterIt) {
  auto started = testsupport::StartFixtureMpd();
  ASSERT_TRUE(started) << started.error().message;
  testsupport::RealMpd& mpd = **started;
  Loop loop;
  LibraryRefresher refresher(AddressOf(mpd), DbUpdate(mpd), loop.Post(), loop.Swap(), 0ms);

  refresher.Changed({"database"});
  ASSERT_TRUE(Eventually([&] { return loop.Posted() == 1; }));
  // While the first new library waits for the loop, a folder comes and the server says so
  // again and again.
  ASSERT_TRUE(testsupport::WriteSilentWav(mpd.MusicDirectory() / "Zz New/Album/a.wav", 200,
                                          {.title = "A", .artist = "Zz", .album = "Album"}));
  ASSERT_TRUE(mpd.Update());
  for (int i = 0; i < 3; ++i) refresher.Changed({"update", "database"});
  refresher.Changed({"*"});
  EXPECT_FALSE(refresher.Idle());

  loop.RunNext();
  EXPECT_TRUE(Contains(loop.TopLevel(), "Aurora Fields"));
  EXPECT_FALSE(Contains(loop.TopLevel(), "Zz New")) << "listed before the folder came";
  ASSERT_TRUE(Eventually([&] { return loop.Posted() == 2; }));
  loop.RunNext();
  ASSERT_TRUE(Eventually([&] { return refresher.Idle(); }));
  EXPECT_EQ(loop.Posted(), 2u) << "one relisting after the first, not one per change";
  EXPECT_TRUE(Contains(loop.TopLevel(), "Zz New"));
  // The index and the word list came with it.
  EXPECT_TRUE(loop.inUse.artists.contains("Zz"));
  EXPECT_TRUE(Contains({loop.inUse.words.begin(), loop.inUse.words.end()}, "Zz"));
}

// A reconnect ("*") lists again only when "db_update" moved since the library in hand was
// listed, and tells that the database moved unheard; a reported change ("database") always
// lists, and needs no telling.
TEST(LibraryRefresh, AReconnectListsAgainOnlyWhenTheDatabaseChanged) {
  FakeMpd fake;
  fake.OnCommand("listallinfo", "file: a.flac\nTitle: A\n");
  Loop loop;
  std::atomic<int> moved{0};
  LibraryRefresher refresher(AddressOf(fake), "1000", loop.Post(), loop.Swap(), 0ms, {}, {}, {},
                             [&moved] { ++moved; });

  const std::vector<std::string> listing = {
      "stats", "tagtypes \"clear\"",
      "tagtypes \"enable\" \"Artist\" \"Album\" \"Title\" \"Track\" \"Disc\"", "listallinfo \"/\"",
      "close"};
  struct Step {
    const char* name;
    std::vector<std::string> changed;
    const char* dbUpdate;
    std::vector<std::string> want;
    int moved;
  };
  const Step steps[] = {
      {"a reconnect to the same database", {"*"}, "1000", {"stats", "close"}, 0},
      {"a reconnect after an update", {"*"}, "2000", listing, 1},
      {"the new library's db_update is the one compared", {"*"}, "2000", {"stats", "close"}, 1},
      {"a reported change, db_update or not", {"database"}, "2000", listing, 1},
      {"changes elsewhere", {"player", "mixer", "playlist"}, "3000", {}, 1},
  };
  std::size_t posted = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    fake.OnCommand("stats", std::string("songs: 1\ndb_update: ") + step.dbUpdate + "\n");
    const std::size_t from = fake.Received().size();
    refresher.Changed(step.changed);
    if (step.want == listing) {
      ASSERT_TRUE(Eventually([&] { return loop.Posted() == posted + 1; }));
      loop.RunNext();
      ++posted;
    }
    ASSERT_TRUE(Eventually([&] { return refresher.Idle(); }));
    ASSERT_TRUE(Eventually([&] { return fake.Received().size() >= from + step.want.size(); }));
    const std::vector<std::string> received = fake.Received();
    EXPECT_EQ(std::vector<std::string>(received.begin() + static_cast<std::ptrdiff_t>(from),
                                       received.end()),
              step.want);
    EXPECT_EQ(loop.Posted(), posted);
    EXPECT_EQ(moved.load(), step.moved);
  }
  EXPECT_EQ(loop.TopLevel(), std::vector<std::string>{"a.flac"});
}

// The first library: a listing the server refuses while it still answers is reported, and
// only once.
TEST(LibraryRefresh, AFirstListingTheServerRefusesIsReported) {
  FakeMpd fake;
  fake.OnCommand("listallinfo", FakeMpd::Ack(50, "No such directory"));
  Loop loop;
  LibraryRefresher refresher(AddressOf(fake), "", loop.Post(), loop.Swap(), 0ms);
  std::vector<std::string> failures;
  refresher.ListNow([&failures](const core::Error& why) { failures.push_back(why.message); });
  ASSERT_TRUE(Eventually([&] { return loop.Posted() == 1; }));
  loop.RunNext();
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_NE(failures[0].find("No such directory"), std::string::npos) << failures[0];
  ASSERT_TRUE(Eventually([&] { return refresher.Idle(); }));
  EXPECT_EQ(loop.TopLevel(), std::vector<std::string>{});
}

// A server lost in the middle of the first listing is no failure: once it is back, its
// reconnect ("*") lists again, whatever its "db_update" says, since no library is in hand.
TEST(LibraryRefresh, AFirstListingCutByALostServerIsListedAgainOnceItIsBack) {
  testsupport::TempDir dir;
  const std::string socket = (dir.Path() / "mpd.sock").string();
  const mpd::Address address = mpd::ComposeAddress("unix", socket, "");
  auto first = std::make_unique<FakeMpd>(FakeMpd::Options{.unixSocketPath = socket});
  first->OnCommand("stats", "songs: 1\ndb_update: 1000\n");
  first->OnCommand("listallinfo", FakeMpd::Silent());
  Loop loop;
  LibraryRefresher refresher(address, "", loop.Post(), loop.Swap(), 0ms);
  bool failed = false;
  refresher.ListNow([&failed](const core::Error&) { failed = true; });
  ASSERT_TRUE(first->WaitForReceived("listallinfo \"/\""));
  first.reset();  // the server goes away mid-listing, and stays away a while
  ASSERT_TRUE(Eventually([&] { return refresher.Idle(); }));
  EXPECT_EQ(loop.Posted(), 0u) << "nothing to report, nothing to swap";

  FakeMpd back({.unixSocketPath = socket});
  back.OnCommand("stats", "songs: 1\ndb_update: 1000\n");
  back.OnCommand("listallinfo", "file: a.flac\nTitle: A\n");
  refresher.Changed({"*"});
  ASSERT_TRUE(Eventually([&] { return loop.Posted() == 1; }));
  loop.RunNext();
  EXPECT_FALSE(failed);
  EXPECT_EQ(loop.TopLevel(), std::vector<std::string>{"a.flac"});
}

// A listed library is kept (on disk) only once the loop has put it in place, so that the
// screen never waits for the file to be made; what is kept is the library in use, seen where
// the swap left it.
TEST(LibraryRefresh, ALibraryIsKeptOnceItIsInPlace) {
  FakeMpd fake;
  fake.OnCommand("stats", "songs: 2\ndb_update: 1000\n");
  fake.OnCommand("listallinfo",
                 "file: a.flac\nArtist: Ann\nTitle: A\nfile: b.flac\nArtist: Bo\nTitle: B\n");
  Loop loop;
  std::mutex mutex;
  std::vector<std::string> kept;  // "library in use" or "other", one per library kept
  LibraryRefresher refresher(
      AddressOf(fake), "", loop.Post(), loop.Swap(), 0ms,
      [&](const client::LibraryView& listed, const app::LibraryStats& stats) {
        const bool inUse =
            listed.library == loop.inUse.library.get() &&
            listed.artists.size() == loop.inUse.artists.size() &&
            std::equal(listed.artists.begin(), listed.artists.end(), loop.inUse.artists.begin(),
                       [](const auto* view, const auto& entry) { return view == &entry; });
        std::lock_guard lock(mutex);
        kept.push_back(std::string(inUse ? "library in use" : "other") + " of " + stats.updated);
      });
  refresher.ListNow(nullptr);
  ASSERT_TRUE(Eventually([&] { return loop.Posted() == 1; }));
  {
    std::lock_guard lock(mutex);
    EXPECT_EQ(kept, std::vector<std::string>{}) << "kept before the screen had it";
  }
  loop.RunNext();
  ASSERT_TRUE(Eventually([&] { return refresher.Idle(); }));
  std::lock_guard lock(mutex);
  EXPECT_EQ(kept, std::vector<std::string>{"library in use of 1000"});
}

// The kept library is read as soon as the refresher starts, before the first library is
// asked for and before the server is; the first library then costs the server one "stats".
TEST(LibraryRefresh, TheKeptLibraryIsReadAheadOfTheServer) {
  FakeMpd fake;
  fake.OnCommand("stats", "songs: 1\ndb_update: 1000\n");
  Loop loop;
  std::promise<std::thread::id> readAhead;
  std::vector<std::string> asked;  // the refresher's thread only
  LibraryRefresher refresher(
      AddressOf(fake), "", loop.Post(), loop.Swap(), 0ms, {},
      [&](const app::LibraryStats& stats) -> std::optional<client::IndexedLibrary> {
        asked.push_back(stats.updated);
        mpd::Reply listing(1);
        listing[0].Add("file", "kept.flac");
        return client::IndexLibrary(client::GenerateDirectoryTree(listing));
      },
      [&] { readAhead.set_value(std::this_thread::get_id()); });
  auto ahead = readAhead.get_future();
  ASSERT_EQ(ahead.wait_for(5s), std::future_status::ready);
  EXPECT_NE(ahead.get(), std::this_thread::get_id());
  EXPECT_EQ(fake.ConnectionCount(), 0u);

  refresher.ListNow(nullptr);
  ASSERT_TRUE(Eventually([&] { return loop.Posted() == 1; }));
  loop.RunNext();
  ASSERT_TRUE(Eventually([&] { return refresher.Idle(); }));
  EXPECT_EQ(asked, std::vector<std::string>{"1000"});
  EXPECT_EQ(loop.TopLevel(), std::vector<std::string>{"kept.flac"});
  ASSERT_TRUE(fake.WaitForReceived("close"));
  EXPECT_EQ(fake.Received(), (std::vector<std::string>{"stats", "close"}));
}

// The program on its way out does not wait for a relisting: a server that never answers the
// listing holds neither the refresher's end nor its thread.
TEST(LibraryRefresh, TheWayOutDoesNotWaitForARelisting) {
  FakeMpd fake;
  fake.OnCommand("listallinfo", FakeMpd::Silent());
  Loop loop;
  auto refresher =
      std::make_unique<LibraryRefresher>(AddressOf(fake), "", loop.Post(), loop.Swap(), 0ms);
  refresher->Changed({"database"});
  ASSERT_TRUE(fake.WaitForReceived("listallinfo \"/\""));
  auto ended = std::async(std::launch::async, [&refresher] { refresher.reset(); });
  EXPECT_EQ(ended.wait_for(5s), std::future_status::ready);
  EXPECT_EQ(loop.Posted(), 0u);
}

}  // namespace
