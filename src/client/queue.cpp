#include "client/queue.h"

#include <algorithm>
#include <charconv>
#include <utility>

namespace client {
namespace {

unsigned IdOf(const mpd::Attributes& song) {
  const std::string_view text = song.Get("Id");
  unsigned id = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), id);
  return ec == std::errc() && end == text.data() + text.size() ? id : Queue::kNoId;
}

}  // namespace

QueuedSong QueuedSong::Of(const mpd::Attributes& song) {
  return {std::string(song.Get("file")), std::string(song.Get("Title")),
          std::string(song.Get("Artist")), std::string(song.Get("Album"))};
}

std::optional<std::size_t> Queue::PositionOf(unsigned id, std::size_t near) const {
  const std::size_t size = entries_.size();
  near = std::min(near, size);
  for (std::size_t step = 0; step <= std::max(near, size - near); ++step) {
    if (near + step < size && entries_[near + step].id == id) return near + step;
    if (step > 0 && step <= near && entries_[near - step].id == id) return near - step;
  }
  return std::nullopt;
}

void Queue::Replace(const mpd::Reply& songs, std::string version) {
  entries_.clear();
  songs_.clear();
  freeSlots_.clear();
  entries_.reserve(songs.size());
  songs_.reserve(songs.size());
  tagged_ = 0;
  for (const mpd::Attributes& song : songs) {
    entries_.push_back({IdOf(song), static_cast<std::uint32_t>(songs_.size())});
    songs_.push_back(QueuedSong::Of(song));
    if (songs_.back().Tagged()) ++tagged_;
  }
  version_ = std::move(version);
}

void Queue::Clear() {
  entries_.clear();
  songs_.clear();
  freeSlots_.clear();
  version_.clear();
  tagged_ = 0;
}

std::uint32_t Queue::Store(QueuedSong song) {
  if (freeSlots_.empty()) {
    songs_.push_back(std::move(song));
    return static_cast<std::uint32_t>(songs_.size() - 1);
  }
  const std::uint32_t slot = freeSlots_.back();
  freeSlots_.pop_back();
  songs_[slot] = std::move(song);
  return slot;
}

std::optional<Queue::Placement> Queue::Place(const mpd::QueueChanges& changes) const {
  const std::size_t size = entries_.size();
  std::size_t grown = 0;  // places past the present end
  // The positions whose songs may go elsewhere (kLeaving): the ones the changes name and the
  // end cut off; every other song stays where it is. kTaken once a place took its song, so
  // that no song is placed twice.
  enum : char { kStays, kLeaving, kTaken };
  std::vector<char> state(size, kStays);
  for (std::size_t i = 0; i < changes.places.size(); ++i) {
    const mpd::QueuePlace& place = changes.places[i];
    if (place.position >= changes.length) return std::nullopt;
    if (i > 0 && place.position <= changes.places[i - 1].position) return std::nullopt;
    if (place.position < size) state[place.position] = kLeaving;
    else ++grown;
  }
  if (changes.length > size && grown != changes.length - size) return std::nullopt;
  for (std::size_t position = changes.length; position < size; ++position)
    state[position] = kLeaving;

  // A song moved by an insert, a delete or a move mostly shifted by as many places as the one
  // placed before it, or by one more or less: looked for there first. The few songs not found
  // so (the one a move took far, the ones a shuffle placed) are looked for among the songs
  // leaving and not taken yet; a song not there is new to the queue.
  Placement placement{std::vector<std::size_t>(changes.places.size(), kNew), {}};
  std::vector<std::size_t>& sources = placement.sources;
  std::vector<std::size_t> farther;  // the places whose song was not near
  std::ptrdiff_t shift = 0;
  for (std::size_t i = 0; i < changes.places.size(); ++i) {
    const mpd::QueuePlace& place = changes.places[i];
    bool found = false;
    for (const std::ptrdiff_t tried : {shift, shift - 1, shift + 1}) {
      const std::size_t from = place.position + static_cast<std::size_t>(tried);
      if (from >= size || state[from] != kLeaving || entries_[from].id != place.id) continue;
      state[from] = kTaken;
      sources[i] = from;
      shift = tried;
      found = true;
      break;
    }
    if (!found) farther.push_back(i);
  }
  if (!farther.empty()) {
    std::unordered_map<unsigned, std::size_t> leavingAt;
    for (std::size_t position = 0; position < size; ++position)
      if (state[position] == kLeaving) leavingAt.emplace(entries_[position].id, position);
    for (const std::size_t i : farther) {
      const auto found = leavingAt.find(changes.places[i].id);
      if (found == leavingAt.end() || state[found->second] != kLeaving) continue;
      state[found->second] = kTaken;
      sources[i] = found->second;
    }
  }
  for (std::size_t i = 0; i < sources.size(); ++i)
    if (sources[i] == kNew) placement.missing.push_back(changes.places[i].id);
  return placement;
}

bool Queue::Apply(const mpd::QueueChanges& changes, const Placement& placement,
                  std::unordered_map<unsigned, QueuedSong> fetched) {
  const std::vector<std::size_t>& sources = placement.sources;
  for (const unsigned id : placement.missing)
    if (!fetched.contains(id)) return false;
  // The slots of the positions the changes write or cut off: the ones no place takes again
  // hold songs that left the queue. Every slot placed is taken before any is written: a place
  // may take the song of a position written later. Only the songs that leave or come are
  // looked at (counted, freed, stored): a shifted song is its slot moved.
  std::vector<std::uint32_t> leaving;
  for (const mpd::QueuePlace& place : changes.places)
    if (place.position < entries_.size()) leaving.push_back(entries_[place.position].slot);
  for (std::size_t position = changes.length; position < entries_.size(); ++position)
    leaving.push_back(entries_[position].slot);
  std::vector<Held> placed(sources.size());
  std::vector<char> kept(songs_.size(), 0);
  for (std::size_t i = 0; i < sources.size(); ++i) {
    if (sources[i] == kNew) continue;
    placed[i] = {changes.places[i].id, entries_[sources[i]].slot};
    kept[placed[i].slot] = 1;
  }
  for (const std::uint32_t slot : leaving) {
    if (kept[slot]) continue;
    if (songs_[slot].Tagged()) --tagged_;
    songs_[slot] = {};  // its texts given back at once
    freeSlots_.push_back(slot);
  }
  for (std::size_t i = 0; i < sources.size(); ++i) {
    if (sources[i] != kNew) continue;
    QueuedSong& song = fetched.at(changes.places[i].id);
    if (song.Tagged()) ++tagged_;
    placed[i] = {changes.places[i].id, Store(std::move(song))};
  }
  entries_.resize(changes.length);
  for (std::size_t i = 0; i < placed.size(); ++i) entries_[changes.places[i].position] = placed[i];
  version_ = changes.version;
  return true;
}

}  // namespace client
