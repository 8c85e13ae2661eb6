#include "soak_state.h"

#include <algorithm>
#include <sstream>
#include <string_view>
#include <utility>

#include "support/terminal_emulator.h"

namespace bench {

namespace {

constexpr int kTableX = 17 + 2;
constexpr int kTableY = 3 + 2;

std::string_view Trim(std::string_view text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The text of `width` cells of row `y` from column `x`, without the blanks around it (the
// right half of a wide character adds nothing).
std::string Cells(const testsupport::PtyTerminal& nalvo, int x, int y, int width) {
  std::string out;
  for (int cx = x; cx < x + width; ++cx) out += nalvo.Cell(cx, y).text;
  return std::string(Trim(out));
}

std::string OnOff(std::string_view flag) {
  return flag == "1" ? "On" : "Off";
}

std::string StateWord(std::string_view state) {
  if (state == "play") return "Playing";
  if (state == "stop") return "Stopped";
  return "Paused";
}

// The reply's key and value, or an empty key for "list_OK".
std::pair<std::string, std::string> Split(const std::string& line) {
  const auto colon = line.find(": ");
  if (colon == std::string::npos) return {};
  return {line.substr(0, colon), line.substr(colon + 2)};
}

}  // namespace

std::optional<ServerState> ReadServerState(const testsupport::RealMpd& mpd) {
  auto reply =
      mpd.Command("command_list_ok_begin\nstatus\ncurrentsong\nplaylistinfo\ncommand_list_end");
  if (!reply) return std::nullopt;
  ServerState state;
  state.volume = "-1";
  std::string title;
  std::string artist;
  int part = 0;  // 0 status, 1 the current song, 2 the queue
  std::istringstream lines(*reply);
  for (std::string line; std::getline(lines, line);) {
    if (line == "list_OK") {
      ++part;
      continue;
    }
    const auto [key, value] = Split(line);
    if (part == 0) {
      if (key == "state") state.state = value;
      if (key == "random") state.random = value;
      if (key == "repeat") state.repeat = value;
      if (key == "single") state.single = value;
      if (key == "consume") state.consume = value;
      if (key == "volume") state.volume = value;
    } else if (part == 1) {
      if (key == "Title") title = value;
      if (key == "Artist") artist = value;
    } else if (key == "file") {
      state.queue.push_back({.title = {}, .artist = {}, .file = value});
    } else if (!state.queue.empty() && key == "Title") {
      state.queue.back().title = value;
    } else if (!state.queue.empty() && key == "Artist") {
      state.queue.back().artist = value;
    }
  }
  state.songLine = std::string(Trim(title + " - " + artist));
  return state;
}

std::string ExpectedStatusLine(const ServerState& state) {
  std::string line = "[ " + StateWord(state.state) + " Shuffle: " + OnOff(state.random) +
                     " Repeat: " + OnOff(state.repeat) + " Volume: " + state.volume;
  if (state.consume == "1") line += " Consume: On";
  if (state.single == "1") line += " Single: On";
  if (state.single == "oneshot") line += " Single: Once";
  return line + " ]";
}

namespace {

// Where the table's rows differ from the queue shown from row `offset` on: the title from the
// row's start, then the artist after the blanks that end the title's column (where that column
// ends follows the rows' text, so it is not a fixed cell).
std::optional<std::string> QueueDifference(const testsupport::PtyTerminal& nalvo,
                                           const ScreenLayout& layout, const ServerState& state,
                                           int offset) {
  const int width = layout.cols - kTableX - 2;
  const int size = static_cast<int>(state.queue.size());
  const int shown = std::min<int>(layout.visibleRows, size - offset + 1);
  for (int row = 0; row < shown; ++row) {
    const std::string text = Cells(nalvo, kTableX, kTableY + row, width);
    const bool past = offset + row == size;
    const QueueRow want = past ? QueueRow{} : state.queue[static_cast<std::size_t>(offset + row)];
    const std::string_view rest = text.starts_with(want.title)
                                      ? Trim(std::string_view(text).substr(want.title.size()))
                                      : std::string_view();
    const bool same = past ? text.empty()
                           : text.starts_with(want.title) && rest.starts_with(want.artist) &&
                                 text.size() > want.title.size() && text[want.title.size()] == ' ';
    if (!same)
      return "queue row " + std::to_string(offset + row) + " of " + std::to_string(size) +
             ": screen \"" + text + "\", server \"" + want.title + " | " + want.artist + "\"";
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> Difference(const testsupport::PtyTerminal& nalvo,
                                      const ScreenLayout& layout, const ServerState& state) {
  const std::string status = ExpectedStatusLine(state);
  const std::string statusRow = nalvo.Row(layout.StatusRow());
  if (statusRow.find(status) == std::string::npos)
    return "status line: screen \"" + std::string(Trim(statusRow)) + "\", server \"" + status +
           "\"";
  const std::string song = Cells(nalvo, 2, layout.SongRow(), layout.cols - 4);
  if (song != state.songLine)
    return "song line: screen \"" + song + "\", server \"" + state.songLine + "\"";
  // The queue from its first row, or, once it has fitted the table and grown past it, pinned
  // to its last rows: the two ways the table shows a list no key has scrolled.
  const int pinned = std::max(static_cast<int>(state.queue.size()) - layout.visibleRows, 0);
  std::optional<std::string> fromTop = QueueDifference(nalvo, layout, state, 0);
  if (!fromTop || pinned == 0) return fromTop;
  if (!QueueDifference(nalvo, layout, state, pinned)) return std::nullopt;
  return fromTop;
}

bool SameOnScreen(const ServerState& a, const ServerState& b, const ScreenLayout& layout) {
  // The rows the table may show: the first ones, and the last ones it pins.
  const auto shown = [&layout](const ServerState& s) {
    const auto rows =
        std::min<std::size_t>(static_cast<std::size_t>(layout.visibleRows), s.queue.size());
    std::vector<std::pair<std::string, std::string>> out;
    for (std::size_t i = 0; i < rows; ++i) out.emplace_back(s.queue[i].title, s.queue[i].artist);
    for (std::size_t i = s.queue.size() - rows; i < s.queue.size(); ++i)
      out.emplace_back(s.queue[i].title, s.queue[i].artist);
    return out;
  };
  return ExpectedStatusLine(a) == ExpectedStatusLine(b) && a.songLine == b.songLine &&
         shown(a) == shown(b);
}

int ShownQueueRows(const testsupport::PtyTerminal& nalvo, const ScreenLayout& layout) {
  int row = 0;
  while (kTableY + row < layout.StatusRow() &&
         !Cells(nalvo, kTableX, kTableY + row, layout.Third()).empty())
    ++row;
  return row;
}

bool Reconnecting(const testsupport::PtyTerminal& nalvo, const ScreenLayout& layout) {
  return nalvo.Row(layout.StatusRow()).find("Connection lost, reconnecting...") !=
         std::string::npos;
}

}  // namespace bench
