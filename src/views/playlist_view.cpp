#include "views/playlist_view.h"

#include <charconv>
#include <memory>
#include <optional>
#include <utility>

#include "client/queue.h"
#include "client/queue_sync.h"
#include "globals/globals.h"
#include "ui/app.h"
#include "ui/player_state.h"
#include "ui/server_link.h"
#include "ui/shared.h"
#include "views/queue_rows.h"

namespace views {

PlaylistView PLAYLIST_VIEW;

namespace {

// The main table's selected row as MPD's queue position.
std::string SelectedRow() {
  return std::to_string(globals::Ui->ExpandedView->GetSelection().first);
}

// The queue as the server last gave it; the main table shows it through QueueRows.
client::Queue queue;
// Refills() and the library's generation when the queue was last read: a later one means
// the server came back, or updated the tags of songs that may be queued.
unsigned refillsSeen = 0;
unsigned librarySeen = 0;

// The rows on `table`, put in place of its content when it held another view's.
QueueRows& RowsOn(widgets::Table& table) {
  if (auto* rows = dynamic_cast<QueueRows*>(&table.GetContent())) return *rows;
  auto rows = std::make_unique<QueueRows>(queue);
  QueueRows& made = *rows;
  table.SetContent(std::move(rows));
  return made;
}

// The song id a row shows; none for a row past the queue, or a song sent without one.
std::optional<unsigned> RowSongId(int row) {
  if (row < 0 || static_cast<std::size_t>(row) >= queue.Size()) return std::nullopt;
  const unsigned id = queue.At(static_cast<std::size_t>(row)).id;
  if (id == client::Queue::kNoId) return std::nullopt;
  return id;
}

// The songs the table's top row and selected row show, before the queue changes.
struct Place {
  int top = 0;
  int selected = 0;
  std::optional<unsigned> topId;
  std::optional<unsigned> selectedId;
};

Place PlaceOf(const widgets::Table& table) {
  Place place{table.GetOffset().first, table.GetSelection().first, {}, {}};
  place.topId = RowSongId(place.top);
  place.selectedId = RowSongId(place.selected);
  return place;
}

// Where the song of `id`, at `row` before, stands now.
std::optional<int> RowNow(unsigned id, int row) {
  const auto position = queue.PositionOf(id, static_cast<std::size_t>(row));
  if (!position) return std::nullopt;
  return static_cast<int>(*position);
}

// Songs added or removed above the rows on screen shift the top row's song and the selected
// one alike: the view follows them, so that what the user looks at stays where it was. Any
// other change (a song moved within the rows shown, the selected song moved or gone) leaves
// the selection on its row, and a view of the queue's start stays there, showing what comes
// first.
void KeepPlace(widgets::Table& table, const Place& before) {
  if (before.top == 0 || !before.topId || !before.selectedId) return;
  const std::optional<int> top = RowNow(*before.topId, before.top);
  const std::optional<int> selected = RowNow(*before.selectedId, before.selected);
  if (!top || !selected) return;
  const int shift = *top - before.top;
  if (shift == 0 || *selected - before.selected != shift) return;
  table.Select(*selected, table.GetSelection().second);
  table.SetOffset(*top, table.GetOffset().second);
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
  const std::optional<unsigned> id = RowSongId(globals::Ui->ExpandedView->GetSelection().first);
  if (!id) return std::nullopt;
  return mpd::Command{"playlistid", {std::to_string(*id)}};
}

void PlaylistView::MoveSelectedSong(int step) {
  widgets::Table& table = *globals::Ui->ExpandedView;
  const int row = table.GetSelection().first;
  const int target = row + step;
  if (row < 0 || target < 0 || target >= table.GetRowCount()) return;
  const std::optional<unsigned> id = RowSongId(row);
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
  // The rows first, so that the playing song's position is one of the queue shown.
  Show(table, false);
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
  table.Select(row, 0).ScrollToSelection();
}

void PlaylistView::Update(widgets::Table& table) {
  Show(table, globals::Ui->App->KeysFirst());
}

void PlaylistView::UpdateForKeys(widgets::Table& table) {
  Show(table, true);
}

void PlaylistView::Show(widgets::Table& table, bool keysFirst) {
  // While the server is down the queue shown stays as it was: nothing asks it.
  if (!ui::LINK().Up()) return;
  QueueRows& rows = RowsOn(table);
  rows.SetWidth(table.GetInnerRect().width);
  // The table is the queue's now: another view shown next fills it anew.
  Filled(*this, table.GetInnerRect().width, {});
  // Versions and ids from before the server came back may name other songs now; and a song
  // whose tags a library update changed keeps its id, so no change of the queue tells it.
  const unsigned library = ui::PLAYER().LibraryGeneration();
  if (std::exchange(refillsSeen, Refills()) != Refills() ||
      std::exchange(librarySeen, library) != library)
    queue.Forget();
  // With the server's changes reported as they happen, the queue's version (status
  // "playlist") tells whether the queue held is still the server's. Without them the status
  // the status bar asked last tells the playing song, a frame late at worst, and the changes
  // are asked at every draw.
  const bool live = ui::PLAYER().Live();
  const auto& status =
      live ? ui::PLAYER().Current(*globals::Conn).status : ui::PLAYER().Last().status;
  std::string_view version;
  if (live && status && !status->empty()) version = status->front().Get("playlist");
  if (!version.empty() && version == queue.Version()) {
    const int playing = PlayingRow(*status);
    rows.SetPlaying(playing < rows.GetRowCount() ? playing : -1);
    return;
  }
  if (live && keysFirst) {
    // Another client changed the queue, but keys come first: this frame shows what they did
    // on the rows held (the bold mark stays on its row), and the next one, asked for now,
    // the server's queue. Reading a long queue's changes takes a while.
    globals::Ui->App->Post([] { globals::Ui->App->DrawNow(); });
    return;
  }
  int playing = status ? PlayingRow(*status) : -1;
  const Place place = PlaceOf(table);
  auto synced =
      client::SyncQueue(*globals::Conn, queue, status && !status->empty() ? &*status : nullptr);
  if (!synced && ui::ReportIfLost()) return;
  // A refused request shows an empty queue.
  if (!synced) queue.Clear();
  // The status read with the changes matches the rows they leave.
  if (!synced)
    playing = -1;
  else if (!synced->empty())
    playing = PlayingRow(*synced);
  rows.QueueChanged();
  KeepPlace(table, place);
  rows.SetPlaying(playing < rows.GetRowCount() ? playing : -1);
}

void PlaylistView::Hide() {
  if (globals::Ui == nullptr) return;
  widgets::Table& table = *globals::Ui->ExpandedView;
  if (dynamic_cast<QueueRows*>(&table.GetContent()) != nullptr)
    table.SetContent(std::make_unique<widgets::tableDefaultContent>());
}

}  // namespace views
