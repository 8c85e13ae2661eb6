/*
 * Sets each connection's limits, reads "stats" into a LibraryStats, and streams every song into a
 * filer. The song count from "stats" decides whether ListAllSongs is told the whole listing would
 * be refused. ListLibrary stores a running count for another thread to read.
 */
#include "main/library_listing.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string_view>
#include <system_error>

#include "config/config.h"
#include "mpd/listing.h"

namespace app {

void LimitRequests(mpd::Connection& conn) {
  // Only the tags nalvo shows travel: long ones nobody reads (comments, lyrics) stay home.
  conn.LimitTags({"Artist", "Album", "Title", "Track", "Disc"});
  // A MAX_REPLY_MIB below 1 becomes 1, so 0 gives 1048576 bytes; the clamp comes before the cast,
  // so a negative setting never wraps.
  conn.SetLimits({.deadline = mpd::Connection::kDefaultTimeout,
                  .maxReplyBytes = static_cast<std::size_t>(
                                       std::max<std::int64_t>(config::GetInt("MAX_REPLY_MIB"), 1)) *
                                   1024 * 1024});
}

LibraryStats AskLibraryStats(mpd::Connection& conn) {
  auto stats = conn.Run("stats");
  if (!stats || stats->empty()) return {};
  const mpd::Attributes& reply = stats->front();
  LibraryStats result{.songs = std::nullopt, .updated = std::string(reply.Get("db_update"))};
  std::size_t songs = 0;
  const std::string_view text = reply.Get("songs");
  // A missing or non-numeric "songs" leaves the count empty while db_update is still kept.
  if (std::from_chars(text.data(), text.data() + text.size(), songs).ec == std::errc())
    result.songs = songs;
  return result;
}

bool WholeListingRefused(const LibraryStats& stats) {
  if (!stats.songs) return false;
  const auto kib =
      static_cast<std::size_t>(std::max<std::int64_t>(config::GetInt("MPD_OUTPUT_BUFFER_KIB"), 1));
  return mpd::ListingTooLarge(*stats.songs, kib * 1024);
}

core::Result<std::size_t> ListLibrary(mpd::Connection& conn, client::LibraryFiler& filer,
                                      const LibraryStats& stats,
                                      std::atomic<std::size_t>* listed) {
  // A relisting's count starts again from zero, not from the last listing's total.
  if (listed != nullptr) listed->store(0, std::memory_order_relaxed);
  std::size_t count = 0;
  return mpd::ListAllSongs(
      conn,
      [&filer, &count, listed](mpd::Attributes& song) {
        filer.Add(song);
        // One writer: a plain store, no read-modify-write on every song.
        if (listed != nullptr) listed->store(++count, std::memory_order_relaxed);
      },
      WholeListingRefused(stats));
}

}  // namespace app
