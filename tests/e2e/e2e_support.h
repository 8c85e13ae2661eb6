#pragma once

// What the end-to-end tests of the main screen share: waiting for a frame that shows all
// a check expects, reading boxes and spans of cells off the emulated screen, a long song for
// the status bar (the fixture songs last a fraction of a second), and nalvo started on a real
// mpd in one call.
//
// Plain functions and one owning record; one test thread uses them.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/error.h"
#include "support/fake_mpd.h"
#include "support/nalvo_process.h"
#include "support/pty_terminal.h"
#include "support/real_mpd.h"
#include "support/silent_wav.h"
#include "term/color.h"

namespace e2e {

// The text of `width` cells of row `y` from column `x`, as the user reads it (the right
// half of a wide character adds nothing).
std::string Cells(const testsupport::PtyTerminal& terminal, int x, int y, int width);

// The main table's first inner cell on every screen size: after the navigation bar's
// column, the table's border and its padding of one.
inline constexpr int kTableX = 17 + 2;
inline constexpr int kTableY = 3 + 2;

// One thing a frame must show, named for the report when none shows it.
struct Condition {
  std::string what;
  std::function<bool()> holds;
};

// Reads the program's output until one whole frame meets every condition, so that a check
// never reads a frame half drawn nor passes on parts of two. At the deadline, a failure that
// names the conditions the last frame did not meet, followed by its text.
testing::AssertionResult WaitFrame(testsupport::PtyTerminal& terminal,
                                   const std::vector<Condition>& conditions,
                                   std::chrono::milliseconds timeout = testsupport::kPtyTimeout);

// The ASCII `text` in the cells from (x, y), each in palette colour `foreground` on the
// terminal's background, bold or not.
Condition Span(const testsupport::PtyTerminal& terminal, int x, int y, const std::string& text,
               int foreground, bool bold);

// `text` somewhere on the screen (`shown`), or nowhere on it.
Condition OnScreen(const testsupport::PtyTerminal& terminal, const std::string& text,
                   bool shown = true);

// `width` cells of row `y` from column `x` read `text`, as Cells reads them.
Condition CellsShow(const testsupport::PtyTerminal& terminal, int x, int y, int width,
                    const std::string& text);

// The first row whose text contains `text` is `row` (-1: no row), as RowOf finds it.
Condition OnRow(const testsupport::PtyTerminal& terminal, const std::string& text, int row);

// The main table's screen row `y` starts with the ASCII `text`, in palette colour `colour`, or
// selected: black on that colour.
Condition RowStarts(const testsupport::PtyTerminal& terminal, int y, const std::string& text,
                    int colour, bool selected);

// Whether any notification box is up: a black patch in rows 1 to 3, right of the
// navigation bar's column.
bool AnyNotice(const testsupport::PtyTerminal& terminal);

// Whether the newest notification box says the ASCII `text`: it lies on top, so its whole
// text shows where a box of that length puts it.
bool NoticeSays(const testsupport::PtyTerminal& terminal, const std::string& text);

// Expects the terminal as the shell had it: the normal screen, a visible cursor, line
// editing and echo.
void ExpectRestored(const testsupport::PtyTerminal& terminal);

// Expects the program ended as it does for a server lost for good: status 1 (not a signal),
// the terminal restored, "Error Retrieving Current Song" in red on it and the reason
// ("nalvo: ...") on the next line.
void ExpectEndedForALostServer(const testsupport::PtyTerminal& terminal);

// Types Ctrl-C and expects the program to end with status 0 (so that a fault a sanitizer
// reports on the way out fails the test).
void ExpectQuitsOnCtrlC(testsupport::PtyTerminal& terminal);

// The first row whose text contains `text`, or -1.
int RowOf(const testsupport::PtyTerminal& terminal, const std::string& text);

// How the box of the given outer rectangle is framed. Only the corners, both sides and the
// bottom edge are read: the top edge may carry a title.
enum class Frame { kNone, kSingle, kDouble };
Frame FrameOf(const testsupport::PtyTerminal& terminal, int x, int y, int width, int height);

// Palette colour `index`, as the toolkit's colour names pick them (green 2, purple 5, ...).
inline term::Color Palette(int index) {
  return term::Color::Palette(static_cast<std::uint8_t>(index));
}

// nalvo on the screen of an emulated terminal, talking to a real mpd that serves the fixture
// library. Owns all three; the terminal goes first, so nalvo never outlives its server.
struct Session {
  std::unique_ptr<testsupport::RealMpd> mpd;
  testsupport::NalvoHome home;
  std::unique_ptr<testsupport::PtyTerminal> nalvo;
};

struct SessionOptions {
  int cols = 80;
  int rows = 24;
  // Raw mpd configuration lines, as RealMpd::Options::extraConfig.
  std::vector<std::string> mpdConfig{};
  // Runs against the server before nalvo starts: fill the queue, set the modes, play.
  std::function<core::Result<void>(testsupport::RealMpd&)> prepare{};
  // More lines of nalvo's configuration (TOML).
  std::vector<std::string> config{};
  // nalvo's environment, as PtyOptions::env; and the pixel size of a cell, as PtyOptions.
  std::map<std::string, std::optional<std::string>> env{};
  int cellWidth = 0;
  int cellHeight = 0;
  // What the terminal answers besides the emulator's own, as PtyOptions::answers.
  std::vector<std::pair<std::string, std::string>> answers{};
  bool silent = false;           // as PtyOptions::silent
  std::size_t addressSpace = 0;  // as PtyOptions::addressSpace
  // The library is listed beside the first frame: unless told not to, the session starts
  // once it is in (the folders shown, then the queue again), as a user who had a look at the
  // folders first, so that a test's first key that needs the library is never refused.
  bool waitForLibrary = true;
};

// Starts the server, runs `prepare`, starts nalvo and waits until its screen is up (and its
// library is in, see SessionOptions::waitForLibrary).
core::Result<std::unique_ptr<Session>> StartSession(SessionOptions options = {});

// Shows the file view until the library is in (the loading line gone, some folder or song
// shown in its place), then the queue again. Fails naming what the last frame lacked.
testing::AssertionResult WaitForLibrary(testsupport::PtyTerminal& terminal);

// Sends each line to `mpd` in turn; the first failure names its line.
core::Result<void> Commands(const testsupport::RealMpd& mpd, const std::vector<std::string>& lines);

// A song a real mpd can play for a while (the fixture songs last a fraction of a second).
struct LongSong {
  std::string path;  // in the music directory
  testsupport::WavTags tags{};
};

// Writes each song as 200 seconds of silence, rescans the library, then sends `commands`.
core::Result<void> AddLongSongs(testsupport::RealMpd& mpd, const std::vector<LongSong>& songs,
                                const std::vector<std::string>& commands = {});

// Writes "Many/Track 01" to "Many/Track 40", titled like their files, by one artist
// ("Many Artist"), on one album ("Many"), and rescans the library: a folder longer than the
// main table.
core::Result<void> AddManyTracks(testsupport::RealMpd& mpd);
// AddManyTracks, then the forty songs queued in order.
core::Result<void> QueueManyTracks(testsupport::RealMpd& mpd);

// Scripts `mpd` as an idle server with one song in its library, an empty queue and `status`
// as its status reply, and starts nalvo against it in a private home (kept in `home`).
std::unique_ptr<testsupport::PtyTerminal> StartOnIdleServer(testsupport::FakeMpd& mpd,
                                                            const testsupport::NalvoHome& home,
                                                            std::string status);

}  // namespace e2e
