#include "views/stored_playlists_view.h"

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "globals/globals.h"
#include "mpd/stored_playlists.h"
#include "ui/app.h"
#include "ui/player_state.h"
#include "ui/server_link.h"
#include "ui/shared.h"
#include "views/song_row.h"
#include "views/stored_playlist_edits.h"
#include "widgets/util.h"

namespace views {

StoredPlaylistsView STORED_PLAYLISTS_VIEW;

namespace {

// What the table shows: the list, or the songs of the playlist `open` names. Row r is entry
// r of `playlists` or of `songs`, as of the last fill.
// `listedAt`: while the server's changes come as they happen, the change count the list was
// read at; the list is read again only once it has grown, so that going back from a playlist
// or coming back to the view costs no round trip.
struct Shown {
  std::optional<std::string> open;
  std::vector<mpd::StoredPlaylist> playlists;
  std::optional<unsigned> listedAt;
  mpd::Reply songs;
};
Shown shown;

int SelectedRow() {
  return globals::Ui->ExpandedView->GetSelection().first;
}

template <typename Entries>
const typename Entries::value_type* EntryAt(const Entries& entries, int row) {
  if (row < 0 || static_cast<std::size_t>(row) >= entries.size()) return nullptr;
  return &entries[static_cast<std::size_t>(row)];
}

const mpd::Attributes* SelectedSong() {
  return shown.open ? EntryAt(shown.songs, SelectedRow()) : nullptr;
}

// "2024-05-01T10:20:30Z" as "2024-05-01 10:20"; anything else as it is.
std::string ModifiedText(std::string_view stamp) {
  if (stamp.size() != 20 || stamp[10] != 'T' || stamp[19] != 'Z') return std::string(stamp);
  return std::string(stamp.substr(0, 10)) + " " + std::string(stamp.substr(11, 5));
}

// Blank while not counted: a count to come is not 0.
std::string SongsText(std::optional<std::size_t> songs) {
  if (!songs) return {};
  return std::to_string(*songs) + (*songs == 1 ? " song" : " songs");
}

void FillList(widgets::Table& table, int width) {
  const ViewColors& colors = Colors();
  int row = 0;
  for (const mpd::StoredPlaylist& playlist : shown.playlists) {
    table.SetCell(row, 0, GetCell(Column(playlist.name, width / 2), colors.yellow, true));
    table.SetCell(row, 1,
                  GetCell(Column(SongsText(playlist.songs), width / 4), colors.purple, false));
    table.SetCell(
        row, 2, GetCell(widgets::Escape(ModifiedText(playlist.lastModified)), colors.green, false));
    ++row;
  }
}

void FillSongs(widgets::Table& table, int width) {
  int row = 0;
  for (const mpd::Attributes& song : shown.songs) PaintSongRow(table, row++, song, width);
}

// Reads what the table is to show; a playlist gone meanwhile (another client removed it)
// gives way to the list.
core::Result<void> Read() {
  if (shown.open) {
    auto songs = mpd::ReadStoredPlaylist(*globals::Conn, *shown.open);
    if (songs) {
      shown.songs = std::move(*songs);
      return {};
    }
    if (!globals::Conn->Connected()) return std::unexpected(songs.error());
    shown.open.reset();
  }
  const bool live = ui::PLAYER().Live();
  const unsigned generation = ui::PLAYER().StoredPlaylistsGeneration();
  if (live && shown.listedAt == generation) return {};
  auto playlists = mpd::ListStoredPlaylists(*globals::Conn);
  if (!playlists) return std::unexpected(playlists.error());
  shown.playlists = std::move(*playlists);
  shown.listedAt = live ? std::optional(generation) : std::nullopt;
  return {};
}

// Selects the list's row of playlist `name`, if it is there.
void SelectPlaylist(widgets::Table& table, const std::string& name) {
  for (std::size_t i = 0; i < shown.playlists.size(); ++i) {
    if (shown.playlists[i].name != name) continue;
    table.Select(static_cast<int>(i), 0).ScrollToSelection();
    return;
  }
}

}  // namespace

void StoredPlaylistsView::Update(widgets::Table& table) {
  // While the server is down the rows shown stay as they were: nothing asks it.
  if (!ui::LINK().Up()) return;
  const int width = table.GetInnerRect().width;
  std::string key;
  if (ui::PLAYER().Live()) {
    key = (shown.open ? "open/" + *shown.open : std::string("list")) + "/" +
          std::to_string(ui::PLAYER().StoredPlaylistsGeneration());
    if (StillShows(*this, width, key)) return;
  }
  const bool wasOpen = shown.open.has_value();
  const core::Result<void> read = Read();
  if (!read && ui::ReportIfLost()) return;
  table.Clear();
  if (!read) {
    shown = {};
    Filled(*this, width, {});
    return;
  }
  // A playlist that went away leaves the key naming it: the list is filled under its own.
  if (wasOpen && !shown.open && !key.empty())
    key = "list/" + std::to_string(ui::PLAYER().StoredPlaylistsGeneration());
  Filled(*this, width, key);
  if (shown.open)
    FillSongs(table, width);
  else
    FillList(table, width);
}

void StoredPlaylistsView::ShowChildrenContent() {
  if (const mpd::Attributes* song = SelectedSong()) {
    const std::string file(song->Get("file"));
    auto added = globals::Conn->Run("addid", {file});
    if (!added) {
      Send("Could not Add Song " + widgets::Escape(file) + ": " +
           widgets::Escape(added.error().message));
      return;
    }
    const std::string_view id = added->empty() ? std::string_view() : added->front().Get("Id");
    if (!globals::Conn->Run("playid", {id})) Send("Could Not Play Song " + widgets::Escape(file));
    return;
  }
  const std::optional<std::string> name = SelectedPlaylist();
  if (!name) return;
  shown.open = *name;
  widgets::Table& table = *globals::Ui->ExpandedView;
  Update(table);
  ShowFromTop(table);
}

void StoredPlaylistsView::ShowParentContent() {
  if (!shown.open) return;
  const std::string name = *std::exchange(shown.open, std::nullopt);
  widgets::Table& table = *globals::Ui->ExpandedView;
  Update(table);
  ShowFromTop(table);
  SelectPlaylist(table, name);
}

void StoredPlaylistsView::AddToPlaylist() {
  if (const mpd::Attributes* song = SelectedSong()) {
    const std::string file(song->Get("file"));
    if (auto added = globals::Conn->Run("add", {file}); !added)
      Send("Could not add " + widgets::Escape(file) +
           " to the Playlist: " + widgets::Escape(added.error().message));
    return;
  }
  const std::optional<std::string> name = SelectedPlaylist();
  if (!name) return;
  if (auto loaded = globals::Conn->Run("load", {*name}); !loaded)
    Send("Could Not Add Playlist " + widgets::Escape(*name) + ": " +
         widgets::Escape(loaded.error().message));
  else
    Send("Playlist Added : " + widgets::Escape(*name));
}

void StoredPlaylistsView::DeleteSongFromPlaylist() {
  if (!shown.open) {
    if (const std::optional<std::string> name = SelectedPlaylist()) AskDeletePlaylist(*name);
    return;
  }
  const int row = SelectedRow();
  if (SelectedSong() == nullptr) return;
  // By position, as the playlist was read; another client's edit since shows at the next read.
  if (auto removed = globals::Conn->Run("playlistdelete", {*shown.open, std::to_string(row)});
      !removed) {
    Send("Could Not Remove the Song from " + widgets::Escape(*shown.open) + ": " +
         widgets::Escape(removed.error().message));
    return;
  }
  Changed();
}

void StoredPlaylistsView::Quit() {
  globals::Ui->App->Stop();
}

std::optional<mpd::Command> StoredPlaylistsView::DescribeSelected() const {
  const mpd::Attributes* song = SelectedSong();
  if (song == nullptr) return std::nullopt;
  return mpd::Command{"lsinfo", {std::string(song->Get("file"))}};
}

std::optional<std::string> StoredPlaylistsView::SelectedPlaylist() const {
  if (shown.open) return std::nullopt;
  const mpd::StoredPlaylist* playlist = EntryAt(shown.playlists, SelectedRow());
  if (playlist == nullptr) return std::nullopt;
  return playlist->name;
}

void StoredPlaylistsView::ShowList() {
  shown.open.reset();
}

void StoredPlaylistsView::Changed() {
  shown.listedAt.reset();
  Refill();
}

void NavigateToStoredPlaylists() {
  STORED_PLAYLISTS_VIEW.ShowList();
  SetCurrentView(STORED_PLAYLISTS_VIEW);
  globals::Ui->Navbar->Select(4, 0);
  STORED_PLAYLISTS_VIEW.Update(*globals::Ui->ExpandedView);
}

}  // namespace views
