// While the user types in the search bar, on a real server, the keys stay text whatever
// else happens on the screen.

#include <gtest/gtest.h>

#include <string>

#include "e2e/e2e_support.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;
using testsupport::PtyTerminal;

// A box that comes and goes while the bar has the focus leaves it there: the letters typed
// meanwhile are text in the bar, not commands ("c" would clear the queue, "d" remove a song).
TEST(Typing, ABoxLeavesTheKeysWithTheSearchBar) {
  auto session = StartSession({.prepare = QueueManyTracks});
  ASSERT_TRUE(session) << session.error().message;
  PtyTerminal& nalvo = *(*session)->nalvo;
  const testsupport::RealMpd& mpd = *(*session)->mpd;
  const Condition barFocused{"the search bar focused",
                             [&] { return Cells(nalvo, 0, 1, 1) == "║"; }};
  const auto barShows = [&](const std::string& text) { return CellsShow(nalvo, 1, 1, 4, text); };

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

}  // namespace
}  // namespace e2e
