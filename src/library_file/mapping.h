#pragma once

// Owner of one memory mapping, unmapped when the owner goes: a whole file mapped read-only
// (to read a library back), or fresh anonymous memory (a library's file being made, which
// goes back to the system whole once it is written, whatever the allocator keeps).
//
// Plain data: whoever holds it may use it on any one thread.

#include <cstddef>
#include <span>
#include <string>

#include "core/error.h"

namespace library_file {

class Mapping {
 public:
  Mapping() = default;
  ~Mapping();
  Mapping(Mapping&& other) noexcept;
  Mapping& operator=(Mapping&& other) noexcept;
  Mapping(const Mapping&) = delete;
  Mapping& operator=(const Mapping&) = delete;

  // The regular file at `path`, whole and read-only; an empty file gives an empty mapping.
  // Anything else there (a folder, a pipe, a device) is an error, and opening it never waits.
  static core::Result<Mapping> MapFile(const std::string& path);
  // `size` bytes of zeroed memory to fill.
  static core::Result<Mapping> Anonymous(std::size_t size);

  std::span<const std::byte> Bytes() const { return {data_, size_}; }
  // Anonymous memory only.
  std::span<std::byte> Writable() { return {data_, size_}; }

 private:
  Mapping(std::byte* data, std::size_t size) : data_(data), size_(size) {}
  void Unmap();

  std::byte* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace library_file
