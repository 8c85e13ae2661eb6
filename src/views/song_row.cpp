/*
 * Builds one song's cells; QueueRows uses them directly, and PaintSongRow writes them into a table
 * from raw attributes.
 */
#include "views/song_row.h"

#include "views/view.h"
#include "widgets/util.h"

namespace views {

std::vector<widgets::TableCellPtr> SongRowCells(const client::QueuedSong& song, int width,
                                                bool playing) {
  const ViewColors& colors = Colors();
  const int third = width / 3;
  // An untagged song gets a single bold column, whatever `playing` says.
  if (!song.Tagged()) return {GetCell(Column(song.file, third), colors.blue, true)};
  return {GetCell(Column(song.title, third), colors.green, playing),
          GetCell(Column(song.artist, third), colors.purple, playing),
          GetCell(widgets::Escape(song.album), colors.yellow, playing)};
}

void PaintSongRow(widgets::Table& table, int row, const mpd::Attributes& song, int width) {
  int column = 0;
  // The cells go into the table column by column from 0, with playing left false.
  for (widgets::TableCellPtr& cell : SongRowCells(client::QueuedSong::Of(song), width))
    table.SetCell(row, column++, std::move(cell));
}

}  // namespace views
