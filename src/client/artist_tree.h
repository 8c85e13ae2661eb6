#pragma once

// The library indexed by artist, then album, then title, and the autocomplete word list made
// from it.
//
// Built beside the directory tree while a listing is read (at start-up, and whenever the
// library is listed anew), then only read on the event loop, so it needs no lock. Its names
// and titles are views of the texts the Library keeps (see library.h), and each song leads to
// its node of the directory tree, where its URI comes from.
//
// Order: artists and albums are sorted by name, ignoring ASCII letter case first and then
// byte for byte, so "abba" sits beside "ABBA" and the order is total. The songs of an album
// come in disc and track order (the leading number of the "Disc" and "Track" tags); songs
// without a track number follow, sorted by title. Search results, the word list and queued
// albums all follow this order, which is the one a listener expects from an album.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "client/files.h"

namespace client {

// 16 bytes: the song's title and URI are its node's.
struct Song {
  const FileNode* File = nullptr;  // the song's node in the directory tree
  // The leading numbers of "Disc" and "Track"; kNoNumber when the tag has none. They only
  // order the album.
  static constexpr std::uint32_t kNoNumber = UINT32_MAX;
  std::uint32_t Disc = kNoNumber;
  std::uint32_t Track = kNoNumber;

  std::string_view Title() const { return File->Title(); }
  // The song's "file" value.
  std::string Uri() const { return File->AbsolutePath(); }
};

// Holds each title once: the first song of a title in listing order.
struct Album {
  std::vector<Song> Songs;

  // The song of that exact title (byte for byte), or null.
  const Song* Find(std::string_view title) const;
};

// Orders names case-insensitively for ASCII letters, then byte for byte, so that two names
// differing only in case stay distinct keys. Accepts string_view for lookups.
struct NameOrder {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const;
};

using AlbumMap = std::map<std::string_view, Album, NameOrder>;
using ArtistTree = std::map<std::string_view, AlbumMap, NameOrder>;

// The index the searches and additions use; set by GenerateArtistTree.
extern ArtistTree ARTIST_TREE;

// Files the songs of "listallinfo /" one by one, in listing order. A song's artist, album
// and title are the last value the server sent for "Artist", "Album" and "Title" (empty when
// missing, so untagged songs file under ""). The first song of an (artist, album, title) in
// listing order wins; later ones are left out (by Finish). An empty listing gives an empty
// tree.
class ArtistTreeBuilder {
 public:
  explicit ArtistTreeBuilder(ArtistTree& tree) : tree_(tree) {}

  // Files the song of node `file` (whose Title is the song's). `keep` makes a new artist's
  // or album's name last.
  template <typename Keep>
  void Add(std::string_view artist, std::string_view album, std::string_view track,
           std::string_view disc, const FileNode& file, Keep&& keep) {
    // Songs come grouped by directory, so the previous song's album is usually this one's.
    if (lastArtist_ == nullptr || artist != lastArtistName_) {
      auto it = tree_.find(artist);
      if (it == tree_.end()) it = tree_.emplace_hint(it, keep(artist), AlbumMap{});
      lastArtist_ = &it->second;
      lastArtistName_ = it->first;
      lastAlbum_ = nullptr;
    }
    if (lastAlbum_ == nullptr || album != lastAlbumName_) {
      auto it = lastArtist_->find(album);
      if (it == lastArtist_->end()) it = lastArtist_->emplace_hint(it, keep(album), Album{});
      lastAlbum_ = &it->second;
      lastAlbumName_ = it->first;
    }
    lastAlbum_->Songs.push_back(Song{&file, LeadingNumber(disc), LeadingNumber(track)});
  }

  // Keeps the first song of each title, and puts every album in disc and track order.
  void Finish();

  // The leading decimal number of a tag such as "3/12" or "07"; Song::kNoNumber when it
  // starts with anything else or would not fit.
  static std::uint32_t LeadingNumber(std::string_view text);

 private:
  ArtistTree& tree_;
  AlbumMap* lastArtist_ = nullptr;
  std::string_view lastArtistName_;
  Album* lastAlbum_ = nullptr;
  std::string_view lastAlbumName_;
};

// The autocomplete word list: each artist's name, then each of its albums' names followed by
// that album's titles. Nothing is de-duplicated; empty names stay as empty texts. Views of
// the tree's texts. Lives here rather than with the other text helpers because it reads the
// tree's types, and the helpers' module sits below this one.
std::vector<std::string_view> ConvertToArray(const ArtistTree& tree);

}  // namespace client
