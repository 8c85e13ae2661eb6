#pragma once

// A song's row as the queue shows it: title, artist and album in three columns; a song
// missing any of them shows its file path alone, bold. Event loop only.

#include "mpd/attributes.h"
#include "widgets/table.h"

namespace views {

// Fills row `row` of `table` (as wide as `width`) with `song`.
void SetSongRow(widgets::Table& table, int row, const mpd::Attributes& song, int width);

}  // namespace views
