#include "views/playlist_view.h"

#include "globals/globals.h"
#include "mpd/listing.h"
#include "ui/player_state.h"
#include "ui/app.h"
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

}  // namespace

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

void PlaylistView::Update(widgets::Table& table) {
  // While the server is down the queue shown stays as it was: nothing asks it.
  if (!ui::LINK().Up()) return;
  const ViewColors& colors = Colors();
  const int width = table.GetInnerRect().width;
  // With the server's changes reported as they happen, the queue's version (status
  // "playlist") tells whether the rows the table holds are still the queue.
  std::string version;
  if (ui::PLAYER().Live()) {
    const auto& status = ui::PLAYER().Current(*globals::Conn).status;
    if (status && !status->empty()) version = status->front().Get("playlist");
    if (StillShows(*this, width, version)) return;
  }
  auto queue = mpd::ReadQueue(*globals::Conn);
  if (!queue && ui::ReportIfLost()) return;
  table.Clear();
  Filled(*this, width, queue ? version : std::string());
  if (!queue) return;

  const int third = width / 3;
  int row = 0;
  for (const mpd::Attributes& song : *queue) {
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
    ++row;
  }
}

}  // namespace views
