#pragma once

// Builds a music library for a test from the tiny silent templates in tests/fixtures/audio:
// each song is a copy of the template of its format, placed at its relative path and given
// exactly the tags it lists (none at all when it lists none), and optionally an embedded
// cover picture (an ID3v2 attached picture in an MP3, a PICTURE block in a FLAC).
//
// Plain functions over the file system; safe to call from any thread for distinct songs.

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "core/error.h"

namespace testsupport {

struct SongFile {
  // Relative to the music directory, "/"-separated: also the song's "file" value in MPD.
  // Its extension (.mp3, .flac, .ogg) picks the template.
  std::string path{};
  // Empty: the tag is left out.
  std::string title{};
  std::string artist{};
  std::string album{};
  int track = 0;  // 0: no track number
  // Further tags by their common property names ("ALBUMARTIST", "DATE", "GENRE", ...).
  std::vector<std::pair<std::string, std::string>> extraTags{};
  // A picture from tests/fixtures/images ("cover.jpg", "cover.png"), or the absolute path of
  // one the test made, to embed as the front cover; empty: none. Only MP3 and FLAC songs carry
  // pictures.
  std::string cover{};
  // Further pictures after it, in this order: a fixture image and its picture type (3 the
  // front cover, 4 the back cover, as ID3v2 and FLAC number them).
  std::vector<std::pair<std::string, int>> pictures{};

  // The cover first, then the further pictures.
  std::vector<std::pair<std::string, int>> AllPictures() const;
};

// The path of a committed fixture file, e.g. FixturePath("images/cover.jpg").
std::filesystem::path FixturePath(const std::filesystem::path& relative);

// Writes one song below `musicDirectory`, creating its directories.
core::Result<void> WriteSong(const std::filesystem::path& musicDirectory, const SongFile& song);

// Writes every song; stops at the first failure.
core::Result<void> WriteLibrary(const std::filesystem::path& musicDirectory,
                                const std::vector<SongFile>& songs);

}  // namespace testsupport
