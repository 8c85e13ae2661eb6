#pragma once

// Whether the library is in yet, as the event loop knows it. Start-up draws the first frame
// before the library has been listed; until it is in, the folders and the search show the
// loading line, and the keys that need the library show it instead of acting. The count it
// names is the songs listed so far, as last taken over by the loop.
//
// Event loop only.

#include <cstddef>
#include <string>

namespace ui {

class LibraryLoad {
 public:
  bool Ready() const { return ready_; }
  std::size_t Songs() const { return songs_; }

  // Songs listed so far; false when that is the count already shown.
  bool SetSongs(std::size_t songs);
  // The library is in place: the loading line goes for good.
  void SetReady() { ready_ = true; }
  // Back to loading with no song listed (a program that starts over, tests).
  void Reset();

 private:
  bool ready_ = false;
  std::size_t songs_ = 0;
};

// The one the screen uses.
LibraryLoad& LIBRARY();

// "Loading library... N songs", N being the songs listed so far.
std::string LoadingLine();

}  // namespace ui
