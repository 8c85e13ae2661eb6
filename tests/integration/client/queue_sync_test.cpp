// Bringing the queue up to the server's, line by line on the wire (a scripted server): the
// whole queue once, then only what changed since the version it holds, the songs new to it
// asked by id; and the whole queue again when the server gives no changes or they keep
// slipping away.

#include "client/queue_sync.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/fake_mpd.h"

namespace {

using testing::ElementsAre;
using testsupport::FakeMpd;

std::string Song(const std::string& name, int id) {
  return "file: " + name + ".flac\nTitle: " + name + "\nArtist: X\nAlbum: Y\nId: " +
         std::to_string(id) + "\n";
}

class QueueSyncTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake_.OnCommand("status", "volume: 50\nplaylist: 5\nplaylistlength: 2\nstate: stop\n");
    fake_.OnCommand("playlistinfo", Song("a", 1) + Song("b", 2));
    auto conn = mpd::Connection::Open({"tcp", "127.0.0.1:" + std::to_string(fake_.Port())});
    ASSERT_TRUE(conn) << conn.error().message;
    conn_ = std::move(*conn);
    ASSERT_TRUE(Sync(kWhole));
  }

  // Syncs, and expects the server to have received exactly `lines` for it.
  testing::AssertionResult Sync(const std::vector<std::string>& lines) {
    const std::size_t before = fake_.Received().size();
    // As the view syncs: after the status, whose version labels a whole read.
    auto status = conn_->Run("status");
    if (!status) return testing::AssertionFailure() << status.error().message;
    auto synced = client::SyncQueue(*conn_, queue_, &*status);
    if (!synced) return testing::AssertionFailure() << synced.error().message;
    const std::vector<std::string> all = fake_.Received();
    const std::vector<std::string> sent(all.begin() + static_cast<std::ptrdiff_t>(before),
                                        all.end());
    if (sent != lines) {
      auto failure = testing::AssertionFailure() << "sent:";
      for (const std::string& line : sent) failure << " [" << line << "]";
      return failure;
    }
    return testing::AssertionSuccess();
  }

  std::vector<std::string> Titles() const {
    std::vector<std::string> titles;
    for (std::size_t i = 0; i < queue_.Size(); ++i) titles.push_back(queue_.At(i).song.title);
    return titles;
  }

  const std::vector<std::string> kWhole = {"status", "playlistinfo"};
  FakeMpd fake_;
  std::unique_ptr<mpd::Connection> conn_;
  client::Queue queue_;
};

TEST_F(QueueSyncTest, AfterTheWholeQueueOnlyTheChangesSinceItsVersionAreRead) {
  EXPECT_THAT(Titles(), ElementsAre("a", "b"));
  EXPECT_EQ(queue_.Version(), "5");

  // "b" moved to the front, "c" added at the end.
  fake_.OnCommand("plchangesposid", "cpos: 0\nId: 2\ncpos: 1\nId: 1\ncpos: 2\nId: 9\n");
  fake_.OnCommand("status", "volume: 50\nplaylist: 7\nplaylistlength: 3\n");
  fake_.OnCommand("playlistid", Song("c", 9));
  ASSERT_TRUE(Sync({"status", "command_list_ok_begin", "plchangesposid 5", "status",
                    "command_list_end", "command_list_ok_begin", "playlistid 9",
                    "command_list_end"}));
  EXPECT_THAT(Titles(), ElementsAre("b", "a", "c"));
  EXPECT_EQ(queue_.Version(), "7");

  // The last song deleted: no position changed, the length tells. Nothing is asked by id.
  fake_.OnCommand("plchangesposid", "");
  fake_.OnCommand("status", "volume: 50\nplaylist: 8\nplaylistlength: 2\n");
  ASSERT_TRUE(
      Sync({"status", "command_list_ok_begin", "plchangesposid 7", "status", "command_list_end"}));
  EXPECT_THAT(Titles(), ElementsAre("b", "a"));
  EXPECT_EQ(queue_.Version(), "8");
}

// The fallbacks: a server that does not give changes, changes that do not fit, and a new song
// gone before it could be asked for, three times over.
TEST_F(QueueSyncTest, TheWholeQueueIsReadWhenTheChangesCannotBeApplied) {
  const std::vector<std::string> changes = {"command_list_ok_begin", "plchangesposid 5", "status",
                                            "command_list_end"};
  const std::vector<std::string> byId = {"command_list_ok_begin", "playlistid 9",
                                         "command_list_end"};
  std::vector<std::string> slipping = {"status"};
  for (int round = 0; round < 3; ++round) {
    slipping.insert(slipping.end(), changes.begin(), changes.end());
    slipping.insert(slipping.end(), byId.begin(), byId.end());
  }
  slipping.push_back("playlistinfo");
  std::vector<std::string> thenWhole = {"status"};
  thenWhole.insert(thenWhole.end(), changes.begin(), changes.end());
  thenWhole.push_back("playlistinfo");

  const struct {
    const char* what;
    FakeMpd::Response reply;
    std::vector<std::string> lines;
  } cases[] = {
      {"refused", FakeMpd::Ack(5, "unknown command \"plchangesposid\""), thenWhole},
      {"a position past the length", FakeMpd::Ok("cpos: 4\nId: 1\n"), thenWhole},
      {"not a number", FakeMpd::Ok("cpos: x\nId: 1\n"), thenWhole},
      {"a new song gone each time", FakeMpd::Ok("cpos: 1\nId: 9\n"), slipping},
  };
  fake_.OnCommand("playlistid", FakeMpd::Ack(50, "No such song"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fake_.OnCommand("plchangesposid", c.reply);
    fake_.OnCommand("status", "volume: 50\nplaylist: 5\nplaylistlength: 2\n");
    // The version the server gave stays unchanged only for this test's sake.
    EXPECT_TRUE(Sync(c.lines));
    EXPECT_THAT(Titles(), ElementsAre("a", "b"));
    EXPECT_EQ(queue_.Version(), "5");
  }
}

}  // namespace
