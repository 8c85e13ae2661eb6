// The queue held by the client, brought up to a server's queue by the changes since its
// version. A small model of how the server numbers its versions (every position a command
// touches takes the new version) gives the changes, after random adds, deletes, moves,
// shuffles and clears; the client's queue must then equal the server's, song for song.

#include "client/queue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

using client::Queue;
using client::QueuedSong;

// The server's queue: each position's song and the version that last changed it.
class ServerQueue {
 public:
  // Holds a position's song id and the version in which that position last changed. ChangesSince
  // reports each position whose version is newer than the client's.
  struct Item {
    unsigned id;
    unsigned version;
  };

  // Every position from the insertion point to the end shifts, so all of them take the new
  // version. Ids start at 1 and are not reused.
  void Add(std::size_t position, bool tagged = true) {
    const unsigned id = nextId_++;
    const std::string n = std::to_string(id);
    songs_[id] = tagged ? QueuedSong{"f" + n, "t" + n, "a" + n, "al" + n} : QueuedSong{"f" + n, "", "", ""};
    items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(position), {id, 0});
    Touch(position, items_.size());
  }
  // Deleting also touches everything from the deleted position to the end, because those positions
  // now hold other songs.
  void Delete(std::size_t position) {
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(position));
    Touch(position, items_.size());
  }
  void Move(std::size_t from, std::size_t to) {
    const Item item = items_[from];
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(from));
    items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(to), item);
    // Only the positions between from and to shift. A move onto the same position still touches
    // that one position and bumps the version.
    Touch(std::min(from, to), std::max(from, to) + 1);
  }
  void Shuffle(std::mt19937& random) {
    std::shuffle(items_.begin(), items_.end(), random);
    Touch(0, items_.size());
  }
  // The version goes up, but no position is stamped because none remain; the next changes report
  // length zero and no places.
  void Clear() {
    items_.clear();
    ++version_;
  }
  std::size_t Size() const { return items_.size(); }
  std::string Version() const { return std::to_string(version_); }

  mpd::QueueChanges ChangesSince(const std::string& since) const {
    const unsigned version = static_cast<unsigned>(std::stoul(since));
    // The change set carries the new version and the current length. Its places list, in ascending
    // position, gives the position and id of each position newer than since.
    mpd::QueueChanges changes{{}, Version(), items_.size(), {}};
    for (std::size_t position = 0; position < items_.size(); ++position)
      if (items_[position].version > version)
        changes.places.push_back({position, items_[position].id});
    return changes;
  }
  // Supplies song data for the ids the client reports missing; at throws for an id the server
  // never had.
  std::unordered_map<unsigned, QueuedSong> Songs(const std::vector<unsigned>& ids) const {
    std::unordered_map<unsigned, QueuedSong> out;
    for (const unsigned id : ids) out[id] = songs_.at(id);
    return out;
  }
  mpd::Reply Whole() const {
    mpd::Reply reply;
    for (const Item& item : items_) {
      const QueuedSong& song = songs_.at(item.id);
      reply.push_back({{"file", song.file},
                       {"Title", song.title},
                       {"Artist", song.artist},
                       {"Album", song.album},
                       {"Id", std::to_string(item.id)}});
    }
    return reply;
  }

  // Compares the length, then the id, title and file at every position, then the tagged count and
  // the version. Each ASSERT stops at the first mismatch.
  void ExpectHeldBy(const Queue& queue) const {
    ASSERT_EQ(queue.Size(), items_.size());
    std::size_t tagged = 0;
    for (std::size_t position = 0; position < items_.size(); ++position) {
      const QueuedSong& song = songs_.at(items_[position].id);
      ASSERT_EQ(queue.At(position).id, items_[position].id) << "at " << position;
      ASSERT_EQ(queue.At(position).song.title, song.title) << "at " << position;
      ASSERT_EQ(queue.At(position).song.file, song.file) << "at " << position;
      if (song.Tagged()) ++tagged;
    }
    EXPECT_EQ(queue.TaggedCount(), tagged);
    EXPECT_EQ(queue.Version(), Version());
  }

 private:
  // Bumps the version once per command and stamps positions from `from` up to, but not including,
  // `to`, limited to the queue's length.
  void Touch(std::size_t from, std::size_t to) {
    ++version_;
    for (std::size_t p = from; p < to && p < items_.size(); ++p) items_[p].version = version_;
  }

  std::vector<Item> items_;
  std::unordered_map<unsigned, QueuedSong> songs_;
  // Starting at 1 means the first Add stamps version 2.
  unsigned version_ = 1;
  unsigned nextId_ = 1;
};

// Brings `queue` up to `server` as the client does: the changes, then the songs it lacks.
bool Sync(Queue& queue, const ServerQueue& server) {
  // Place works out where the changes go and which ids are missing, those songs are fetched, and
  // then Apply commits. A refusal by either step makes Sync return false.
  const mpd::QueueChanges changes = server.ChangesSince(queue.Version());
  const auto placement = queue.Place(changes);
  return placement && queue.Apply(changes, *placement, server.Songs(placement->missing));
}

TEST(Queue, RandomChangesLeaveTheServersQueue) {
  for (const unsigned seed : {1u, 2u, 3u, 4u}) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937 random(seed);
    // Gives a value in [0, n), so n must be above zero.
    const auto below = [&random](std::size_t n) {
      return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
    };
    ServerQueue server;
    for (int i = 0; i < 30; ++i) server.Add(server.Size(), i % 7 != 0);
    Queue queue;
    queue.Replace(server.Whole(), server.Version());
    server.ExpectHeldBy(queue);
    for (int step = 0; step < 400; ++step) {
      // Up to three commands between two reads, as when changes come faster than frames.
      for (std::size_t n = below(3) + 1; n > 0; --n) {
        const std::size_t size = server.Size();
        // With fewer than five songs only adds happen, so delete and move always have a position
        // to use. Otherwise, of twenty outcomes, 5 add, 5 delete, 6 move, 3 shuffle and 1 clears.
        switch (size < 5 ? 0 : below(20)) {
          case 0: case 1: case 2: case 3: case 4:
            server.Add(below(size + 1), below(4) != 0);
            break;
          case 5: case 6: case 7: case 8: case 9:
            server.Delete(below(size));
            break;
          case 10: case 11: case 12: case 13: case 14: case 15:
            server.Move(below(size), below(size));
            break;
          case 16: case 17: case 18:
            server.Shuffle(random);
            break;
          default:
            server.Clear();
            break;
        }
      }
      ASSERT_TRUE(Sync(queue, server)) << "step " << step;
      server.ExpectHeldBy(queue);
      // Stops at the first broken step instead of running the remaining steps on a wrong queue.
      if (HasFatalFailure()) return;
    }
  }
}

TEST(Queue, OnlyNewSongsAreMissing) {
  ServerQueue server;
  for (int i = 0; i < 6; ++i) server.Add(server.Size());
  Queue queue;
  queue.Replace(server.Whole(), server.Version());
  const std::string before = queue.Version();

  // Moving position 0 to 5 touches all six positions, but every id is already held, so nothing is
  // missing.
  server.Move(0, 5);  // every position shifts, no song is new
  EXPECT_EQ(queue.Place(server.ChangesSince(before)).value().missing, std::vector<unsigned>{});
  server.Add(2);  // id 7
  server.Add(0);  // id 8
  server.Delete(7);
  const mpd::QueueChanges changes = server.ChangesSince(before);
  // The queue is now 8,2,3,7,4,5,6, since the delete removed id 1 from the end. The new ids come
  // in position order, 8 at 0 and then 7 at 3.
  EXPECT_EQ(queue.Place(changes).value().missing, (std::vector<unsigned>{8, 7}));
  ASSERT_TRUE(Sync(queue, server));
  server.ExpectHeldBy(queue);
}

// Changes that do not fit the queue held are refused whole, the queue left as it was.
TEST(Queue, ChangesThatDoNotFitLeaveTheQueueAsItWas) {
  ServerQueue server;
  for (int i = 0; i < 4; ++i) server.Add(server.Size());
  // Each change set gives its {position, id} places, version 9 and a length. In "a new position
  // left out", the length grows from 4 to 7 but position 6 is never given a song.
  const struct {
    const char* what;
    mpd::QueueChanges changes;
  } cases[] = {
      {"a position past the length", {{{4, 1}}, "9", 4, {}}},
      {"a position named twice", {{{1, 2}, {1, 3}}, "9", 4, {}}},
      {"positions out of order", {{{2, 1}, {1, 3}}, "9", 4, {}}},
      {"a new position left out", {{{4, 1}, {5, 2}}, "9", 7, {}}},
      {"a song neither held nor fetched", {{{1, 99}}, "9", 4, {}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Queue queue;
    queue.Replace(server.Whole(), server.Version());
    const auto placement = queue.Place(c.changes);
    // The refusal may come from Place or from Apply; either way the queue must still match the
    // server.
    EXPECT_TRUE(!placement || !queue.Apply(c.changes, *placement, {}));
    server.ExpectHeldBy(queue);
  }
}

TEST(Queue, FindsASongNearWhereItStood) {
  ServerQueue server;
  for (int i = 0; i < 10; ++i) server.Add(server.Size());
  Queue queue;
  queue.Replace(server.Whole(), server.Version());
  // PositionOf takes an id and a position hint. Id 1 is found at 0 whatever the hint, a hint far
  // past the end still finds id 6 at 5, and id 11 is not held.
  EXPECT_EQ(queue.PositionOf(1, 9), 0u);
  EXPECT_EQ(queue.PositionOf(10, 0), 9u);
  EXPECT_EQ(queue.PositionOf(6, 4), 5u);
  EXPECT_EQ(queue.PositionOf(6, 400), 5u);
  EXPECT_FALSE(queue.PositionOf(11, 3));
}

}  // namespace
