#pragma once

// One song's row as the queue shows it: title, artist and album in three columns (the first
// two a third of the width each, the album whole), or the file path alone in bold blue when
// any of the three is missing. Any view that lists songs the way the queue does paints them
// with it.
//
// Event loop only, like the tables the cells go to.

#include <vector>

#include "client/queue.h"
#include "mpd/attributes.h"
#include "widgets/table.h"

namespace views {

// The cells of the row, column by column, for a table of inner width `width`; `playing` makes
// them bold, as the playing song's row is.
std::vector<widgets::TableCellPtr> SongRowCells(const client::QueuedSong& song, int width,
                                                bool playing = false);

// Sets row `row` of `table` to the song's cells.
void PaintSongRow(widgets::Table& table, int row, const mpd::Attributes& song, int width);

}  // namespace views
