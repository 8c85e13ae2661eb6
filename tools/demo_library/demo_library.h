#pragma once

// The demo's sample library: a few made-up artists with one or two albums each, every song
// a short tone of its own pitch, tagged, some albums with an embedded front cover, and names
// in several scripts (accents, CJK, an emoji) in both tags and paths, so that a first look at
// the program already shows it handling real-world names.
//
// Plain functions over the file system; safe to call from any thread for distinct
// directories.

#include <filesystem>
#include <span>
#include <string>

#include "core/error.h"
#include "demo_library/flac_tone.h"

namespace demo {

struct DemoSong {
  // Relative to the music directory, "/"-separated: also the song's "file" value in MPD.
  std::string path;
  std::string title;
  std::string artist;
  std::string album;
  std::string date;
  std::string genre;
  int track = 0;
  Tone tone;
  // The picture embedded as the front cover ("cover.jpg", "cover.png" from the images
  // directory); empty: none.
  std::string cover;
};

// Every song of the library.
std::span<const DemoSong> DemoSongs();

// Where the cover pictures are read from: the repository's test images.
std::filesystem::path ImagesDirectory();

// Writes the whole library below `musicDirectory` (created when missing; songs already
// there are replaced). Stops at the first failure.
core::Result<void> WriteDemoLibrary(const std::filesystem::path& musicDirectory);

}  // namespace demo
