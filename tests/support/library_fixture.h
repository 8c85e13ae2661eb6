#pragma once

// The standard small library most behaviour tests run against: several artists and
// albums, one album title shared by two artists, Unicode (accents, CJK, emoji) in tags and
// in paths, a song without any tags, a song with a title and an artist but no album, an
// MP3 and a FLAC each with an embedded cover, nested directories and a song at the top.
//
// Tests should read the expected values from FixtureSongs() rather than repeat them.

#include <filesystem>
#include <vector>

#include "core/error.h"
#include "support/library_builder.h"

namespace testsupport {

// The songs, in no particular order (MPD sorts them by path when it scans).
const std::vector<SongFile>& FixtureSongs();

// Writes FixtureSongs() below `musicDirectory`.
core::Result<void> WriteFixtureLibrary(const std::filesystem::path& musicDirectory);

}  // namespace testsupport
