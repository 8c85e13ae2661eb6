#pragma once

// A library's file made whole in memory, to be written elsewhere (see writer.h): the caller
// holds the library only for the moment it takes to copy it, which is far shorter than the
// write, and the library may be swapped out and freed while the file is written.
//
// Reads the library only; call it on a thread that may read it: the one that listed it, also
// once the library is in place (the event loop only reads it too).

#include "client/indexed_library.h"
#include "core/error.h"
#include "library_file/format.h"
#include "library_file/mapping.h"

namespace library_file {

// The file of `library` (which must hold one) listed as `stamp` says, in anonymous memory
// that goes back to the system when the mapping goes. Fails when the memory cannot be had,
// or the library is beyond what the format holds (four thousand million nodes).
core::Result<Mapping> Snapshot(const client::LibraryView& library, const Stamp& stamp);
core::Result<Mapping> Snapshot(const client::IndexedLibrary& library, const Stamp& stamp);

}  // namespace library_file
