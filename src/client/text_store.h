#pragma once

// Keeps texts for as long as the store lives, packed into large blocks: the library's
// hundreds of thousands of names, titles and file names cost their bytes and next to nothing
// besides (no allocation, header or capacity slack per text). A kept text never moves, so
// views of it stay valid until the store is destroyed.
//
// Not thread-safe: one thread fills it (start-up), after which it is only read.

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

namespace client {

class TextStore {
 public:
  TextStore() = default;
  TextStore(const TextStore&) = delete;
  TextStore& operator=(const TextStore&) = delete;
  TextStore(TextStore&&) = default;
  TextStore& operator=(TextStore&&) = default;

  // A copy of `text` that lives as long as the store.
  std::string_view Keep(std::string_view text);

  // Bytes held in blocks, used or not.
  std::size_t Capacity() const { return capacity_; }

 private:
  // Large enough that the block headers do not count, small enough that the last block's
  // unused end does not either.
  static constexpr std::size_t kBlockSize = 256 * 1024;

  std::vector<std::unique_ptr<char[]>> blocks_;
  char* free_ = nullptr;  // the unused end of the last block
  std::size_t left_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace client
