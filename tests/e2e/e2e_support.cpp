/*
 * Helpers that end-to-end tests use to read the emulated terminal and to drive a real or scripted
 * mpd. A Condition pairs a readable description with a predicate over the live screen. WaitFrame
 * passes all of them to PtyTerminal::WaitUntil as one predicate, so they must all hold at the same
 * time. On timeout it names the ones failing at that moment. StartSession builds a Session in
 * order: server, `prepare`, configured home, then nalvo, then waits for the first frame and, by
 * default, for the library. Predicates capture the terminal by reference, so a Condition must not
 * outlive its terminal.
 */
#include "e2e/e2e_support.h"

#include <gtest/gtest.h>
#include <termios.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string_view>
#include <utility>

#include "core/utf8.h"
#include "support/library_builder.h"
#include "support/nalvo_session.h"

namespace e2e {

namespace {

// The glyphs are in the order FramedWith indexes them: the four corners, then the horizontal line,
// then the vertical line.
constexpr char32_t kSingle[] = {U'┌', U'┐', U'└', U'┘', U'─', U'│'};
constexpr char32_t kDouble[] = {U'╔', U'╗', U'╚', U'╝', U'═', U'║'};

// Whether every border cell of the rectangle (top edge left out) shows the glyph of `set`:
// corners in the order top-left, top-right, bottom-left, bottom-right, then the horizontal
// and the vertical line.
bool FramedWith(const testsupport::PtyTerminal& terminal, const char32_t (&set)[6], int x, int y,
                int width, int height) {
  // `right` and `bottom` are inclusive: a box at x=2 with width 5 has its right edge at column 6.
  const int right = x + width - 1;
  const int bottom = y + height - 1;
  // The glyph is encoded as UTF-8 because cell text is compared as a byte string.
  const auto is = [&](int cx, int cy, char32_t glyph) {
    std::string text;
    core::AppendUtf8(text, glyph);
    return terminal.Cell(cx, cy).text == text;
  };
  // Corners are checked first; the loops below start one cell in and stop one short, so they skip
  // the corners.
  if (!is(x, y, set[0]) || !is(right, y, set[1]) || !is(x, bottom, set[2]) ||
      !is(right, bottom, set[3]))
    return false;
  // Only the bottom edge is walked; the top edge is never read because it may carry a title.
  for (int cx = x + 1; cx < right; ++cx)
    if (!is(cx, bottom, set[4])) return false;
  for (int cy = y + 1; cy < bottom; ++cy)
    if (!is(x, cy, set[5]) || !is(right, cy, set[5])) return false;
  return true;
}

}  // namespace

// The result's byte length need not equal `width`: each multi-byte glyph adds several bytes.
std::string Cells(const testsupport::PtyTerminal& terminal, int x, int y, int width) {
  std::string out;
  for (int cx = x; cx < x + width; ++cx) out += terminal.Cell(cx, y).text;
  return out;
}

testing::AssertionResult WaitFrame(testsupport::PtyTerminal& terminal,
                                   const std::vector<Condition>& conditions,
                                   std::chrono::milliseconds timeout) {
  // WaitUntil calls this after each read of output, so every condition is judged against the same
  // screen state.
  const auto all = [&] {
    return std::all_of(conditions.begin(), conditions.end(),
                       [](const Condition& condition) { return condition.holds(); });
  };
  if (terminal.WaitUntil(all, timeout)) return testing::AssertionSuccess();
  testing::AssertionResult failure = testing::AssertionFailure();
  failure << "no frame met every condition; the last one failed:";
  // The conditions are evaluated again after the deadline to list the ones failing now, so the
  // report reflects the final frame only.
  for (const Condition& condition : conditions)
    if (!condition.holds()) failure << "\n  " << condition.what;
  return failure << "\n" << terminal.Text();
}

Condition Span(const testsupport::PtyTerminal& terminal, int x, int y, const std::string& text,
               int foreground, bool bold) {
  std::ostringstream what;
  what << "\"" << text << "\" at " << x << "," << y << " in colour " << foreground
       << (bold ? ", bold" : "");
  // Text and numbers are captured by copy; only the terminal is held by reference.
  return {what.str(), [&terminal, x, y, text, foreground, bold] {
            // Cell count equals byte count only for ASCII text; a multi-byte text would span the
            // wrong number of cells.
            const int width = static_cast<int>(text.size());  // ASCII
            if (Cells(terminal, x, y, width) != text) return false;
            for (int cx = x; cx < x + width; ++cx) {
              const testsupport::EmulatedCell cell = terminal.Cell(cx, y);
              // Every cell must match: one cell in another colour, on a coloured background, or
              // differing in boldness fails the span.
              if (cell.foreground != Palette(foreground) || !cell.background.IsDefault() ||
                  cell.bold != bold)
                return false;
            }
            return true;
          }};
}

Condition OnScreen(const testsupport::PtyTerminal& terminal, const std::string& text, bool shown) {
  return {"\"" + text + (shown ? "\" on the screen" : "\" nowhere on the screen"),
          [&terminal, text, shown] {
            // The found/not-found result is compared with `shown`, so one predicate serves both
            // presence and absence.
            return (terminal.Text().find(text) != std::string::npos) == shown;
          }};
}

Condition CellsShow(const testsupport::PtyTerminal& terminal, int x, int y, int width,
                    const std::string& text) {
  std::ostringstream what;
  what << "\"" << text << "\" at " << x << "," << y;
  return {what.str(),
          [&terminal, x, y, width, text] { return Cells(terminal, x, y, width) == text; }};
}

Condition OnRow(const testsupport::PtyTerminal& terminal, const std::string& text, int row) {
  return {"\"" + text + "\" first on row " + std::to_string(row),
          [&terminal, text, row] { return RowOf(terminal, text) == row; }};
}

Condition RowStarts(const testsupport::PtyTerminal& terminal, int y, const std::string& text,
                    int colour, bool selected) {
  return {"\"" + text + "\" on row " + std::to_string(y) + (selected ? ", selected" : ""),
          [&terminal, y, text, colour, selected] {
            // Only the first cell's colours are checked; the rest of the row is compared by text
            // alone. A selected row uses `colour` as its background and palette 0 as its
            // foreground.
            const testsupport::EmulatedCell cell = terminal.Cell(kTableX, y);
            return Cells(terminal, kTableX, y, static_cast<int>(text.size())) == text &&
                   (selected ? cell.background == Palette(colour) && cell.foreground == Palette(0)
                             : cell.foreground == Palette(colour));
          }};
}

bool AnyNotice(const testsupport::PtyTerminal& terminal) {
  // Rows 1 to 3 from column 20 rightwards are scanned, and any single cell with a palette-0
  // background counts as a box.
  for (int y = 1; y <= 3; ++y)
    for (int x = 20; x < terminal.Screen().Cols(); ++x)
      if (terminal.Cell(x, y).background == Palette(0)) return true;
  return false;
}

bool NoticeSays(const testsupport::PtyTerminal& terminal, const std::string& text) {
  const int n = static_cast<int>(text.size());
  // The text is read on row 2 and ends five columns before the right edge: with 80 columns and a
  // five-letter text, the read covers columns 70 to 74.
  return Cells(terminal, terminal.Screen().Cols() - n - 5, 2, n) == text;
}

void ExpectRestored(const testsupport::PtyTerminal& terminal) {
  EXPECT_FALSE(terminal.Screen().AltScreen());
  EXPECT_TRUE(terminal.Screen().CursorVisible());
  const termios modes = terminal.Modes();
  // ICANON and ECHO both set means the program put the line discipline back into cooked mode.
  EXPECT_TRUE(modes.c_lflag & ICANON);
  EXPECT_TRUE(modes.c_lflag & ECHO);
}

void ExpectEndedForALostServer(const testsupport::PtyTerminal& terminal) {
  EXPECT_EQ(terminal.ExitCode(), 1) << terminal.Text();
  EXPECT_EQ(terminal.TermSignal(), -1) << "ended by a signal";
  ExpectRestored(terminal);
  // The error line may sit on any row; only its position relative to the reason line is fixed.
  const int row = RowOf(terminal, "Error Retrieving Current Song");
  ASSERT_GE(row, 0) << terminal.Text();
  // The byte offset of "Error" in the row's text is used as its column.
  const int x = static_cast<int>(terminal.Row(row).find("Error"));
  EXPECT_EQ(terminal.Cell(x, row).foreground, Palette(1));
  // The check on row + 1 comes before reading that row, so a last-row error fails cleanly instead
  // of reading off the screen.
  ASSERT_LT(row + 1, terminal.Screen().Rows());
  EXPECT_TRUE(terminal.Row(row + 1).starts_with("nalvo: ")) << terminal.Text();
}

void ExpectQuitsOnCtrlC(testsupport::PtyTerminal& terminal) {
  terminal.Type(testsupport::keys::Ctrl('c'));
  // ASSERT makes the helper return before reading an exit code that a still-running process would
  // not have.
  ASSERT_TRUE(terminal.WaitExit()) << terminal.Text();
  EXPECT_EQ(terminal.ExitCode(), 0) << terminal.Text();
}

int RowOf(const testsupport::PtyTerminal& terminal, const std::string& text) {
  // Rows are scanned top to bottom, so the first matching row wins.
  for (int y = 0; y < terminal.Screen().Rows(); ++y)
    if (terminal.Row(y).find(text) != std::string::npos) return y;
  return -1;
}

Frame FrameOf(const testsupport::PtyTerminal& terminal, int x, int y, int width, int height) {
  // The single frame is tried before the double one; a box matching neither gives kNone.
  if (FramedWith(terminal, kSingle, x, y, width, height)) return Frame::kSingle;
  if (FramedWith(terminal, kDouble, x, y, width, height)) return Frame::kDouble;
  return Frame::kNone;
}

core::Result<void> Commands(const testsupport::RealMpd& mpd,
                            const std::vector<std::string>& lines) {
  // Commands are sent in order and stop at the first failure; later lines are never sent.
  for (const std::string& line : lines) {
    if (auto reply = mpd.Command(line); !reply)
      return core::Fail(line + ": " + reply.error().message);
  }
  return {};
}

core::Result<void> AddLongSongs(testsupport::RealMpd& mpd, const std::vector<LongSong>& songs,
                                const std::vector<std::string>& commands) {
  for (const LongSong& song : songs) {
    // All files are written before one Update, so a single rescan picks up every song.
    if (auto written =
            testsupport::WriteSilentWav(mpd.MusicDirectory() / song.path, 200, song.tags);
        !written)
      return written;
  }
  if (auto updated = mpd.Update(); !updated) return updated;
  return Commands(mpd, commands);
}

core::Result<void> AddManyTracks(testsupport::RealMpd& mpd) {
  for (int i = 1; i <= 40; ++i) {
    char title[16];
    // %02d zero-pads the number, "Track 01" to "Track 40", so the names sort in track order.
    std::snprintf(title, sizeof title, "Track %02d", i);
    if (auto written = testsupport::WriteSong(mpd.MusicDirectory(),
                                              {.path = std::string("Many/") + title + ".mp3",
                                               .title = title,
                                               .artist = "Many Artist",
                                               .album = "Many",
                                               .track = i});
        !written)
      return written;
  }
  return mpd.Update();
}

core::Result<void> QueueManyTracks(testsupport::RealMpd& mpd) {
  if (auto added = AddManyTracks(mpd); !added) return added;
  return Commands(mpd, {"add \"Many\""});
}

std::unique_ptr<testsupport::PtyTerminal> StartOnIdleServer(testsupport::FakeMpd& mpd,
                                                            const testsupport::NalvoHome& home,
                                                            std::string status) {
  // Scripted replies: a one-song library, the caller's status, and an empty currentsong, which
  // means nothing is playing.
  mpd.OnCommand("listallinfo", "file: a.flac\nTitle: A\n");
  mpd.OnCommand("status", std::move(status));
  mpd.OnCommand("currentsong", "");
  testsupport::ConnectHomeTo(home, mpd);
  return testsupport::StartNalvo(home);
}

core::Result<std::unique_ptr<Session>> StartSession(SessionOptions options) {
  auto session = std::make_unique<Session>();
  // The server starts first, so `prepare` and nalvo's configuration have a running mpd to point
  // at.
  auto mpd = testsupport::StartFixtureMpd(std::move(options.mpdConfig));
  if (!mpd) return std::unexpected(mpd.error());
  // If a later step fails, the early return destroys `session`, and the server goes down with it.
  session->mpd = std::move(*mpd);
  // `prepare` runs before nalvo connects, so nalvo's first frame already shows the prepared queue
  // and play state.
  if (options.prepare) {
    if (auto prepared = options.prepare(*session->mpd); !prepared)
      return std::unexpected(prepared.error());
  }
  testsupport::ConnectHomeTo(session->home, *session->mpd, options.config);
  session->nalvo = testsupport::StartNalvo(
      session->home, testsupport::PtyOptions{.cols = options.cols,
                                             .rows = options.rows,
                                             .cellWidth = options.cellWidth,
                                             .cellHeight = options.cellHeight,
                                             .env = std::move(options.env),
                                             .answers = std::move(options.answers),
                                             .silent = options.silent,
                                             .addressSpace = options.addressSpace});
  // The first frame: the navigation bar and the status bar's line.
  if (auto up = WaitFrame(*session->nalvo, {OnScreen(*session->nalvo, "PlayList"),
                                            OnScreen(*session->nalvo, "Volume:")});
      !up)
    return core::Fail(std::string("nalvo drew no screen: ") + up.message());
  // Without waitForLibrary, the session is returned as soon as the navigation and status bars
  // show.
  if (!options.waitForLibrary) return session;
  if (auto in = WaitForLibrary(*session->nalvo); !in)
    return core::Fail(std::string("nalvo listed no library: ") + in.message());
  return session;
}

testing::AssertionResult WaitForLibrary(testsupport::PtyTerminal& terminal) {
  // The "2" key opens the file view. The library counts as loaded once the loading line is gone
  // and the table's first inner cell is no longer blank.
  terminal.Type("2");
  auto in = WaitFrame(terminal, {OnScreen(terminal, "Loading library", false),
                                 {"an entry in the file view", [&terminal] {
                                    return Cells(terminal, kTableX, kTableY, 1) != " ";
                                  }}});
  if (!in) return in;
  // The "1" key returns to the queue, and WaitQuiet lets that frame finish before the caller reads
  // the screen.
  terminal.Type("1");
  // The queue's frame follows the key at once; nothing else moves meanwhile.
  terminal.WaitQuiet();
  return testing::AssertionSuccess();
}

}  // namespace e2e
