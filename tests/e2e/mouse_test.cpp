// The mouse on the main screen, as a terminal reports it (SGR reports written into the
// pseudo-terminal): a click selects a row of the table and a double click plays it, the wheel
// scrolls, the navigation bar navigates and the status bar's bar seeks; while the search bar
// has the focus the mouse does nothing. Reporting is on while the screen runs and off again
// on every way out; MOUSE = false never switches it on.

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "e2e/e2e_support.h"
#include "support/fake_mpd.h"
#include "support/nalvo_session.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;
using testsupport::PtyTerminal;

constexpr std::string_view kMouseOn1000 = "\x1b[?1000h";
constexpr std::string_view kMouseOn1006 = "\x1b[?1006h";
constexpr std::string_view kMouseOff1000 = "\x1b[?1000l";
constexpr std::string_view kMouseOff1006 = "\x1b[?1006l";

// On 80×24: the navigation bar's entries on rows 4 to 7, the bar of the status bar in
// columns 2 to 77 of row 22; the main table shows 12 rows.
constexpr int kNavbarFirstRow = 4;
constexpr int kBarRow = 22;
constexpr int kBarX = 2;
constexpr int kBarWidth = 76;
constexpr int kTimeX = kBarX + 28;

// What the terminal sends for a press (and its release) of `button` at cell (x, y), counted
// from 0; a wheel notch is a press of its own button (64 up, 65 down).
std::string Report(int button, int x, int y, char final) {
  return "\x1b[<" + std::to_string(button) + ";" + std::to_string(x + 1) + ";" +
         std::to_string(y + 1) + final;
}
std::string Click(int x, int y) {
  return Report(0, x, y, 'M') + Report(0, x, y, 'm');
}
std::string WheelDown(int x, int y) {
  return Report(65, x, y, 'M');
}

// Fifteen 200-second songs "Tone 01" to "Tone 15", queued in that order, not playing.
core::Result<void> QueueTones(testsupport::RealMpd& mpd) {
  std::vector<LongSong> songs;
  for (int i = 1; i <= 15; ++i) {
    const std::string n = (i < 10 ? "0" : "") + std::to_string(i);
    songs.push_back(
        {"Long/" + n + ".wav", {.title = "Tone " + n, .artist = "Test Tones", .album = "Tones"}});
  }
  return AddLongSongs(mpd, songs, {"add Long", "repeat 0", "random 0"});
}

// The row of the table's selection: its first cell shows black on the title's green.
int SelectedLine(const PtyTerminal& nalvo) {
  for (int y = kTableY; y < kTableY + 12; ++y) {
    if (nalvo.Cell(kTableX, y).background == Palette(2)) return y;
  }
  return -1;
}

Condition SelectionOn(const PtyTerminal& nalvo, int y) {
  return {"the selection on row " + std::to_string(y),
          [&nalvo, y] { return SelectedLine(nalvo) == y; }};
}

bool Plays(const testsupport::RealMpd& mpd, const std::string& file) {
  auto song = mpd.Command("currentsong");
  return song && song->find("file: " + file + "\n") != std::string::npos;
}

// Every "on" sequence was written, and each "off" after the last "on".
void ExpectSwitchedOnThenOff(const PtyTerminal& nalvo) {
  const std::string& out = nalvo.Output();
  for (auto [on, off] : {std::pair{kMouseOn1000, kMouseOff1000}, {kMouseOn1006, kMouseOff1006}}) {
    const auto lastOn = out.rfind(on);
    ASSERT_NE(lastOn, std::string::npos) << on.substr(1);
    EXPECT_NE(out.find(off, lastOn), std::string::npos) << off.substr(1);
  }
  EXPECT_FALSE(nalvo.Screen().MouseReporting());
}

TEST(Mouse, SelectsPlaysScrollsNavigatesAndSeeks) {
  auto session = StartSession({.prepare = QueueTones});
  ASSERT_TRUE(session) << session.error().message;
  PtyTerminal& nalvo = *(*session)->nalvo;
  const testsupport::RealMpd& mpd = *(*session)->mpd;
  ASSERT_TRUE(WaitFrame(nalvo, {OnScreen(nalvo, "Tone 01"), SelectionOn(nalvo, kTableY)}));
  EXPECT_TRUE(nalvo.Screen().MouseReporting());

  // A click selects the row under it.
  nalvo.Type(Click(kTableX + 3, kTableY + 1));
  ASSERT_TRUE(nalvo.WaitUntil([&] { return SelectedLine(nalvo) == kTableY + 1; })) << nalvo.Text();

  // A wheel notch scrolls three rows, and the selection moves along with them.
  nalvo.Type(WheelDown(kTableX + 3, kTableY + 5));
  ASSERT_TRUE(
      WaitFrame(nalvo, {OnRow(nalvo, "Tone 04", kTableY), OnRow(nalvo, "Tone 05", kTableY + 1),
                        SelectionOn(nalvo, kTableY + 1)}));

  // A double click plays the row it lands on.
  nalvo.Type(Click(kTableX + 3, kTableY + 2) + Click(kTableX + 3, kTableY + 2));
  ASSERT_TRUE(nalvo.WaitUntil([&] { return Plays(mpd, "Long/06.wav"); })) << nalvo.Text();
  ASSERT_TRUE(nalvo.WaitForText("Tone 06 - Test Tones")) << nalvo.Text();

  // A click on the middle cell of the bar seeks to the middle of the song.
  ASSERT_TRUE(Commands(mpd, {"pause 1"}));
  ASSERT_TRUE(nalvo.WaitForText("Paused")) << nalvo.Text();
  nalvo.Type(Click(kBarX + kBarWidth / 2, kBarRow));
  ASSERT_TRUE(nalvo.WaitUntil([&] {
    return Cells(nalvo, kTimeX, kBarRow, 19) == "01:40/03:20(50.00%)";
  })) << nalvo.Text();

  // The navigation bar: "Files" shows the library's top folders, "PlayList" the queue again,
  // from its top.
  nalvo.Type(Click(4, kNavbarFirstRow + 1));
  ASSERT_TRUE(
      WaitFrame(nalvo, {OnScreen(nalvo, "Aurora Fields"), OnScreen(nalvo, "Tone 01", false)}));
  nalvo.Type(Click(4, kNavbarFirstRow));
  ASSERT_TRUE(WaitFrame(nalvo, {OnRow(nalvo, "Tone 01", kTableY), SelectionOn(nalvo, kTableY)}));

  // With the search bar focused a click does nothing: the selection stays where it was.
  nalvo.Type(Click(kTableX + 3, kTableY + 1));
  ASSERT_TRUE(WaitFrame(nalvo, {SelectionOn(nalvo, kTableY + 1)}));
  nalvo.Type("?");
  nalvo.Type(Click(kTableX + 3, kTableY + 4));
  nalvo.Type("Qx");
  ASSERT_TRUE(WaitFrame(nalvo, {{"\"Qx\" in the search bar",
                                 [&] { return nalvo.Row(1).find("Qx") != std::string::npos; }},
                                SelectionOn(nalvo, kTableY + 1)}));
  nalvo.Type(testsupport::keys::kEscape);

  ExpectQuitsOnCtrlC(nalvo);
  ExpectSwitchedOnThenOff(nalvo);
}

// Ctrl-C, and every signal whose default action ends the program, give the terminal back
// with mouse reporting off; a signal still ends the program as it would have.
TEST(Mouse, ReportingIsOffAgainAfterCtrlCAndEveryEndingSignal) {
  for (const int signo : {0, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU, SIGXFSZ, SIGVTALRM,
                          SIGPROF, SIGRTMIN + 2}) {
    SCOPED_TRACE(signo == 0 ? std::string("Ctrl-C") : "signal " + std::to_string(signo));
    testsupport::FakeMpd mpd;
    testsupport::NalvoHome home;
    auto nalvo = StartOnIdleServer(mpd, home, "volume: 50\nrepeat: 0\nrandom: 0\nstate: stop\n");
    ASSERT_TRUE(nalvo->WaitForText("Volume: 50")) << nalvo->Text();
    EXPECT_TRUE(nalvo->Screen().MouseReporting());
    if (signo != 0) {
      nalvo->Signal(signo);
      ASSERT_TRUE(nalvo->WaitExit()) << nalvo->Text();
      EXPECT_EQ(nalvo->TermSignal(), signo);
    } else {
      nalvo->Type(testsupport::keys::Ctrl('c'));
      ASSERT_TRUE(nalvo->WaitExit()) << nalvo->Text();
      EXPECT_EQ(nalvo->ExitCode(), 0);
    }
    ExpectRestored(*nalvo);
    ExpectSwitchedOnThenOff(*nalvo);
  }
}

// MOUSE = false: reporting is never switched on, and a report a terminal might still send
// is dropped: no key, and no click (the navigation bar keeps its selection).
TEST(Mouse, TheSettingOffNeverSwitchesItOn) {
  testsupport::FakeMpd mpd;
  testsupport::NalvoHome home;
  mpd.OnCommand("listallinfo", "file: a.flac\nTitle: A\nfile: b.flac\nTitle: B\n");
  mpd.OnCommand("status", "volume: 50\nrepeat: 0\nrandom: 0\nstate: stop\n");
  mpd.OnCommand("currentsong", "");
  testsupport::ConnectHomeTo(home, mpd, {"MOUSE = false"});
  auto nalvo = testsupport::StartNalvo(home);
  ASSERT_TRUE(nalvo->WaitForText("Volume: 50")) << nalvo->Text();
  EXPECT_FALSE(nalvo->Screen().MouseReporting());

  const testsupport::EmulatedCell plain = nalvo->Cell(1, kNavbarFirstRow + 2);
  nalvo->Type(Click(4, kNavbarFirstRow + 1));
  EXPECT_TRUE(nalvo->WaitQuiet());
  EXPECT_EQ(nalvo->Cell(1, kNavbarFirstRow + 1).background, plain.background);
  EXPECT_NE(nalvo->Cell(1, kNavbarFirstRow).background, plain.background);
  EXPECT_EQ(nalvo->Output().find(kMouseOn1000), std::string::npos);
  EXPECT_EQ(nalvo->Output().find(kMouseOn1006), std::string::npos);
  ExpectQuitsOnCtrlC(*nalvo);
}

}  // namespace
}  // namespace e2e
