#pragma once

// A large library without audio files: an mpd database file written directly, in the plain
// text form mpd itself writes (uncompressed, which mpd reads just as well). With automatic
// updates off mpd loads it at start and keeps every song even though no file exists behind
// it, so a 100,000-song library costs a second of disk instead of gigabytes, and a
// 1,000,000-song one a few seconds: songs are made one at a time and written as they come.
//
// Two shapes, both with long Unicode names in paths and tags (accents, CJK, emoji) and the
// usual tags. The even one: a hundred songs per artist directory, split into album
// directories of 8 to 15 songs. The varied one, a large collection's: most artists with an
// album or two and a few with dozens, singles and long albums, albums of two or three discs
// in folders of their own ("CD 1"), compilations whose songs each name another artist, and
// now and then a song without a title. Deterministic: the same count and shape always give
// the same library. Plain functions; safe to call from any thread.

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "mpd/attributes.h"

namespace testsupport {

struct GeneratedSong {
  std::string artist;  // also the name of the artist's directory
  std::string album;   // also the name of the album's directory, inside the artist's
  // A directory of its own inside the album's ("CD 1"), also its Disc tag; empty: none.
  std::string disc;
  // The Artist tag when it is not the directory's (a compilation's song); empty: the same.
  std::string trackArtist;
  std::string fileName;
  std::string title;  // empty: the song has no Title tag
  std::size_t track = 0;
  std::string date;
  std::string_view genre;
  std::string_view format;  // mpd's audio format text, e.g. "44100:16:2"
  std::string time;         // the duration in seconds, as mpd stores it ("215.250000")

  // The directory the song lies in, and its URI: its "file" value in MPD.
  std::string Folder() const { return artist + "/" + album + (disc.empty() ? "" : "/" + disc); }
  std::string Uri() const { return Folder() + "/" + fileName; }
};

enum class LibraryShape { kEven, kVaried };

// The songs of a generated library of `count` songs, in the order in which a whole listing
// returns them (grouped by artist, then album), handed to `song` one at a time.
void ForEachGeneratedSong(std::size_t count, LibraryShape shape,
                          const std::function<void(const GeneratedSong&)>& song);

// The same, gathered; the even shape.
std::vector<GeneratedSong> GenerateSongs(std::size_t count);

// Writes an mpd database file song after song, each directory opened at its first song and
// closed after its last: songs of one directory come one after another. Owns the file.
class DatabaseWriter {
 public:
  explicit DatabaseWriter(const std::filesystem::path& file);
  void Add(const GeneratedSong& song);
  // Closes the open directories and the file.
  core::Result<void> Finish();

 private:
  void Flush();

  std::filesystem::path path_;
  std::ofstream stream_;
  std::string out_;
  // The directories open now, from the top: the names and their paths.
  std::vector<std::string> open_;
};

// The generated library as the listing a server sends for it (the pairs mpd prints for each
// song, in listing order), for benchmarks that need the listing without a server.
mpd::Reply GeneratedListing(std::size_t count);

// Writes `songs` (grouped as GenerateSongs groups them) as an mpd database file, for
// RealMpd::Options::database.
core::Result<void> WriteDatabase(const std::filesystem::path& file,
                                 const std::vector<GeneratedSong>& songs);

// Both at once: writes the database for `count` generated songs and returns their URIs in
// listing order.
core::Result<std::vector<std::string>> WriteGeneratedDatabase(
    const std::filesystem::path& file, std::size_t count, LibraryShape shape = LibraryShape::kEven);

}  // namespace testsupport
