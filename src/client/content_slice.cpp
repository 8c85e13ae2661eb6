/*
 * Builds search results by reading an ArtistTree in three passes: an exact artist lookup, an album
 * lookup under every artist, and a title scan over every album. Each pass adds its header and
 * entries only when it matched, so one text can fill several groups. Entries copy the names into
 * strings of their own, so a slice does not depend on the tree's texts.
 */
#include "client/content_slice.h"

#include "client/notification.h"

namespace client {

std::vector<AlbumMatch> QueryArtistTreeForAlbums(const ArtistTree& tree, std::string_view album) {
  std::vector<AlbumMatch> found;
  for (const auto& [artist, albums] : tree) {
    // Names are unique within an artist, and the map finds the exact one even where names
    // differ only in case.
    auto it = albums.find(album);
    // The key is stored rather than the search text, so the match's view lives as long as the tree
    // does, not as long as the caller's text.
    if (it != albums.end()) found.push_back({it->first, artist, &it->second});
  }
  return found;
}

std::vector<TrackMatch> QueryArtistTreeForTracks(const ArtistTree& tree, std::string_view title) {
  std::vector<TrackMatch> found;
  for (const auto& [artist, albums] : tree)
    for (const auto& [name, album] : albums)
      if (const Song* song = album.Find(title))
        found.push_back({song->Title(), artist, name, song->Uri()});
  return found;
}

core::Result<ContentSlice> GenerateContentSlice(const ArtistTree& tree, std::string_view text) {
  // Both "" and "   " have no non-space character and take this branch.
  if (text.find_first_not_of(' ') == std::string_view::npos) {
    Notify("Empty Search!");
    return core::Fail("empty Search String Provided");
  }
  // The artist's name is copied once here; tree.find matched the text byte for byte, so it equals
  // the key.
  const std::string name(text);
  ContentSlice slice;

  if (auto artist = tree.find(text); artist != tree.end()) {
    slice.push_back(TextEntry{ARTISTS_HEADER});
    slice.push_back(TextEntry{name});
    slice.push_back(TextEntry{ARTIST_ALBUMS_HEADER});
    for (const auto& [album, songs] : artist->second)
      slice.push_back(AlbumEntry{std::string(album), name});
    slice.push_back(TextEntry{ARTIST_TRACKS_HEADER});
    for (const auto& [album, songs] : artist->second)
      for (const Song& song : songs.Songs)
        slice.push_back(TrackEntry{std::string(song.Title()), name, std::string(album)});
  }

  // An album named like the matched artist also shows here: artist "Low" with album "Low" appears
  // in both groups.
  if (auto albums = QueryArtistTreeForAlbums(tree, text); !albums.empty()) {
    slice.push_back(TextEntry{ALBUMS_HEADER});
    for (const AlbumMatch& m : albums)
      slice.push_back(AlbumEntry{std::string(m.Album), std::string(m.Artist)});
    slice.push_back(TextEntry{ALBUM_TRACKS_HEADER});
    for (const AlbumMatch& m : albums)
      for (const Song& song : m.Songs->Songs)
        slice.push_back(
            TrackEntry{std::string(song.Title()), std::string(m.Artist), std::string(m.Album)});
  }

  if (auto tracks = QueryArtistTreeForTracks(tree, text); !tracks.empty()) {
    slice.push_back(TextEntry{TRACKS_HEADER});
    for (const TrackMatch& m : tracks)
      slice.push_back(
          TrackEntry{std::string(m.Title), std::string(m.Artist), std::string(m.Album)});
  }
  return slice;
}

core::Result<ContentSlice> GenerateContentSlice(std::string_view text) {
  return GenerateContentSlice(ARTIST_TREE, text);
}

}  // namespace client
