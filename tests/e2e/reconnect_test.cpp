// A session that survives the server: mpd restarted under a running nalvo (the reconnecting
// line, keys that need the server refused, then the same queue and player), mpd gone for good
// (the program ends as it always did once RECONNECT_SECONDS are over, or at once with 0), and
// a connection the server closed for being idle, which costs the user nothing.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "e2e/e2e_support.h"
#include "support/nalvo_session.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testsupport::PtyTerminal;
using testsupport::RealMpd;

constexpr const char* kReconnecting = "Connection lost, reconnecting...";
// Wide enough for the reconnecting line with its reason.
constexpr int kCols = 120;
constexpr int kRows = 30;
constexpr int kStatusRow = kRows - 5;

// A server that plays the first of two long songs.
core::Result<void> PlayTwoLongSongs(RealMpd& mpd) {
  return AddLongSongs(mpd,
                      {{"Long/one.wav", {"Long One", "Test Tones", "Silence"}},
                       {"Long/two.wav", {"Long Two", "Test Tones", "Silence"}}},
                      {"add \"Long/one.wav\"", "add \"Long/two.wav\"", "play 0"});
}

Condition StatusShows(const PtyTerminal& nalvo, const std::string& text, bool shown = true) {
  return {"\"" + text + (shown ? "\" on" : "\" not on") + " the status line",
          [&nalvo, text, shown] {
            return (nalvo.Row(kStatusRow).find(text) != std::string::npos) == shown;
          }};
}

// The queue's two songs in its first two rows.
std::vector<Condition> TheQueue(const PtyTerminal& nalvo) {
  return {OnRow(nalvo, "Long One", kTableY), OnRow(nalvo, "Long Two", kTableY + 1)};
}

std::vector<Condition> With(std::vector<Condition> conditions, std::vector<Condition> more) {
  conditions.insert(conditions.end(), more.begin(), more.end());
  return conditions;
}

// Reads the program's frames until `until`, while the server stays as it is.
void WaitUntilTime(PtyTerminal& nalvo, Clock::time_point until) {
  nalvo.WaitUntil([until] { return Clock::now() >= until; }, 60s);
}

// mpd stopped, then started again `downFor` later: meanwhile the status line says so with the
// reason, the queue stays, and keys that need the server are refused with a notice; then the
// same queue plays on, the status line as it was. Also with a server that wants a password,
// which the new connections give first.
TEST(Reconnect, ARestartedServerIsFoundAgain) {
  struct Case {
    const char* name;
    std::chrono::milliseconds downFor;
    std::string password;
  };
  const Case cases[] = {
      {"down for a second", 1s, ""},
      {"down for five seconds", 5s, ""},
      {"down for a second, with a password", 1s, "s3cret"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto mpd = testsupport::StartFixtureMpd(RealMpd::Options{.password = c.password});
    ASSERT_TRUE(mpd) << mpd.error().message;
    ASSERT_TRUE(PlayTwoLongSongs(**mpd));
    testsupport::NalvoHome home;
    std::vector<std::string> config;
    if (!c.password.empty()) config.push_back("MPD_PASSWORD = \"" + c.password + "\"");
    testsupport::ConnectHomeTo(home, **mpd, config);
    auto nalvo = testsupport::StartNalvo(home, {.cols = kCols, .rows = kRows});
    ASSERT_TRUE(WaitFrame(*nalvo, With(TheQueue(*nalvo), {StatusShows(*nalvo, "[ Playing ")})));

    const auto stopped = Clock::now();
    (*mpd)->Stop();
    ASSERT_TRUE(WaitFrame(
        *nalvo, With(TheQueue(*nalvo), {StatusShows(*nalvo, kReconnecting),
                                        StatusShows(*nalvo, (*mpd)->PortText())})));
    // The play key and the folder view both need the server: refused, nothing changes.
    for (const char* key : {"p", "2"}) {
      nalvo->Type(key);
      ASSERT_TRUE(WaitFrame(*nalvo, With(TheQueue(*nalvo),
                                         {StatusShows(*nalvo, kReconnecting),
                                          {"the notice", [&] {
                                             return NoticeSays(*nalvo, "Not Connected to MPD");
                                           }}})))
          << key;
    }

    WaitUntilTime(*nalvo, stopped + c.downFor);
    ASSERT_TRUE((*mpd)->Resume());
    EXPECT_TRUE(WaitFrame(*nalvo, With(TheQueue(*nalvo),
                                       {StatusShows(*nalvo, "[ Playing "),
                                        StatusShows(*nalvo, kReconnecting, false),
                                        OnScreen(*nalvo, "Long One - Test Tones")})));
    // Still the same program, with the server's changes followed again.
    ASSERT_TRUE((*mpd)->Command("random 1"));
    EXPECT_TRUE(WaitFrame(*nalvo, {StatusShows(*nalvo, "Shuffle: On")}));
    ExpectQuitsOnCtrlC(*nalvo);
    ExpectRestored(*nalvo);
  }
}

// A server that does not come back ends the program as a lost server always did, once the
// seconds allowed are over (or at once with none): the terminal restored, the red line, the
// reason, status 1.
TEST(Reconnect, AServerGoneForGoodEndsTheProgram) {
  struct Case {
    const char* name;
    std::string setting;
    bool reconnecting;  // whether the reconnecting line shows before the end
  };
  const Case cases[] = {
      {"after RECONNECT_SECONDS", "RECONNECT_SECONDS = 2", true},
      {"at once with 0", "RECONNECT_SECONDS = 0", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto session =
        StartSession({.cols = kCols, .rows = kRows, .prepare = PlayTwoLongSongs, .config = {c.setting}});
    ASSERT_TRUE(session) << session.error().message;
    PtyTerminal& nalvo = *(*session)->nalvo;
    ASSERT_TRUE(WaitFrame(nalvo, With(TheQueue(nalvo), {StatusShows(nalvo, "[ Playing ")})));

    const auto stopped = Clock::now();
    (*session)->mpd->Stop();
    ASSERT_TRUE(nalvo.WaitExit(3s)) << nalvo.Text();
    EXPECT_LT(Clock::now() - stopped, 3s);
    ExpectEndedForALostServer(nalvo);
    EXPECT_EQ(nalvo.Output().find(kReconnecting) != std::string::npos, c.reconnecting);
  }
}

// mpd closes a connection that stays silent for its connection_timeout. While the player is
// paused the shared connection says nothing (changes come on the watcher's connection, which
// the server never times out), so each key after a long pause meets a closed connection: it
// is opened again and the key works, without a word to the user.
TEST(Reconnect, AConnectionClosedForBeingIdleCostsNothing) {
  auto session = StartSession(
      {.cols = kCols,
       .rows = kRows,
       .mpdConfig = {"connection_timeout \"3\"",
                     "audio_output {\n  type \"null\"\n  name \"soft\"\n"
                     "  mixer_type \"software\"\n}"},
       .prepare = [](RealMpd& mpd) -> core::Result<void> {
         if (auto playing = PlayTwoLongSongs(mpd); !playing) return playing;
         return Commands(mpd, {"pause 1", "setvol 70"});
       }});
  ASSERT_TRUE(session) << session.error().message;
  PtyTerminal& nalvo = *(*session)->nalvo;
  ASSERT_TRUE(WaitFrame(nalvo, With(TheQueue(nalvo), {StatusShows(nalvo, "[ Paused ")})));

  struct Step {
    const char* key;
    std::vector<Condition> then;
  };
  const Step steps[] = {
      {"2",
       {OnScreen(nalvo, "Aurora Fields"),
        {"the top-level song by its title", [&] {
           return RowOf(nalvo, "Top Level Tune") >= kTableY &&
                  RowOf(nalvo, "Top Level Tune.flac") == -1;
         }}}},
      {"z", {StatusShows(nalvo, "Shuffle: On")}},
      {"=", {StatusShows(nalvo, "Volume: 80")}},
      {"p", {StatusShows(nalvo, "[ Playing ")}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.key);
    // Well past the server's connection_timeout, with nothing sent meanwhile.
    WaitUntilTime(nalvo, Clock::now() + 5s);
    nalvo.Type(step.key);
    EXPECT_TRUE(WaitFrame(nalvo, step.then));
  }
  EXPECT_EQ(nalvo.Output().find(kReconnecting), std::string::npos);
  EXPECT_EQ(nalvo.Output().find("Could"), std::string::npos) << "no command failed";
  ExpectQuitsOnCtrlC(nalvo);
}

}  // namespace
}  // namespace e2e
