// mpd::Connection against Debian's real mpd over the fixture library: what the server
// really sends must come out as one entry per song, and its errors must keep the
// connection usable.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "mpd/connection.h"
#include "support/library_fixture.h"
#include "support/real_mpd.h"

namespace {

using namespace std::chrono_literals;
using testing::HasSubstr;

// Runs each test twice, against a real server on a Unix socket when the parameter is true and on
// TCP when false; every test gets a fresh server with the fixture library already scanned in.
class ConnectionRealMpd : public testing::TestWithParam<bool> {
 protected:
  // The order is required: the server must exist before the songs go into its music directory, and
  // Update must come after the writing so the database holds them; any failed step ends the test
  // through ASSERT.
  void SetUp() override {
    // Written once per test into the server's own music directory, then scanned.
    auto server = testsupport::RealMpd::Start({.unixSocket = GetParam()});
    ASSERT_TRUE(server.has_value()) << server.error().message;
    server_ = std::move(*server);
    auto written = testsupport::WriteFixtureLibrary(server_->MusicDirectory());
    ASSERT_TRUE(written.has_value()) << written.error().message;
    auto updated = server_->Update();
    ASSERT_TRUE(updated.has_value()) << updated.error().message;
  }

  // Builds the address from the server's own type, address and port text, so one call serves both
  // parameters; on failure it records a non-fatal failure and returns null, which callers stop on
  // with ASSERT_NE.
  std::unique_ptr<mpd::Connection> Open() {
    auto conn = mpd::Connection::Open(
        mpd::ComposeAddress(server_->NetworkType(), server_->NetworkAddress(), server_->PortText()),
        5s);
    EXPECT_TRUE(conn.has_value()) << conn.error().message;
    return conn ? std::move(*conn) : nullptr;
  }

  // Held through a pointer so SetUp can move the started server in; it lives until the fixture is
  // destroyed.
  std::unique_ptr<testsupport::RealMpd> server_;
};

TEST_P(ConnectionRealMpd, ListsEverySongOnceAndReadsStatusWhole) {
  auto conn = Open();
  ASSERT_NE(conn, nullptr);

  auto listing = conn->Run("listallinfo", {"/"});
  ASSERT_TRUE(listing.has_value()) << listing.error().message;
  std::set<std::string> want;
  for (const auto& song : testsupport::FixtureSongs()) want.insert(song.path);
  std::set<std::string> got;
  for (const mpd::Attributes& entry : *listing) {
    EXPECT_FALSE(entry.Has("directory"));
    EXPECT_FALSE(entry.Has("playlist"));
    got.insert(std::string(entry.Get("file")));
  }
  // Comparing sets checks which paths came, but a song listed twice collapses in the set, so the
  // size check catches it: two copies of one song would still give got == want but a size one
  // larger.
  EXPECT_EQ(got, want);
  EXPECT_EQ(listing->size(), want.size());

  // The real status carries "playlist" (the queue version) before "state".
  auto status = conn->Run("status");
  ASSERT_TRUE(status.has_value()) << status.error().message;
  ASSERT_EQ(status->size(), 1u);
  EXPECT_TRUE(status->front().Has("playlist"));
  EXPECT_EQ(status->front().Get("state"), "stop");
}

TEST_P(ConnectionRealMpd, ServerErrorsKeepTheConnectionAndListsStayApart) {
  auto conn = Open();
  ASSERT_NE(conn, nullptr);

  // The server refuses this with an ACK; the later calls on the same connection show the refusal
  // did not drop it.
  auto play = conn->Run("play", {"999"});
  ASSERT_FALSE(play.has_value());
  EXPECT_THAT(play.error().message, HasSubstr("Bad song index"));

  const auto& songs = testsupport::FixtureSongs();
  ASSERT_GE(songs.size(), 2u);
  const mpd::Command commands[] = {
      {"lsinfo", {songs[0].path}}, {"status", {}}, {"lsinfo", {songs[1].path}}};
  auto replies = conn->RunList(commands);
  ASSERT_TRUE(replies.has_value()) << replies.error().message;
  ASSERT_EQ(replies->size(), 3u);
  EXPECT_EQ((*replies)[0].at(0).Get("file"), songs[0].path);
  EXPECT_EQ((*replies)[1].at(0).Get("state"), "stop");
  EXPECT_EQ((*replies)[2].at(0).Get("file"), songs[1].path);

  const mpd::Command failing[] = {{"status", {}}, {"lsinfo", {"no/such/song.mp3"}}};
  // One refusal inside RunList fails the whole call; the ping right after shows the socket was
  // kept.
  EXPECT_FALSE(conn->RunList(failing).has_value());
  EXPECT_TRUE(conn->Run("ping").has_value());

  // One result each: the refused song in the middle leaves the ones around it readable.
  const mpd::Command each[] = {
      {"lsinfo", {songs[0].path}}, {"lsinfo", {"no/such/song.mp3"}}, {"lsinfo", {songs[1].path}}};
  auto results = conn->RunEach(each);
  ASSERT_TRUE(results.has_value()) << results.error().message;
  ASSERT_EQ(results->size(), 3u);
  EXPECT_EQ((*results)[0].value().at(0).Get("file"), songs[0].path);
  // Only has_value is checked here, since value() on a refused entry would throw instead of
  // failing the test.
  EXPECT_FALSE((*results)[1].has_value());
  EXPECT_EQ((*results)[2].value().at(0).Get("file"), songs[1].path);
  EXPECT_TRUE(conn->Run("ping").has_value());
}

INSTANTIATE_TEST_SUITE_P(TcpAndUnix, ConnectionRealMpd, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& p) {
                           return p.param ? "Unix" : "Tcp";
                         });

}  // namespace
