#pragma once

// The cover-art cache: one picture file per artist and album, directly in CACHE_DIR, named
// from the two. Files are written whole or not at all (a temporary file renamed into
// place), so an interrupted write never leaves a truncated picture that would stay for good.
//
// CACHE_DIR is set once during start-up and read-only afterwards; the files are written by
// the cover-art renderer's task alone.

#include <sys/types.h>

#include <string>
#include <string_view>

#include "core/error.h"

namespace cache {

// Always ends in "/".
extern std::string CACHE_DIR;

// Stores the directory, with "/" appended where missing.
void SetCacheDir(std::string_view path);

// The cache path of an album's picture: CACHE_DIR and "<artist>-<album>.jpg" with every
// blank and then every "/" made "_"; "UnknownArtist-UnknownAlbum.jpg" when both are empty or
// both a single blank. The extension says nothing of the format: readers go by the content.
std::string GenerateName(std::string_view artist, std::string_view album);

// Whether the album's picture is cached: the file counts as present unless asking for it
// says it does not exist (a permission error counts as present).
bool Exists(std::string_view artist, std::string_view album);

// Writes `bytes` as the file `path`, created with `mode` before the umask: into a new
// temporary file beside it, then renamed over it. On failure nothing is left behind.
core::Result<void> WriteFileAtomically(const std::string& path, std::string_view bytes,
                                       mode_t mode);

// Copies the whole file `source` to `destination` (rw-r--r-- before the umask), written as
// WriteFileAtomically writes.
core::Result<void> Copy(const std::string& source, const std::string& destination);

// The whole content of the file at `path`.
core::Result<std::string> ReadFile(const std::string& path);

}  // namespace cache
