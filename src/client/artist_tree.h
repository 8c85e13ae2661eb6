#pragma once

// The library indexed by artist, then album, then title, and the autocomplete word list made
// from it.
//
// Built once on the main thread from the listing start-up already read for the directory
// tree, then only read (on the event loop) until the program ends, so it needs no lock.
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

#include "mpd/attributes.h"

namespace client {

struct Song {
  std::string Title;
  std::string Uri;  // the song's "file" value
  // The leading numbers of "Disc" and "Track"; kNoNumber when the tag has none. They only
  // order the album.
  static constexpr std::uint32_t kNoNumber = UINT32_MAX;
  std::uint32_t Disc = kNoNumber;
  std::uint32_t Track = kNoNumber;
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

using AlbumMap = std::map<std::string, Album, NameOrder>;
using ArtistTree = std::map<std::string, AlbumMap, NameOrder>;

// The index the searches and additions use; set by GenerateArtistTree.
extern ArtistTree ARTIST_TREE;

// Builds the index from the songs of "listallinfo /". A song's artist, album and title are
// the last value the server sent for "Artist", "Album" and "Title" (empty when missing, so
// untagged songs file under ""). The first song of an (artist, album, title) in listing order
// wins; later ones are left out. Never fails: an empty listing gives an empty tree.
ArtistTree BuildArtistTree(const mpd::Reply& listing);

// Replaces ARTIST_TREE with the index of `listing` and returns it.
const ArtistTree& GenerateArtistTree(const mpd::Reply& listing);

// The autocomplete word list: each artist's name, then each of its albums' names followed by
// that album's titles. Nothing is de-duplicated; empty names stay as empty texts. Lives here
// rather than with the other text helpers because it reads the tree's types, and the helpers'
// module sits below this one.
std::vector<std::string> ConvertToArray(const ArtistTree& tree);

}  // namespace client
