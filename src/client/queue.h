#pragma once

// The play queue as the client holds it: the song at every position, with its id, as of one
// version of the server's queue. Changes since that version (see mpd::ReadQueueChanges) are
// applied in place, touching only the positions they name: a song added, deleted or moved
// among 50,000 costs the positions it shifted, never a copy of the whole queue. The songs
// themselves stay where they were stored; a position holds its song's id and the number of
// its slot, so a shift moves eight bytes a position, not the song's texts.
//
// Owned by the event loop, like the table that shows it; no locks.

#include <cstddef>
#include <cstdint>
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

  // The song at a position, as the queue holds it (valid until the queue next changes).
  struct Entry {
    unsigned id = kNoId;
    const QueuedSong& song;
  };

  std::size_t Size() const { return entries_.size(); }
  Entry At(std::size_t position) const {
    const Held held = entries_[position];
    return {held.id, songs_[held.slot]};
  }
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

  // Where the songs of `changes` come from: for each place (in their order), the position
  // its song stands at now, or kNew for a song new to the queue; and the ids of those new
  // songs, which the caller fetches. A song keeps its id when a library update changes its
  // tags, so the changes do not tell that: the queue is read whole after one (see Forget).
  static constexpr std::size_t kNew = static_cast<std::size_t>(-1);
  struct Placement {
    std::vector<std::size_t> sources;
    std::vector<unsigned> missing;
  };
  // Nothing when the changes cannot apply to this queue, whatever is fetched: a position past
  // the new length or named twice, a new position left out.
  std::optional<Placement> Place(const mpd::QueueChanges& changes) const;
  // Applies `changes` as `placement` (which Place gave for them, on this queue as it is) says,
  // the songs new to the queue coming from `fetched` (by id). False, with the queue left as it
  // was, when a song it named was not fetched.
  bool Apply(const mpd::QueueChanges& changes, const Placement& placement,
             std::unordered_map<unsigned, QueuedSong> fetched);

 private:
  struct Held {
    unsigned id = kNoId;
    std::uint32_t slot = 0;  // in songs_
  };
  // A slot for `song`: one given up earlier, else a new one.
  std::uint32_t Store(QueuedSong song);

  std::vector<Held> entries_;
  std::vector<QueuedSong> songs_;
  std::vector<std::uint32_t> freeSlots_;  // slots of songs no longer queued
  std::string version_;
  std::size_t tagged_ = 0;
};

}  // namespace client
