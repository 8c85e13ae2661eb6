#include "client/indexed_library.h"

#include <utility>

namespace client {

IndexedLibrary IndexLibrary(std::unique_ptr<Library> library) {
  IndexedLibrary indexed;
  indexed.artists = TakeArtistTree(*library);
  indexed.words = ConvertToArray(indexed.artists);
  indexed.library = std::move(library);
  return indexed;
}

}  // namespace client
