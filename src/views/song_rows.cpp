/*
 * Writes a song's cells straight into a table row from its raw Title, Artist and Album tags.
 */
#include "views/song_rows.h"

#include "views/view.h"
#include "widgets/util.h"

namespace views {

void SetSongRow(widgets::Table& table, int row, const mpd::Attributes& song, int width) {
  const ViewColors& colors = Colors();
  const int third = width / 3;
  const std::string_view title = song.Get("Title");
  const std::string_view artist = song.Get("Artist");
  const std::string_view album = song.Get("Album");
  // Any empty tag, missing or blank, falls back to the file path, bold blue, in column 0 only.
  if (title.empty() || artist.empty() || album.empty()) {
    table.SetCell(row, 0, GetCell(Column(song.Get("file"), third), colors.blue, true));
    return;
  }
  table.SetCell(row, 0, GetCell(Column(title, third), colors.green, false));
  table.SetCell(row, 1, GetCell(Column(artist, third), colors.purple, false));
  // The album is escaped but not cut.
  table.SetCell(row, 2, GetCell(widgets::Escape(album), colors.yellow, false));
}

}  // namespace views
