#include "client/text_store.h"

#include <algorithm>
#include <cstring>

namespace client {

std::string_view TextStore::Keep(std::string_view text) {
  if (text.empty()) return {};
  if (text.size() > left_) {
    // A text longer than a block gets a block of its own, and the current block stays the
    // one being filled.
    const std::size_t size = std::max(kBlockSize, text.size());
    auto block = std::make_unique_for_overwrite<char[]>(size);
    char* start = block.get();
    capacity_ += size;
    blocks_.push_back(std::move(block));
    if (size > kBlockSize) {
      std::memcpy(start, text.data(), text.size());
      return {start, text.size()};
    }
    free_ = start;
    left_ = size;
  }
  std::memcpy(free_, text.data(), text.size());
  const std::string_view kept(free_, text.size());
  free_ += text.size();
  left_ -= text.size();
  return kept;
}

}  // namespace client
