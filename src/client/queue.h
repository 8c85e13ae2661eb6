#pragma once

// The play queue as the client holds it: the song at every position, with its id, as of one
// version of the server's queue. Changes since that version (see mpd::ReadQueueChanges) are
// applied in place, touching only the positions they name: a song added, deleted or moved
// among 50,000 costs the positions it shifted, never a copy of the whole queue.
//
// Owned by the event loop, like the table that shows it; no locks.

#include <cstddef>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "mpd/attributes.h"
#include "mpd/queue_changes.h"

namespace client {

// What a queue row shows of its song.
struct QueuedSong {
  std::string file;
  std::string title;
  std::string artist;
  std::string album;

  static QueuedSong Of(const mpd::Attributes& song);
  // Title, artist and album all known: the row shows them rather than the file.
  bool Tagged() const { return !title.empty() && !artist.empty() && !album.empty(); }
};

class Queue {
 public:
  // The id of a song the server sent without one.
  static constexpr unsigned kNoId = static_cast<unsigned>(-1);

  struct Entry {
    unsigned id = kNoId;
    QueuedSong song;
  };

  std::size_t Size() const { return entries_.size(); }
  const Entry& At(std::size_t position) const { return entries_[position]; }
  // Where the song of this id stands, if it is queued; looked for from `near` outwards, as
  // a song another client shifted is seldom far from where it stood.
  std::optional<std::size_t> PositionOf(unsigned id, std::size_t near = 0) const;
  // How many songs show title, artist and album.
  std::size_t TaggedCount() const { return tagged_; }

  // The server's version of the queue these songs are; empty when none is known (nothing
  // read yet, or forgotten), and then only the whole queue can be read.
  const std::string& Version() const { return version_; }
  // The songs stay, but no change can be applied to them any more: the server came back,
  // and its versions and ids may mean other songs now.
  void Forget() { version_.clear(); }

  // The whole queue, as "playlistinfo" gives it, of `version` (empty: unknown). Songs
  // without an id are held under kNoId.
  void Replace(const mpd::Reply& songs, std::string version);
  // No songs, no version.
  void Clear();

  // The ids `changes` places whose songs this queue cannot give: the songs new to it. A song
  // keeps its id when a library update changes its tags, so the changes do not tell that: the
  // queue is read whole after one (see Forget). Nothing when the changes cannot apply to this
  // queue, whatever is fetched: a position past the new length or named twice, a new position
  // left out.
  std::optional<std::vector<unsigned>> Missing(const mpd::QueueChanges& changes) const;
  // Applies `changes`, the songs Missing named coming from `fetched` (by id). False, with the
  // queue left as it was, when they cannot apply: Missing gave nothing, or a song it named was
  // not fetched.
  bool Apply(const mpd::QueueChanges& changes,
             std::unordered_map<unsigned, QueuedSong> fetched);

 private:
  // Where the song of each place stands now (kNew: it is not in this queue), in the order of
  // the places; nothing when the changes cannot apply, as Missing says.
  static constexpr std::size_t kNew = static_cast<std::size_t>(-1);
  std::optional<std::vector<std::size_t>> Sources(const mpd::QueueChanges& changes) const;

  std::vector<Entry> entries_;
  std::string version_;
  std::size_t tagged_ = 0;
};

}  // namespace client
