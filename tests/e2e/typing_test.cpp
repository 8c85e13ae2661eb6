// While the user types in the search bar, on a real server, the keys stay text whatever
// else happens on the screen; and what the terminal sends besides keys (answers that come
// late and in pieces, as over a slow line, legacy mouse reports, strings nobody asked for)
// is neither text there nor a command on the queue.

#include <gtest/gtest.h>

#include <string>

#include "e2e/e2e_support.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;
using testsupport::PtyTerminal;

Condition BarFocused(const PtyTerminal& nalvo) {
  return {"the search bar focused", [&nalvo] { return Cells(nalvo, 0, 1, 1) == "║"; }};
}
// The first four cells of the search bar's text.
Condition BarShows(const PtyTerminal& nalvo, const std::string& text) {
  return CellsShow(nalvo, 1, 1, 4, text);
}

// Writes `first`, then `rest` once 150 ms have passed: much longer than a lone Escape waits.
void TypeLate(PtyTerminal& nalvo, const std::string& first, const std::string& rest) {
  nalvo.Type(first);
  nalvo.WaitQuiet(150ms);
  nalvo.Type(rest);
}

// A legacy (X10) press and release at cell (x, y), counted from 0: each value plus 33.
std::string X10Click(int x, int y) {
  const std::string cell{static_cast<char>(x + 33), static_cast<char>(y + 33)};
  return "\x1b[M " + cell + "\x1b[M#" + cell;
}

// A box that comes and goes while the bar has the focus leaves it there: the letters typed
// meanwhile are text in the bar, not commands ("c" would clear the queue, "d" remove a song).
TEST(Typing, ABoxLeavesTheKeysWithTheSearchBar) {
  auto session = StartSession({.prepare = QueueManyTracks});
  ASSERT_TRUE(session) << session.error().message;
  PtyTerminal& nalvo = *(*session)->nalvo;
  const testsupport::RealMpd& mpd = *(*session)->mpd;
  const Condition barFocused = BarFocused(nalvo);
  const auto barShows = [&](const std::string& text) { return BarShows(nalvo, text); };

  // A blank search is refused with a box, and the text stays for the user to mend.
  nalvo.Type("? ");
  ASSERT_TRUE(WaitFrame(nalvo, {barFocused, barShows("    ")}));
  nalvo.Type(testsupport::keys::kEnter);
  ASSERT_TRUE(WaitFrame(nalvo, {OnScreen(nalvo, "Could Not Retrieve the Results"), barFocused}));
  nalvo.Type("c");
  ASSERT_TRUE(WaitFrame(nalvo, {barShows(" c  "), barFocused}));
  // The box goes again, and the bar keeps the keys.
  ASSERT_TRUE(WaitFrame(nalvo, {OnScreen(nalvo, "Could Not Retrieve the Results", false)}, 3s));
  nalvo.Type("d");
  ASSERT_TRUE(WaitFrame(nalvo, {barShows(" cd "), barFocused}));

  EXPECT_NE(mpd.Command("status").value_or("").find("playlistlength: 40\n"), std::string::npos);
  ExpectQuitsOnCtrlC(nalvo);
}

TEST(Typing, TerminalRepliesNeitherRunNorShowAsText) {
  auto session = StartSession({.prepare = QueueManyTracks});
  ASSERT_TRUE(session) << session.error().message;
  PtyTerminal& nalvo = *(*session)->nalvo;
  const testsupport::RealMpd& mpd = *(*session)->mpd;
  ASSERT_TRUE(WaitFrame(nalvo, {OnScreen(nalvo, "Track 01")}));

  // On the queue, where "c" clears it, "q" quits, "r" toggles repeat and "s" stops.
  TypeLate(nalvo, "\x1b[?62;4", "c");  // the device attributes, their end late
  TypeLate(nalvo, "\x1b", "[?62;4c");  // ... cut after the ESC
  TypeLate(nalvo, "\x1b_Gi=31;OK\x1b", "\\");
  nalvo.Type(X10Click(66, 0) + X10Click(80, 0));  // 'c' and 'q' as columns
  nalvo.Type("\x1b_" + std::string(9000, 'c') + "\x1b\\");
  nalvo.Type("\x1b]11;rgb:0000/0000/0000\x1b\\");
  // The keys after them are keys: the search bar opens and takes the text.
  nalvo.Type("?Qx");
  ASSERT_TRUE(
      WaitFrame(nalvo, {BarFocused(nalvo), BarShows(nalvo, "Qx  "), OnScreen(nalvo, "Track 01")}));
  const std::string status = mpd.Command("status").value_or("");
  EXPECT_NE(status.find("playlistlength: 40\n"), std::string::npos) << status;
  EXPECT_NE(status.find("repeat: 0\n"), std::string::npos) << status;
  EXPECT_NE(status.find("state: stop\n"), std::string::npos) << status;

  // In the search bar nothing of them is typed.
  TypeLate(nalvo, "\x1b[?62;4", "c");
  TypeLate(nalvo, "\x1b_Gi=31;OK", "\x1b\\");
  nalvo.Type("\x1b_" + std::string(9000, 'c') + "\x1b\\");
  nalvo.Type("y");
  ASSERT_TRUE(WaitFrame(nalvo, {BarFocused(nalvo), BarShows(nalvo, "Qxy ")}));
  EXPECT_TRUE(nalvo.Running());
  ExpectQuitsOnCtrlC(nalvo);
}

}  // namespace
}  // namespace e2e
