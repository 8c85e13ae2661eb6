// Searching, as the user does it on a real server: suggestions while typing in the search
// bar, the grouped result of a library search and what picking its entries does, the live
// filter over the shown folder, and names full of brackets shown whole everywhere. The
// refusals a real server cannot produce on demand come from a scripted one.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <sstream>
#include <string>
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
// The search bar's text row; suggestions start on the row below it, one column in.
constexpr int kBarRow = 1;
constexpr int kSuggestionsRow = 2;
constexpr int kSuggestionWidth = kCols - 2;
constexpr int kTableWidth = kCols - 17;

std::string Padded(const std::string& text, int width) {
  return text + std::string(static_cast<std::size_t>(width) - text.size(), ' ');
}

bool Focused(const PtyTerminal& nalvo, bool searchBar) {
  return searchBar
             ? Cells(nalvo, 0, 1, 1) == "║"
             : FrameOf(nalvo, 17, 3, kTableWidth, nalvo.Screen().Rows() - 8) == Frame::kDouble;
}

bool Highlighted(const PtyTerminal& nalvo, int navbarRow) {
  return nalvo.Cell(1, 4 + navbarRow).background == Palette(15);
}

Condition FocusOn(const PtyTerminal& nalvo, bool searchBar) {
  return {searchBar ? "the search bar focused" : "the table focused",
          [&nalvo, searchBar] { return Focused(nalvo, searchBar); }};
}

// The focused search bar's bottom edge plain: no list of suggestions over it.
Condition NoSuggestions(const PtyTerminal& nalvo) {
  return CellsShow(nalvo, 1, kSuggestionsRow, 5, "═════");
}

// The search bar's first `width` cells blank.
Condition BarEmpty(const PtyTerminal& nalvo, int width) {
  return CellsShow(nalvo, 1, kBarRow, width, std::string(static_cast<std::size_t>(width), ' '));
}

std::string QueueText(const testsupport::RealMpd& mpd) {
  return mpd.Command("playlistinfo").value_or("");
}

// Types `text` into the focused search bar and waits until it shows there.
void TypeIntoBar(PtyTerminal& nalvo, const std::string& text) {
  nalvo.Type(text);
  ASSERT_TRUE(nalvo.WaitUntil([&] {
    return Cells(nalvo, 1, kBarRow, static_cast<int>(text.size())) == text;
  })) << nalvo.Text();
}

TEST(Search, SuggestsWhileTypingAndShowsTheGroupedResult) {
  auto session = StartSession({.prepare = AddManyTracks});
  ASSERT_TRUE(session) << session.error().message;
  PtyTerminal& nalvo = *(*session)->nalvo;
  const testsupport::RealMpd& mpd = *(*session)->mpd;

  nalvo.Type("?");
  ASSERT_TRUE(nalvo.WaitUntil([&] { return Focused(nalvo, true); })) << nalvo.Text();
  // A blank offers nothing: the bar's bottom edge stays a plain border.
  TypeIntoBar(nalvo, " ");
  nalvo.WaitQuiet();
  EXPECT_EQ(Cells(nalvo, 1, kSuggestionsRow, 5), "═════") << nalvo.Text();

  // Forty titles match: ten suggestions, the best first (equal scores: the later name
  // first), each padded to the bar's width less its border.
  nalvo.Type(testsupport::keys::kBackspace);
  TypeIntoBar(nalvo, "Track");
  std::vector<Condition> suggestions;
  for (int i = 0; i < 10; ++i) {
    suggestions.push_back(CellsShow(nalvo, 1, kSuggestionsRow + i, kSuggestionWidth,
                                    Padded("Track " + std::to_string(40 - i), kSuggestionWidth)));
  }
  suggestions.push_back(OnScreen(nalvo, "Track 30", false));
  ASSERT_TRUE(WaitFrame(nalvo, suggestions));

  // Enter takes the highlighted suggestion; the next Enter searches the library: an artist
  // gives its albums and tracks under white headers, the selection on the first entry below
  // the first header, the bar empty, the table focused, "Search" highlighted. (The first
  // Escape closes the suggestions, the second leaves the bar.)
  nalvo.Type(testsupport::keys::kEscape);
  ASSERT_TRUE(WaitFrame(nalvo, {NoSuggestions(nalvo)}));
  nalvo.Type(testsupport::keys::kEscape);
  ASSERT_TRUE(WaitFrame(nalvo, {FocusOn(nalvo, false)}));
  nalvo.Type("?");
  TypeIntoBar(nalvo, "Aurora Fields");
  nalvo.Type(testsupport::keys::kEnter);
  ASSERT_TRUE(WaitFrame(nalvo, {NoSuggestions(nalvo)}));
  nalvo.Type(testsupport::keys::kEnter);
  // Rows: "Artists :", the artist (selected), "Artist Albums :", its three albums (the
  // single without an album first), "Artist Tracks :", its five tracks.
  ASSERT_TRUE(
      WaitFrame(nalvo, {FocusOn(nalvo, false),
                        {"\"Search\" highlighted", [&] { return Highlighted(nalvo, 3); }},
                        BarEmpty(nalvo, 5),
                        Span(nalvo, kTableX, kTableY, "Artists :", 15, true),
                        CellsShow(nalvo, kTableX, kTableY + 1, 13, "Aurora Fields"),
                        {"the artist selected",
                         [&] { return nalvo.Cell(kTableX, kTableY + 1).background == Palette(5); }},
                        Span(nalvo, kTableX, kTableY + 2, "Artist Albums :", 15, true),
                        Span(nalvo, kTableX, kTableY + 4, "High Water", 11, false),
                        Span(nalvo, kTableX + 20, kTableY + 4, "Aurora Fields", 5, false),
                        Span(nalvo, kTableX, kTableY + 6, "Artist Tracks :", 15, true),
                        Span(nalvo, kTableX, kTableY + 8, "Rain", 2, false),
                        Span(nalvo, kTableX + 20, kTableY + 8, "Aurora Fields", 5, false),
                        Span(nalvo, kTableX + 40, kTableY + 8, "High Water", 11, false)}));

  // The selection passes over the headers: five moves down from the artist reach "Rain".
  ASSERT_TRUE(mpd.Command("clear"));
  nalvo.Type("jjjjj");
  ASSERT_TRUE(nalvo.WaitUntil([&] {
    return nalvo.Cell(kTableX, kTableY + 8).background == Palette(2);
  })) << nalvo.Text();
  nalvo.Type("l");  // a track: queued and played
  ASSERT_TRUE(nalvo.WaitForText("Track Added : Rain")) << nalvo.Text();
  EXPECT_NE(QueueText(mpd).find("file: Aurora Fields/High Water/01 Rain.ogg"), std::string::npos);
  EXPECT_NE(mpd.Command("status").value_or("").find("state: play"), std::string::npos);
  ASSERT_TRUE(mpd.Command("stop"));
  nalvo.Type("kkk");  // up to the album "High Water": queued, not played
  ASSERT_TRUE(nalvo.WaitUntil([&] {
    return nalvo.Cell(kTableX, kTableY + 4).background == Palette(11);
  })) << nalvo.Text();
  nalvo.Type("l");
  ASSERT_TRUE(nalvo.WaitForText("Album Added : High Water")) << nalvo.Text();
  EXPECT_NE(QueueText(mpd).find("file: Aurora Fields/High Water/02 Riverbed.mp3"),
            std::string::npos);
  EXPECT_NE(mpd.Command("status").value_or("").find("state: stop"), std::string::npos);

  nalvo.Type("h");
  EXPECT_TRUE(nalvo.WaitForText("Not Allowed in this View")) << nalvo.Text();

  // Escape in the bar leaves the result as it is. No name has two z's, so nothing is
  // suggested and the one Escape leaves the bar.
  nalvo.Type("?");
  TypeIntoBar(nalvo, "zz");
  nalvo.Type(testsupport::keys::kEscape);
  ASSERT_TRUE(WaitFrame(nalvo, {FocusOn(nalvo, false), BarEmpty(nalvo, 2),
                                OnRow(nalvo, "Artist Tracks :", kTableY + 6)}));
  ExpectQuitsOnCtrlC(nalvo);
}

// The rows of the live filter: the titles of the shown matches, top to bottom.
std::vector<std::string> ShownTitles(const PtyTerminal& nalvo) {
  std::vector<std::string> titles;
  for (int y = kTableY; y < kTableY + 18; ++y) {
    const std::string cells = Cells(nalvo, kTableX, y, 8);
    if (cells.starts_with("Track")) titles.push_back(cells);
  }
  return titles;
}

TEST(BufferSearch, FiltersTheShownFolderWhileTheUserTypes) {
  // Tall enough for sixteen rows of matches.
  auto session = StartSession({.rows = 30, .prepare = AddManyTracks});
  ASSERT_TRUE(session) << session.error().message;
  PtyTerminal& nalvo = *(*session)->nalvo;
  const testsupport::RealMpd& mpd = *(*session)->mpd;

  // "l" on a match opens it in the file view and leaves the filter.
  nalvo.Type("2/");
  ASSERT_TRUE(nalvo.WaitUntil([&] { return Focused(nalvo, true); })) << nalvo.Text();
  TypeIntoBar(nalvo, "aur");
  // A frame for "au" may be on the screen before the one for "aur".
  EXPECT_TRUE(WaitFrame(
      nalvo, {OnScreen(nalvo, "Compilations", false), OnRow(nalvo, "Aurora Fields", kTableY)}));
  // Enter hands the keys to the table and keeps the filter.
  nalvo.Type(testsupport::keys::kEnter);
  ASSERT_TRUE(WaitFrame(nalvo, {FocusOn(nalvo, false), OnScreen(nalvo, "Compilations", false)}));
  nalvo.Type("l");
  ASSERT_TRUE(WaitFrame(nalvo, {OnScreen(nalvo, "High Water"), BarEmpty(nalvo, 3)}));

  // A folder's matched characters show blue, bold and italic in its yellow bold name: "w"
  // matches "High Water" best (after a blank), then "Low Tide", which is not selected.
  nalvo.Type("/");
  TypeIntoBar(nalvo, "w");
  const Condition marked{
      "\"Low Tide\" yellow and bold, its \"w\" blue and italic", [&] {
        for (int i = 0; i < 8; ++i) {
          const testsupport::EmulatedCell cell = nalvo.Cell(kTableX + i, kTableY + 1);
          if (cell.foreground != Palette(i == 2 ? 12 : 11) || !cell.bold || cell.italic != (i == 2))
            return false;
        }
        return true;
      }};
  ASSERT_TRUE(WaitFrame(nalvo, {OnRow(nalvo, "Low Tide", kTableY + 1), marked}));
  nalvo.Type(testsupport::keys::kEscape);
  ASSERT_TRUE(WaitFrame(nalvo, {FocusOn(nalvo, false)}));
  nalvo.Type("h");

  // In a folder of forty songs, a pattern they all match shows the sixteen best (equal
  // scores: the later song first), each title's matched characters yellow in green.
  nalvo.Type("h");
  ASSERT_TRUE(nalvo.WaitForText("Compilations")) << nalvo.Text();
  nalvo.Type("/");
  TypeIntoBar(nalvo, "many");
  nalvo.Type(testsupport::keys::kEnter);
  ASSERT_TRUE(nalvo.WaitUntil([&] { return Focused(nalvo, false); })) << nalvo.Text();
  nalvo.Type("l");
  ASSERT_TRUE(WaitFrame(nalvo, {OnRow(nalvo, "Track 01", kTableY)}));
  nalvo.Type("/");
  TypeIntoBar(nalvo, "tr");
  std::vector<std::string> best;
  for (int i = 40; i > 24; --i) best.push_back("Track " + std::to_string(i));
  // In the second title the matched "r" is yellow and italic, the "a" after it green.
  const Condition matchMarked{
      "the second title's \"r\" marked, its \"a\" not", [&] {
        const testsupport::EmulatedCell r = nalvo.Cell(kTableX + 1, kTableY + 1);
        const testsupport::EmulatedCell a = nalvo.Cell(kTableX + 2, kTableY + 1);
        return r.foreground == Palette(11) && r.italic && a.foreground == Palette(2) && !a.italic;
      }};
  EXPECT_TRUE(WaitFrame(
      nalvo,
      {{"the sixteen best titles", [&] { return ShownTitles(nalvo) == best; }}, matchMarked}));
  // Each key filters again.
  nalvo.Type("3");
  const Condition thirteenWithThree{
      "thirteen titles, each with a 3", [&] {
        const std::vector<std::string> titles = ShownTitles(nalvo);
        return titles.size() == 13 &&
               std::all_of(titles.begin(), titles.end(),
                           [](const auto& title) { return title.find('3') != std::string::npos; });
      }};
  ASSERT_TRUE(WaitFrame(nalvo, {thirteenWithThree}));

  // Escape in the table leaves the filter: the whole folder again from its top, the bar empty.
  const auto wholeFolder = [&] {
    return RowOf(nalvo, "Track 01") == kTableY && RowOf(nalvo, "Track 18") == kTableY + 17;
  };
  nalvo.Type(testsupport::keys::kEnter);
  ASSERT_TRUE(nalvo.WaitUntil([&] { return Focused(nalvo, false); })) << nalvo.Text();
  nalvo.Type(testsupport::keys::kEscape);
  ASSERT_TRUE(WaitFrame(nalvo, {{"the whole folder", wholeFolder}, BarEmpty(nalvo, 3)}));

  // "q" in the filter leaves it; the program goes on.
  nalvo.Type("/");
  TypeIntoBar(nalvo, "tr");
  nalvo.Type(testsupport::keys::kEnter);
  ASSERT_TRUE(nalvo.WaitUntil([&] { return Focused(nalvo, false); })) << nalvo.Text();
  nalvo.Type("q");
  ASSERT_TRUE(nalvo.WaitUntil(wholeFolder)) << nalvo.Text();
  EXPECT_TRUE(nalvo.Running());

  // "l" on a matched song queues it at the end, plays it, and shows the folder again.
  ASSERT_TRUE(mpd.Command("clear"));
  nalvo.Type("/");
  TypeIntoBar(nalvo, "track 07");
  nalvo.Type(testsupport::keys::kEnter);
  ASSERT_TRUE(nalvo.WaitUntil([&] { return Focused(nalvo, false); })) << nalvo.Text();
  nalvo.Type("l");
  ASSERT_TRUE(nalvo.WaitUntil(wholeFolder)) << nalvo.Text();
  EXPECT_NE(QueueText(mpd).find("file: Many/Track 07.mp3"), std::string::npos);
  ExpectQuitsOnCtrlC(nalvo);
}

// Names that look like colour tags show as they are, in every view, the status bar and a
// notification; the filter highlights exactly the matched characters inside them.
TEST(Escaping, BracketedNamesShowWholeEverywhere) {
  auto session = StartSession({.prepare = [](testsupport::RealMpd& mpd) {
    return AddLongSongs(
        mpd,
        {{"[red]x/Song [Live].wav",
          {.title = "Song [Live]", .artist = "[blue]Band", .album = "Live [at] Home"}}},
        {"add \"[red]x/Song [Live].wav\"", "play 0"});
  }});
  ASSERT_TRUE(session) << session.error().message;
  PtyTerminal& nalvo = *(*session)->nalvo;

  // The queue and the status bar.
  ASSERT_TRUE(WaitFrame(nalvo, {OnScreen(nalvo, "Song [Live] - [blue]Band"),
                                {"the song's row in the queue", [&] {
                                   const std::string row = nalvo.Row(kTableY);
                                   return row.find("Song [Live]") != std::string::npos &&
                                          row.find("[blue]Band") != std::string::npos &&
                                          row.find("Live [at] Home") != std::string::npos;
                                 }}}));

  // The file view, and the filter with "Live" highlighted inside the title.
  nalvo.Type("2");
  ASSERT_TRUE(nalvo.WaitForText("[red]x")) << nalvo.Text();
  const int folder = RowOf(nalvo, "[red]x");
  nalvo.Type("g" + std::string(static_cast<std::size_t>(folder - kTableY), 'j') + "l");
  ASSERT_TRUE(nalvo.WaitUntil([&] { return RowOf(nalvo, "Live [at] Home") == kTableY; }))
      << nalvo.Text();
  nalvo.Type("/");
  TypeIntoBar(nalvo, "live");
  ASSERT_TRUE(WaitFrame(nalvo, {OnScreen(nalvo, "Live [at] Home", false),
                                CellsShow(nalvo, kTableX, kTableY, 11, "Song [Live]"),
                                {"only \"Live\" in italics", [&] {
                                   for (int i = 0; i < 11; ++i)
                                     if (nalvo.Cell(kTableX + i, kTableY).italic !=
                                         (i >= 6 && i <= 9))
                                       return false;
                                   return true;
                                 }}}));
  nalvo.Type(testsupport::keys::kEnter);
  ASSERT_TRUE(nalvo.WaitUntil([&] { return Focused(nalvo, false); })) << nalvo.Text();
  nalvo.Type("a");
  EXPECT_TRUE(nalvo.WaitForText("URI Added Song [Live].wav to the Playlist")) << nalvo.Text();

  // A suggestion and the search result.
  nalvo.Type("q?");
  TypeIntoBar(nalvo, "[blue]Band");
  ASSERT_TRUE(nalvo.WaitUntil([&] { return Cells(nalvo, 1, kSuggestionsRow, 10) == "[blue]Band"; }))
      << nalvo.Text();
  nalvo.Type(testsupport::keys::kEnter);
  ASSERT_TRUE(WaitFrame(nalvo, {NoSuggestions(nalvo)}));
  nalvo.Type(testsupport::keys::kEnter);
  ASSERT_TRUE(WaitFrame(nalvo, {OnScreen(nalvo, "Artists :"),
                                CellsShow(nalvo, kTableX, kTableY + 1, 10, "[blue]Band")}));
  ExpectQuitsOnCtrlC(nalvo);
}

}  // namespace
}  // namespace e2e
