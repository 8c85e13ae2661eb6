// The library by folder, as the user browses it on a real server: folders and songs in the
// listing's order and colours, going down and up, playing and queueing from it, and the
// folder kept while the user is elsewhere.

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
using testsupport::PtyTerminal;

// The entries of `folder` ("" for the top) in the order the server lists the library: each
// URI's next segment below the folder, the first time it appears.
std::vector<std::string> ListedEntries(const testsupport::RealMpd& mpd, const std::string& folder) {
  const std::string listing = mpd.Command("listallinfo \"\"").value_or("");
  std::istringstream lines(listing);
  std::vector<std::string> entries;
  const std::string prefix = folder.empty() ? "" : folder + "/";
  for (std::string line; std::getline(lines, line);) {
    if (!line.starts_with("file: ")) continue;
    const std::string uri = line.substr(6);
    if (!uri.starts_with(prefix)) continue;
    const std::string rest = uri.substr(prefix.size());
    const std::string entry = rest.substr(0, rest.find('/'));
    if (std::find(entries.begin(), entries.end(), entry) == entries.end()) entries.push_back(entry);
  }
  return entries;
}

// The queue's files, in order.
std::vector<std::string> Queue(const testsupport::RealMpd& mpd) {
  std::istringstream lines(mpd.Command("playlistinfo").value_or(""));
  std::vector<std::string> files;
  for (std::string line; std::getline(lines, line);)
    if (line.starts_with("file: ")) files.push_back(line.substr(6));
  return files;
}

bool Highlighted(const PtyTerminal& nalvo, int navbarRow) {
  return nalvo.Cell(1, 4 + navbarRow).background == Palette(15);
}

// The selected row shows its cells' colour behind black text.
bool SelectedRowIs(const PtyTerminal& nalvo, int row, int colour) {
  return nalvo.Cell(kTableX, kTableY + row).background == Palette(colour) &&
         nalvo.Cell(kTableX, kTableY + row).foreground == Palette(0);
}

Condition Selected(const PtyTerminal& nalvo, int row, int colour) {
  return {"row " + std::to_string(row) + " selected in colour " + std::to_string(colour),
          [&nalvo, row, colour] { return SelectedRowIs(nalvo, row, colour); }};
}

// Moves the selection down from the top to `row` and waits for it.
void SelectRow(PtyTerminal& nalvo, int row, int colour) {
  nalvo.Type("g" + std::string(static_cast<std::size_t>(row), 'j'));
  ASSERT_TRUE(nalvo.WaitUntil([&] { return SelectedRowIs(nalvo, row, colour); })) << nalvo.Text();
}

TEST(FileView, BrowsesTheLibraryByFolderAndQueuesFromIt) {
  auto session = StartSession();
  ASSERT_TRUE(session) << session.error().message;
  PtyTerminal& nalvo = *(*session)->nalvo;
  const testsupport::RealMpd& mpd = *(*session)->mpd;

  // The top level: folders in yellow bold, whole, in the listing's order; the one song there
  // in three columns a third of the 59-cell inner width wide.
  nalvo.Type("2");
  const std::vector<std::string> top = ListedEntries(mpd, "");
  ASSERT_GE(top.size(), 3u);
  std::vector<Condition> topLevel = {
      {"\"Files\" highlighted", [&] { return Highlighted(nalvo, 1); }}};
  for (std::size_t i = 1; i < top.size(); ++i) {
    const int y = kTableY + static_cast<int>(i);
    const std::string& entry = top[i];
    if (entry == "Top Level Tune.flac") {
      topLevel.push_back(Span(nalvo, kTableX, y, "Top Level Tune     ", 2, false));
      topLevel.push_back(Span(nalvo, kTableX + 20, y, "Solo               ", 5, false));
      topLevel.push_back(Span(nalvo, kTableX + 40, y, "Alone", 11, false));
    } else if (std::all_of(entry.begin(), entry.end(),
                           [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
      topLevel.push_back(Span(nalvo, kTableX, y, entry, 11, true));
    } else {
      // Wide characters take two cells each: read the row as text.
      topLevel.push_back(
          {"\"" + entry + "\" in yellow on row " + std::to_string(y), [&nalvo, y, entry] {
             return nalvo.Row(y).find(entry) != std::string::npos &&
                    nalvo.Cell(kTableX, y).foreground == Palette(11);
           }});
    }
  }
  ASSERT_TRUE(WaitFrame(nalvo, topLevel));

  // Down into a folder at its first row; back up, the row number stays what it was below.
  const int aurora =
      static_cast<int>(std::find(top.begin(), top.end(), "Aurora Fields") - top.begin());
  SelectRow(nalvo, aurora, 11);
  nalvo.Type("l");
  const std::vector<std::string> albums = ListedEntries(mpd, "Aurora Fields");
  ASSERT_TRUE(WaitFrame(
      nalvo, {CellsShow(nalvo, kTableX, kTableY, static_cast<int>(albums[0].size()), albums[0]),
              Selected(nalvo, 0, 11), OnScreen(nalvo, "Compilations", false)}));
  SelectRow(nalvo, 1, 11);
  nalvo.Type("h");
  ASSERT_TRUE(WaitFrame(nalvo, {OnScreen(nalvo, "Compilations"), Selected(nalvo, 1, 11)}));
  nalvo.Type("h");  // at the top already: nothing changes

  // A song without a title shows its file name in blue bold; playing it queues it at the
  // end and plays it there, each time.
  ASSERT_TRUE(mpd.Command("clear"));
  ASSERT_TRUE(mpd.Command("add \"Top Level Tune.flac\""));
  const int unsorted =
      static_cast<int>(std::find(top.begin(), top.end(), "Unsorted") - top.begin());
  SelectRow(nalvo, unsorted, 11);
  nalvo.Type("l");
  ASSERT_TRUE(WaitFrame(
      nalvo, {OnScreen(nalvo, "untitled track.mp3"),
              Selected(nalvo, 0, 12),
              {"the file name bold", [&] { return nalvo.Cell(kTableX, kTableY).bold; }}}));
  nalvo.Type("l");
  ASSERT_TRUE(nalvo.WaitUntil([&] { return Queue(mpd).size() == 2; }));
  nalvo.Type("l");
  ASSERT_TRUE(nalvo.WaitUntil([&] { return Queue(mpd).size() == 3; }));
  EXPECT_EQ(Queue(mpd),
            (std::vector<std::string>{"Top Level Tune.flac", "Unsorted/untitled track.mp3",
                                      "Unsorted/untitled track.mp3"}));
  const std::string status = mpd.Command("status").value_or("");
  EXPECT_NE(status.find("song: 2\n"), std::string::npos) << status;

  // "a" on a folder queues everything below it, in the server's order, and plays nothing.
  ASSERT_TRUE(mpd.Command("stop"));
  ASSERT_TRUE(mpd.Command("clear"));
  nalvo.Type("h");
  ASSERT_TRUE(nalvo.WaitForText("Compilations")) << nalvo.Text();
  const int compilations =
      static_cast<int>(std::find(top.begin(), top.end(), "Compilations") - top.begin());
  SelectRow(nalvo, compilations, 11);
  nalvo.Type("a");
  ASSERT_TRUE(nalvo.WaitUntil([&] { return Queue(mpd).size() == 2; }));
  EXPECT_EQ(Queue(mpd), (std::vector<std::string>{"Compilations/Summer/Disc 1/01 Sunny.mp3",
                                                  "Compilations/Summer/Disc 2/01 Breeze.flac"}));
  EXPECT_NE(mpd.Command("status").value_or("").find("state: stop"), std::string::npos);

  // Away to the queue and back: the browser stands where it was left.
  nalvo.Type("l");
  ASSERT_TRUE(nalvo.WaitUntil([&] { return RowOf(nalvo, "Summer") == kTableY; })) << nalvo.Text();
  nalvo.Type("1");
  ASSERT_TRUE(nalvo.WaitForText("Sunny")) << nalvo.Text();
  nalvo.Type("2");
  ASSERT_TRUE(WaitFrame(nalvo, {{"\"Files\" highlighted", [&] { return Highlighted(nalvo, 1); }},
                                OnRow(nalvo, "Summer", kTableY),
                                OnScreen(nalvo, "Compilations", false)}));
  ExpectQuitsOnCtrlC(nalvo);
}

// Refusals a real server cannot produce on demand, from a scripted one, with the exact texts
// the user reads; and a tag sent twice, which reads as its last value everywhere.
TEST(FileView, RefusalsInTheFileViewAndTheFilterAreReported) {
  using testsupport::FakeMpd;
  FakeMpd mpd;
  // A folder "d" and a song "s.mp3" whose title came twice, the last "Song".
  const std::string song = "file: s.mp3\nTitle: first\nTitle: Song\nArtist: A\nAlbum: B\n";
  mpd.OnCommand("listallinfo", [song](const std::string& line) {
    if (line == "listallinfo \"s.mp3\"") return FakeMpd::Ok(song);
    if (line == "listallinfo \"d/x.mp3\"") return FakeMpd::Ok("file: d/x.mp3\n");
    return FakeMpd::Ok("file: d/x.mp3\n" + song);
  });
  mpd.OnCommand("status", "volume: 50\nrepeat: 0\nrandom: 0\nstate: stop\n");
  mpd.OnCommand("currentsong", "");
  mpd.OnCommand("addid", "Id: 7\n");
  testsupport::NalvoHome home;
  testsupport::ConnectHomeTo(home, mpd);
  auto nalvo = testsupport::StartNalvo(home);
  ASSERT_TRUE(nalvo->WaitForText("PlayList")) << nalvo->Text();

  // The library comes after the first frame: the folder is there before the selection moves.
  nalvo->Type("2");
  ASSERT_TRUE(WaitFrame(*nalvo, {CellsShow(*nalvo, kTableX, kTableY, 1, "d")}));
  nalvo->Type("j");  // the song, in three columns with its last title
  ASSERT_TRUE(WaitFrame(
      *nalvo, {Selected(*nalvo, 1, 2), CellsShow(*nalvo, kTableX, kTableY + 1, 4, "Song")}));

  const struct {
    std::string keys;
    std::vector<std::pair<std::string, FakeMpd::Response>> scripts;
    std::string sent;  // the refused request
    std::string notice;
  } cases[] = {
      {"l",
       {{"addid", FakeMpd::Ack(50, "No such song")}},
       "addid \"s.mp3\"",
       "Could not Add Song s.mp3"},
      {"l",
       {{"playid", FakeMpd::Ack(50, "No such song")}},
       "playid 7",
       "Could Not Play Song s.mp3"},
      {"ka",
       {{"add", FakeMpd::Ack(50, "No such directory")}},
       "add \"d\"",
       "Could not add d to the Playlist"},
      // The filter: "song" matches the song by its (last) title.
      {"/song\rl",
       {{"addid", FakeMpd::Ack(50, "No such song")}},
       "addid \"s.mp3\"",
       "Could Not add the Song s.mp3 to the Playlist"},
      {"/song\rl",
       {{"playid", FakeMpd::Ack(50, "No such song")}},
       "playid 7",
       "Could not Play the Song"},
      {"/song\ra",
       {{"add", FakeMpd::Ack(50, "No such song")}},
       "add \"s.mp3\"",
       "Could Not Add URI s.mp3 to the Playlist"},
      {"a", {}, "add \"s.mp3\"", "URI Added s.mp3 to the Playlist"},
      {"h", {}, "", "Not Allowed in this View"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.notice);
    mpd.OnCommand("addid", "Id: 7\n");
    mpd.OnCommand("playid", "");
    mpd.OnCommand("add", "");
    for (const auto& [prefix, response] : c.scripts) mpd.OnCommand(prefix, response);
    const std::size_t before = mpd.Received().size();
    nalvo->Type(c.keys);
    EXPECT_TRUE(nalvo->WaitUntil([&] { return NoticeSays(*nalvo, c.notice); }, 3s))
        << nalvo->Text();
    if (!c.sent.empty()) {
      const std::vector<std::string> lines = mpd.Received();
      EXPECT_NE(std::find(lines.begin() + static_cast<std::ptrdiff_t>(before), lines.end(), c.sent),
                lines.end());
    }
  }
  ExpectQuitsOnCtrlC(*nalvo);
}

}  // namespace
}  // namespace e2e
