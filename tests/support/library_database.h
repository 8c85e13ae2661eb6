#pragma once

// A large library without audio files: an mpd database file written directly, in the plain
// text form mpd itself writes (uncompressed, which mpd reads just as well). With automatic
// updates off mpd loads it at start and keeps every song even though no file exists behind
// it, so a 100,000-song library costs a second of disk instead of gigabytes.
//
// The shape is a realistic one: a hundred songs per artist directory, split into album
// directories of 8 to 15 songs, with long Unicode names in paths and tags (accents, CJK,
// emoji) and the usual tags. Deterministic: the same count always gives the same library.
// Plain functions; safe to call from any thread.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "mpd/attributes.h"

namespace testsupport {

struct GeneratedSong {
  std::string artist;  // also the name of the artist's directory
  std::string album;   // also the name of the album's directory, inside the artist's
  std::string fileName;
  std::string title;
  std::size_t track = 0;
  std::string date;
  std::string_view genre;
  std::string_view format;  // mpd's audio format text, e.g. "44100:16:2"
  std::string time;         // the duration in seconds, as mpd stores it ("215.250000")

  // The song's URI: its "file" value in MPD.
  std::string Uri() const { return artist + "/" + album + "/" + fileName; }
};

// The songs of a generated library of `count` songs, in the order in which a whole listing
// returns them (grouped by artist, then album).
std::vector<GeneratedSong> GenerateSongs(std::size_t count);

// The generated library as the listing a server sends for it (the pairs mpd prints for each
// song, in listing order), for benchmarks that need the listing without a server.
mpd::Reply GeneratedListing(std::size_t count);

// Writes `songs` (grouped as GenerateSongs groups them) as an mpd database file, for
// RealMpd::Options::database.
core::Result<void> WriteDatabase(const std::filesystem::path& file,
                                 const std::vector<GeneratedSong>& songs);

// Both at once: writes the database for `count` generated songs and returns their URIs in
// listing order.
core::Result<std::vector<std::string>> WriteGeneratedDatabase(const std::filesystem::path& file,
                                                              std::size_t count);

}  // namespace testsupport
