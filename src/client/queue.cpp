#include "client/queue.h"

#include <algorithm>
#include <charconv>
#include <unordered_set>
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
  entries_.reserve(songs.size());
  tagged_ = 0;
  for (const mpd::Attributes& song : songs) {
    entries_.push_back({IdOf(song), QueuedSong::Of(song)});
    if (entries_.back().song.Tagged()) ++tagged_;
  }
  version_ = std::move(version);
}

void Queue::Clear() {
  entries_.clear();
  version_.clear();
  tagged_ = 0;
}

std::optional<std::vector<unsigned>> Queue::Missing(const mpd::QueueChanges& changes) const {
  std::unordered_set<unsigned> ids;
  std::size_t grown = 0;  // places past the present end
  for (std::size_t i = 0; i < changes.places.size(); ++i) {
    const mpd::QueuePlace& place = changes.places[i];
    if (place.position >= changes.length) return std::nullopt;
    if (i > 0 && place.position <= changes.places[i - 1].position) return std::nullopt;
    if (!ids.insert(place.id).second) return std::nullopt;
    if (place.position >= entries_.size()) ++grown;
  }
  if (changes.length > entries_.size() && grown != changes.length - entries_.size())
    return std::nullopt;
  // The songs the changes move come from the positions they name or from the end cut off;
  // every other song stays where it is.
  std::unordered_set<unsigned> leaving;
  for (const mpd::QueuePlace& place : changes.places)
    if (place.position < entries_.size()) leaving.insert(entries_[place.position].id);
  for (std::size_t position = changes.length; position < entries_.size(); ++position)
    leaving.insert(entries_[position].id);
  std::vector<unsigned> missing;
  for (const mpd::QueuePlace& place : changes.places)
    if (!leaving.contains(place.id)) missing.push_back(place.id);
  return missing;
}

void Queue::TakeOut(std::size_t position, std::unordered_map<unsigned, QueuedSong>& out) {
  Entry& entry = entries_[position];
  if (entry.song.Tagged()) --tagged_;
  out[entry.id] = std::move(entry.song);
}

bool Queue::Apply(const mpd::QueueChanges& changes,
                  std::unordered_map<unsigned, QueuedSong> fetched) {
  const std::optional<std::vector<unsigned>> missing = Missing(changes);
  if (!missing) return false;
  for (const unsigned id : *missing)
    if (!fetched.contains(id)) return false;
  std::unordered_map<unsigned, QueuedSong> moving;
  for (const mpd::QueuePlace& place : changes.places)
    if (place.position < entries_.size()) TakeOut(place.position, moving);
  for (std::size_t position = changes.length; position < entries_.size(); ++position)
    TakeOut(position, moving);
  entries_.resize(changes.length);
  for (const mpd::QueuePlace& place : changes.places) {
    auto found = fetched.find(place.id);
    QueuedSong& song = found != fetched.end() ? found->second : moving.at(place.id);
    entries_[place.position] = {place.id, std::move(song)};
    if (entries_[place.position].song.Tagged()) ++tagged_;
  }
  version_ = changes.version;
  return true;
}

}  // namespace client
