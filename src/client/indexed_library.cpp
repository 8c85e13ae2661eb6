/*
 * Bundles a finished library with its artist index and word list, and lists the index's entries by
 * address for reading beside the event loop.
 */
#include "client/indexed_library.h"

#include <utility>

namespace client {

IndexedLibrary IndexLibrary(std::unique_ptr<Library> library) {
  IndexedLibrary indexed;
  indexed.artists = TakeArtistTree(*library);
  indexed.words = ConvertToArray(indexed.artists);
  // Only the pointer moves, so the texts that the index and word list view stay where they are.
  indexed.library = std::move(library);
  return indexed;
}

LibraryView ViewOf(const IndexedLibrary& indexed) {
  LibraryView view{.library = indexed.library.get(), .artists = {}};
  view.artists.reserve(indexed.artists.size());
  for (const auto& entry : indexed.artists) view.artists.push_back(&entry);
  return view;
}

}  // namespace client
