#pragma once

// When a client's library is usable (its folders can be browsed, its search run): from exec
// until its folder view, opened at the first frame, shows the library's folders. nalvo lists
// the library beside its first frame and shows its loading line until it is in; ncmpc and
// ncmpcpp ask the server for a folder when it is opened. Part of bench/compare.

#include <chrono>
#include <string>

#include "support/pty_terminal.h"

namespace bench {

// The keys that open a client's folder view and go back to its queue.
struct BrowseKeys {
  std::string open;
  std::string back;
};

inline BrowseKeys BrowseKeysOf(const std::string& client) {
  // ncmpc's Tab goes round its screens, the queue and the browser by default.
  if (client == "ncmpc") return {"\t", "\t"};
  return {"2", "1"};
}

// Opens the folder view of the client in `terminal` and waits until it shows the library's
// folders (the generated artists' names carry "Nº"; the queue's first song is gone, and so is
// nalvo's loading line); milliseconds from `start`, -1 when it never did. Then back to the
// queue.
inline double LibraryReadyMs(testsupport::PtyTerminal& terminal, const std::string& client,
                             std::chrono::steady_clock::time_point start) {
  using namespace std::chrono_literals;
  const BrowseKeys keys = BrowseKeysOf(client);
  terminal.Type(keys.open);
  const bool ready = terminal.WaitUntil(
      [&terminal] {
        const std::string text = terminal.Text();
        return text.find("Silence 1") == std::string::npos &&
               text.find("Loading library") == std::string::npos &&
               text.find("Nº ") != std::string::npos;
      },
      120s);
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  terminal.Type(keys.back);
  terminal.WaitForText("Silence 1", 30s);
  return ready ? ms : -1;
}

}  // namespace bench
