#pragma once

// A library together with what the program keeps beside it: its artist index and the
// search bar's word list, both views of the library's texts. Made whole off the event loop
// (by start-up, and again by every relisting), then exchanged whole with the ones in use, so
// that no view of an old library outlives it: after the exchange this record holds the old
// ones, which go together.
//
// Plain data: whoever holds the record may use it on any one thread.

#include <memory>
#include <string_view>
#include <vector>

#include "client/artist_tree.h"
#include "client/library.h"

namespace client {

struct IndexedLibrary {
  std::unique_ptr<Library> library;  // owns the texts the other two view; null when empty
  ArtistTree artists;
  std::vector<std::string_view> words;
};

// Takes the artist index out of a finished `library` and makes the word list from it.
IndexedLibrary IndexLibrary(std::unique_ptr<Library> library);

// A finished library seen where its parts stay, whichever record holds them: the library
// itself (the record owns it through a pointer) and the entries of its artist index (a map's
// entries stay where they are when the map is swapped), in the index's order. It holds for
// as long as the library lives, also once swapped into place: for reading the library beside
// the event loop, which only reads it too.
struct LibraryView {
  const Library* library = nullptr;
  std::vector<const ArtistTree::value_type*> artists;
};

LibraryView ViewOf(const IndexedLibrary& indexed);

}  // namespace client
