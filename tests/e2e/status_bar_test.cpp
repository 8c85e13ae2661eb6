// The status bar at the bottom of the screen: the current song, the player's state and modes
// in its title, the elapsed and total time with the played part of the bar filled, as the
// player plays, pauses and stops; and the volume word with and without a mixer.

#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <string>

#include "e2e/e2e_support.h"
#include "support/fake_mpd.h"
#include "support/nalvo_session.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;
using testsupport::PtyTerminal;

// On 80×24 the status bar covers rows 19 to 23: its title (the status line) on the top
// edge, ending one cell before the right corner; the song line from column 2 of row 20;
// the bar in columns 2 to 77 of row 22, with the time text 28 cells into it.
constexpr int kStatusRow = 19;
constexpr int kSongRow = 20;
constexpr int kBarRow = 22;
constexpr int kBarX = 2;
constexpr int kBarWidth = 76;
constexpr int kTimeX = kBarX + 28;

const std::string kLongSong = "Long/silence.wav";

// The status line's text right-aligned on the top edge, with only the state word and the
// blanks around it in italics.
Condition StatusLine(const PtyTerminal& nalvo, const std::string& state, const std::string& modes) {
  const std::string line = "[ " + state + " " + modes + " ]";
  return {"the status line \"" + line + "\", the state word in italics", [&nalvo, state, line] {
            const int width = static_cast<int>(line.size());
            const int x = 79 - width;
            if (Cells(nalvo, x, kStatusRow, width) != line) return false;
            for (int i = 0; i < width; ++i) {
              const bool inStateWord = i >= 1 && i <= static_cast<int>(state.size()) + 2;
              if (nalvo.Cell(x + i, kStatusRow).italic != inStateWord) return false;
            }
            return true;
          }};
}

// The first `filled` cells of the bar filled (black on white, bold), the next one not.
Condition Filled(const PtyTerminal& nalvo, int filled) {
  return {std::to_string(filled) + " cells of the bar filled", [&nalvo, filled] {
            for (int x = 0; x < kBarWidth; ++x) {
              const testsupport::EmulatedCell cell = nalvo.Cell(kBarX + x, kBarRow);
              const bool full =
                  cell.background == Palette(15) && cell.foreground == Palette(0) && cell.bold;
              if (full != (x < filled)) return false;
              if (!full) return true;
            }
            return filled == kBarWidth;
          }};
}

std::string TimeText(const PtyTerminal& nalvo) {
  return Cells(nalvo, kTimeX, kBarRow, 19);
}

Condition TimeMatches(const PtyTerminal& nalvo, const std::regex& time, const std::string& what) {
  return {"the time " + what, [&nalvo, time] { return std::regex_match(TimeText(nalvo), time); }};
}

// A 200-second song with tags, queued and playing from 65 seconds, shuffle on, repeat off.
core::Result<void> PlayLongSong(testsupport::RealMpd& mpd) {
  return AddLongSongs(
      mpd, {{kLongSong, {.title = "Long Silence", .artist = "Test Tones"}}},
      {"add \"" + kLongSong + "\"", "random 1", "repeat 0", "play 0", "seekcur 65"});
}

TEST(StatusBar, FollowsThePlayerThroughPlayPauseAndStop) {
  auto session = StartSession({.prepare = PlayLongSong});
  ASSERT_TRUE(session) << session.error().message;
  PtyTerminal& nalvo = *(*session)->nalvo;
  const testsupport::RealMpd& mpd = *(*session)->mpd;

  // Playing. The test server has no mixer: the volume reads -1.
  const std::regex playingTime(R"(01:\d\d/03:20\(3\d\.\d\d%\))");
  ASSERT_TRUE(
      WaitFrame(nalvo, {StatusLine(nalvo, "Playing", "Shuffle: On Repeat: Off Volume: -1"),
                        CellsShow(nalvo, 2, kSongRow, 25, "Long Silence - Test Tones"),
                        {"the title green, bold and italic",
                         [&] {
                           const testsupport::EmulatedCell title = nalvo.Cell(2, kSongRow);
                           return title.foreground == Palette(2) && title.bold && title.italic;
                         }},
                        {"the dash white and plain",
                         [&] {
                           const testsupport::EmulatedCell dash = nalvo.Cell(2 + 13, kSongRow);
                           return dash.foreground == Palette(15) && !dash.bold && !dash.italic;
                         }},
                        {"the artist blue, bold and upright",
                         [&] {
                           const testsupport::EmulatedCell artist = nalvo.Cell(2 + 15, kSongRow);
                           return artist.foreground == Palette(12) && artist.bold && !artist.italic;
                         }},
                        TimeMatches(nalvo, playingTime, "past a minute, at 3x%")}));
  const std::string firstTime = TimeText(nalvo);
  // The time moves on by itself, at least once a second.
  ASSERT_TRUE(nalvo.WaitUntil([&] { return TimeText(nalvo) != firstTime; }, 3s)) << firstTime;
  EXPECT_TRUE(std::regex_match(TimeText(nalvo), playingTime)) << TimeText(nalvo);

  // Paused at 65 of 200 seconds: 32.5 % played, 24 of the 76 cells filled. The pause alone
  // may already show "01:05" (it came within a second of the start), so the wait is for
  // the seek's own percentage.
  ASSERT_TRUE(Commands(mpd, {"pause 1", "seekcur 65"}));
  const std::regex pausedTime(R"(01:05/03:20\(32\.5\d%\))");
  ASSERT_TRUE(WaitFrame(nalvo,
                        {StatusLine(nalvo, "Paused", "Shuffle: On Repeat: Off Volume: -1"),
                         TimeMatches(nalvo, pausedTime, "01:05 at 32.5%"), Filled(nalvo, 24)},
                        3s));

  // Stopped with an empty queue: no song, no time, nothing filled; the modes follow too.
  ASSERT_TRUE(Commands(mpd, {"clear", "random 0", "repeat 1"}));
  ASSERT_TRUE(WaitFrame(nalvo,
                        {StatusLine(nalvo, "Stopped", "Shuffle: Off Repeat: On Volume: -1"),
                         CellsShow(nalvo, 2, kSongRow, 4, " -  "),
                         CellsShow(nalvo, kTimeX, kBarRow, 10, "   ---:---"), Filled(nalvo, 0)},
                        3s));
  ExpectQuitsOnCtrlC(nalvo);
}

// The volume as the server reports it: a software mixer's level, and -1 from a server that
// says so outright.
TEST(StatusBar, ShowsTheVolumeOfAMixerAndMinusOneWithout) {
  {
    SCOPED_TRACE("software mixer at 70");
    auto session = StartSession(
        {.mpdConfig = {"audio_output {\n  type \"null\"\n  name \"soft\"\n"
                       "  mixer_type \"software\"\n}"},
         .prepare = [](testsupport::RealMpd& mpd) { return Commands(mpd, {"setvol 70"}); }});
    ASSERT_TRUE(session) << session.error().message;
    PtyTerminal& nalvo = *(*session)->nalvo;
    EXPECT_TRUE(
        WaitFrame(nalvo, {StatusLine(nalvo, "Stopped", "Shuffle: Off Repeat: Off Volume: 70")}));
  }
  {
    SCOPED_TRACE("a server that reports -1");
    testsupport::FakeMpd mpd;
    testsupport::NalvoHome home;
    auto nalvo = StartOnIdleServer(mpd, home, "volume: -1\nrepeat: 1\nrandom: 1\nstate: stop\n");
    EXPECT_TRUE(
        WaitFrame(*nalvo, {StatusLine(*nalvo, "Stopped", "Shuffle: On Repeat: On Volume: -1")}));
  }
}

}  // namespace
}  // namespace e2e
