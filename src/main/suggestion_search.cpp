/*
 * Runs a fuzzy search of a list of names in pieces, so that a long list never holds the loop. For
 * starts a search for a new text and scans the first piece at once; if more remains, it posts
 * Continue, which scans later pieces and calls ready_ when done. ticket_ ties each posted turn to
 * its search, and weak_from_this makes a turn that runs after the object is gone do nothing.
 * SameNames compares the names' data pointer and size with what was scanned.
 */
#include "main/suggestion_search.h"

#include <algorithm>
#include <utility>

namespace app {

std::shared_ptr<SuggestionSearch> SuggestionSearch::Make(const std::vector<std::string_view>& names,
                                                         std::size_t limit, Post post, Ready ready,
                                                         std::size_t piece) {
  return std::shared_ptr<SuggestionSearch>(
      new SuggestionSearch(names, limit, std::move(post), std::move(ready), piece));
}

SuggestionSearch::SuggestionSearch(const std::vector<std::string_view>& names, std::size_t limit,
                                   Post post, Ready ready, std::size_t piece)
    : names_(names),
      limit_(limit),
      post_(std::move(post)),
      ready_(std::move(ready)),
      piece_(std::max<std::size_t>(piece, 1)) {}

bool SuggestionSearch::SameNames() const {
  return names_.data() == scanned_ && names_.size() == count_;
}

const fuzzymatch::Matches& SuggestionSearch::For(const std::string& text) {
  if (!SameNames()) {
    // Found among names that are gone: their texts may be too.
    search_.reset();
    found_.clear();
    foundFor_.reset();
  }
  if (foundFor_ == text) return found_;
  // Under way for this text already: its own turns go on.
  if (search_ && text_ == text) return found_;
  search_.emplace(text, limit_);
  text_ = text;
  scanned_ = names_.data();
  count_ = names_.size();
  next_ = 0;
  // Turns posted for an earlier text now fail the ticket check in Continue.
  ++ticket_;
  if (!Step())
    post_([weak = weak_from_this(), ticket = ticket_] {
      if (auto self = weak.lock()) self->Continue(ticket);
    });
  return found_;
}

void SuggestionSearch::Drop() {
  search_.reset();
  found_.clear();
  foundFor_.reset();
}

bool SuggestionSearch::Step() {
  const fuzzymatch::stringSource source(names_);
  const std::size_t to = std::min(count_, next_ + piece_);
  search_->Scan(source, next_, to);
  next_ = to;
  if (next_ < count_) return false;
  found_ = search_->Take(source);
  foundFor_ = text_;
  search_.reset();
  return true;
}

void SuggestionSearch::Continue(unsigned ticket) {
  // A turn left from an older search, or one whose search was dropped, does nothing.
  if (ticket != ticket_ || !search_) return;
  // The library was swapped in meanwhile: the next ask starts over on the new names.
  if (!SameNames()) {
    search_.reset();
    return;
  }
  if (Step()) {
    ready_(text_);
    return;
  }
  post_([weak = weak_from_this(), ticket] {
    if (auto self = weak.lock()) self->Continue(ticket);
  });
}

}  // namespace app
