#pragma once

// Adding what a search result stands for to the MPD queue: one track, a whole album or a
// whole artist, through the shared connection (CONN), with a message to the user for each
// failure and one for the success.
//
// Called on the event loop's thread. Names in the messages show as they are (escaped). A
// success message is sent only when something was queued: "Track Added : " when the track
// was, "Album Added : " and "Artist Added : " when at least one of their songs was. Songs are
// queued in the tree's order (disc and track order within an album). Songs queued before a
// failure stay in the queue.

#include <string>
#include <string_view>

#include "client/artist_tree.h"
#include "client/content_slice.h"

namespace client {

// A track entry adds its title (and plays it with `addAndPlay`), an album entry its album,
// a text entry the artist of that name (nothing for a header, which names none).
void AddToPlaylist(const ContentEntry& entry, bool addAndPlay);

// Queues the song of (artist, album, title); with `addAndPlay` also plays it. A title the
// tree does not hold is reported as a failure without asking the server.
void AddTitle(const ArtistTree& tree, std::string_view artist, std::string_view album,
              std::string_view title, bool addAndPlay);

// The file of the song of (artist, album, title); empty when the tree does not hold it.
std::string TitleUri(const ArtistTree& tree, std::string_view artist, std::string_view album,
                     std::string_view title);

// Queues every song of that artist's album, reporting each refused song by its URI. An
// album the tree does not hold queues and reports nothing.
void AddAlbum(const ArtistTree& tree, std::string_view album, std::string_view artist);

// Queues every song of every album of the artist, reporting each refused song by its URI.
// An artist the tree does not hold queues and reports nothing.
void AddArtist(const ArtistTree& tree, std::string_view artist);

}  // namespace client
