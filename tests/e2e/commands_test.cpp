// The keys of the main table and the commands behind them: what the server receives for each
// key, what the user is told when it works and when the server refuses, the volume's range,
// the bindings a configuration file adds, and the keys at work on a real server.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "e2e/e2e_support.h"
#include "support/fake_mpd.h"
#include "support/nalvo_session.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;
using testsupport::FakeMpd;
using testsupport::PtyTerminal;

constexpr int kCols = 80;

// An idle server: one song in the library and in the queue, nothing playing.
constexpr std::string_view kSong = "file: a.flac\nTitle: A\nArtist: B\nAlbum: C\n";
constexpr std::string_view kStopped = "volume: 50\nrepeat: 0\nrandom: 0\nstate: stop\n";

std::unique_ptr<PtyTerminal> StartOn(FakeMpd& mpd, const testsupport::NalvoHome& home,
                                     const std::string& status,
                                     const std::vector<std::string>& config = {}) {
  mpd.OnCommand("listallinfo", std::string(kSong));
  mpd.OnCommand("playlistinfo", std::string(kSong));
  mpd.OnCommand("status", status);
  mpd.OnCommand("currentsong", "");
  testsupport::ConnectHomeTo(home, mpd, config);
  auto nalvo = testsupport::StartNalvo(home, {.cols = kCols, .rows = 24});
  if (!nalvo->WaitForText("Volume")) ADD_FAILURE() << "no screen:\n" << nalvo->Text();
  // Start-up done, so that the lines a test counts are its keys' own.
  nalvo->WaitQuiet();
  return nalvo;
}

// `lines` without the requests every draw makes: the current song and the status for the
// status bar, then the queue when the play queue is shown (the focused part of the screen
// is drawn last).
std::vector<std::string> WithoutDraws(const std::vector<std::string>& lines) {
  std::vector<std::string> rest;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto at = [&](std::size_t k, std::string_view line) {
      return k < lines.size() && lines[k] == line;
    };
    if (at(i, "currentsong") && at(i + 1, "status")) {
      i += at(i + 2, "playlistinfo") ? 2 : 1;
    } else {
      rest.push_back(lines[i]);
    }
  }
  return rest;
}

// Types `keys` and returns the lines the server received for them, draws left out. Keys are
// handled one after another, and every request goes out from the loop that handles them, so
// a "previous" ("N"; "n" and "next" when the keys are "N" themselves) before and after the
// keys brackets exactly their requests and whole draws.
std::vector<std::string> SentFor(PtyTerminal& nalvo, const FakeMpd& mpd, std::string_view keys) {
  const bool previous = keys != "N";
  const std::string marker = previous ? "previous" : "next";
  const std::string markerKey = previous ? "N" : "n";
  const std::size_t from = mpd.Received().size();
  nalvo.Type(markerKey);
  nalvo.Type(keys);
  nalvo.Type(markerKey);
  std::vector<std::string> lines;
  const bool marked = nalvo.WaitUntil([&] {
    const std::vector<std::string> all = mpd.Received();
    lines.assign(all.begin() + static_cast<std::ptrdiff_t>(std::min(from, all.size())), all.end());
    return std::count(lines.begin(), lines.end(), marker) == 2;
  });
  EXPECT_TRUE(marked) << "the keys were never handled:\n" << nalvo.Text();
  if (!marked) return lines;
  const auto first = std::find(lines.begin(), lines.end(), marker);
  const auto second = std::find(first + 1, lines.end(), marker);
  return WithoutDraws({first + 1, second});
}

struct Case {
  std::string keys;
  // Scripted answers for this case, on top of the idle server's.
  std::vector<std::pair<std::string, FakeMpd::Response>> scripts;
  std::vector<std::string> sent;  // the keys' own requests, in order
  std::string notice;             // the box that shows; empty: none
};

FakeMpd::Response Refused() {
  return FakeMpd::Ack(5, "refused");
}

// Every command bound to a key in the play queue, with the server agreeing and refusing. The
// cases that show nothing come first, so that no earlier box is still up when one of them
// checks that none shows; the boxes that follow all differ, so that each can be told apart
// from the one before it.
TEST(Commands, EachKeySendsItsCommandAndSaysWhatCameOfIt) {
  FakeMpd mpd;
  testsupport::NalvoHome home;
  auto nalvo = StartOn(mpd, home, std::string(kStopped));

  const std::string playing = "volume: 50\nrepeat: 0\nrandom: 0\nstate: play\n";
  const std::string paused = "volume: 50\nrepeat: 0\nrandom: 0\nstate: pause\n";
  // Another client switched both modes on, and set the volume to 80.
  const std::string modesOn = "volume: 50\nrepeat: 1\nrandom: 1\nstate: stop\n";
  const std::string loud = "volume: 80\nrepeat: 0\nrandom: 0\nstate: stop\n";
  const Case cases[] = {
      {"p", {{"status", FakeMpd::Ok(playing)}}, {"status", "pause 1"}, ""},
      {"p", {{"status", FakeMpd::Ok(paused)}}, {"status", "play"}, ""},
      {"p", {}, {"status"}, ""},
      {"n", {}, {"next"}, ""},
      {"N", {}, {"previous"}, ""},
      // This server cannot report its changes as they happen: the volume and mode keys ask
      // for the status at each press and go on from it, so a second press asks for the same
      // again while the server still says what it said.
      {"zz", {}, {"status", "random 1", "status", "random 1"}, ""},
      {"rr", {}, {"status", "repeat 1", "status", "repeat 1"}, ""},
      {"z", {{"status", FakeMpd::Ok(modesOn)}}, {"status", "random 0"}, ""},
      {"r", {{"status", FakeMpd::Ok(modesOn)}}, {"status", "repeat 0"}, ""},
      // Refused, or no status to go on from: nothing shows; the status bar shows the
      // server's own value.
      {"z", {{"random", Refused()}}, {"status", "random 1"}, ""},
      {"r", {{"repeat", Refused()}}, {"status", "repeat 1"}, ""},
      {"zr", {{"status", Refused()}}, {"status", "status"}, ""},
      {"-", {}, {"status", "setvol 40"}, ""},
      {"==", {}, {"status", "setvol 60", "status", "setvol 60"}, ""},
      {"=", {{"status", FakeMpd::Ok(loud)}}, {"status", "setvol 90"}, ""},
      {"l", {}, {"play 0"}, ""},
      {"d", {}, {"delete 0"}, ""},
      // Nothing to add or filter in the play queue; "3" moves only the navigation bar.
      {"a/3", {}, {}, ""},
      // On a queue with songs, "j" and "k" only look before the table moves.
      {"jk", {}, {"playlistinfo", "playlistinfo"}, ""},
      {"p", {{"status", Refused()}}, {"status"}, "Could not Toggle Play Back"},
      {"n", {{"next", Refused()}}, {"next"}, "Could not Select the Next Song"},
      {"c", {}, {"clear"}, "Playlist Cleared"},
      {"c", {{"clear", Refused()}}, {"clear"}, "Could not Clear the Playlist"},
      {"N", {{"previous", Refused()}}, {"previous"}, "Could Not Select the Previous Song"},
      {"-", {{"setvol", Refused()}}, {"status", "setvol 40"}, "Could Not Decrease the Volume"},
      {"=", {{"setvol", Refused()}}, {"status", "setvol 60"}, "Could Not Increase the Volume"},
      {"-", {{"status", Refused()}}, {"status"}, "Could Not Decrease the Volume"},
      {"s", {}, {"stop"}, "Playback Stopped"},
      {"s", {{"stop", Refused()}}, {"stop"}, "Could not Stop the Playback"},
      {"u", {}, {"update \"\""}, "Database Updated"},
      {"u", {{"update", Refused()}}, {"update \"\""}, "Could Not Update the Database"},
      {"d", {{"delete", Refused()}}, {"delete 0"}, "Could not Remove the Song from Playlist"},
      {"l", {{"play", Refused()}}, {"play 0"}, "Could Not Play the Song"},
      {"h", {}, {}, "Not Allowed in this View"},
      {"j", {{"playlistinfo", FakeMpd::Ok("")}}, {"playlistinfo"}, "Empty Playlist"},
      {"k", {{"playlistinfo", Refused()}}, {"playlistinfo"}, "Error Getting PlaylistInfo"},
  };
  // What every case starts from: the idle server agreeing to everything.
  const std::vector<std::pair<std::string, FakeMpd::Response>> idle = {
      {"status", FakeMpd::Ok(std::string(kStopped))},
      {"playlistinfo", FakeMpd::Ok(std::string(kSong))},
      {"next", FakeMpd::Ok()},
      {"previous", FakeMpd::Ok()},
      {"clear", FakeMpd::Ok()},
      {"random", FakeMpd::Ok()},
      {"repeat", FakeMpd::Ok()},
      {"setvol", FakeMpd::Ok()},
      {"stop", FakeMpd::Ok()},
      {"update", FakeMpd::Ok("updating_db: 1\n")},
      {"play", FakeMpd::Ok()},
      {"delete", FakeMpd::Ok()},
  };

  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "keys \"" << c.keys << "\", notice \"" << c.notice << "\"");
    for (const auto& [prefix, response] : idle) mpd.OnCommand(prefix, response);
    for (const auto& [prefix, response] : c.scripts) mpd.OnCommand(prefix, response);
    if (c.notice.empty()) {
      ASSERT_FALSE(AnyNotice(*nalvo)) << "a box left from before";
    }

    EXPECT_EQ(SentFor(*nalvo, mpd, c.keys), c.sent);
    if (c.notice.empty()) {
      nalvo->WaitQuiet(100ms);
      EXPECT_FALSE(AnyNotice(*nalvo)) << nalvo->Text();
    } else {
      EXPECT_TRUE(nalvo->WaitUntil([&] { return NoticeSays(*nalvo, c.notice); }, 3s))
          << nalvo->Text();
    }
  }
  ExpectQuitsOnCtrlC(*nalvo);
}

// The volume moves in steps of ten within 0 to 100, from what the server says at the press; a
// server without a mixer (-1, or no volume at all) goes from -1.
TEST(Commands, VolumeStaysWithinItsRange) {
  struct VolumeCase {
    std::string volumeLine;
    std::string keys;
    std::vector<std::string> sent;
  };
  const VolumeCase cases[] = {
      {"volume: 95\n", "==", {"status", "setvol 100", "status", "setvol 100"}},
      {"volume: 5\n", "-", {"status", "setvol 0"}},
      {"volume: -1\n", "=", {"status", "setvol 9"}},
      {"volume: -1\n", "-", {"status", "setvol 0"}},
      {"", "=", {"status", "setvol 9"}},
  };
  for (const VolumeCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "\"" << c.volumeLine << "\" then \"" << c.keys << "\"");
    FakeMpd mpd;
    testsupport::NalvoHome home;
    auto nalvo = StartOn(mpd, home, c.volumeLine + "repeat: 0\nrandom: 0\nstate: stop\n");
    EXPECT_EQ(SentFor(*nalvo, mpd, c.keys), c.sent);
    ExpectQuitsOnCtrlC(*nalvo);
  }
}

// Keys from the configuration file join the built-in ones: several names for one command, a
// key moved from one command to another, names given as one text, names in any letter case
// for the command but not for the key, and names that stand for no key.
TEST(Commands, TheConfigurationFileAddsAndMovesKeys) {
  FakeMpd mpd;
  testsupport::NalvoHome home;
  auto nalvo = StartOn(mpd, home, "volume: 50\nrepeat: 0\nrandom: 0\nstate: play\n",
                       {"togglePlayBack = [\"SPACE\", \"P\"]", "quit = \"x\"", "stop = [\"q\"]",
                        "increaseVolume = \"+\"", "FocusSearch = \"enter\"", "nextSong = \"j k\"",
                        "TOGGLERANDOM = [\"TAB\"]", "toggleRepeat = \"R\""});
  const struct {
    std::string keys;
    std::vector<std::string> sent;
  } cases[] = {
      {" ", {"status", "pause 1"}},
      {"P", {"status", "pause 1"}},
      {"p", {"status", "pause 1"}},
      {"q", {"stop"}},
      {"+", {}},
      {"=", {"status", "setvol 60"}},
      {"j", {"next"}},
      {"k", {"next"}},
      {"\t", {"status", "random 1"}},
      {"R", {"status", "repeat 1"}},
      // Lower-case "enter" names no key: Enter keeps its built-in command, playing the
      // selected song.
      {"\r", {"play 0"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "key \"" << c.keys << "\"");
    EXPECT_EQ(SentFor(*nalvo, mpd, c.keys), c.sent);
  }
  // Enter did not move the focus to the search bar: the main table still has it.
  EXPECT_EQ(FrameOf(*nalvo, 17, 3, kCols - 17, 16), Frame::kDouble) << nalvo->Text();

  nalvo->Type("x");
  ASSERT_TRUE(nalvo->WaitExit()) << nalvo->Text();
  EXPECT_EQ(nalvo->ExitCode(), 0);
  EXPECT_TRUE(mpd.WaitForReceived("close"));
}

// The playback keys: seeking, and consume, single and crossfade switched from the status the
// server gives at the moment of the press (never from what an earlier press saw), each with
// its box. Every box differs from the one before it, so that each can be told apart.
TEST(Commands, PlaybackKeysSendTheirCommandsAndSaySo) {
  FakeMpd mpd;
  testsupport::NalvoHome home;
  auto nalvo = StartOn(mpd, home, std::string(kStopped));

  const auto with = [](std::string modes) {
    return FakeMpd::Ok("volume: 50\nrepeat: 0\nrandom: 0\nstate: play\n" + modes);
  };
  const Case cases[] = {
      {"f", {}, {"seekcur +5"}, "Moved 5 Seconds Forward"},
      {"b", {}, {"seekcur -5"}, "Moved 5 Seconds Back"},
      {"f", {{"seekcur", Refused()}}, {"seekcur +5"}, "Could Not Seek Forward"},
      {"b", {{"seekcur", Refused()}}, {"seekcur -5"}, "Could Not Seek Backward"},
      // The status still says off after the first press: the second asks for on again.
      {"CC",
       {{"status", with("consume: 0\n")}},
       {"status", "consume 1", "status", "consume 1"},
       "Consume On"},
      {"C", {{"status", with("consume: 1\n")}}, {"status", "consume 0"}, "Consume Off"},
      {"C", {{"status", Refused()}}, {"status"}, "Could Not Toggle Consume"},
      {"y", {{"status", with("single: 0\n")}}, {"status", "single 1"}, "Single On"},
      {"C",
       {{"status", with("consume: 0\n")}, {"consume", Refused()}},
       {"status", "consume 1"},
       "Could Not Toggle Consume"},
      // Once only counts as on.
      {"y", {{"status", with("single: oneshot\n")}}, {"status", "single 0"}, "Single Off"},
      {"y", {{"single", Refused()}}, {"status", "single 1"}, "Could Not Toggle Single"},
      // No crossfade is no "xfade" at all.
      {"x", {}, {"status", "crossfade 5"}, "Crossfade On"},
      {"x", {{"status", with("xfade: 3\n")}}, {"status", "crossfade 0"}, "Crossfade Off"},
      {"x", {{"crossfade", Refused()}}, {"status", "crossfade 5"}, "Could Not Toggle Crossfade"},
  };
  const std::vector<std::pair<std::string, FakeMpd::Response>> idle = {
      {"status", FakeMpd::Ok(std::string(kStopped))},
      {"previous", FakeMpd::Ok()},
      {"seekcur", FakeMpd::Ok()},
      {"consume", FakeMpd::Ok()},
      {"single", FakeMpd::Ok()},
      {"crossfade", FakeMpd::Ok()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "keys \"" << c.keys << "\", notice \"" << c.notice << "\"");
    for (const auto& [prefix, response] : idle) mpd.OnCommand(prefix, response);
    for (const auto& [prefix, response] : c.scripts) mpd.OnCommand(prefix, response);
    EXPECT_EQ(SentFor(*nalvo, mpd, c.keys), c.sent);
    EXPECT_TRUE(nalvo->WaitUntil([&] { return NoticeSays(*nalvo, c.notice); }, 3s))
        << nalvo->Text();
  }
  ExpectQuitsOnCtrlC(*nalvo);
}

// The new commands take keys from the configuration file like the others, and the crossfade
// switched on is the configured one.
TEST(Commands, PlaybackKeysFollowTheConfigurationFile) {
  FakeMpd mpd;
  testsupport::NalvoHome home;
  auto nalvo = StartOn(mpd, home, std::string(kStopped),
                       {"CROSSFADE = 12", "seekForward = [\"]\"]", "seekBackward = \"[\"",
                        "toggleSingle = [\"S\"]"});
  for (const auto& [prefix, response] :
       std::vector<std::pair<std::string, FakeMpd::Response>>{{"previous", FakeMpd::Ok()},
                                                              {"seekcur", FakeMpd::Ok()},
                                                              {"single", FakeMpd::Ok()},
                                                              {"crossfade", FakeMpd::Ok()}})
    mpd.OnCommand(prefix, response);
  const struct {
    std::string keys;
    std::vector<std::string> sent;
  } cases[] = {
      {"x", {"status", "crossfade 12"}},
      {"]f", {"seekcur +5", "seekcur +5"}},
      {"[b", {"seekcur -5", "seekcur -5"}},
      {"S", {"status", "single 1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "keys \"" << c.keys << "\"");
    EXPECT_EQ(SentFor(*nalvo, mpd, c.keys), c.sent);
  }
  ExpectQuitsOnCtrlC(*nalvo);
}

// Seeking, consume, single and crossfade on a real server: the time moves by five seconds
// either way, the status line gains "Consume: On" and "Single: On" (or "Once") while they are
// on, and comes back exactly as it was once both are off again.
TEST(Commands, PlaybackKeysOnARealServer) {
  auto session = StartSession({
      .prepare =
          [](testsupport::RealMpd& mpd) {
            return AddLongSongs(mpd, {{"Long/one.wav", {.title = "one.wav"}}},
                                {"add \"Long\"", "play 0", "pause 1", "seekcur 60"});
          },
  });
  ASSERT_TRUE(session) << session.error().message;
  PtyTerminal& nalvo = *(*session)->nalvo;
  const testsupport::RealMpd& mpd = *(*session)->mpd;
  const auto statusLineIs = [&](const std::string& line) {
    return nalvo.WaitUntil(
        [&] {
          return Cells(nalvo, 79 - static_cast<int>(line.size()), 19,
                       static_cast<int>(line.size())) == line;
        },
        3s);
  };
  const auto timeIs = [&](const std::string& time) {
    return nalvo.WaitUntil([&] { return nalvo.Row(22).find(time) != std::string::npos; }, 3s);
  };
  const std::string plain = "[ Paused Shuffle: Off Repeat: Off Volume: -1 ]";
  ASSERT_TRUE(statusLineIs(plain)) << nalvo.Text();
  ASSERT_TRUE(timeIs("01:00/03:20")) << nalvo.Text();
  const std::string statusRow = nalvo.Row(19);

  nalvo.Type("f");
  EXPECT_TRUE(timeIs("01:05/03:20")) << nalvo.Text();
  nalvo.Type("bb");
  EXPECT_TRUE(timeIs("00:55/03:20")) << nalvo.Text();

  nalvo.Type("C");
  EXPECT_TRUE(statusLineIs("[ Paused Shuffle: Off Repeat: Off Volume: -1 Consume: On ]"))
      << nalvo.Text();
  nalvo.Type("y");
  EXPECT_TRUE(statusLineIs("[ Paused Shuffle: Off Repeat: Off Volume: -1 Consume: On Single: On ]"))
      << nalvo.Text();
  // Another client makes single once only: the next press reads that and turns it off.
  ASSERT_TRUE(Commands(mpd, {"single oneshot"}));
  EXPECT_TRUE(
      statusLineIs("[ Paused Shuffle: Off Repeat: Off Volume: -1 Consume: On Single: Once ]"))
      << nalvo.Text();
  nalvo.Type("y");
  EXPECT_TRUE(statusLineIs("[ Paused Shuffle: Off Repeat: Off Volume: -1 Consume: On ]"))
      << nalvo.Text();
  nalvo.Type("C");
  ASSERT_TRUE(statusLineIs(plain)) << nalvo.Text();
  EXPECT_EQ(nalvo.Row(19), statusRow);

  // Crossfade has no word on the status line; the server tells.
  const auto xfade = [&] {
    auto status = mpd.Command("status");
    return status ? status->find("xfade: 5\n") != std::string::npos : false;
  };
  nalvo.Type("x");
  EXPECT_TRUE(nalvo.WaitForText("Crossfade On", 3s)) << nalvo.Text();
  EXPECT_TRUE(xfade());
  nalvo.Type("x");
  EXPECT_TRUE(nalvo.WaitForText("Crossfade Off", 3s)) << nalvo.Text();
  EXPECT_FALSE(xfade());
  ExpectQuitsOnCtrlC(nalvo);
}

// The keys at work against a real server, as the user sees them: the status bar follows
// playback and the modes, the queue empties, the navigation bar follows the view keys, and
// while the search bar has the focus keys are text, not commands.
TEST(Commands, KeysDriveARealServer) {
  auto session = StartSession({
      .mpdConfig = {"audio_output {\n  type \"null\"\n  name \"soft\"\n"
                    "  mixer_type \"software\"\n}"},
      .prepare =
          [](testsupport::RealMpd& mpd) {
            return AddLongSongs(
                mpd,
                {{"Long/one.wav", {.title = "one.wav"}}, {"Long/two.wav", {.title = "two.wav"}}},
                {"add \"Long\"", "setvol 50"});
          },
  });
  ASSERT_TRUE(session) << session.error().message;
  PtyTerminal& nalvo = *(*session)->nalvo;
  const auto statusShows = [&](const std::string& text) {
    return nalvo.WaitUntil([&] { return nalvo.Row(19).find(text) != std::string::npos; }, 3s);
  };

  nalvo.Type("p");  // stopped: nothing to resume
  nalvo.Type("l");  // plays the selected (first) song
  EXPECT_TRUE(statusShows("Playing")) << nalvo.Text();
  EXPECT_TRUE(nalvo.WaitForText("one.wav", 3s)) << nalvo.Text();
  nalvo.Type("p");
  EXPECT_TRUE(statusShows("Paused")) << nalvo.Text();
  nalvo.Type("p");
  EXPECT_TRUE(statusShows("Playing")) << nalvo.Text();
  nalvo.Type("n");
  EXPECT_TRUE(nalvo.WaitUntil([&] { return nalvo.Row(20).find("two.wav") != std::string::npos; }))
      << nalvo.Text();
  nalvo.Type("N");
  EXPECT_TRUE(nalvo.WaitUntil([&] { return nalvo.Row(20).find("one.wav") != std::string::npos; }))
      << nalvo.Text();
  nalvo.Type("zr");
  EXPECT_TRUE(statusShows("Shuffle: On Repeat: On")) << nalvo.Text();
  nalvo.Type("==-");
  EXPECT_TRUE(statusShows("Volume: 60")) << nalvo.Text();

  // The view keys move the navigation bar's highlight; "3" moves only the bar.
  const auto highlighted = [&](int row) {
    return nalvo.WaitUntil([&] { return nalvo.Cell(1, 4 + row).background == Palette(15); });
  };
  for (auto [key, row] : {std::pair{"2", 1}, {"4", 3}, {"3", 2}, {"1", 0}}) {
    nalvo.Type(key);
    EXPECT_TRUE(highlighted(row)) << "key " << key << "\n" << nalvo.Text();
  }
  EXPECT_TRUE(nalvo.WaitForText("two.wav")) << "the queue is back\n" << nalvo.Text();

  // In the search bar the keys are text: "s" and "q" neither stop nor quit. No name has a
  // "q", so nothing is suggested and Escape leaves the bar at once.
  nalvo.Type("?");
  ASSERT_TRUE(nalvo.WaitUntil([&] { return Cells(nalvo, 0, 1, 1) == "║"; })) << nalvo.Text();
  nalvo.Type("sq");
  EXPECT_TRUE(nalvo.WaitUntil([&] { return Cells(nalvo, 1, 1, 2) == "sq"; })) << nalvo.Text();
  nalvo.Type(testsupport::keys::kEscape);
  ASSERT_TRUE(nalvo.WaitUntil([&] { return FrameOf(nalvo, 17, 3, 63, 16) == Frame::kDouble; }))
      << nalvo.Text();
  EXPECT_TRUE(statusShows("Playing")) << nalvo.Text();

  nalvo.Type("s");
  EXPECT_TRUE(statusShows("Stopped")) << nalvo.Text();
  EXPECT_TRUE(nalvo.WaitForText("Playback Stopped", 3s)) << nalvo.Text();
  nalvo.Type("d");  // the first song goes
  EXPECT_TRUE(nalvo.WaitUntil([&] { return RowOf(nalvo, "one.wav") < 0; })) << nalvo.Text();
  nalvo.Type("c");
  EXPECT_TRUE(nalvo.WaitForText("Playlist Cleared", 3s)) << nalvo.Text();
  EXPECT_TRUE(nalvo.WaitUntil([&] { return RowOf(nalvo, "two.wav") < 0; })) << nalvo.Text();
  nalvo.Type("u");
  EXPECT_TRUE(nalvo.WaitForText("Database Updated", 3s)) << nalvo.Text();

  nalvo.Type("q");
  ASSERT_TRUE(nalvo.WaitExit()) << nalvo.Text();
  EXPECT_EQ(nalvo.ExitCode(), 0);
  EXPECT_FALSE(nalvo.Screen().AltScreen());
}

}  // namespace
}  // namespace e2e
