#include "mpd/listing.h"

#include <cstddef>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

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

// The songs from position `start` on, in windows, each handed to `sink`; returns how many
// went there.
core::Result<std::size_t> FetchInWindows(Connection& connection, const WindowCommand& window,
                                         const EntrySink& sink, std::size_t start) {
  std::size_t size = kFirstWindow;
  std::size_t handed = 0;
  for (;;) {
    // The window after this one is asked for while this one is parsed.
    auto part = connection.StreamWindow(window(start, start + size), sink, size,
                                        window(start + size, start + 2 * size),
                                        Connection::kListingDeadline);
    if (!part) {
      if (!RefusedAsTooLarge(part.error()) || size == 1) return std::unexpected(part.error());
      if (auto again = connection.Reconnect(); !again) return std::unexpected(again.error());
      size /= 2;
      continue;
    }
    const std::size_t received = part->entries;
    handed += received;
    // A server that ignored the window would send the same songs again and again.
    if (received > size) return core::Fail("the server ignored the window of a long list");
    if (part->cut) {
      // The cut song came as far as it could be read; a cut before its first line cost the
      // song itself. Either way the next window starts after it.
      start += received == 0 ? 1 : received;
      continue;
    }
    if (received < size) return handed;
    start += received;
  }
}

// The whole list in one reply when the server sends it, else in windows; returns how many
// songs went to `sink`. `windowsFirst`: the whole list would be refused, so it is not asked.
core::Result<std::size_t> ReadLongList(Connection& connection, const Command& whole,
                                       const WindowCommand& window, const EntrySink& sink,
                                       bool windowsFirst) {
  if (windowsFirst || connection.LargeRepliesDropped())
    return FetchInWindows(connection, window, sink, 0);
  std::size_t read = 0;
  const EntrySink counted = [&read, &sink](Attributes& song) {
    ++read;
    sink(song);
  };
  auto all = connection.Stream(whole, counted, Connection::kListingDeadline);
  if (all && !all->cut) return read;
  if (!all) {
    if (!RefusedAsTooLarge(all.error())) return std::unexpected(all.error());
    // mpd refuses a reply too large before sending any of it; songs handed over before a
    // hang-up mean a connection lost on the way, and the windows go on after them.
    if (read == 0) connection.NoteLargeRepliesDropped();
    if (auto again = connection.Reconnect(); !again) return std::unexpected(again.error());
  }
  auto rest = FetchInWindows(connection, window, sink, read);
  if (!rest) return std::unexpected(rest.error());
  return read + *rest;
}

// ReadLongList gathered into one reply.
core::Result<Reply> ReadLongList(Connection& connection, const Command& whole,
                                 const WindowCommand& window) {
  Reply songs;
  auto read = ReadLongList(
      connection, whole, window, [&songs](Attributes& song) { songs.push_back(std::move(song)); },
      false);
  if (!read) return std::unexpected(read.error());
  return songs;
}

std::string Range(std::size_t start, std::size_t end) {
  return std::to_string(start) + ":" + std::to_string(end);
}

const Command kListAll{"listallinfo", {"/"}};

Command LibraryWindow(std::size_t start, std::size_t end) {
  return Command{"find", {std::string(kWholeLibrary), "window", Range(start, end)}};
}

// One folder's songs and subfolders, in the server's order. A line too long for the client
// cuts the folder short: its entries after that line are lost, as there is no asking for
// the rest of one folder.
core::Result<Reply> ReadFolder(Connection& connection, std::string_view path) {
  Reply entries;
  auto read = connection.Browse(
      Command{"lsinfo", {std::string(path)}},
      [&entries](Attributes& entry) { entries.push_back(std::move(entry)); },
      Connection::kListingDeadline);
  if (!read) return std::unexpected(read.error());
  return entries;
}

}  // namespace

core::Result<std::size_t> WalkLibrary(Connection& connection, const EntrySink& song) {
  // The folders being walked, from the top down to the one being read, and the next entry
  // of each: every subfolder is walked where it stands among its siblings, which gives the
  // listing's order.
  struct Folder {
    Reply entries;
    std::size_t next = 0;
  };
  auto top = ReadFolder(connection, "");
  if (!top) return std::unexpected(top.error());
  std::vector<Folder> open;
  open.push_back({std::move(*top)});
  // A server may show one song in several folders (Mopidy files each under its album,
  // artist, genre, ...): the library holds it once.
  std::unordered_set<std::string> seen;
  std::size_t handed = 0;
  while (!open.empty()) {
    Folder& folder = open.back();
    if (folder.next == folder.entries.size()) {
      open.pop_back();
      continue;
    }
    Attributes& entry = folder.entries[folder.next++];
    if (!entry.Has("file")) {
      auto inner = ReadFolder(connection, entry.Get("directory"));
      if (!inner) return std::unexpected(inner.error());
      open.push_back({std::move(*inner)});
      continue;
    }
    if (!seen.emplace(entry.Get("file")).second) continue;
    song(entry);
    ++handed;
  }
  return handed;
}

core::Result<std::size_t> ListAllSongs(Connection& connection, const EntrySink& song,
                                       bool windowsFirst) {
  std::size_t handed = 0;
  const EntrySink counted = [&handed, &song](Attributes& entry) {
    ++handed;
    song(entry);
  };
  auto listed = ReadLongList(connection, kListAll, LibraryWindow, counted, windowsFirst);
  // A server that does not run the listing (Mopidy by default) still lists each folder.
  if (!listed && listed.error().kind == core::Error::Kind::kUnknownCommand && handed == 0)
    return WalkLibrary(connection, song);
  return listed;
}

core::Result<Reply> ListAllSongs(Connection& connection) {
  Reply songs;
  auto read =
      ListAllSongs(connection, [&songs](Attributes& song) { songs.push_back(std::move(song)); });
  if (!read) return std::unexpected(read.error());
  return songs;
}

bool ListingTooLarge(std::size_t songs, std::size_t bufferBytes) {
  return songs > bufferBytes / kSongBytes;
}

core::Result<Reply> ReadQueue(Connection& connection) {
  return ReadLongList(connection, {"playlistinfo", {}}, [](std::size_t start, std::size_t end) {
    return Command{"playlistinfo", {Range(start, end)}};
  });
}

}  // namespace mpd
