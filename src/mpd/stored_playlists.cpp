/*
 * Lists the stored playlists, counts their songs, reads one playlist, and saves or renames one
 * over another. The listing comes through Playlists and is sorted by name; counts come from one
 * "listplaylist" per playlist through RunEach. Saving the queue uses "save ... replace" where the
 * server version allows it; otherwise it saves under a free staging name, then runs "rm" and
 * "rename". RenameOver first moves the target aside, under a name StagingName picks from the
 * existing list.
 */
#include "mpd/stored_playlists.h"

#include <algorithm>

namespace mpd {

core::Result<std::vector<StoredPlaylist>> ListStoredPlaylists(Connection& connection,
                                                              bool withCounts) {
  const core::Result<Reply> names = connection.Playlists({"listplaylists", {}});
  if (!names) return std::unexpected(names.error());
  std::vector<StoredPlaylist> playlists;
  playlists.reserve(names->size());
  for (const Attributes& entry : *names)
    playlists.push_back(
        {std::string(entry.Get("playlist")), std::string(entry.Get("Last-Modified")), {}});
  // Sorted before counting, so each count lands at the index of its playlist.
  std::ranges::sort(playlists, {}, &StoredPlaylist::name);
  if (!withCounts) return playlists;
  const auto counts = CountSongs(connection, playlists);
  if (!counts) return std::unexpected(counts.error());
  for (std::size_t i = 0; i < playlists.size(); ++i) playlists[i].songs = (*counts)[i];
  return playlists;
}

core::Result<std::vector<std::size_t>> CountSongs(Connection& connection,
                                                  std::span<const StoredPlaylist> playlists) {
  std::vector<Command> asks;
  asks.reserve(playlists.size());
  for (const StoredPlaylist& playlist : playlists)
    asks.push_back({"listplaylist", {playlist.name}});
  const auto replies = connection.RunEach(asks);
  if (!replies) return std::unexpected(replies.error());
  std::vector<std::size_t> counts(playlists.size(), 0);
  for (std::size_t i = 0; i < counts.size(); ++i)
    if ((*replies)[i]) counts[i] = (*replies)[i]->size();
  return counts;
}

std::vector<std::pair<std::size_t, std::size_t>> CountChunks(std::size_t total, std::size_t first,
                                                             std::size_t most) {
  std::vector<std::pair<std::size_t, std::size_t>> chunks;
  // Chunks start at `first` (at least 1) and double up to `most`, itself held between 1 and
  // kMaxListLength. Total 10, first 2 and most 4 give [0,2), [2,6), [6,10); a total of 0 gives
  // none.
  most = std::clamp<std::size_t>(most, 1, Connection::kMaxListLength);
  std::size_t size = std::clamp<std::size_t>(first, 1, most);
  for (std::size_t begin = 0; begin < total;) {
    const std::size_t end = std::min(total, begin + size);
    chunks.emplace_back(begin, end);
    begin = end;
    size = std::min(size * 2, most);
  }
  return chunks;
}

core::Result<Reply> ReadStoredPlaylist(Connection& connection, std::string_view name) {
  Reply songs;
  const EntrySink keep = [&songs](Attributes& song) { songs.push_back(std::move(song)); };
  const auto read = connection.Stream({"listplaylistinfo", {std::string(name)}}, keep);
  if (!read) return std::unexpected(read.error());
  return songs;
}

bool SaveTakesMode(const std::array<unsigned, 3>& version) {
  // {0, 24, 0} and {1, 0, 0} qualify; {0, 23, 5} does not.
  return version[0] > 0 || version[1] >= 24;
}

std::string StagingName(std::string_view name, const std::vector<StoredPlaylist>& taken) {
  const auto isTaken = [&taken](const std::string& candidate) {
    return std::ranges::any_of(taken, [&](const StoredPlaylist& p) { return p.name == candidate; });
  };
  std::string candidate = std::string(name) + ".saving";
  // "mix" with "mix.saving" taken gives "mix.saving2", then "mix.saving3", checked only against
  // the names passed in.
  for (int n = 2; isTaken(candidate); ++n)
    candidate = std::string(name) + ".saving" + std::to_string(n);
  return candidate;
}

core::Result<void> ReplaceWithQueue(Connection& connection, const std::string& name,
                                    const std::vector<StoredPlaylist>& existing) {
  if (SaveTakesMode(connection.ServerVersion())) {
    if (auto saved = connection.Run("save", {name, "replace"}); !saved)
      return std::unexpected(saved.error());
    return {};
  }
  const std::string staging = StagingName(name, existing);
  if (auto saved = connection.Run("save", {staging}); !saved) return std::unexpected(saved.error());
  // If the removal fails, the staging copy is removed so nothing extra is left; a failure of that
  // removal is ignored.
  if (auto removed = connection.Run("rm", {name}); !removed) {
    // The old playlist stays as it was; the copy goes.
    (void)connection.Run("rm", {staging});
    return std::unexpected(removed.error());
  }
  // A failed rename after the removal leaves the queue only under the staging name, which the
  // error message names.
  if (auto renamed = connection.Run("rename", {staging, name}); !renamed)
    return std::unexpected(
        core::Error{renamed.error().message + " (the queue is saved as " + staging + ")"});
  return {};
}

core::Result<void> RenameOver(Connection& connection, const std::string& from,
                              const std::string& to, const std::vector<StoredPlaylist>& existing) {
  const std::string aside = StagingName(to, existing);
  // A failure here stops before anything has changed.
  if (auto moved = connection.Run("rename", {to, aside}); !moved)
    return std::unexpected(moved.error());
  if (auto renamed = connection.Run("rename", {from, to}); !renamed) {
    (void)connection.Run("rename", {aside, to});
    return std::unexpected(renamed.error());
  }
  // Both renames have already stood, so a failure here only leaves the old copy, named in the
  // error message.
  if (auto removed = connection.Run("rm", {aside}); !removed)
    return std::unexpected(
        core::Error{removed.error().message + " (the old playlist is kept as " + aside + ")"});
  return {};
}

}  // namespace mpd
