#pragma once

// When a client's library is usable (its folders can be browsed, its search run): from exec
// until its folder view, opened once the first frame is in, shows the library's folders. nalvo lists
// the library beside its first frame and shows its loading line until it is in; ncmpc and
// ncmpcpp ask the server for a folder when it is opened. Part of bench/compare.

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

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

// The rows of `text` that show a generated song, artist or album (their names carry "Nº").
inline std::vector<std::string> RowsWithNumbers(const std::string& text) {
  std::vector<std::string> rows;
  std::size_t from = 0;
  while (from < text.size()) {
    std::size_t end = text.find('\n', from);
    if (end == std::string::npos) end = text.size();
    std::string row = text.substr(from, end - from);
    if (row.find("Nº ") != std::string::npos) rows.push_back(std::move(row));
    from = end + 1;
  }
  return rows;
}

// Opens the folder view of the client in `terminal`, which shows its queue, and waits until
// it shows the library's folders: rows with generated names, none of them a row of the
// queue, and no loading line. Milliseconds from `start`, -1 when it never did. Then back to
// the queue.
inline double LibraryReadyMs(testsupport::PtyTerminal& terminal, const std::string& client,
                             std::chrono::steady_clock::time_point start) {
  using namespace std::chrono_literals;
  const std::vector<std::string> queue = RowsWithNumbers(terminal.Text());
  const BrowseKeys keys = BrowseKeysOf(client);
  terminal.Type(keys.open);
  const bool ready = terminal.WaitUntil(
      [&terminal, &queue] {
        const std::string text = terminal.Text();
        if (text.find("Loading library") != std::string::npos) return false;
        const std::vector<std::string> rows = RowsWithNumbers(text);
        return !rows.empty() && std::none_of(rows.begin(), rows.end(), [&](const std::string& r) {
          return std::find(queue.begin(), queue.end(), r) != queue.end();
        });
      },
      60s);
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  terminal.Type(keys.back);
  terminal.WaitUntil([&terminal, &queue] { return RowsWithNumbers(terminal.Text()) == queue; }, 30s);
  return ready ? ms : -1;
}

}  // namespace bench
