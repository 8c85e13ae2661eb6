/*
 * The event loop's one LibraryLoad, made on first use, and the loading line worded from its song
 * count.
 */
#include "ui/library_load.h"

#include <utility>

namespace ui {

bool LibraryLoad::SetSongs(std::size_t songs) {
  return std::exchange(songs_, songs) != songs;
}

void LibraryLoad::Reset() {
  ready_ = false;
  songs_ = 0;
}

LibraryLoad& LIBRARY() {
  static LibraryLoad load;
  return load;
}

std::string LoadingLine() {
  return "Loading library... " + std::to_string(LIBRARY().Songs()) + " songs";
}

}  // namespace ui
