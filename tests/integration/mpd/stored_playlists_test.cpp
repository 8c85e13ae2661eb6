// The stored playlists' requests against the scripted fake server: the list sorted with its
// counts, and replacing or renaming over an existing playlist without losing it when the
// server refuses a step midway (refusals a real server gives on no demand).

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "mpd/connection.h"
#include "mpd/stored_playlists.h"
#include "support/fake_mpd.h"

namespace {

using namespace std::chrono_literals;
using testing::ElementsAre;
using testing::HasSubstr;
using testsupport::FakeMpd;

std::unique_ptr<mpd::Connection> MustOpen(const FakeMpd& fake) {
  auto conn = mpd::Connection::Open({"tcp", "127.0.0.1:" + std::to_string(fake.Port())}, 5s);
  EXPECT_TRUE(conn.has_value()) << conn.error().message;
  return conn ? std::move(*conn) : nullptr;
}

TEST(StoredPlaylists, ListedByNameWithTheirCountsInOneCommandList) {
  FakeMpd fake;
  fake.OnCommand("listplaylists",
                 "playlist: rock\nLast-Modified: 2024-01-02T00:00:00Z\n"
                 "playlist: jazz\nLast-Modified: 2024-01-01T00:00:00Z\n"
                 "playlist: gone\nLast-Modified: 2024-01-03T00:00:00Z\n");
  fake.OnCommand("listplaylist \"jazz\"", "file: a.mp3\nfile: b.mp3\n");
  fake.OnCommand("listplaylist \"rock\"", "file: c.mp3\n");
  fake.OnCommand("listplaylist \"gone\"", FakeMpd::Ack(50, "No such playlist"));
  auto conn = MustOpen(fake);
  ASSERT_TRUE(conn);

  const auto playlists = mpd::ListStoredPlaylists(*conn);
  ASSERT_TRUE(playlists) << playlists.error().message;
  ASSERT_EQ(playlists->size(), 3u);
  EXPECT_EQ((*playlists)[0].name, "gone");
  EXPECT_EQ((*playlists)[0].songs, 0u);
  EXPECT_EQ((*playlists)[1].name, "jazz");
  EXPECT_EQ((*playlists)[1].songs, 2u);
  EXPECT_EQ((*playlists)[1].lastModified, "2024-01-01T00:00:00Z");
  EXPECT_EQ((*playlists)[2].name, "rock");
  EXPECT_EQ((*playlists)[2].songs, 1u);
}

struct StepCase {
  const char* what;
  const char* greeting;
  const char* refused;  // the command line refused, or null
  std::vector<std::string> lines;
  bool succeeds;
};

// Replacing: one "save" with the mode from 0.24 on; before it, a copy first, so that a refusal
// at any step leaves the old playlist as it was.
TEST(StoredPlaylists, ReplacingNeverLosesTheOldPlaylist) {
  const StepCase cases[] = {
      {"with the save mode", "OK MPD 0.24.0", nullptr, {"save \"mix\" \"replace\""}, true},
      {"an older server",
       "OK MPD 0.23.5",
       nullptr,
       {"save \"mix.saving\"", "rm \"mix\"", "rename \"mix.saving\" \"mix\""},
       true},
      {"a refused copy", "OK MPD 0.23.5", "save", {"save \"mix.saving\""}, false},
      {"a refused removal",
       "OK MPD 0.23.5",
       "rm \"mix\"",
       {"save \"mix.saving\"", "rm \"mix\"", "rm \"mix.saving\""},
       false},
  };
  for (const StepCase& c : cases) {
    SCOPED_TRACE(c.what);
    FakeMpd fake(FakeMpd::Options{.greeting = c.greeting});
    if (c.refused != nullptr) fake.OnCommand(c.refused, FakeMpd::Ack(4, "Permission denied"));
    auto conn = MustOpen(fake);
    ASSERT_TRUE(conn);
    const auto replaced = mpd::ReplaceWithQueue(*conn, "mix", {{"mix", "", 3}});
    EXPECT_EQ(replaced.has_value(), c.succeeds);
    if (!replaced) {
      EXPECT_THAT(replaced.error().message, HasSubstr("Permission denied"));
    }
    EXPECT_EQ(fake.Received(), c.lines);
  }
}

// Renaming over an existing playlist moves it aside first and back when the rename is refused.
TEST(StoredPlaylists, RenamingOverAPlaylistPutsItBackOnARefusal) {
  const StepCase cases[] = {
      {"accepted",
       "OK MPD 0.23.5",
       nullptr,
       {"rename \"b\" \"b.saving\"", "rename \"a\" \"b\"", "rm \"b.saving\""},
       true},
      {"refused",
       "OK MPD 0.23.5",
       "rename \"a\"",
       {"rename \"b\" \"b.saving\"", "rename \"a\" \"b\"", "rename \"b.saving\" \"b\""},
       false},
  };
  for (const StepCase& c : cases) {
    SCOPED_TRACE(c.what);
    FakeMpd fake(FakeMpd::Options{.greeting = c.greeting});
    if (c.refused != nullptr) fake.OnCommand(c.refused, FakeMpd::Ack(4, "Permission denied"));
    auto conn = MustOpen(fake);
    ASSERT_TRUE(conn);
    const auto renamed = mpd::RenameOver(*conn, "a", "b", {{"a", "", 1}, {"b", "", 2}});
    EXPECT_EQ(renamed.has_value(), c.succeeds);
    EXPECT_EQ(fake.Received(), c.lines);
  }
}

TEST(StoredPlaylists, AStagingNameIsNoneOfTheTakenOnes) {
  EXPECT_EQ(mpd::StagingName("mix", {{"mix", "", 0}}), "mix.saving");
  EXPECT_EQ(mpd::StagingName("mix", {{"mix.saving", "", 0}, {"mix.saving2", "", 0}}),
            "mix.saving3");
}

}  // namespace
