/*
 * Generates large synthetic music libraries and writes them as an mpd database file or returns
 * them as an mpd reply. EvenLibrary and VariedLibrary walk artists, albums and discs and hand each
 * song to a visitor, reusing one GeneratedSong whose outer fields carry over while inner ones are
 * refilled. Every name and number comes from fixed word tables and the song's index, so the same
 * count and shape give the same songs each run. DatabaseWriter turns songs arriving grouped by
 * folder, as both generators give them, into mpd's nested begin/end text, buffering it and
 * flushing to its file; Finish closes what is still open and reports write errors.
 */
#include "support/library_database.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <functional>
#include <string>

namespace testsupport {
namespace {

// mpd refuses a database whose header does not list every tag it has enabled; this is the
// list Debian's mpd writes with its default configuration.
constexpr std::string_view kHeader =
    "info_begin\n"
    "format: 2\n"
    "mpd_version: 0.23.12\n"
    "fs_charset: UTF-8\n"
    "tag: Artist\ntag: ArtistSort\ntag: Album\ntag: AlbumSort\ntag: AlbumArtist\n"
    "tag: AlbumArtistSort\ntag: Title\ntag: Track\ntag: Name\ntag: Genre\ntag: Date\n"
    "tag: OriginalDate\ntag: Composer\ntag: ComposerSort\ntag: Performer\ntag: Conductor\n"
    "tag: Work\ntag: Movement\ntag: MovementNumber\ntag: Ensemble\ntag: Location\n"
    "tag: Grouping\ntag: Disc\ntag: Label\ntag: MUSICBRAINZ_ARTISTID\ntag: MUSICBRAINZ_ALBUMID\n"
    "tag: MUSICBRAINZ_ALBUMARTISTID\ntag: MUSICBRAINZ_TRACKID\n"
    "tag: MUSICBRAINZ_RELEASETRACKID\ntag: MUSICBRAINZ_WORKID\n"
    "info_end\n";

// In the even shape every artist gets exactly this many songs, except the last, which gets
// whatever remains of count.
constexpr std::size_t kSongsPerArtist = 100;
// One fixed mtime for every directory and song, so the file is identical from run to run.
constexpr std::string_view kMtime = "mtime: 1700000000\n";

constexpr std::array<std::string_view, 8> kArtistFirst = {
    "Ártist", "Banda", "Øresund", "Ensemble", "Chœur", "Quartett", "Orquesta", "Groupe"};
constexpr std::array<std::string_view, 8> kArtistSecond = {
    "東京",           "del Río", "Ünïcødé",   "Saint-Étienne",
    "北京 Orchestra", "Ålesund", "☀ Sunrise", "🎻 Strings"};
constexpr std::array<std::string_view, 6> kAlbumWords = {
    "Sessions", "Live at the Café", "Lärm und Stille", "夜の記録", "Greatest Hits", "Demos 🎙"};
constexpr std::array<std::string_view, 12> kTitleWords = {
    "Cañón del Río", "Morning Light",    "Schöne Grüße", "夜明けの歌", "Élan Vital",
    "Night Drive",   "Smørrebrød Blues", "Crank It 🎶",   "Übermorgen", "Café Society",
    "北風",          "Long Way Home"};
constexpr std::array<std::string_view, 5> kGenres = {"Rock", "Jazz", "Électronique", "Folk",
                                                     "Klassik"};
struct Format {
  std::string_view extension;
  std::string_view format;
};
// Songs cycle through the formats by index: 0 is FLAC, 1 MP3, 2 Ogg, 3 FLAC again.
constexpr std::array<Format, 3> kFormats = {
    {{".flac", "44100:16:2"}, {".mp3", "44100:24:2"}, {".ogg", "44100:f:2"}}};

// A number wider than width is left whole: Padded(12345, 4) is "12345", Padded(7, 2) is "07".
std::string Padded(std::size_t n, std::size_t width) {
  std::string digits = std::to_string(n);
  if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
  return digits;
}

void Line(std::string& out, std::string_view key, std::string_view value) {
  // E.g. Line(out, "Track", "3") appends "Track: 3" and a newline.
  out.append(key).append(": ").append(value).append("\n");
}

// A directory's opening lines.
void BeginDirectory(std::string& out, std::string_view name, std::string_view path) {
  // The "directory" line carries only the last component while "begin" carries the full path from
  // the top, e.g. name "B" and path "A/B".
  Line(out, "directory", name);
  out.append(kMtime);
  Line(out, "begin", path);
}

// The name of artist number `artist`, also its directory's.
std::string ArtistName(std::size_t artist) {
  // The first word cycles with artist % 8 and the second with artist / 8, so artist 9 is "Banda
  // del Río Nº 0009"; the padded number keeps names apart once the word pairs repeat.
  return std::string(kArtistFirst[artist % kArtistFirst.size()]) + " " +
         std::string(kArtistSecond[(artist / 8) % kArtistSecond.size()]) + " Nº " +
         Padded(artist, 4);
}

std::string AlbumName(std::size_t artist, std::size_t album, const std::string& year) {
  // album counts from 0, so artist 0's first album in 1970 is "Álbum 1: Sessions (1970)"; adding
  // artist shifts the word for the next artist's albums.
  return "Álbum " + std::to_string(album + 1) + ": " +
         std::string(kAlbumWords[(artist + album) % kAlbumWords.size()]) + " (" + year + ")";
}

// Fills the tags every shape gives a song at position `index` of the listing, track `track`
// of its album.
void FillSong(GeneratedSong& song, std::size_t index, std::size_t track, std::size_t artist) {
  const Format& format = kFormats[index % kFormats.size()];
  // The index in the title makes every title unique in the library, and the file name built from
  // it unique as well.
  song.title =
      std::string(kTitleWords[index % kTitleWords.size()]) + " Nº " + std::to_string(index);
  song.fileName = Padded(track, 2) + " - " + song.title + std::string(format.extension);
  song.track = track;
  song.genre = kGenres[artist % kGenres.size()];
  song.format = format.format;
  // The length runs from 120.250000 to 419.250000 with the index; index 5 gives "125.250000".
  song.time = std::to_string(120 + index % 300) + ".250000";
}

void EvenLibrary(std::size_t count, const std::function<void(const GeneratedSong&)>& visit) {
  GeneratedSong song;
  std::size_t index = 0;
  // The loops test index rather than their own counters, so they stop as soon as count songs have
  // been visited; a count of 0 starts no artist.
  for (std::size_t artist = 0; index < count; ++artist) {
    song.artist = ArtistName(artist);
    const std::size_t artistEnd = std::min(count, index + kSongsPerArtist);
    for (std::size_t album = 0; index < artistEnd; ++album) {
      // Artist 1, album 2: (7 + 2) % 50 is 9, so the date is "1979".
      song.date = std::to_string(1970 + (artist * 7 + album) % 50);
      song.album = AlbumName(artist, album, song.date);
      // Each album takes 8 to 15 songs, cut at the artist's end: artist 0's albums get 8, 11, 14,
      // 9, 12, 15, 10, 13 and 8 songs, exactly its 100.
      const std::size_t albumEnd = std::min(artistEnd, index + 8 + (artist * 7 + album * 3) % 8);
      for (std::size_t track = 1; index < albumEnd; ++track, ++index) {
        FillSong(song, index, track, artist);
        visit(song);
      }
    }
  }
}

// A well-mixed number for `n` (splitmix64's finish): the varied shape's dice.
std::uint64_t Dice(std::uint64_t n) {
  // The same n always gives the same roll, so the varied shape is reproducible, while neighbouring
  // inputs such as artists 5 and 6 give unrelated rolls.
  n += 0x9e3779b97f4a7c15ULL;
  n = (n ^ (n >> 30)) * 0xbf58476d1ce4e5b9ULL;
  n = (n ^ (n >> 27)) * 0x94d049bb133111ebULL;
  return n ^ (n >> 31);
}

// How many albums the varied shape gives an artist: most have one or two, a few dozens.
std::size_t AlbumsOf(std::uint64_t roll) {
  // roll % 100 picks the band and roll / 100 the size within it: 45 in 100 artists get one album,
  // 30 two or three, 17 four to nine, 7 ten to 24, 1 from 25 to 60.
  const std::uint64_t r = roll % 100;
  if (r < 45) return 1;
  if (r < 75) return 2 + roll / 100 % 2;
  if (r < 92) return 4 + roll / 100 % 6;
  if (r < 99) return 10 + roll / 100 % 15;
  return 25 + roll / 100 % 36;
}

// The songs on one disc of an album: singles and EPs, the usual, and long ones.
std::size_t SongsOf(std::uint64_t roll) {
  // 10 in 100 discs get 1 to 4 songs, 80 get 8 to 15, 10 get 16 to 30.
  const std::uint64_t r = roll % 100;
  if (r < 10) return 1 + roll / 100 % 4;
  if (r < 90) return 8 + roll / 100 % 8;
  return 16 + roll / 100 % 15;
}

// Every 40th top directory holds compilations: their songs each name an artist of their own.
constexpr std::size_t kCompilationEvery = 40;
constexpr std::array<std::string_view, 4> kCompilationThemes = {"Summer Hits", "Jazz Café",
                                                                "Nachtmusik", "東京 Nights"};

void VariedLibrary(std::size_t count, const std::function<void(const GeneratedSong&)>& visit) {
  GeneratedSong song;
  std::size_t index = 0;
  for (std::size_t artist = 0; index < count; ++artist) {
    const std::uint64_t roll = Dice(artist);
    // Artists 39, 79, 119, … are compilations; artist 39 is "Various Artists – Summer Hits Nº
    // 00039", the theme moving on with each further 40 artists.
    const bool compilation = artist % kCompilationEvery == kCompilationEvery - 1;
    song.artist =
        compilation
            ? "Various Artists – " +
                  std::string(
                      kCompilationThemes[artist / kCompilationEvery % kCompilationThemes.size()]) +
                  " Nº " + Padded(artist, 5)
            : ArtistName(artist);
    const std::size_t albums = AlbumsOf(roll);
    // Each inner loop also tests index, so generation can stop in the middle of an album once
    // count songs exist.
    for (std::size_t album = 0; album < albums && index < count; ++album) {
      // Each album has its own roll, derived from the artist's, which sets its year, the long-name
      // case and the disc count.
      const std::uint64_t albumRoll = Dice(roll + album);
      song.date = std::to_string(1960 + albumRoll % 65);
      song.album = AlbumName(artist, album, song.date);
      // Now and then a name as long as real ones get (a live recording's venue and date).
      if (albumRoll % 50 == 7)
        song.album +=
            " — Recorded Live at the Théâtre des Champs-Élysées, Paris, on the 14th of "
            "July, Remastered Deluxe Edition";
      // One album in sixteen has two or three discs, each in a folder of its own.
      const std::size_t discs = albumRoll % 16 == 3 ? 2 + albumRoll / 16 % 2 : 1;
      for (std::size_t disc = 1; disc <= discs && index < count; ++disc) {
        // A single-disc album keeps disc empty, which DatabaseWriter nests two deep; otherwise it
        // is "CD 1", "CD 2", … and serves both as the third folder and, after its last space, as
        // the Disc tag.
        song.disc = discs == 1 ? "" : "CD " + std::to_string(disc);
        // Each disc's song count is rolled on its own, from albumRoll + disc.
        const std::size_t songs = SongsOf(Dice(albumRoll + disc));
        for (std::size_t track = 1; track <= songs && index < count; ++track, ++index) {
          FillSong(song, index, track, artist);
          // Compilation songs name one of 20 000 regular artist names, chosen from the song index;
          // elsewhere the field is cleared, since song carries over from the previous artist.
          song.trackArtist = compilation ? ArtistName(Dice(index) % 20'000) : "";
          // One song in a hundred has no title: its file name is all there is.
          if (index % 100 == 42) {
            // Index 42, 142, 242, … lose their title, so DatabaseWriter writes no Title line for
            // them; the next FillSong sets both fields again.
            song.title.clear();
            song.fileName = "Track " + Padded(track, 2) + ".flac";
          }
          visit(song);
        }
      }
    }
  }
}

}  // namespace

void ForEachGeneratedSong(std::size_t count, LibraryShape shape,
                          const std::function<void(const GeneratedSong&)>& song) {
  // Any shape other than kEven takes the varied path.
  if (shape == LibraryShape::kEven)
    EvenLibrary(count, song);
  else
    VariedLibrary(count, song);
}

// Always the even shape, kept in memory; the reserve matches the exact number of songs visited.
std::vector<GeneratedSong> GenerateSongs(std::size_t count) {
  std::vector<GeneratedSong> songs;
  songs.reserve(count);
  ForEachGeneratedSong(count, LibraryShape::kEven,
                       [&songs](const GeneratedSong& song) { songs.push_back(song); });
  return songs;
}

// The header starts the buffer, so the file receives nothing until the first Flush; trunc empties
// an existing file when it is opened.
DatabaseWriter::DatabaseWriter(const std::filesystem::path& file)
    : path_(file), stream_(file, std::ios::binary | std::ios::trunc), out_(kHeader) {}

void DatabaseWriter::Add(const GeneratedSong& song) {
  // The song's directories, from the top: the artist's, the album's, perhaps a disc's.
  std::string folders[3] = {song.artist, song.album, song.disc};
  // Two levels for a single-disc album, three when the song has a disc folder.
  const std::size_t depth = song.disc.empty() ? 2 : 3;
  std::string path;
  std::size_t same = 0;
  // open_ holds the full paths of the open directories, from the top. Add keeps the longest prefix
  // matching this song's folders, ends the rest and opens what is missing: with open_ ["A", "A/B",
  // "A/B/CD 1"] and a song on "CD 2" of A/B, two match, "A/B/CD 1" is ended and "A/B/CD 2" begun.
  while (same < depth && same < open_.size() &&
         open_[same] == (path.empty() ? "" : path + "/") + folders[same]) {
    path = open_[same];
    ++same;
  }
  while (open_.size() > same) {
    // Directories are ended innermost first, each "end" line repeating its full path.
    Line(out_, "end", open_.back());
    open_.pop_back();
  }
  for (std::size_t level = same; level < depth; ++level) {
    path = path.empty() ? folders[level] : path + "/" + folders[level];
    BeginDirectory(out_, folders[level], path);
    open_.push_back(path);
  }

  // The song line carries only the file name; its folder comes from the enclosing begin lines.
  Line(out_, "song_begin", song.fileName);
  Line(out_, "Time", song.time);
  // On compilations Artist is the track's own artist while AlbumArtist stays the folder's;
  // elsewhere both are the same.
  Line(out_, "Artist", song.trackArtist.empty() ? song.artist : song.trackArtist);
  Line(out_, "AlbumArtist", song.artist);
  Line(out_, "Album", song.album);
  if (!song.title.empty()) Line(out_, "Title", song.title);
  Line(out_, "Track", std::to_string(song.track));
  // Only what follows the last space is kept: "CD 2" gives "2".
  if (!song.disc.empty()) Line(out_, "Disc", song.disc.substr(song.disc.rfind(' ') + 1));
  Line(out_, "Genre", song.genre);
  Line(out_, "Date", song.date);
  Line(out_, "Format", song.format);
  out_.append(kMtime);
  out_.append("song_end\n");
  // Flushed once the buffer passes 4 MiB, so a huge library is never held in memory whole.
  if (out_.size() > (std::size_t{4} << 20)) Flush();
}

void DatabaseWriter::Flush() {
  // A failed write leaves the stream in a failed state, which Finish reports after closing.
  stream_.write(out_.data(), static_cast<std::streamsize>(out_.size()));
  out_.clear();
}

// Must follow the last Add: without it the file lacks the closing end lines and whatever is still
// buffered.
core::Result<void> DatabaseWriter::Finish() {
  while (!open_.empty()) {
    Line(out_, "end", open_.back());
    open_.pop_back();
  }
  Flush();
  stream_.close();
  if (!stream_) return core::Fail("cannot write " + path_.string());
  return {};
}

core::Result<void> WriteDatabase(const std::filesystem::path& file,
                                 const std::vector<GeneratedSong>& songs) {
  DatabaseWriter writer(file);
  for (const GeneratedSong& song : songs) writer.Add(song);
  return writer.Finish();
}

// Writes while generating, so only the URIs are kept in memory, in the order the songs were
// written.
core::Result<std::vector<std::string>> WriteGeneratedDatabase(const std::filesystem::path& file,
                                                              std::size_t count,
                                                              LibraryShape shape) {
  DatabaseWriter writer(file);
  std::vector<std::string> uris;
  uris.reserve(count);
  ForEachGeneratedSong(count, shape, [&](const GeneratedSong& song) {
    writer.Add(song);
    uris.push_back(song.Uri());
  });
  if (auto written = writer.Finish(); !written) return std::unexpected(written.error());
  return uris;
}

// The even-shape songs as an mpd listing reply, one attribute set per song. Time keeps the whole
// seconds and duration three decimals: "125.250000" gives "125" and "125.250".
mpd::Reply GeneratedListing(std::size_t count) {
  mpd::Reply reply;
  reply.reserve(count);
  for (const GeneratedSong& song : GenerateSongs(count)) {
    mpd::Attributes& a = reply.emplace_back();
    a.Add("file", song.Uri());
    a.Add("Last-Modified", "2023-11-14T22:13:20Z");
    a.Add("Format", song.format);
    a.Add("Artist", song.artist);
    a.Add("AlbumArtist", song.artist);
    a.Add("Album", song.album);
    a.Add("Title", song.title);
    a.Add("Track", std::to_string(song.track));
    a.Add("Genre", song.genre);
    a.Add("Date", song.date);
    a.Add("Time", song.time.substr(0, song.time.find('.')));
    a.Add("duration", song.time.substr(0, song.time.find('.') + 4));
  }
  return reply;
}

}  // namespace testsupport
