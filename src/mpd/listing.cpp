#include "mpd/listing.h"

#include <cstddef>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>

namespace mpd {
namespace {

// Songs asked for per part. A song entry with the usual tags is about 350 bytes, so a
// window this size fits mpd's default 8 MiB output buffer with room to spare; a server with
// a smaller buffer, or songs with many long tags, make it shrink.
constexpr std::size_t kFirstWindow = 16384;

// mpd drops a client whose reply outgrows its output buffer, without a word on the wire
// (it only logs "Output buffer is full"): the connection sees the server hang up. Every
// other failure (an ACK, a time limit) means something else and is not retried.
bool RefusedAsTooLarge(const core::Error& error) {
  return error.kind == core::Error::Kind::kPeerClosed;
}

// Every song of the library: the base filter of the root directory.
constexpr std::string_view kWholeLibrary = "(base \"\")";

// Fetches the library in windows of its songs. "find" with a base filter walks the
// database exactly as "listallinfo" does (a directory's songs, then each sub-directory in
// turn) and prints each song the same way, so the windows joined are the whole listing.
// This needs no directory names (the connection keeps only songs) and no part can
// outgrow the buffer however the library is shaped: even a single directory holding
// 100,000 songs is fetched window by window.
core::Result<Reply> FetchInWindows(Connection& connection) {
  Reply songs;
  std::size_t window = kFirstWindow;
  for (;;) {
    const std::string range =
        std::to_string(songs.size()) + ":" + std::to_string(songs.size() + window);
    auto part = connection.Run("find", {kWholeLibrary, "window", range});
    if (!part) {
      if (!RefusedAsTooLarge(part.error()) || window == 1) return std::unexpected(part.error());
      if (auto again = connection.Reconnect(); !again) return std::unexpected(again.error());
      window /= 2;
      continue;
    }
    const std::size_t received = part->size();
    // A server that ignored the window would send the same songs again and again.
    if (received > window) return core::Fail("the server ignored the window of \"find\"");
    songs.insert(songs.end(), std::make_move_iterator(part->begin()),
                 std::make_move_iterator(part->end()));
    if (received < window) return songs;
  }
}

}  // namespace

core::Result<Reply> ListAllSongs(Connection& connection) {
  auto whole = connection.Run("listallinfo", {"/"});
  if (whole || !RefusedAsTooLarge(whole.error())) return whole;
  if (auto again = connection.Reconnect(); !again) return std::unexpected(again.error());
  return FetchInWindows(connection);
}

}  // namespace mpd
