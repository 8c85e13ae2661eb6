#pragma once

// The bytes a LineReader holds, in pages mapped for them alone. A window of a long list is
// taken off the socket whole, several MiB of it; memory of that size handed back to the
// allocator stays with the process after the listing (a thread's arena never gives its top
// back, not even to malloc_trim). Here growing moves the pages instead of copying the bytes,
// and the pages go back to the system the moment the buffer goes.
//
// One thread at a time; movable, so that the connection can keep one from a window to the
// window asked ahead after it.

#include <cstddef>

namespace mpd {

class ReadBuffer {
 public:
  ReadBuffer() = default;
  ~ReadBuffer();
  ReadBuffer(ReadBuffer&& other) noexcept;
  ReadBuffer& operator=(ReadBuffer&& other) noexcept;
  ReadBuffer(const ReadBuffer&) = delete;
  ReadBuffer& operator=(const ReadBuffer&) = delete;

  char* Data() const { return data_; }
  std::size_t Size() const { return size_; }

  // Holds at least `size` bytes from now on, the bytes held kept where they were; never
  // shrinks. Without memory for it, throws std::bad_alloc, as a growing vector would.
  void Grow(std::size_t size);

 private:
  void Release();

  char* data_ = nullptr;
  std::size_t size_ = 0;  // whole pages
};

}  // namespace mpd
