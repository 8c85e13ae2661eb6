#pragma once

// The long lists of songs: the whole library ("listallinfo" of "/") and the whole queue
// ("playlistinfo"), one Attributes per song in the server's order.
//
// A server with default settings refuses a whole list that outgrows its output buffer (it
// drops the client, at about 30,000 songs). Then the songs are fetched over a fresh
// connection in windows ("find" with a base filter walks the library in the same order as
// the listing; "playlistinfo START:END" takes a part of the queue), the window shrinking
// while a part is still refused; later lists go straight to windows. Each window is asked
// for before the one before it is parsed, so that the server builds it meanwhile, and only
// once that one has left the server, whose output buffer then holds no more than the one
// window it takes anyway (see Connection::StreamWindow). A reply line too long for the
// client costs only its song: reading goes on in windows after it. The parts give the same
// songs in the same order as the whole list would.
//
// A server that does not run the library listing at all (it answers that it does not know the
// command, or has it switched off) has its folders walked instead, one "lsinfo" each.

#include <cstddef>

#include "core/error.h"
#include "mpd/attributes.h"
#include "mpd/connection.h"

namespace mpd {

core::Result<Reply> ListAllSongs(Connection& connection);
// The same, each song handed to `song` as it is read, none kept: returns how many there
// were. `windowsFirst`: the caller knows the whole list would be refused (see
// ListingTooLarge), so it is not asked for.
core::Result<std::size_t> ListAllSongs(Connection& connection, const EntrySink& song,
                                       bool windowsFirst = false);
core::Result<Reply> ReadQueue(Connection& connection);

// The library read folder by folder ("lsinfo", from the top, each subfolder where it stands
// among its siblings), each song handed to `song` once however many folders show it: the
// songs the listing gives, in its order. Returns how many there were; any failure ends the
// walk.
core::Result<std::size_t> WalkLibrary(Connection& connection, const EntrySink& song);

// Whether a server whose output buffer holds `bufferBytes` would refuse the whole listing of
// a library of `songs` songs. An estimate: a song's entry with the tags nalvo asks for takes
// about kSongBytes (file name, modification time, format, length, artist, album, title,
// track). Guessing wrong costs little either way: a refused listing is read in windows after
// all, and windows where one reply would have done cost the server about a third more.
inline constexpr std::size_t kSongBytes = 250;
bool ListingTooLarge(std::size_t songs, std::size_t bufferBytes);

}  // namespace mpd
