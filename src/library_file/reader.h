#pragma once

// A library read back from its file, checked before any of it is used: the header against
// the server's "stats" now, every size against the file's, the checksum, and every record
// against the others (each text inside the text, each parent before its child, each song a
// node of the tree). A file that fails any check, damaged or made by hand, gives an error and
// nothing else: it cannot crash the program nor make it read outside the file.
//
// The file is mapped, and its texts and nodes copied out in one go into a library of the
// usual kind (the tree's nodes are allocated one by one, as a listing makes them), after
// which the mapping goes: the library never depends on the file, which may be replaced or
// removed meanwhile.
//
// A file may also be read before the server has said which database it has (to have the
// library ready by the time it does): the whole file is checked then, all but the database,
// whose stamp comes with the library for the caller to compare.
//
// Plain functions: any thread; the library belongs to the caller.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "client/indexed_library.h"
#include "core/error.h"
#include "library_file/format.h"

namespace library_file {

// The library of the file at `path` when it holds one listed as `expected` says.
core::Result<client::IndexedLibrary> Load(const std::string& path, const Stamp& expected);

// The same on a file's bytes.
core::Result<client::IndexedLibrary> Read(std::span<const std::byte> file, const Stamp& expected);

// A library read from its file, and the stamp of the database it was listed from.
struct Stamped {
  Stamp stamp;
  client::IndexedLibrary library;
};

// The library of the file at `path` when it was listed from `server`, whatever its database.
core::Result<Stamped> LoadAny(const std::string& path, std::string_view server);

// The same on a file's bytes.
core::Result<Stamped> ReadAny(std::span<const std::byte> file, std::string_view server);

}  // namespace library_file
