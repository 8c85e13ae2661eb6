/*
 * Backs ReadBuffer with anonymous private mappings. Grow maps pages the first time and remaps them
 * larger after that. Release unmaps them, and the move operations hand the mapping over, leaving
 * the source empty.
 */
#include "mpd/read_buffer.h"

#include <sys/mman.h>
#include <unistd.h>

#include <new>
#include <utility>

namespace mpd {
namespace {

std::size_t WholePages(std::size_t size) {
  const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  // Rounds up to whole pages. With 4096-byte pages, 5000 becomes 8192 and 4096 stays 4096.
  return (size + page - 1) / page * page;
}

}  // namespace

ReadBuffer::~ReadBuffer() {
  Release();
}

ReadBuffer::ReadBuffer(ReadBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

ReadBuffer& ReadBuffer::operator=(ReadBuffer&& other) noexcept {
  if (this != &other) {
    Release();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

void ReadBuffer::Grow(std::size_t size) {
  if (size <= size_) return;
  const std::size_t pages = WholePages(size);
  // Fresh pages read as zeros without being written: nothing to clear, unlike a vector's.
  void* grown = data_ == nullptr
                    ? ::mmap(nullptr, pages, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                             -1, 0)
                    : ::mremap(data_, size_, pages, MREMAP_MAYMOVE);
  if (grown == MAP_FAILED) throw std::bad_alloc();
  data_ = static_cast<char*>(grown);
  // size_ holds the whole mapped length rather than the size asked for, so a later Grow within it
  // returns at once.
  size_ = pages;
}

void ReadBuffer::Release() {
  if (data_ != nullptr) ::munmap(data_, size_);
  data_ = nullptr;
  size_ = 0;
}

}  // namespace mpd
