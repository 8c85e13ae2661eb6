#pragma once

// The search bar's suggestions over the whole library's names, found a piece of the names at
// a time on the event loop: the first piece at the key, each further one in a turn of its
// own, so that keys typed meanwhile are handled between pieces. A short text matches most of
// a million names, and scanning them all at once would hold every key behind it.
//
// A newer text, or a new list of names (the library swapped in), starts the search over; the
// last suggestions found stay on offer until the new ones are. Event loop only.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzzymatch/fuzzymatch.h"

namespace app {

class SuggestionSearch : public std::enable_shared_from_this<SuggestionSearch> {
 public:
  // Runs a function in a later turn of the loop, after the keys waiting then and their frame
  // (widgets::Application::After with no delay: what Post queues comes before the frame).
  using Post = std::function<void(std::function<void()>)>;
  // Names scanned per turn: about a millisecond's worth.
  static constexpr std::size_t kPiece = 4'096;
  using Ready = std::function<void(const std::string& text)>;

  // Over `names` (which the loop may swap for new ones; it must outlive the search), the best
  // `limit` matches; `ready` is told, in a turn of its own, when the suggestions for the text
  // last asked are found, and which text that is (the field may hold another by then: an
  // entry taken from the drop-down).
  static std::shared_ptr<SuggestionSearch> Make(const std::vector<std::string_view>& names,
                                                std::size_t limit, Post post, Ready ready,
                                                std::size_t piece = kPiece);

  // The suggestions for `text` once they are found (at once when the names fit in one
  // piece); until then the last ones found for another text, while the search goes on.
  const fuzzymatch::Matches& For(const std::string& text);
  // No suggestions are wanted now (the text was emptied, the drop-down closed by a key): the
  // search under way goes no further, and the next text is offered none found for another.
  void Drop();

 private:
  SuggestionSearch(const std::vector<std::string_view>& names, std::size_t limit, Post post,
                   Ready ready, std::size_t piece);

  // Scans the next piece; true once every name is scanned and the result is in found_.
  bool Step();
  // Goes on with the search of `ticket`, unless a newer one took its place.
  void Continue(unsigned ticket);
  // Whether the names are still those the search scans.
  bool SameNames() const;

  const std::vector<std::string_view>& names_;
  const std::size_t limit_;
  const Post post_;
  const Ready ready_;
  const std::size_t piece_;

  // The search under way (none when there is none), for text_ over the names as they were.
  std::optional<fuzzymatch::TopMatches> search_;
  std::string text_;
  const std::string_view* scanned_ = nullptr;
  std::size_t count_ = 0;
  std::size_t next_ = 0;
  unsigned ticket_ = 0;
  // The last suggestions found, and the text they are for (none: nothing found yet).
  fuzzymatch::Matches found_;
  std::optional<std::string> foundFor_;
};

}  // namespace app
