/*
 * Holds the fixed song list that behaviour tests share, and writes it as files below a music
 * directory through WriteLibrary. FixtureSongs builds the list once and returns the same vector on
 * every call, so tests compare against exactly what was written. WriteFixtureLibrary takes no
 * other input, so every call writes the same library.
 */
#include "support/library_fixture.h"

namespace testsupport {

// Only the two Low Tide songs carry a cover, one JPEG and one PNG. The untagged song sets nothing
// but its path, so each of its other fields keeps its default.
const std::vector<SongFile>& FixtureSongs() {
  // A function-local static is built on the first call only, and C++ initialises it once even when
  // first calls come from several threads at the same time. The returned reference stays valid
  // until the program ends.
  static const std::vector<SongFile> songs = {
      // One artist with two albums and a single outside them.
      {.path = "Aurora Fields/Low Tide/01 Morning.mp3",
       .title = "Morning",
       .artist = "Aurora Fields",
       .album = "Low Tide",
       .track = 1,
       .cover = "cover.jpg"},
      {.path = "Aurora Fields/Low Tide/02 Évening Glow.flac",
       .title = "Évening Glow",
       .artist = "Aurora Fields",
       .album = "Low Tide",
       .track = 2,
       .cover = "cover.png"},
      {.path = "Aurora Fields/High Water/01 Rain.ogg",
       .title = "Rain",
       .artist = "Aurora Fields",
       .album = "High Water",
       .track = 1},
      {.path = "Aurora Fields/High Water/02 Riverbed.mp3",
       .title = "Riverbed",
       .artist = "Aurora Fields",
       .album = "High Water",
       .track = 2},
      // Title and artist, no album.
      {.path = "Singles/Lonely Single.mp3", .title = "Lonely Single", .artist = "Aurora Fields"},
      // Accents in every name.
      {.path = "Sigur Ørn/Ágætis Byrjun/01 Svefn-g-englar.flac",
       .title = "Svefn-g-englar",
       .artist = "Sigur Ørn",
       .album = "Ágætis Byrjun",
       .track = 1},
      {.path = "Sigur Ørn/Greatest Hits/01 Hoppípolla.mp3",
       .title = "Hoppípolla",
       .artist = "Sigur Ørn",
       .album = "Greatest Hits",
       .track = 1},
      // The same album title under another artist.
      {.path = "🎸 Rockers/Greatest Hits/01 Noise.ogg",
       .title = "Noise",
       .artist = "🎸 Rockers",
       .album = "Greatest Hits",
       .track = 1},
      {.path = "🎸 Rockers/Loud 🔥/01 Crank It 🎶.mp3",
       .title = "Crank It 🎶",
       .artist = "🎸 Rockers",
       .album = "Loud 🔥",
       .track = 1},
      {.path = "坂本 音/東京の夜/01 夜明け.mp3",
       .title = "夜明け",
       .artist = "坂本 音",
       .album = "東京の夜",
       .track = 1},
      {.path = "坂本 音/東京の夜/02 雨の街.flac",
       .title = "雨の街",
       .artist = "坂本 音",
       .album = "東京の夜",
       .track = 2},
      // Three levels deep, with an album artist.
      {.path = "Compilations/Summer/Disc 1/01 Sunny.mp3",
       .title = "Sunny",
       .artist = "Various Voices",
       .album = "Summer",
       .track = 1,
       .extraTags = {{"ALBUMARTIST", "Various Artists"}}},
      {.path = "Compilations/Summer/Disc 2/01 Breeze.flac",
       .title = "Breeze",
       .artist = "Other Voices",
       .album = "Summer",
       .track = 1,
       .extraTags = {{"ALBUMARTIST", "Various Artists"}}},
      // No tags at all.
      {.path = "Unsorted/untitled track.mp3"},
      // At the top level.
      {.path = "Top Level Tune.flac",
       .title = "Top Level Tune",
       .artist = "Solo",
       .album = "Alone",
       .track = 1},
  };
  return songs;
}

core::Result<void> WriteFixtureLibrary(const std::filesystem::path& musicDirectory) {
  // Any failure from WriteLibrary is passed on unchanged.
  return WriteLibrary(musicDirectory, FixtureSongs());
}

}  // namespace testsupport
