#pragma once

// The library kept on disk between runs (LIBRARY_CACHE), one file per server in the user's
// cache directory: read at start-up in place of the listing when the server's database is
// still the one it was listed from, and written anew after every listing. A start that reads
// it has the library at once, before the server could have sent a tenth of it.
//
// Which database a library belongs to is told by one "stats" asked before the listing (its
// "db_update" and song count): a database changed during the listing is listed again at the
// next start, never taken for the one listed.
//
// The file may be read ahead, before the server's "stats" comes (the program starts with
// it, beside its first frame): Read then takes what was read, when it is of the database
// "stats" describes, rather than reading the file again.
//
// ReadAhead, Read and Keep from one thread at a time (the refresher's, which reads it in place of
// the first listing and keeps every library it lists); the file is made on the caller's thread (a
// few milliseconds) and written on a thread of the cache's own. The destructor gives up a write
// under way, which leaves no file behind.

#include <memory>
#include <optional>
#include <string>

#include "client/indexed_library.h"
#include "library_file/format.h"
#include "library_file/reader.h"
#include "library_file/writer.h"
#include "main/library_listing.h"
#include "mpd/connection.h"

namespace app {

class LibraryCache {
 public:
  // The cache of the server at `address`, in `cacheHome`'s folder of the program; off when
  // `on` is false or `cacheHome` is no absolute path.
  LibraryCache(const mpd::Address& address, bool on, const std::string& cacheHome);
  // As the configuration says: LIBRARY_CACHE, in the user's cache directory.
  explicit LibraryCache(const mpd::Address& address);
  ~LibraryCache();
  LibraryCache(const LibraryCache&) = delete;
  LibraryCache& operator=(const LibraryCache&) = delete;

  // Reads the library kept for this server, checked whole but for its database, for Read
  // to take. Nothing when the cache is off.
  void ReadAhead();

  // The library kept for this server when it was listed from the database `stats` describes;
  // none when the cache is off, the file is missing, of another database, or damaged. What
  // was read ahead is taken (or dropped) by the first Read, the file read again by later ones.
  std::optional<client::IndexedLibrary> Read(const LibraryStats& stats);

  // Keeps `library`, listed after `stats`, for the next start. Nothing when the cache is off
  // or `stats` did not say which database it was.
  void Keep(const client::LibraryView& library, const LibraryStats& stats);

  // The file; empty when the cache is off.
  const std::string& Path() const { return path_; }

  // Returns once the last library kept is written (or given up): for tests and benchmarks.
  void Flush();

 private:
  std::optional<library_file::Stamp> StampOf(const LibraryStats& stats) const;

  std::string server_;
  std::string path_;
  std::unique_ptr<library_file::Writer> writer_;  // none when off
  // What ReadAhead made of the file, until Read takes it: none read, or why it was of no use.
  std::optional<core::Result<library_file::Stamped>> ahead_;
};

}  // namespace app
