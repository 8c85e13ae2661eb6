#include "support/library_database.h"

#include <algorithm>
#include <array>
#include <fstream>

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

constexpr std::size_t kSongsPerArtist = 100;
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
constexpr std::array<Format, 3> kFormats = {
    {{".flac", "44100:16:2"}, {".mp3", "44100:24:2"}, {".ogg", "44100:f:2"}}};

std::string Padded(std::size_t n, std::size_t width) {
  std::string digits = std::to_string(n);
  if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
  return digits;
}

void Line(std::string& out, std::string_view key, std::string_view value) {
  out.append(key).append(": ").append(value).append("\n");
}

void BeginDirectory(std::string& out, std::string_view name, std::string_view path) {
  Line(out, "directory", name);
  out.append(kMtime);
  Line(out, "begin", path);
}

}  // namespace

std::vector<GeneratedSong> GenerateSongs(std::size_t count) {
  std::vector<GeneratedSong> songs;
  songs.reserve(count);
  for (std::size_t artist = 0; songs.size() < count; ++artist) {
    const std::string artistName = std::string(kArtistFirst[artist % kArtistFirst.size()]) + " " +
                                   std::string(kArtistSecond[(artist / 8) % kArtistSecond.size()]) +
                                   " Nº " + Padded(artist, 4);
    const std::size_t artistEnd = std::min(count, songs.size() + kSongsPerArtist);
    for (std::size_t album = 0; songs.size() < artistEnd; ++album) {
      const std::string year = std::to_string(1970 + (artist * 7 + album) % 50);
      const std::string albumName =
          "Álbum " + std::to_string(album + 1) + ": " +
          std::string(kAlbumWords[(artist + album) % kAlbumWords.size()]) + " (" + year + ")";
      const std::size_t albumEnd =
          std::min(artistEnd, songs.size() + 8 + (artist * 7 + album * 3) % 8);
      for (std::size_t track = 1; songs.size() < albumEnd; ++track) {
        const std::size_t index = songs.size();
        const Format& format = kFormats[index % kFormats.size()];
        GeneratedSong& song = songs.emplace_back();
        song.artist = artistName;
        song.album = albumName;
        song.title =
            std::string(kTitleWords[index % kTitleWords.size()]) + " Nº " + std::to_string(index);
        song.fileName = Padded(track, 2) + " - " + song.title + std::string(format.extension);
        song.track = track;
        song.date = year;
        song.genre = kGenres[artist % kGenres.size()];
        song.format = format.format;
        song.time = std::to_string(120 + index % 300) + ".250000";
      }
    }
  }
  return songs;
}

core::Result<void> WriteDatabase(const std::filesystem::path& file,
                                 const std::vector<GeneratedSong>& songs) {
  std::string out(kHeader);
  out.reserve(songs.size() * 330);
  const GeneratedSong* previous = nullptr;
  for (const GeneratedSong& song : songs) {
    const bool newArtist = previous == nullptr || previous->artist != song.artist;
    const bool newAlbum = newArtist || previous->album != song.album;
    if (previous != nullptr && newAlbum) Line(out, "end", previous->artist + "/" + previous->album);
    if (previous != nullptr && newArtist) Line(out, "end", previous->artist);
    if (newArtist) BeginDirectory(out, song.artist, song.artist);
    if (newAlbum) BeginDirectory(out, song.album, song.artist + "/" + song.album);

    Line(out, "song_begin", song.fileName);
    Line(out, "Time", song.time);
    Line(out, "Artist", song.artist);
    Line(out, "AlbumArtist", song.artist);
    Line(out, "Album", song.album);
    Line(out, "Title", song.title);
    Line(out, "Track", std::to_string(song.track));
    Line(out, "Genre", song.genre);
    Line(out, "Date", song.date);
    Line(out, "Format", song.format);
    out.append(kMtime);
    out.append("song_end\n");
    previous = &song;
  }
  if (previous != nullptr) {
    Line(out, "end", previous->artist + "/" + previous->album);
    Line(out, "end", previous->artist);
  }

  std::ofstream stream(file, std::ios::binary | std::ios::trunc);
  stream.write(out.data(), static_cast<std::streamsize>(out.size()));
  if (!stream.flush()) return core::Fail("cannot write " + file.string());
  return {};
}

core::Result<std::vector<std::string>> WriteGeneratedDatabase(const std::filesystem::path& file,
                                                              std::size_t count) {
  const std::vector<GeneratedSong> songs = GenerateSongs(count);
  if (auto written = WriteDatabase(file, songs); !written) return std::unexpected(written.error());
  std::vector<std::string> uris;
  uris.reserve(songs.size());
  for (const GeneratedSong& song : songs) uris.push_back(song.Uri());
  return uris;
}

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
