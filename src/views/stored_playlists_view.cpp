#include "views/stored_playlists_view.h"

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "globals/globals.h"
#include "ui/app.h"
#include "ui/player_state.h"
#include "ui/server_link.h"
#include "views/newer_list.h"
#include "views/song_row.h"
#include "views/stored_playlist_edits.h"
#include "widgets/util.h"

namespace views {

StoredPlaylistsView STORED_PLAYLISTS_VIEW;

namespace {

constexpr const char* kListLoading = "Loading playlists...";
constexpr const char* kSongsLoading = "Loading playlist...";

// What the table shows: the list, or the songs of the playlist `open` names (a loading line
// until they came). Row r is entry r of `playlists` or of `songs`, as of the last fill.
// `listed`: a list came (its names at least). `listedAt`: the change count of the stored
// playlists (ui::PlayerState) that the last whole reading of the list was asked at; `songsOf`
// and `songsAt` the same for `songs`. `version` grows with every change to what the table is
// to show, and names its fill.
struct Shown {
  std::optional<std::string> open;
  std::vector<mpd::StoredPlaylist> playlists;
  bool listed = false;
  std::optional<unsigned> listedAt;
  mpd::Reply songs;
  std::optional<std::string> songsOf;
  std::optional<unsigned> songsAt;
  unsigned version = 0;
};
Shown shown;

// The read wanted now: its ticket (0: none), what it reads (no name: the list) and the change
// count it was asked at. Answers under any other ticket are dropped.
struct Asked {
  unsigned ticket = 0;
  std::optional<std::string> playlist;
  unsigned generation = 0;
};
Asked asked;
unsigned lastTicket = 0;
// The change count at which a read failed for a server gone: nothing is asked again before
// the server's comeback (which reports a change), so that a lost server is not asked in a loop.
std::optional<unsigned> lostAt;
// Without news of the server's changes: an answer came since the last frame decided whether
// to ask, so that the frame showing it does not ask again at once.
bool answered = false;

StoredPlaylistReads* reads = nullptr;

int SelectedRow() {
  return globals::Ui->ExpandedView->GetSelection().first;
}

template <typename Entries>
const typename Entries::value_type* EntryAt(const Entries& entries, int row) {
  if (row < 0 || static_cast<std::size_t>(row) >= entries.size()) return nullptr;
  return &entries[static_cast<std::size_t>(row)];
}

// Whether the rows hold the open playlist's songs (not the loading line).
bool SongsShown() {
  return shown.open && shown.songsOf == shown.open;
}

const mpd::Attributes* SelectedSong() {
  return SongsShown() ? EntryAt(shown.songs, SelectedRow()) : nullptr;
}

// "2024-05-01T10:20:30Z" as "2024-05-01 10:20"; anything else as it is.
std::string ModifiedText(std::string_view stamp) {
  if (stamp.size() != 20 || stamp[10] != 'T' || stamp[19] != 'Z') return std::string(stamp);
  return std::string(stamp.substr(0, 10)) + " " + std::string(stamp.substr(11, 5));
}

// Blank while not counted yet: a count to come is not 0.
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

// The line alone, not selectable, so that no key acts on it.
void FillLoading(widgets::Table& table, const char* line) {
  auto cell = GetCell(line, Colors().white, false);
  cell->SetSelectable(false);
  table.SetCell(0, 0, std::move(cell));
}

// The answers of the read under way are no longer wanted.
void Forget() {
  if (asked.ticket == 0) return;
  asked = {};
  if (reads != nullptr) reads->Forget();
}

// Whether what the table is to show must be read (again) now.
bool NeedsRead() {
  const bool live = ui::PLAYER().Live();
  const unsigned generation = ui::PLAYER().StoredPlaylistsGeneration();
  const bool onItsWay = asked.ticket != 0 && asked.playlist == shown.open &&
                        (!live || asked.generation == generation);
  if (onItsWay) return false;
  if (!live) return !std::exchange(answered, false);
  if (lostAt == generation) return false;
  if (!shown.open) return shown.listedAt != generation;
  return shown.songsOf != shown.open || shown.songsAt != generation;
}

void Ask() {
  asked = {++lastTicket, shown.open, ui::PLAYER().StoredPlaylistsGeneration()};
  if (reads != nullptr) reads->Ask(asked.ticket, asked.playlist);
}

// The table is to show the list (no name) or the songs of `playlist`; a read of anything
// else is no longer wanted.
void Show(std::optional<std::string> playlist) {
  if (playlist == shown.open) return;
  shown.open = std::move(playlist);
  if (asked.playlist != shown.open) Forget();
  // The songs of another playlist have nothing more to show.
  if (shown.open && shown.songsOf != shown.open) {
    shown.songs = {};
    shown.songsOf.reset();
  }
  ++shown.version;
}

// The read under way has ended; its answer is shown.
Asked Ended() {
  answered = true;
  return std::exchange(asked, {});
}

// Selects the list's row of playlist `name`, if it is there.
void SelectPlaylist(widgets::Table& table, const std::string& name) {
  for (std::size_t i = 0; i < shown.playlists.size(); ++i) {
    if (shown.playlists[i].name != name) continue;
    table.Select(static_cast<int>(i), 0).ScrollToSelection();
    return;
  }
}

bool Wanted(unsigned ticket) {
  return ticket != 0 && ticket == asked.ticket;
}

}  // namespace

void SetStoredPlaylistReads(StoredPlaylistReads* source) {
  reads = source;
  asked = {};
}

void StoredPlaylistsView::Update(widgets::Table& table) {
  // While the server is down the rows shown stay as they were: nothing asks it.
  if (!ui::LINK().Up()) return;
  if (NeedsRead()) Ask();
  const int width = table.GetInnerRect().width;
  const std::string key = std::to_string(shown.version);
  if (StillShows(*this, width, key)) return;
  table.Clear();
  Filled(*this, width, key);
  if (shown.open && SongsShown())
    FillSongs(table, width);
  else if (shown.open)
    FillLoading(table, kSongsLoading);
  else if (shown.listed)
    FillList(table, width);
  else
    FillLoading(table, kListLoading);
}

bool StoredPlaylistsView::ListRead(unsigned ticket,
                                   core::Result<std::vector<mpd::StoredPlaylist>> list, bool lost) {
  if (!Wanted(ticket)) return false;
  if (!list) {
    const Asked failed = Ended();
    // The server gone: the rows stay. Refused: there is no list to show.
    if (lost) {
      lostAt = failed.generation;
      return false;
    }
    shown.listedAt = failed.generation;
    list.emplace();
  }
  // The counts that cannot have changed show until they are counted again.
  CarryCounts(shown.playlists, *list);
  const bool first = shown.playlists.empty();
  const int row = KeptRow(*list, SelectedPlaylist(), SelectedRow());
  shown.playlists = std::move(*list);
  shown.listed = true;
  ++shown.version;
  if (CurrentView != this) return false;
  widgets::Table& table = *globals::Ui->ExpandedView;
  // In place of the loading line (or of no playlist), which left the table at its end: the
  // list from its top, as a list shown anew.
  if (first)
    ShowFromTop(table);
  else if (row != SelectedRow())
    table.Select(row, 0).ScrollToSelection();
  return true;
}

bool StoredPlaylistsView::CountsRead(unsigned ticket, std::size_t first,
                                     const std::vector<std::size_t>& counts, bool done) {
  if (!Wanted(ticket)) return false;
  for (std::size_t i = 0; i < counts.size() && first + i < shown.playlists.size(); ++i)
    shown.playlists[first + i].songs = counts[i];
  if (done) shown.listedAt = Ended().generation;
  if (counts.empty()) return false;
  ++shown.version;
  return CurrentView == this;
}

bool StoredPlaylistsView::SongsRead(unsigned ticket, core::Result<mpd::Reply> songs, bool lost) {
  if (!Wanted(ticket)) return false;
  const Asked read = Ended();
  if (!songs && lost) {
    lostAt = read.generation;
    return false;
  }
  if (!songs) {
    // Gone meanwhile (another client removed it): the list, read anew, takes its place.
    Show(std::nullopt);
    shown.listedAt.reset();
    answered = false;
    if (CurrentView != this) return false;
    ShowFromTop(*globals::Ui->ExpandedView);
    return true;
  }
  const bool first = !SongsShown();
  shown.songs = std::move(*songs);
  shown.songsOf = read.playlist;
  shown.songsAt = read.generation;
  ++shown.version;
  if (CurrentView != this) return false;
  // In place of the loading line: from the first song, as the playlist was opened.
  if (first) ShowFromTop(*globals::Ui->ExpandedView);
  return true;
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
  Show(*name);
  widgets::Table& table = *globals::Ui->ExpandedView;
  Update(table);
  ShowFromTop(table);
}

void StoredPlaylistsView::ShowParentContent() {
  if (!shown.open) return;
  const std::string name = *shown.open;
  Show(std::nullopt);
  widgets::Table& table = *globals::Ui->ExpandedView;
  Update(table);
  ShowFromTop(table);
  SelectPlaylist(table, name);
}

void StoredPlaylistsView::Hide() {
  Forget();
  answered = false;
  // Coming back tries a server that could not be reached once more.
  lostAt.reset();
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
  // Gone from the rows at once, as from the server, so that the next key acts on the
  // playlist as it is now rather than on the rows before; the read that follows confirms it.
  shown.songs.erase(shown.songs.begin() + row);
  ++shown.version;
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
  Show(std::nullopt);
}

void StoredPlaylistsView::Changed() {
  // A read under way may have read the playlists before the change.
  Forget();
  shown.listedAt.reset();
  shown.songsAt.reset();
  lostAt.reset();
  answered = false;
  Refill();
}

void NavigateToStoredPlaylists() {
  STORED_PLAYLISTS_VIEW.ShowList();
  SetCurrentView(STORED_PLAYLISTS_VIEW);
  globals::Ui->Navbar->Select(4, 0);
  STORED_PLAYLISTS_VIEW.Update(*globals::Ui->ExpandedView);
}

}  // namespace views
