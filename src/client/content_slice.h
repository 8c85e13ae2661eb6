#pragma once

// The grouped result list of a library search: the artist of that exact name with its albums
// and titles, the albums of that name, and the titles of that name.
//
// Pure reads of an ArtistTree; called on the event loop's thread. Matching is exact: byte
// for byte, case-sensitive, trailing spaces included. Groups, and the entries inside them,
// follow the tree's order.

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "client/artist_tree.h"
#include "core/error.h"

namespace client {

// The colour tag that makes a group header white and bold.
inline constexpr std::string_view WHITE_AND_BOLD = "[white::b]";

// The six group headers as they appear in a result list.
inline const std::string ARTISTS_HEADER = std::string(WHITE_AND_BOLD) + "Artists :";
inline const std::string ARTIST_ALBUMS_HEADER = std::string(WHITE_AND_BOLD) + "Artist Albums :";
inline const std::string ARTIST_TRACKS_HEADER = std::string(WHITE_AND_BOLD) + "Artist Tracks :";
inline const std::string ALBUMS_HEADER = std::string(WHITE_AND_BOLD) + "Albums :";
inline const std::string ALBUM_TRACKS_HEADER = std::string(WHITE_AND_BOLD) + "Album Tracks :";
inline const std::string TRACKS_HEADER = std::string(WHITE_AND_BOLD) + "Tracks :";

// A group header or an artist's name.
struct TextEntry {
  std::string Text;
  friend bool operator==(const TextEntry&, const TextEntry&) = default;
};
// One album of one artist.
struct AlbumEntry {
  std::string Album;
  std::string Artist;
  friend bool operator==(const AlbumEntry&, const AlbumEntry&) = default;
};
// One title in one album of one artist.
struct TrackEntry {
  std::string Title;
  std::string Artist;
  std::string Album;
  friend bool operator==(const TrackEntry&, const TrackEntry&) = default;
};

using ContentEntry = std::variant<TextEntry, AlbumEntry, TrackEntry>;
using ContentSlice = std::vector<ContentEntry>;

// An album of the searched name. The views point into the tree and stay valid while it
// lives unchanged (the process-wide one does until a library listed anew replaces it).
struct AlbumMatch {
  std::string_view Album;
  std::string_view Artist;
  const client::Album* Songs;
};

// A song of the searched title; views into the tree as for AlbumMatch, and its URI.
struct TrackMatch {
  std::string_view Title;
  std::string_view Artist;
  std::string_view Album;
  std::string Uri;
};

// Every album named exactly `album`, of any artist, in artist order.
std::vector<AlbumMatch> QueryArtistTreeForAlbums(const ArtistTree& tree, std::string_view album);

// Every song titled exactly `title`, in artist, then album order.
std::vector<TrackMatch> QueryArtistTreeForTracks(const ArtistTree& tree, std::string_view title);

// The result list for a search text: the artist group ("Artists :", the name, "Artist
// Albums :" and its albums, "Artist Tracks :" and their titles), then the album group
// ("Albums :", "Album Tracks :"), then "Tracks :", each only when something matched. An
// unmatched text gives an empty list, not an error. An empty or space-only text notifies
// "Empty Search!" and fails with "empty Search String Provided".
core::Result<ContentSlice> GenerateContentSlice(const ArtistTree& tree, std::string_view text);

// The same over ARTIST_TREE.
core::Result<ContentSlice> GenerateContentSlice(std::string_view text);

}  // namespace client
