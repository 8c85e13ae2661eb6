// The play-queue view against a real mpd serving the fixture library: the rows it shows, and
// what its operations do to the queue and say to the user.

#include "views/playlist_view.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <string>
#include <vector>

#include "globals/globals.h"
#include "mpd/connection.h"
#include "support/nalvo_session.h"
#include "term/color.h"
#include "term/event.h"
#include "term/memory_screen.h"
#include "ui/app.h"
#include "ui/player_state.h"
#include "utils/formatting.h"
#include "views/view.h"

namespace {

using namespace std::chrono_literals;
using testing::ElementsAre;
using testing::IsEmpty;
using testsupport::RealMpd;

class RecordingSink : public client::NotificationSink {
 public:
  void Send(std::string text) override { sent.push_back(std::move(text)); }
  std::vector<std::string> sent;
};

class PlaylistViewTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    auto started = testsupport::StartFixtureMpd();
    ASSERT_TRUE(started) << started.error().message;
    server_ = std::move(*started).release();
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }

  void SetUp() override {
    ASSERT_NE(server_, nullptr);
    auto conn = mpd::Connection::Open(mpd::ComposeAddress(
        server_->NetworkType(), server_->NetworkAddress(), server_->PortText()));
    ASSERT_TRUE(conn) << conn.error().message;
    globals::Conn = std::move(*conn);
    globals::Ui = ui::NewApplication();
    globals::Notify = &sink;
    // Inner width 60 - 2 (border) - 2 (padding): columns of 18 bytes.
    table().SetRect(0, 0, 62, 20);
    ASSERT_TRUE(server_->Command("clear"));
  }
  void TearDown() override {
    globals::Notify = nullptr;
    globals::Ui.reset();
    globals::Conn.reset();
  }

  static widgets::Table& table() { return *globals::Ui->ExpandedView; }
  static mpd::Reply Queue() { return globals::Conn->Run("playlistinfo").value(); }
  void Fill() { ASSERT_TRUE(server_->Command("add \"\"")); }

  static RealMpd* server_;
  RecordingSink sink;
  views::PlaylistView& view = views::PLAYLIST_VIEW;
};

RealMpd* PlaylistViewTest::server_ = nullptr;

TEST_F(PlaylistViewTest, AnEmptyQueueGivesAnEmptyTable) {
  table().SetCell(0, 0, views::GetCell("left over", term::GetColor("red"), false));
  view.Update(table());
  EXPECT_EQ(table().GetRowCount(), 0);
  EXPECT_EQ(view.GetViewName(), "PlaylistView");
}

TEST_F(PlaylistViewTest, RowsFollowTheQueueWithTaggedAndUntaggedSongs) {
  Fill();
  view.Update(table());
  const mpd::Reply queue = Queue();
  ASSERT_EQ(table().GetRowCount(), static_cast<int>(queue.size()));

  const int third = 58 / 3;
  bool sawTagged = false, sawUntagged = false;
  for (int row = 0; row < static_cast<int>(queue.size()); ++row) {
    const mpd::Attributes& song = queue[static_cast<std::size_t>(row)];
    SCOPED_TRACE(std::string(song.Get("file")));
    const auto cell = [&](int column) { return table().GetCell(row, column); };
    if (song.Get("Title").empty() || song.Get("Artist").empty() || song.Get("Album").empty()) {
      sawUntagged = true;
      EXPECT_EQ(cell(0)->Text, utils::GetFormattedString(song.Get("file"), third));
      EXPECT_EQ(cell(0)->Color, term::GetColor("blue"));
      EXPECT_EQ(cell(0)->Attributes, term::AttrMask::kBold);
      EXPECT_TRUE(cell(1) == nullptr || cell(1)->Text.empty());
      continue;
    }
    sawTagged = true;
    EXPECT_EQ(cell(0)->Text, utils::GetFormattedString(song.Get("Title"), third));
    EXPECT_EQ(cell(1)->Text, utils::GetFormattedString(song.Get("Artist"), third));
    EXPECT_EQ(cell(2)->Text, song.Get("Album"));  // neither cut nor padded
    EXPECT_LE(cell(0)->Text.size(), static_cast<std::size_t>(third));
    EXPECT_GE(cell(0)->Text.size(), static_cast<std::size_t>(third - 3));  // no split character
    EXPECT_EQ(cell(0)->Color, term::GetColor("green"));
    EXPECT_EQ(cell(1)->Color, term::GetColor("purple"));
    EXPECT_EQ(cell(2)->Color, term::GetColor("yellow"));
    for (int column = 0; column < 3; ++column) {
      EXPECT_EQ(cell(column)->Attributes, term::AttrMask::kNone);
      EXPECT_EQ(cell(column)->BackgroundColor, term::Color::Palette(0));
      EXPECT_FALSE(cell(column)->NotSelectable);
    }
  }
  EXPECT_TRUE(sawTagged);
  EXPECT_TRUE(sawUntagged);
}

TEST_F(PlaylistViewTest, DeletingTheSelectedRowShortensTheQueue) {
  Fill();
  view.Update(table());
  const mpd::Reply before = Queue();
  ASSERT_GE(before.size(), 5u);
  table().Select(2, 0);
  view.DeleteSongFromPlaylist();
  view.Update(table());
  const mpd::Reply after = Queue();
  ASSERT_EQ(after.size(), before.size() - 1);
  EXPECT_EQ(after[2].Get("file"), before[3].Get("file"));
  EXPECT_EQ(table().GetRowCount(), static_cast<int>(after.size()));
  EXPECT_THAT(sink.sent, IsEmpty());
}

// Songs removed, added or moved above the rows shown: the table's top row and selection
// stay on their songs. The selected song itself moved: the selection keeps its row.
TEST_F(PlaylistViewTest, TheViewStaysOnItsSongsWhenSongsAboveChange) {
  for (int copy = 0; copy < 4; ++copy) Fill();
  view.Update(table());
  ASSERT_GE(table().GetRowCount(), 30);
  table().Select(20, 0);
  table().SetOffset(9, 0);
  // A copy: the queue read here is gone by the time the caller reads the id.
  const auto idAt = [](int row) {
    return std::string(Queue()[static_cast<std::size_t>(row)].Get("Id"));
  };
  const std::string top(idAt(9));
  const std::string selected(idAt(20));
  const struct {
    std::string change;
    int top, selected;  // the rows of the songs afterwards
  } cases[] = {
      {"delete 0:3", 6, 17},
      {"add \"Top Level Tune.flac\" 0", 7, 18},
      {"move 0 " + std::to_string(table().GetRowCount() - 3), 6, 17},
      {"move 17 15", 6, 15},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.change);
    ASSERT_TRUE(server_->Command(c.change));
    view.Update(table());
    EXPECT_EQ(idAt(c.top), top);
    EXPECT_EQ(idAt(c.selected), selected);
    EXPECT_EQ(table().GetOffset().first, c.top);
  }
  // The selected song moved two rows up: its row stays selected, with the song now there.
  EXPECT_EQ(table().GetSelection().first, 17);
}

// With the server's changes reported as they happen, a frame drawn while keys come first
// shows the rows held and leaves another client's change to the next frame.
TEST_F(PlaylistViewTest, AnotherClientsChangeWaitsForTheFrameAfterTheKeys) {
  Fill();
  ui::PLAYER().SetLive(true);
  view.Update(table());
  const int rows = table().GetRowCount();
  ASSERT_GT(rows, 1);
  ASSERT_TRUE(server_->Command("delete 0"));
  ui::PLAYER().Changed({"playlist"});
  globals::Ui->App->QueueEvent(term::KeyEvent{term::Key::kRune, U'j'});
  view.Update(table());
  EXPECT_EQ(table().GetRowCount(), rows);

  // No key waits on a new screen: its first frame reads the change.
  globals::Ui = ui::NewApplication();
  table().SetRect(0, 0, 62, 20);
  view.Update(table());
  EXPECT_EQ(table().GetRowCount(), rows - 1);
  ui::PLAYER().SetLive(false);
}

TEST_F(PlaylistViewTest, PlayingTheSelectedRow) {
  Fill();
  view.Update(table());
  table().Select(1, 0);
  view.ShowChildrenContent();
  EXPECT_THAT(sink.sent, IsEmpty());
  ASSERT_TRUE(server_->Command("stop"));
}

// The server refuses to play a row of an empty queue, or to delete a row another client has
// just emptied away: the user is told, and nothing else happens.
TEST_F(PlaylistViewTest, RefusalsAreReported) {
  view.Update(table());
  view.ShowChildrenContent();
  EXPECT_THAT(sink.sent, ElementsAre("Could Not Play the Song"));

  Fill();
  view.Update(table());
  table().Select(table().GetRowCount() - 1, 0);
  ASSERT_TRUE(server_->Command("clear"));
  view.DeleteSongFromPlaylist();
  EXPECT_THAT(sink.sent,
              ElementsAre("Could Not Play the Song", "Could not Remove the Song from Playlist"));
}

TEST_F(PlaylistViewTest, OperationsWithoutMeaningHereChangeNothing) {
  Fill();
  view.Update(table());
  const std::size_t queued = Queue().size();
  view.AddToPlaylist();
  view.FocusBuffSearchView();
  EXPECT_THAT(sink.sent, IsEmpty());
  view.ShowParentContent();
  EXPECT_THAT(sink.sent, ElementsAre("Not Allowed in this View"));
  EXPECT_EQ(Queue().size(), queued);
}

TEST_F(PlaylistViewTest, QuitEndsTheRunLoop) {
  globals::Ui = ui::NewApplication([]() -> core::Result<std::unique_ptr<term::Screen>> {
    return std::make_unique<term::MemoryScreen>(80, 24);
  });
  auto run = std::async(std::launch::async, [] { return globals::Ui->App->Run(); });
  globals::Ui->App->QueueUpdate([&] { view.Quit(); });
  ASSERT_EQ(run.wait_for(10s), std::future_status::ready);
  EXPECT_TRUE(run.get());
}

TEST(GetCell, LeftAlignedOnBlackBoldOrNot) {
  const auto plain = views::GetCell("[red]x", term::GetColor("green"), false);
  EXPECT_EQ(plain->Text, "[red]x");
  EXPECT_EQ(plain->Align, widgets::AlignLeft);
  EXPECT_EQ(plain->Color, term::GetColor("green"));
  EXPECT_EQ(plain->BackgroundColor, term::Color::Palette(0));
  EXPECT_EQ(plain->Attributes, term::AttrMask::kNone);
  EXPECT_FALSE(plain->NotSelectable);
  EXPECT_EQ(views::GetCell("x", term::GetColor("blue"), true)->Attributes, term::AttrMask::kBold);
}

}  // namespace
