/*
 * Turns a search entry, or an artist, album and title, into MPD "add", "addid" and "playid"
 * commands on the shared connection, after finding the songs in an ArtistTree. Every command goes
 * through Run, which fails when no connection is set. AddSongs serves both album and artist
 * additions and counts what was queued, so that their success message appears only when at least
 * one song went in.
 */
#include "client/additions.h"

#include <string>

#include "client/client.h"
#include "client/notification.h"
#include "mpd/connection.h"
#include "widgets/util.h"

namespace client {
namespace {

// With no connection this fails like a refused command, so callers report both cases the same way.
core::Result<mpd::Reply> Run(std::string_view name, std::string_view uri) {
  if (CONN == nullptr) return core::Fail("not connected to MPD");
  return CONN->Run(name, {uri});
}

// Queues each song, reporting the refused ones by URI; returns how many were queued.
std::size_t AddSongs(const Album& album) {
  // The count lets callers skip their success message when nothing was queued: an album of three
  // songs that are all refused gives 0, and only the three failure messages.
  std::size_t queued = 0;
  for (const Song& song : album.Songs) {
    const std::string uri = song.Uri();
    if (Run("add", uri))
      ++queued;
    else
      Notify("Could Not Add Song : " + widgets::Escape(uri));
  }
  return queued;
}

// Both levels are looked up under NameOrder, so "abba" and "ABBA" stay distinct; the result is
// null when either level is missing.
const Album* FindAlbum(const ArtistTree& tree, std::string_view artist, std::string_view album) {
  auto a = tree.find(artist);
  if (a == tree.end()) return nullptr;
  auto b = a->second.find(album);
  return b == a->second.end() ? nullptr : &b->second;
}

}  // namespace

std::string TitleUri(const ArtistTree& tree, std::string_view artist, std::string_view album,
                     std::string_view title) {
  const Album* songs = FindAlbum(tree, artist, album);
  const Song* song = songs == nullptr ? nullptr : songs->Find(title);
  return song == nullptr ? std::string() : song->Uri();
}

void AddTitle(const ArtistTree& tree, std::string_view artist, std::string_view album,
              std::string_view title, bool addAndPlay) {
  const std::string failed = "Could Not Add Track : " + widgets::Escape(title);
  const Album* songs = FindAlbum(tree, artist, album);
  const Song* song = songs == nullptr ? nullptr : songs->Find(title);
  // Without a song there is no URI, and "add" with an empty URI would queue the whole
  // library.
  if (song == nullptr) return Notify(failed);

  if (addAndPlay) {
    auto added = Run("addid", song->Uri());
    if (!added) return Notify(failed);
    // "addid" answers with the new entry's Id; with an empty reply or an empty Id, the track stays
    // queued without playing.
    const std::string_view id = added->empty() ? std::string_view() : added->front().Get("Id");
    // The track is queued either way; not playing it is not worth a message.
    if (!id.empty()) (void)Run("playid", id);
  } else if (!Run("add", song->Uri())) {
    return Notify(failed);
  }
  Notify("Track Added : " + widgets::Escape(title));
}

void AddAlbum(const ArtistTree& tree, std::string_view album, std::string_view artist) {
  const Album* songs = FindAlbum(tree, artist, album);
  if (songs != nullptr && AddSongs(*songs) > 0) Notify("Album Added : " + widgets::Escape(album));
}

void AddArtist(const ArtistTree& tree, std::string_view artist) {
  auto it = tree.find(artist);
  if (it == tree.end()) return;
  std::size_t queued = 0;
  // The count spans every album, so a whole artist gets one success message.
  for (const auto& [name, album] : it->second) queued += AddSongs(album);
  if (queued > 0) Notify("Artist Added : " + widgets::Escape(artist));
}

void AddToPlaylist(const ContentEntry& entry, bool addAndPlay) {
  // A TextEntry holds a header or an artist's name, and its text is looked up as an artist either
  // way.
  if (const auto* track = std::get_if<TrackEntry>(&entry))
    AddTitle(ARTIST_TREE, track->Artist, track->Album, track->Title, addAndPlay);
  else if (const auto* album = std::get_if<AlbumEntry>(&entry))
    AddAlbum(ARTIST_TREE, album->Album, album->Artist);
  else
    AddArtist(ARTIST_TREE, std::get<TextEntry>(entry).Text);
}

}  // namespace client
