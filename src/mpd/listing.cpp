#include "mpd/listing.h"

#include <cstddef>
#include <functional>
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

// The command for the songs from `start` up to `end` (exclusive).
using WindowCommand = std::function<Command(std::size_t start, std::size_t end)>;

void Append(Reply& songs, Reply&& part) {
  songs.insert(songs.end(), std::make_move_iterator(part.begin()),
               std::make_move_iterator(part.end()));
}

// The songs from position `start` on, in windows; `songs` holds the ones read before.
core::Result<Reply> FetchInWindows(Connection& connection, const WindowCommand& window,
                                   Reply songs, std::size_t start) {
  std::size_t size = kFirstWindow;
  for (;;) {
    auto part = connection.Fetch(window(start, start + size), Connection::kListingDeadline);
    if (!part) {
      if (!RefusedAsTooLarge(part.error()) || size == 1) return std::unexpected(part.error());
      if (auto again = connection.Reconnect(); !again) return std::unexpected(again.error());
      size /= 2;
      continue;
    }
    const std::size_t received = part->reply.size();
    // A server that ignored the window would send the same songs again and again.
    if (received > size) return core::Fail("the server ignored the window of a long list");
    Append(songs, std::move(part->reply));
    if (part->cut) {
      // The cut song came as far as it could be read; a cut before its first line cost the
      // song itself. Either way the next window starts after it.
      start += received == 0 ? 1 : received;
      continue;
    }
    if (received < size) return songs;
    start += received;
  }
}

// The whole list in one reply when the server sends it, else in windows.
core::Result<Reply> ReadLongList(Connection& connection, const Command& whole,
                                 const WindowCommand& window) {
  if (connection.LargeRepliesDropped()) return FetchInWindows(connection, window, {}, 0);
  auto all = connection.Fetch(whole, Connection::kListingDeadline);
  if (all && !all->cut) return std::move(all->reply);
  if (all) {
    const std::size_t read = all->reply.size();
    return FetchInWindows(connection, window, std::move(all->reply), read);
  }
  if (!RefusedAsTooLarge(all.error())) return std::unexpected(all.error());
  connection.NoteLargeRepliesDropped();
  if (auto again = connection.Reconnect(); !again) return std::unexpected(again.error());
  return FetchInWindows(connection, window, {}, 0);
}

std::string Range(std::size_t start, std::size_t end) {
  return std::to_string(start) + ":" + std::to_string(end);
}

}  // namespace

core::Result<Reply> ListAllSongs(Connection& connection) {
  return ReadLongList(connection, {"listallinfo", {"/"}}, [](std::size_t start, std::size_t end) {
    return Command{"find", {std::string(kWholeLibrary), "window", Range(start, end)}};
  });
}

core::Result<Reply> ReadQueue(Connection& connection) {
  return ReadLongList(connection, {"playlistinfo", {}}, [](std::size_t start, std::size_t end) {
    return Command{"playlistinfo", {Range(start, end)}};
  });
}

}  // namespace mpd
