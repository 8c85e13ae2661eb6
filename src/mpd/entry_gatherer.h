#pragma once

// Splitting a reply's "key: value" pairs into entries, whichever reader brings them.

#include <cstddef>
#include <functional>
#include <string_view>

#include "mpd/attributes.h"

namespace mpd {

// Takes the entries of a reply one at a time, as they are read. The entry is reused for the
// next one once the call returns: keep what is needed, or take its contents.
using EntrySink = std::function<void(Attributes& entry)>;

// Gathers each entry of one reply and hands it to the sink (which may take its contents) once
// it is complete: at the next entry's first line, or at the reply's end.
//
// A listing's entries each start at "file", "directory" or "playlist"; only songs are
// kept, so a directory or playlist entry is skipped together with the attributes that
// follow it ("Last-Modified", ...). A reply that starts with some other key (status,
// stats) is one entry, and there "playlist" is the queue version, an ordinary attribute.
// `withDirectories`: directory entries are kept too, each an entry of its own.
// Playlists: only the stored playlists of a listing ("listplaylists", "lsinfo") are kept,
// each an entry of its own that starts at its "playlist" line; songs and directories go.
//
// Used by the one thread reading the reply; the sink runs on it.
class EntryGatherer {
 public:
  explicit EntryGatherer(const EntrySink& sink, bool withDirectories = false)
      : sink_(sink), withDirectories_(withDirectories) {}
  // The sink is borrowed, so it must outlive the gatherer.
  EntryGatherer(EntrySink&&, bool = false) = delete;

  // Gathers the stored playlists of a listing instead of its songs.
  struct Playlists {};
  EntryGatherer(const EntrySink& sink, Playlists) : sink_(sink), playlists_(true) {}

  void Pair(std::string_view key, std::string_view value);

  // The reply is complete, or cut short: the entry being gathered goes too, as far as it
  // came.
  void End() { HandOver(); }

  // How many entries went to the sink.
  std::size_t Handed() const { return handed_; }

 private:
  void HandOver();

  Attributes entry_;
  const EntrySink& sink_;
  bool withDirectories_ = false;
  bool playlists_ = false;
  std::size_t handed_ = 0;
  bool listing_ = false;   // an entry key has been seen
  bool skipping_ = false;  // inside a directory or playlist entry
  bool started_ = false;   // a pair has been kept
};

}  // namespace mpd
