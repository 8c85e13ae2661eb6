/*
 * Builds the song information box. ShowSongInfo asks the current view for a request that describes
 * its selected song, runs it with the tag limits lifted, and turns the first song of the reply
 * into overlay rows. SongInfoRows keeps every key not in kNotTags as a tag row, in reply order,
 * then adds the formatted duration, file, format and modification time, each only when its text is
 * non-empty. When the server's text does not parse, the duration gives an empty string, and the
 * format and time give the input unchanged, so a value of an unexpected shape still shows.
 */
#include "main/song_info.h"

#include <array>
#include <charconv>
#include <string>

#include "main/help_page.h"
#include "utils/status_text.h"
#include "views/view.h"
#include "widgets/util.h"

namespace app {
namespace {

// What the server says of a song besides its tags; the ones worth showing come after them.
constexpr std::array<std::string_view, 10> kNotTags = {
    "file", "Last-Modified", "Added", "Format", "Time", "duration", "Pos", "Id", "Prio", "Range"};

// Any key not named in kNotTags counts as a tag, so a key the server adds later shows as a tag row
// rather than being dropped.
bool IsTag(std::string_view key) {
  return std::find(kNotTags.begin(), kNotTags.end(), key) == kNotTags.end();
}

// Both parts go through widgets::Escape; the yellow prefix is added after, so it is not escaped
// itself.
ui::OverlayRow Row(std::string_view name, std::string_view value) {
  return {"[yellow]" + widgets::Escape(name), widgets::Escape(value)};
}

// "duration" in seconds (with a fraction), else the older whole-second "Time".
std::string DurationText(const mpd::Attributes& song) {
  std::string_view text = song.Get("duration");
  if (text.empty()) text = song.Get("Time");
  double seconds = 0;
  // The whole text must parse as a number: "213.5" gives 213.5 seconds, but "3:33" stops at the
  // colon, so end falls short and no Duration row appears.
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), seconds);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return {};
  return utils::StrTime(seconds);
}

// "2024-05-01T10:20:30Z" as "2024-05-01 10:20:30 UTC"; anything else as it is.
std::string TimeText(std::string_view stamp) {
  // The stamp must be exactly 20 characters, with 'T' at index 10 and 'Z' at index 19; a stamp
  // with fractional seconds or an offset has another length and passes through unchanged.
  if (stamp.size() != 20 || stamp[10] != 'T' || stamp[19] != 'Z') return std::string(stamp);
  return std::string(stamp.substr(0, 10)) + " " + std::string(stamp.substr(11, 8)) + " UTC";
}

}  // namespace

std::string AudioFormatText(std::string_view format) {
  const std::size_t first = format.find(':');
  // The search for the second colon starts only if a first one exists; otherwise npos carries
  // through to the check below.
  const std::size_t second = first == std::string_view::npos ? first : format.find(':', first + 1);
  // Exactly two colons are required: "44100:16" has no second one and "a:b:c:d" has a third, so
  // both are returned as they are.
  if (second == std::string_view::npos || format.find(':', second + 1) != std::string_view::npos)
    return std::string(format);
  const std::string_view rate = format.substr(0, first);
  const std::string_view bits = format.substr(first + 1, second - first - 1);
  const std::string_view channels = format.substr(second + 1);
  const auto number = [](std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
  };
  // The rate and channels must be all digits; the bits may also be "f", as in "48000:f:2", which
  // gives "48000 Hz, floating point, 2 channels".
  if (!number(rate) || !number(channels) || (!number(bits) && bits != "f"))
    return std::string(format);
  return std::string(rate) + " Hz, " +
         (bits == "f" ? "floating point" : std::string(bits) + " bit") + ", " +
         std::string(channels) + (channels == "1" ? " channel" : " channels");
}

std::vector<ui::OverlayRow> SongInfoRows(const mpd::Attributes& song) {
  std::vector<ui::OverlayRow> rows;
  song.ForEach([&rows](std::string_view key, std::string_view value) {
    if (IsTag(key)) rows.push_back(Row(key, value));
  });
  const auto add = [&rows](std::string_view name, const std::string& value) {
    if (!value.empty()) rows.push_back(Row(name, value));
  };
  // add skips empty values, so a duration that does not parse, or an empty file, format or time,
  // gives no row.
  add("Duration", DurationText(song));
  add("File", std::string(song.Get("file")));
  add("Format", AudioFormatText(song.Get("Format")));
  add("Last modified", TimeText(song.Get("Last-Modified")));
  return rows;
}

void ShowSongInfo(ui::Application& screen, mpd::Connection& conn,
                  client::NotificationSink& notify) {
  // No current view, or a selection the view cannot describe, both end in "Not a Song".
  const std::optional<mpd::Command> request =
      views::CurrentView == nullptr ? std::nullopt : views::CurrentView->DescribeSelected();
  if (!request) {
    notify.Send("Not a Song");
    return;
  }
  // The start-up limits keep long tags (comments, lyrics) off every listing; the user asked
  // for this song whole.
  const core::Result<mpd::Reply> reply = conn.RunWithAllTags(*request);
  // A failed request and an empty reply get the same notice; when the reply holds more than one
  // song, only the first is shown.
  if (!reply || reply->empty()) {
    notify.Send("Could Not Get the Song Information");
    return;
  }
  // The close test also accepts the key bound to showSongInfo, so the same key opens and closes
  // the box.
  ui::ShowOverlay(screen, std::string(kSongInfoPage), "Song Information",
                  SongInfoRows(reply->front()),
                  [](const term::KeyEvent& event) { return RunsCommand(event, "showSongInfo"); });
}

}  // namespace app
