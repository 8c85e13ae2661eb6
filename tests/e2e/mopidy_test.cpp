// nalvo on Mopidy as most people run it: its MPD frontend with the whole library listing
// switched off, the library from mopidy-local. The library is read folder by folder; the
// queue, the file view, playing and the other commands work or say why they did not.
//
// One server serves every test of this program (Mopidy takes seconds to start); each test
// starts from an empty queue, stopped.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "e2e/e2e_support.h"
#include "support/mopidy.h"
#include "support/nalvo_session.h"
#include "support/silent_wav.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;
using testsupport::Mopidy;
using testsupport::PtyTerminal;

class OnMopidy : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    auto started = Mopidy::Start({.addSongs = [](const std::filesystem::path& music) {
      return testsupport::WriteSilentWav(
          music / "Long" / "Long Song.wav", 200,
          {.title = "Long Song", .artist = "Quiet Hours", .album = "Slow"});
    }});
    if (started) {
      server_ = std::move(*started);
    } else {
      startError_ = started.error().message;
    }
  }
  static void TearDownTestSuite() { server_.reset(); }

  void SetUp() override {
    // Without Mopidy these tests fail: they must not pass on a machine that lacks it.
    ASSERT_TRUE(server_) << startError_;
    for (const char* line : {"stop", "clear", "setvol 50", "random 0", "repeat 0"})
      ASSERT_TRUE(server_->Command(line)) << line;
  }

  // How many songs the server's queue holds.
  static std::size_t QueueLength() {
    const std::string queue = server_->Command("playlistinfo").value_or("");
    std::size_t songs = 0;
    for (std::size_t at = queue.find("file: "); at != std::string::npos;
         at = queue.find("file: ", at + 1))
      ++songs;
    return songs;
  }

  // The song's URI as the server names it ("local:track:...").
  static std::string UriOf(const std::string& title) {
    const std::string found = server_->Command("find \"title\" \"" + title + "\"").value_or("");
    if (!found.starts_with("file: ")) return {};
    return found.substr(6, found.find('\n') - 6);
  }

  std::unique_ptr<PtyTerminal> StartNalvo() {
    testsupport::ConnectHomeTo(home_, *server_);
    auto nalvo = testsupport::StartNalvo(home_);
    if (!nalvo->WaitForText("PlayList", 20s)) ADD_FAILURE() << "no screen:\n" << nalvo->Text();
    return nalvo;
  }

  static std::unique_ptr<Mopidy> server_;
  static std::string startError_;
  testsupport::NalvoHome home_;
};

std::unique_ptr<Mopidy> OnMopidy::server_;
std::string OnMopidy::startError_;

TEST_F(OnMopidy, StartsShowsTheQueueAndTheFilesAndPlays) {
  const std::string longSong = UriOf("Long Song");
  ASSERT_FALSE(longSong.empty()) << server_->Log();
  ASSERT_TRUE(server_->Command("add \"" + longSong + "\""));
  auto nalvo = StartNalvo();

  // The queue: title, artist and album in their columns.
  ASSERT_TRUE(
      WaitFrame(*nalvo, {OnScreen(*nalvo, "Long Song"), OnRow(*nalvo, "Quiet Hours", kTableY)}));

  // The files, read folder by folder: the tree the songs' URIs make.
  nalvo->Type("2");
  ASSERT_TRUE(WaitFrame(*nalvo, {OnScreen(*nalvo, "local:track:Aurora%20Fields"),
                                 {"\"local:track:Long\" in the table",
                                  [&] { return RowOf(*nalvo, "local:track:Long") >= kTableY; }}}));

  // Back in the queue, the selected song plays.
  nalvo->Type("1");
  ASSERT_TRUE(nalvo->WaitForText("Quiet Hours")) << nalvo->Text();
  nalvo->Type("l");
  ASSERT_TRUE(nalvo->WaitForText("Playing", 5s)) << nalvo->Text();
  EXPECT_NE(server_->Command("status").value_or("").find("state: play"), std::string::npos);
  ExpectQuitsOnCtrlC(*nalvo);
}

// The other commands on this server: the status words follow the modes and the volume, the
// database update and deleting work, and adding a folder, which the server does not know by
// the name the songs' URIs give it, says so while the program goes on.
TEST_F(OnMopidy, CommandsWorkOrSayWhyNot) {
  ASSERT_TRUE(server_->Command("add \"" + UriOf("Long Song") + "\""));
  auto nalvo = StartNalvo();
  ASSERT_TRUE(nalvo->WaitForText("Shuffle: Off Repeat: Off Volume: 50")) << nalvo->Text();

  nalvo->Type("-");
  ASSERT_TRUE(nalvo->WaitForText("Volume: 40")) << nalvo->Text();
  nalvo->Type("z");
  ASSERT_TRUE(nalvo->WaitForText("Shuffle: On Repeat: Off")) << nalvo->Text();
  nalvo->Type("r");
  ASSERT_TRUE(nalvo->WaitForText("Shuffle: On Repeat: On")) << nalvo->Text();
  nalvo->Type("u");
  ASSERT_TRUE(nalvo->WaitUntil([&] { return NoticeSays(*nalvo, "Database Updated"); }))
      << nalvo->Text();

  // A folder cannot be added by that name; the song inside it can.
  nalvo->Type("2");
  ASSERT_TRUE(nalvo->WaitForText("local:track:Long")) << nalvo->Text();
  const int folder = RowOf(*nalvo, "local:track:Long") - kTableY;
  ASSERT_GE(folder, 0);
  nalvo->Type("g" + std::string(static_cast<std::size_t>(folder), 'j') + "a");
  ASSERT_TRUE(nalvo->WaitUntil([&] {
    return NoticeSays(*nalvo, "Could not add local:track:Long to the Playlist");
  })) << nalvo->Text();
  nalvo->Type("l");
  ASSERT_TRUE(nalvo->WaitForText("Long%20Song.wav")) << nalvo->Text();
  nalvo->Type("a");
  ASSERT_TRUE(nalvo->WaitUntil([] { return QueueLength() == 2; })) << nalvo->Text();

  // Deleting from the queue.
  nalvo->Type("1");
  ASSERT_TRUE(nalvo->WaitForText("Quiet Hours")) << nalvo->Text();
  nalvo->Type("d");
  ASSERT_TRUE(nalvo->WaitUntil([] { return QueueLength() == 1; })) << nalvo->Text();
  ExpectQuitsOnCtrlC(*nalvo);
}

}  // namespace
}  // namespace e2e
