// What the player state asks the server, draw after draw: everything every time while no
// changes are reported; once they are, only what a change, a command or a playing song's
// moving time may have made stale.

#include "ui/player_state.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "mpd/connection.h"
#include "support/fake_mpd.h"

namespace {

using testsupport::FakeMpd;
using Lines = std::vector<std::string>;

class PlayerStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake.OnCommand("currentsong", "file: a.flac\nTitle: A\n");
    SetState("pause");
    auto opened = mpd::Connection::Open({"tcp", "127.0.0.1:" + std::to_string(fake.Port())});
    ASSERT_TRUE(opened) << opened.error().message;
    conn = std::move(*opened);
  }

  void SetState(const std::string& playerState) {
    fake.OnCommand("status", "volume: 50\nplaylist: 7\nstate: " + playerState + "\n");
  }

  // The lines one Current sent.
  Lines Asked() {
    const std::size_t before = fake.Received().size();
    state.Current(*conn);
    Lines all = fake.Received();
    return Lines(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
  }

  FakeMpd fake;
  std::unique_ptr<mpd::Connection> conn;
  ui::PlayerState state;
};

const Lines kBoth = {"currentsong", "status"};
const Lines kStatus = {"status"};
const Lines kNothing = {};

TEST_F(PlayerStateTest, WithoutNewsOfChangesEveryDrawAsksAgain) {
  EXPECT_EQ(Asked(), kBoth);
  EXPECT_EQ(Asked(), kBoth);
  EXPECT_TRUE(state.FrameDue());
  EXPECT_EQ(state.Last().status->front().Get("playlist"), "7");
}

TEST_F(PlayerStateTest, WithNewsOfChangesOnlyWhatMayHaveChangedIsAsked) {
  state.SetLive(true);
  EXPECT_EQ(Asked(), kBoth);
  EXPECT_EQ(Asked(), kNothing);
  EXPECT_FALSE(state.FrameDue()) << "paused and nothing changed: no frame";
  state.Tick();
  EXPECT_EQ(Asked(), kNothing) << "a paused song's time does not move";

  state.Changed({"mixer"});
  EXPECT_TRUE(state.FrameDue());
  EXPECT_EQ(Asked(), kBoth);
  state.Invalidate();  // a command the user ran
  EXPECT_EQ(Asked(), kBoth);

  SetState("play");
  state.Changed({"player"});
  EXPECT_EQ(Asked(), kBoth);
  EXPECT_TRUE(state.FrameDue()) << "a playing song's time moves every second";
  EXPECT_EQ(Asked(), kNothing);
  state.Tick();
  EXPECT_EQ(Asked(), kStatus) << "the song is the same, only its time moved";

  state.SetLive(false);
  EXPECT_EQ(Asked(), kBoth);
  EXPECT_EQ(Asked(), kBoth);
}

TEST_F(PlayerStateTest, OnlyLibraryChangesMoveTheLibraryGeneration) {
  const unsigned start = state.LibraryGeneration();
  // "*" comes at every start of the watcher: the database is checked before it counts.
  state.Changed({"player", "mixer", "playlist", "options", "*"});
  EXPECT_EQ(state.LibraryGeneration(), start);
  for (const char* what : {"database", "update"}) {
    const unsigned before = state.LibraryGeneration();
    state.Changed({what});
    EXPECT_GT(state.LibraryGeneration(), before) << what;
  }
  const unsigned before = state.LibraryGeneration();
  state.LibraryMoved();
  EXPECT_GT(state.LibraryGeneration(), before);
}

}  // namespace
