#include "client/artist_tree.h"

#include <algorithm>
#include <iterator>
#include <tuple>
#include <utility>

namespace client {

ArtistTree ARTIST_TREE;

namespace {

char LowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Keeps the first song of each title in listing order, then puts the album in disc and
// track order.
void SettleAlbum(Album& album) {
  auto& songs = album.Songs;
  std::stable_sort(songs.begin(), songs.end(),
                   [](const Song& a, const Song& b) { return a.Title() < b.Title(); });
  songs.erase(std::unique(songs.begin(), songs.end(),
                          [](const Song& a, const Song& b) { return a.Title() == b.Title(); }),
              songs.end());
  // Titles are unique now, so this order is total.
  std::sort(songs.begin(), songs.end(), [](const Song& a, const Song& b) {
    return std::tuple(a.Disc, a.Track, a.Title()) < std::tuple(b.Disc, b.Track, b.Title());
  });
  songs.shrink_to_fit();
}

}  // namespace

bool NameOrder::operator()(std::string_view a, std::string_view b) const {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const char x = LowerAscii(a[i]);
    const char y = LowerAscii(b[i]);
    if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
  }
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;  // equal but for case: upper case first, and still two keys
}

const Song* Album::Find(std::string_view title) const {
  // A title search walks every album of the library: the length and the first byte turn
  // most songs away before a full comparison.
  for (const Song& song : Songs) {
    const std::string_view songTitle = song.Title();
    if (songTitle.size() == title.size() && (title.empty() || songTitle.front() == title.front()) &&
        songTitle == title)
      return &song;
  }
  return nullptr;
}

std::uint32_t ArtistTreeBuilder::LeadingNumber(std::string_view text) {
  std::uint64_t n = 0;
  std::size_t i = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    n = n * 10 + static_cast<std::uint64_t>(text[i] - '0');
    if (n >= Song::kNoNumber) return Song::kNoNumber;
  }
  return i == 0 ? Song::kNoNumber : static_cast<std::uint32_t>(n);
}

void ArtistTreeBuilder::Finish() {
  for (auto& [artistName, albums] : tree_)
    for (auto& [albumName, album] : albums) SettleAlbum(album);
  lastArtist_ = nullptr;
  lastAlbum_ = nullptr;
}

std::vector<std::string_view> ConvertToArray(const ArtistTree& tree) {
  std::size_t count = 0;
  for (const auto& [artist, albums] : tree) {
    ++count;
    for (const auto& [name, album] : albums) count += 1 + album.Songs.size();
  }
  std::vector<std::string_view> words;
  words.reserve(count);
  for (const auto& [artist, albums] : tree) {
    words.push_back(artist);
    for (const auto& [name, album] : albums) {
      words.push_back(name);
      for (const Song& song : album.Songs) words.push_back(song.Title());
    }
  }
  return words;
}

}  // namespace client
