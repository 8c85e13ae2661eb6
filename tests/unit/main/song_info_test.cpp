// The song information's rows: every tag the server sent, in its order, then what describes
// the file; outside text escaped.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "main/song_info.h"
#include "widgets/util.h"

namespace {

// "name = value" per row, with the tags taken off as the screen would show them.
std::vector<std::string> Shown(const std::vector<ui::OverlayRow>& rows) {
  std::vector<std::string> lines;
  for (const ui::OverlayRow& row : rows)
    lines.push_back(widgets::stripTags(row.at(0)) + " = " + widgets::stripTags(row.at(1)));
  return lines;
}

TEST(SongInfo, TagsInTheServersOrderThenTheFile) {
  const mpd::Attributes song{{"file", "a/[b] c.flac"},
                             {"Last-Modified", "2024-05-01T10:20:30Z"},
                             {"Format", "44100:16:2"},
                             {"Title", "[red]Loud"},
                             {"Artist", "One"},
                             {"Artist", "Two"},
                             {"Time", "200"},
                             {"duration", "199.5"},
                             {"Pos", "3"},
                             {"Id", "12"},
                             {"Comment", "long text"}};
  EXPECT_EQ(Shown(app::SongInfoRows(song)),
            (std::vector<std::string>{
                "Title = [red]Loud", "Artist = One", "Artist = Two", "Comment = long text",
                "Duration = 03:19", "File = a/[b] c.flac", "Format = 44100 Hz, 16 bit, 2 channels",
                "Last modified = 2024-05-01 10:20:30 UTC"}));
  // What the server leaves out is left out; an old server's whole seconds serve as well.
  EXPECT_EQ(Shown(app::SongInfoRows({{"file", "x.mp3"}, {"Time", "61"}})),
            (std::vector<std::string>{"Duration = 01:01", "File = x.mp3"}));
}

TEST(SongInfo, AudioFormats) {
  const std::pair<const char*, const char*> cases[] = {
      {"44100:16:2", "44100 Hz, 16 bit, 2 channels"},
      {"48000:f:1", "48000 Hz, floating point, 1 channel"},
      {"dsd64:2", "dsd64:2"},
      {"44100:24:2:x", "44100:24:2:x"},
      {"a:b:c", "a:b:c"},
      {"", ""},
  };
  for (auto [format, text] : cases) EXPECT_EQ(app::AudioFormatText(format), text) << format;
}

}  // namespace
