// Searching, as the user does it on a real server: suggestions while typing in the search
// bar, the grouped result of a library search and what picking its entries does, the live
// filter over the shown folder, and names full of brackets shown whole everywhere. The
// refusals a real server cannot produce on demand come from a scripted one.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/e2e_support.h"
#include "support/fake_mpd.h"
#include "support/library_builder.h"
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

// "Many/Track 01" to "Many/Track 40", titled like their files, by one artist, on one album.
core::Result<void> AddManyTracks(testsupport::RealMpd& mpd) {
  for (int i = 1; i <= 40; ++i) {
    char title[16];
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
  ASSERT_TRUE(nalvo.WaitUntil([&] {
    return Cells(nalvo, 1, kSuggestionsRow + 9, kSuggestionWidth) ==
           Padded("Track 31", kSuggestionWidth);
  })) << nalvo.Text();
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(Cells(nalvo, 1, kSuggestionsRow + i, kSuggestionWidth),
              Padded("Track " + std::to_string(40 - i), kSuggestionWidth));
  }
  EXPECT_EQ(RowOf(nalvo, "Track 30"), -1);

  // Enter takes the highlighted suggestion; the next Enter searches the library: an artist
  // gives its albums and tracks under white headers, the selection on the first entry below
  // the first header, the bar empty, the table focused, "Search" highlighted.
  nalvo.Type(testsupport::keys::kEscape);
  nalvo.WaitQuiet();
  nalvo.Type(testsupport::keys::kEscape);
  ASSERT_TRUE(nalvo.WaitUntil([&] { return Focused(nalvo, false); })) << nalvo.Text();
  nalvo.Type("?");
  TypeIntoBar(nalvo, "Aurora Fields");
  nalvo.Type(testsupport::keys::kEnter);
  nalvo.WaitQuiet();
  nalvo.Type(testsupport::keys::kEnter);
  ASSERT_TRUE(nalvo.WaitUntil([&] { return RowOf(nalvo, "Artist Tracks :") >= 0; }))
      << nalvo.Text();
  nalvo.WaitQuiet();
  EXPECT_TRUE(Focused(nalvo, false)) << nalvo.Text();
  EXPECT_TRUE(Highlighted(nalvo, 3));
  EXPECT_EQ(Cells(nalvo, 1, kBarRow, 5), "     ");
  // Rows: "Artists :", the artist (selected), "Artist Albums :", its three albums (the
  // single without an album first), "Artist Tracks :", its five tracks.
  ExpectSpan(nalvo, kTableX, kTableY, "Artists :", 15, true);
  EXPECT_EQ(Cells(nalvo, kTableX, kTableY + 1, 13), "Aurora Fields");
  EXPECT_EQ(nalvo.Cell(kTableX, kTableY + 1).background, Palette(5));
  ExpectSpan(nalvo, kTableX, kTableY + 2, "Artist Albums :", 15, true);
  ExpectSpan(nalvo, kTableX, kTableY + 4, "High Water", 11, false);
  ExpectSpan(nalvo, kTableX + 20, kTableY + 4, "Aurora Fields", 5, false);
  ExpectSpan(nalvo, kTableX, kTableY + 6, "Artist Tracks :", 15, true);
  ExpectSpan(nalvo, kTableX, kTableY + 8, "Rain", 2, false);
  ExpectSpan(nalvo, kTableX + 20, kTableY + 8, "Aurora Fields", 5, false);
  ExpectSpan(nalvo, kTableX + 40, kTableY + 8, "High Water", 11, false);

  // The selection passes over the headers: five moves down from the artist reach "Rain".
  ASSERT_TRUE(mpd.Command("clear"));
  nalvo.Type("jjjjj");
  nalvo.WaitQuiet();
  ASSERT_TRUE(nalvo.WaitUntil([&] {
    return nalvo.Cell(kTableX, kTableY + 8).background == Palette(2);
  })) << nalvo.Text();
  nalvo.Type("l");  // a track: queued and played
  ASSERT_TRUE(nalvo.WaitForText("Track Added : Rain")) << nalvo.Text();
  EXPECT_NE(QueueText(mpd).find("file: Aurora Fields/High Water/01 Rain.ogg"), std::string::npos);
  EXPECT_NE(mpd.Command("status").value_or("").find("state: play"), std::string::npos);
  ASSERT_TRUE(mpd.Command("stop"));
  nalvo.Type("kkk");  // up to the album "High Water": queued, not played
  nalvo.WaitQuiet();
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

  // Escape in the bar leaves the result as it is.
  nalvo.Type("?");
  TypeIntoBar(nalvo, "zz");
  nalvo.Type(testsupport::keys::kEscape);
  nalvo.WaitQuiet();
  nalvo.Type(testsupport::keys::kEscape);
  ASSERT_TRUE(nalvo.WaitUntil([&] { return Focused(nalvo, false); })) << nalvo.Text();
  EXPECT_EQ(Cells(nalvo, 1, kBarRow, 2), "  ");
  EXPECT_EQ(RowOf(nalvo, "Artist Tracks :"), kTableY + 6) << nalvo.Text();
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
  // Waited for whole: a frame for "au" (or half of the one for "aur") may be on the screen.
  EXPECT_TRUE(nalvo.WaitUntil([&] {
    return RowOf(nalvo, "Compilations") < 0 && RowOf(nalvo, "Aurora Fields") == kTableY;
  })) << nalvo.Text();
  // Enter hands the keys to the table and keeps the filter.
  nalvo.Type(testsupport::keys::kEnter);
  ASSERT_TRUE(nalvo.WaitUntil([&] { return Focused(nalvo, false); })) << nalvo.Text();
  EXPECT_EQ(RowOf(nalvo, "Compilations"), -1);
  nalvo.Type("l");
  ASSERT_TRUE(nalvo.WaitForText("High Water")) << nalvo.Text();
  EXPECT_EQ(Cells(nalvo, 1, kBarRow, 3), "   ");

  // A folder's matched characters show blue, bold and italic in its yellow bold name: "w"
  // matches "High Water" best (after a blank), then "Low Tide", which is not selected.
  nalvo.Type("/");
  TypeIntoBar(nalvo, "w");
  ASSERT_TRUE(nalvo.WaitUntil([&] { return RowOf(nalvo, "Low Tide") == kTableY + 1; }))
      << nalvo.Text();
  for (int i = 0; i < 8; ++i) {
    const testsupport::EmulatedCell cell = nalvo.Cell(kTableX + i, kTableY + 1);
    EXPECT_EQ(cell.foreground, Palette(i == 2 ? 12 : 11)) << i;
    EXPECT_TRUE(cell.bold) << i;
    EXPECT_EQ(cell.italic, i == 2) << i;
  }
  nalvo.Type(testsupport::keys::kEscape);
  ASSERT_TRUE(nalvo.WaitUntil([&] { return Focused(nalvo, false); })) << nalvo.Text();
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
  // The table held fewer rows than fit, so it shows the new folder's last rows until a
  // keyboard move brings the selection back into view.
  ASSERT_TRUE(nalvo.WaitForText("Track 40")) << nalvo.Text();
  nalvo.Type("g");
  ASSERT_TRUE(nalvo.WaitForText("Track 01")) << nalvo.Text();
  nalvo.Type("/");
  TypeIntoBar(nalvo, "tr");
  std::vector<std::string> best;
  for (int i = 40; i > 24; --i) best.push_back("Track " + std::to_string(i));
  // Waited for whole: the first rows of the filtered frame may show before its last ones.
  nalvo.WaitUntil([&] { return ShownTitles(nalvo) == best; });
  EXPECT_EQ(ShownTitles(nalvo), best);
  EXPECT_EQ(nalvo.Cell(kTableX + 1, kTableY + 1).foreground, Palette(11));
  EXPECT_TRUE(nalvo.Cell(kTableX + 1, kTableY + 1).italic);
  EXPECT_EQ(nalvo.Cell(kTableX + 2, kTableY + 1).foreground, Palette(2));
  EXPECT_FALSE(nalvo.Cell(kTableX + 2, kTableY + 1).italic);
  // Each key filters again.
  nalvo.Type("3");
  ASSERT_TRUE(nalvo.WaitUntil([&] { return ShownTitles(nalvo).size() == 13; })) << nalvo.Text();
  for (const std::string& title : ShownTitles(nalvo))
    EXPECT_NE(title.find('3'), std::string::npos) << title;

  // Escape in the table leaves the filter: the whole folder again (its last rows, the table
  // having held fewer than fit), the bar empty.
  const auto wholeFolder = [&] { return RowOf(nalvo, "Track 24") >= 0; };
  nalvo.Type(testsupport::keys::kEnter);
  ASSERT_TRUE(nalvo.WaitUntil([&] { return Focused(nalvo, false); })) << nalvo.Text();
  nalvo.Type(testsupport::keys::kEscape);
  ASSERT_TRUE(nalvo.WaitUntil(wholeFolder)) << nalvo.Text();
  EXPECT_EQ(Cells(nalvo, 1, kBarRow, 3), "   ");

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
  ASSERT_TRUE(nalvo.WaitForText("Song [Live] - [blue]Band")) << nalvo.Text();
  EXPECT_NE(nalvo.Row(kTableY).find("Song [Live]"), std::string::npos) << nalvo.Text();
  EXPECT_NE(nalvo.Row(kTableY).find("[blue]Band"), std::string::npos);
  EXPECT_NE(nalvo.Row(kTableY).find("Live [at] Home"), std::string::npos);

  // The file view, and the filter with "Live" highlighted inside the title.
  nalvo.Type("2");
  ASSERT_TRUE(nalvo.WaitForText("[red]x")) << nalvo.Text();
  const int folder = RowOf(nalvo, "[red]x");
  nalvo.Type("g" + std::string(static_cast<std::size_t>(folder - kTableY), 'j') + "l");
  ASSERT_TRUE(nalvo.WaitUntil([&] { return RowOf(nalvo, "Live [at] Home") == kTableY; }))
      << nalvo.Text();
  nalvo.Type("/");
  TypeIntoBar(nalvo, "live");
  ASSERT_TRUE(nalvo.WaitUntil([&] { return RowOf(nalvo, "Live [at] Home") < 0; })) << nalvo.Text();
  EXPECT_EQ(Cells(nalvo, kTableX, kTableY, 11), "Song [Live]");
  for (int i = 0; i < 11; ++i)
    EXPECT_EQ(nalvo.Cell(kTableX + i, kTableY).italic, i >= 6 && i <= 9) << i;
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
  nalvo.WaitQuiet();
  nalvo.Type(testsupport::keys::kEnter);
  ASSERT_TRUE(nalvo.WaitForText("Artists :")) << nalvo.Text();
  EXPECT_EQ(Cells(nalvo, kTableX, kTableY + 1, 10), "[blue]Band") << nalvo.Text();
  ExpectQuitsOnCtrlC(nalvo);
}

}  // namespace
}  // namespace e2e
