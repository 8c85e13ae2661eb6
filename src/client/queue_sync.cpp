#include "client/queue_sync.h"

#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "mpd/listing.h"
#include "mpd/queue_changes.h"

namespace client {
namespace {

// Rounds of changes before the whole queue is read instead: each one ends early only when
// another client changed the queue between its requests.
constexpr int kRounds = 3;

// What one round of changes came to.
enum class Round { kApplied, kAgain, kWhole };

core::Result<Round> ApplyChanges(mpd::Connection& connection, Queue& queue, mpd::Reply& status) {
  auto changes = mpd::ReadQueueChanges(connection, queue.Version());
  if (!changes) {
    // A refusal (a server without the command) leaves the whole queue to read.
    if (!connection.Connected()) return std::unexpected(changes.error());
    return Round::kWhole;
  }
  const std::optional<Queue::Placement> placement = queue.Place(*changes);
  if (!placement || placement->missing.size() > kMostSongsFetched) return Round::kWhole;
  const std::vector<unsigned>& missing = placement->missing;
  std::unordered_map<unsigned, QueuedSong> fetched;
  if (!missing.empty()) {
    auto songs = mpd::ReadQueuedSongs(connection, missing);
    if (!songs) return std::unexpected(songs.error());
    for (std::size_t i = 0; i < missing.size(); ++i) {
      // Gone already: the queue changed again since, and the next round tells how.
      if (!(*songs)[i]) return Round::kAgain;
      fetched.emplace(missing[i], QueuedSong::Of(*(*songs)[i]));
    }
  }
  if (!queue.Apply(*changes, *placement, std::move(fetched))) return Round::kWhole;
  status = std::move(changes->status);
  return Round::kApplied;
}

// The whole queue, of the version `status` gave before it: whatever changes while it is read
// has a later version, so the next changes asked since that one bring it.
core::Result<mpd::Reply> ReadWhole(mpd::Connection& connection, Queue& queue,
                                   const mpd::Reply* status) {
  auto songs = mpd::ReadQueue(connection);
  if (!songs) return std::unexpected(songs.error());
  const std::optional<mpd::QueueVersion> version =
      status != nullptr ? mpd::VersionOf(*status) : std::nullopt;
  queue.Replace(*songs, version ? version->version : std::string());
  return mpd::Reply{};
}

}  // namespace

core::Result<mpd::Reply> SyncQueue(mpd::Connection& connection, Queue& queue,
                                   const mpd::Reply* status) {
  for (int round = 0; round < kRounds && !queue.Version().empty(); ++round) {
    mpd::Reply now;
    auto applied = ApplyChanges(connection, queue, now);
    if (!applied) return std::unexpected(applied.error());
    if (*applied == Round::kApplied) return now;
    if (*applied == Round::kWhole) break;
  }
  return ReadWhole(connection, queue, status);
}

}  // namespace client
