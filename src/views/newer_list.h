#pragma once

// The stored playlists' list replaced by a newer read: the selection stays on the playlist it
// was on, and the counts of the playlists that did not change since show until they are
// counted again. Pure; any thread.

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "mpd/stored_playlists.h"

namespace views {

// The row of `newer` to select for a selection that was on row `row`, naming playlist `name`
// (none when no playlist was selected, as on the loading line): that playlist's row, wherever
// it went; when it is gone, the same row (the next playlist moved up into it), or the last
// one when the list is now shorter. 0 for an empty list.
int KeptRow(std::span<const mpd::StoredPlaylist> newer, const std::optional<std::string>& name,
            int row);

// Gives each playlist of `newer` that is not counted the count `older` has for it, when it
// has one and the playlist has the same name and the same last change there: its songs are
// the same. Both lists sorted by name, as they are read.
void CarryCounts(std::span<const mpd::StoredPlaylist> older,
                 std::vector<mpd::StoredPlaylist>& newer);

}  // namespace views
