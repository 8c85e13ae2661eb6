#include "views/playlist_view.h"

#include <charconv>
#include <optional>

#include "globals/globals.h"
#include "mpd/listing.h"
#include "ui/app.h"
#include "ui/player_state.h"
#include "ui/server_link.h"
#include "ui/shared.h"
#include "widgets/util.h"

namespace views {

PlaylistView PLAYLIST_VIEW;

namespace {

// The main table's selected row as MPD's queue position.
std::string SelectedRow() {
  return std::to_string(globals::Ui->ExpandedView->GetSelection().first);
}

// The row shown in bold as the playing song, and whether its cells were bold already (a song
// shown by its path is), so that taking the mark off leaves them as they were.
struct PlayingMark {
  int row = -1;
  bool wasBold = false;
};
PlayingMark mark;

bool RowIsBold(const widgets::Table& table, int row) {
  return term::Has(table.GetCell(row, 0)->Attributes, term::AttrMask::kBold);
}

// Only the attribute changes: the row keeps its colours.
void SetRowBold(widgets::Table& table, int row, bool bold) {
  for (int column = 0; column < table.GetColumnCount(); ++column) {
    term::AttrMask& attributes = table.GetCell(row, column)->Attributes;
    attributes = bold ? attributes | term::AttrMask::kBold : attributes & ~term::AttrMask::kBold;
  }
}

// Moves the bold mark to `row` (-1: no row), touching only the two rows concerned.
void MarkPlaying(widgets::Table& table, int row) {
  if (row >= table.GetRowCount()) row = -1;
  if (row == mark.row) return;
  if (mark.row >= 0 && !mark.wasBold) SetRowBold(table, mark.row, false);
  mark = {row, row >= 0 && RowIsBold(table, row)};
  if (row >= 0) SetRowBold(table, row, true);
}

// The song id a row was filled with, kept in its first cell; none for a row without one.
std::optional<unsigned> RowSongId(const widgets::Table& table, int row) {
  const widgets::TableCellPtr cell = table.GetCell(row, 0);
  if (const unsigned* id = std::any_cast<unsigned>(&cell->Reference)) return *id;
  return std::nullopt;
}

std::any SongId(std::string_view text) {
  unsigned id = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), id);
  if (ec != std::errc() || end != text.data() + text.size()) return {};
  return id;
}

// Fills the emptied table with the queue's songs, one row each.
void FillRows(widgets::Table& table, const mpd::Reply& queue, int width) {
  const ViewColors& colors = Colors();
  const int third = width / 3;
  int row = 0;
  for (const mpd::Attributes& song : queue) {
    const std::string_view title = song.Get("Title");
    const std::string_view artist = song.Get("Artist");
    const std::string_view album = song.Get("Album");
    if (title.empty() || artist.empty() || album.empty()) {
      table.SetCell(row, 0, GetCell(Column(song.Get("file"), third), colors.blue, true));
    } else {
      table.SetCell(row, 0, GetCell(Column(title, third), colors.green, false));
      table.SetCell(row, 1, GetCell(Column(artist, third), colors.purple, false));
      table.SetCell(row, 2, GetCell(widgets::Escape(album), colors.yellow, false));
    }
    table.GetCell(row, 0)->Reference = SongId(song.Get("Id"));
    ++row;
  }
}

}  // namespace

int PlayingRow(const mpd::Reply& status) {
  if (status.empty()) return -1;
  const std::string_view state = status.front().Get("state");
  if (state != "play" && state != "pause") return -1;
  const std::string_view song = status.front().Get("song");
  int row = -1;
  const auto [end, ec] = std::from_chars(song.data(), song.data() + song.size(), row);
  return ec == std::errc() && end == song.data() + song.size() && row >= 0 ? row : -1;
}

void PlaylistView::DeleteSongFromPlaylist() {
  if (!globals::Conn->Run("delete", {SelectedRow()}))
    Send("Could not Remove the Song from Playlist");
}

void PlaylistView::Quit() {
  globals::Ui->App->Stop();
}

void PlaylistView::ShowChildrenContent() {
  if (!globals::Conn->Run("play", {SelectedRow()})) Send("Could Not Play the Song");
}

void PlaylistView::ShowParentContent() {
  Send("Not Allowed in this View");
}

std::optional<mpd::Command> PlaylistView::DescribeSelected() const {
  const widgets::Table& table = *globals::Ui->ExpandedView;
  const std::optional<unsigned> id = RowSongId(table, table.GetSelection().first);
  if (!id) return std::nullopt;
  return mpd::Command{"playlistid", {std::to_string(*id)}};
}

void PlaylistView::MoveSelectedSong(int step) {
  widgets::Table& table = *globals::Ui->ExpandedView;
  const int row = table.GetSelection().first;
  const int target = row + step;
  if (row < 0 || target < 0 || target >= table.GetRowCount()) return;
  const std::optional<unsigned> id = RowSongId(table, row);
  if (!id) return;
  // By id, so that the song moved is the one the row shows even if the queue changed since.
  if (!globals::Conn->Run("moveid", {std::to_string(*id), std::to_string(target)})) {
    Send("Could Not Move the Song");
    return;
  }
  table.Select(target, 0).ScrollToSelection();
}

void PlaylistView::SelectPlaying() {
  widgets::Table& table = *globals::Ui->ExpandedView;
  // As the server has it at the press: another client may have changed the song since.
  const core::Result<mpd::Reply> status = globals::Conn->Run("status", {});
  if (!status) {
    Send("Could Not Get the Status");
    return;
  }
  const int row = PlayingRow(*status);
  if (row < 0) {
    Send("No Song Is Playing");
    return;
  }
  // The draw that follows refills the rows first when the queue changed.
  table.Select(row, 0).ScrollToSelection();
}

void PlaylistView::Update(widgets::Table& table) {
  // While the server is down the queue shown stays as it was: nothing asks it.
  if (!ui::LINK().Up()) return;
  const int width = table.GetInnerRect().width;
  // With the server's changes reported as they happen, the queue's version (status
  // "playlist") tells whether the rows the table holds are still the queue. Without them the
  // status the status bar asked last tells the playing song, a frame late at worst.
  const bool live = ui::PLAYER().Live();
  const auto& status =
      live ? ui::PLAYER().Current(*globals::Conn).status : ui::PLAYER().Last().status;
  std::string version;
  if (live && status && !status->empty()) version = status->front().Get("playlist");
  const int playing = status ? PlayingRow(*status) : -1;
  if (!live || !StillShows(*this, width, version)) {
    auto queue = mpd::ReadQueue(*globals::Conn);
    if (!queue && ui::ReportIfLost()) return;
    table.Clear();
    mark = {};
    Filled(*this, width, queue ? version : std::string());
    if (!queue) return;
    FillRows(table, *queue, width);
  }
  MarkPlaying(table, playing);
}

}  // namespace views
