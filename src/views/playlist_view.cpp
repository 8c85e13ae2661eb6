#include "views/playlist_view.h"

#include "globals/globals.h"
#include "mpd/listing.h"
#include "ui/app.h"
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
  const ViewColors& colors = Colors();
  auto queue = mpd::ReadQueue(*globals::Conn);
  table.Clear();
  if (!queue) return;

  const int third = table.GetInnerRect().width / 3;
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
