/*
 * Carries the stored playlists' view over to a newer read: KeptRow picks the row to select, and
 * CarryCounts walks both name-sorted lists once, copying counts into unchanged playlists.
 */
#include "views/newer_list.h"

#include <algorithm>

namespace views {

int KeptRow(std::span<const mpd::StoredPlaylist> newer, const std::optional<std::string>& name,
            int row) {
  if (name) {
    const auto found = std::ranges::find(newer, *name, &mpd::StoredPlaylist::name);
    if (found != newer.end()) return static_cast<int>(found - newer.begin());
  }
  const int last = static_cast<int>(newer.size()) - 1;
  // For an empty list last is -1 and the bound becomes 0; row 5 over 3 playlists gives 2.
  return std::clamp(row, 0, std::max(last, 0));
}

void CarryCounts(std::span<const mpd::StoredPlaylist> older,
                 std::vector<mpd::StoredPlaylist>& newer) {
  auto old = older.begin();
  for (mpd::StoredPlaylist& playlist : newer) {
    while (old != older.end() && old->name < playlist.name) ++old;
    // Past older's last name, nothing further in newer can match.
    if (old == older.end()) return;
    if (old->name == playlist.name && old->lastModified == playlist.lastModified && !playlist.songs)
      playlist.songs = old->songs;
  }
}

}  // namespace views
