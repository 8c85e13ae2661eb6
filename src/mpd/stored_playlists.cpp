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
        {std::string(entry.Get("playlist")), std::string(entry.Get("Last-Modified")), 0});
  std::ranges::sort(playlists, {}, &StoredPlaylist::name);
  if (!withCounts) return playlists;
  std::vector<Command> counts;
  counts.reserve(playlists.size());
  for (const StoredPlaylist& playlist : playlists)
    counts.push_back({"listplaylist", {playlist.name}});
  const auto replies = connection.RunEach(counts);
  if (!replies) return std::unexpected(replies.error());
  for (std::size_t i = 0; i < playlists.size(); ++i)
    if ((*replies)[i]) playlists[i].songs = (*replies)[i]->size();
  return playlists;
}

core::Result<Reply> ReadStoredPlaylist(Connection& connection, std::string_view name) {
  Reply songs;
  const EntrySink keep = [&songs](Attributes& song) { songs.push_back(std::move(song)); };
  const auto read = connection.Stream({"listplaylistinfo", {std::string(name)}}, keep);
  if (!read) return std::unexpected(read.error());
  return songs;
}

bool SaveTakesMode(const std::array<unsigned, 3>& version) {
  return version[0] > 0 || version[1] >= 24;
}

std::string StagingName(std::string_view name, const std::vector<StoredPlaylist>& taken) {
  const auto isTaken = [&taken](const std::string& candidate) {
    return std::ranges::any_of(taken, [&](const StoredPlaylist& p) { return p.name == candidate; });
  };
  std::string candidate = std::string(name) + ".saving";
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
  if (auto removed = connection.Run("rm", {name}); !removed) {
    // The old playlist stays as it was; the copy goes.
    (void)connection.Run("rm", {staging});
    return std::unexpected(removed.error());
  }
  if (auto renamed = connection.Run("rename", {staging, name}); !renamed)
    return std::unexpected(
        core::Error{renamed.error().message + " (the queue is saved as " + staging + ")"});
  return {};
}

core::Result<void> RenameOver(Connection& connection, const std::string& from,
                              const std::string& to, const std::vector<StoredPlaylist>& existing) {
  const std::string aside = StagingName(to, existing);
  if (auto moved = connection.Run("rename", {to, aside}); !moved)
    return std::unexpected(moved.error());
  if (auto renamed = connection.Run("rename", {from, to}); !renamed) {
    (void)connection.Run("rename", {aside, to});
    return std::unexpected(renamed.error());
  }
  if (auto removed = connection.Run("rm", {aside}); !removed)
    return std::unexpected(
        core::Error{removed.error().message + " (the old playlist is kept as " + aside + ")"});
  return {};
}

}  // namespace mpd
