// What another client changes while nalvo runs, on a real server: the volume and the modes,
// which the keys then move on from, and the queue shortened under the selection, which stays
// on a row the user sees.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/e2e_support.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;
using testsupport::PtyTerminal;

constexpr int kStatusRow = 19;
// An 80×24 screen shows twelve rows of the main table.
constexpr int kLastTableRow = kTableY + 11;

Condition StatusShows(const PtyTerminal& nalvo, const std::string& text) {
  return {"the status bar shows \"" + text + "\"",
          [&nalvo, text] { return nalvo.Row(kStatusRow).find(text) != std::string::npos; }};
}

// Another client moves the volume or switches a mode; the next key goes on from what it set,
// and two keys at once go on from each other.
TEST(OtherClients, KeysGoOnFromTheVolumeAndModesTheServerHasNow) {
  auto session = StartSession({
      .mpdConfig = {"audio_output {\n  type \"null\"\n  name \"soft\"\n"
                    "  mixer_type \"software\"\n}"},
      .prepare = [](testsupport::RealMpd& mpd) { return Commands(mpd, {"setvol 50"}); },
  });
  ASSERT_TRUE(session) << session.error().message;
  PtyTerminal& nalvo = *(*session)->nalvo;
  const testsupport::RealMpd& mpd = *(*session)->mpd;
  ASSERT_TRUE(WaitFrame(nalvo, {StatusShows(nalvo, "Shuffle: Off Repeat: Off Volume: 50 ]")}));

  const struct {
    std::string elsewhere;  // what the other client sends
    std::string shown;      // the status bar then
    std::string keys;
    std::string after;  // the status bar after the keys
  } cases[] = {
      {"setvol 80", "Volume: 80 ]", "=", "Volume: 90 ]"},
      {"setvol 15", "Volume: 15 ]", "-", "Volume: 5 ]"},
      {"setvol 70", "Volume: 70 ]", "==", "Volume: 90 ]"},
      {"random 1", "Shuffle: On Repeat: Off", "z", "Shuffle: Off Repeat: Off"},
      {"repeat 1", "Shuffle: Off Repeat: On", "r", "Shuffle: Off Repeat: Off"},
      {"consume 1", "Volume: 90 Consume: On ]", "C", "Volume: 90 ]"},
      {"single 1", "Volume: 90 Single: On ]", "y", "Volume: 90 ]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.elsewhere << ", then \"" << c.keys << "\"");
    ASSERT_TRUE(mpd.Command(c.elsewhere));
    ASSERT_TRUE(WaitFrame(nalvo, {StatusShows(nalvo, c.shown)}));
    nalvo.Type(c.keys);
    EXPECT_TRUE(WaitFrame(nalvo, {StatusShows(nalvo, c.after)}, 3s));
  }
  ExpectQuitsOnCtrlC(nalvo);
}

// Another client shortens the queue below the selected row: the selection moves to the last
// row, on screen, and "d" removes that song.
TEST(OtherClients, TheSelectionStaysOnAShortenedQueue) {
  auto session = StartSession({.prepare = QueueManyTracks});
  ASSERT_TRUE(session) << session.error().message;
  PtyTerminal& nalvo = *(*session)->nalvo;
  const testsupport::RealMpd& mpd = *(*session)->mpd;

  nalvo.Type("G");
  ASSERT_TRUE(WaitFrame(nalvo, {RowStarts(nalvo, kLastTableRow, "Track 40", 2, true)}));
  ASSERT_TRUE(mpd.Command("delete 20:40"));
  ASSERT_TRUE(WaitFrame(nalvo,
                        {RowStarts(nalvo, kLastTableRow, "Track 20", 2, true),
                         CellsShow(nalvo, kTableX, kLastTableRow - 1, 8, "Track 19")},
                        3s));

  nalvo.Type("d");
  ASSERT_TRUE(WaitFrame(nalvo, {RowStarts(nalvo, kLastTableRow, "Track 19", 2, true)}, 3s));
  const std::string queue = mpd.Command("playlistinfo").value_or("");
  EXPECT_EQ(queue.find("Track 20"), std::string::npos) << queue;
  EXPECT_NE(queue.find("file: Many/Track 19.mp3"), std::string::npos) << queue;
  EXPECT_NE(mpd.Command("status").value_or("").find("playlistlength: 19\n"), std::string::npos);
  ExpectQuitsOnCtrlC(nalvo);
}

}  // namespace
}  // namespace e2e
