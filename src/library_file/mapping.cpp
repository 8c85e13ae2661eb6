/*
 * Holds one mmap region per Mapping: MapFile maps an opened regular file read-only, Anonymous maps
 * zeroed read-write memory, and Unmap releases the region from the destructor and from
 * move-assignment. A move leaves the source at null and zero, so only one owner ever unmaps a
 * region. A zero size never reaches mmap, which refuses a zero length; it gives a default, empty
 * Mapping instead.
 */
#include "library_file/mapping.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "core/unique_fd.h"

namespace library_file {
namespace {

// Reads errno when called, so it must come straight after the failing system call.
core::Error SystemError(const std::string& what) {
  return {what + ": " + std::strerror(errno)};
}

}  // namespace

Mapping::~Mapping() {
  Unmap();
}

Mapping::Mapping(Mapping&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

Mapping& Mapping::operator=(Mapping&& other) noexcept {
  // Without this check a self-move would unmap the region and then take back the null it had just
  // stored.
  if (this != &other) {
    Unmap();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

void Mapping::Unmap() {
  // Resetting afterwards lets a later destructor or assignment call this again without unmapping
  // twice.
  if (data_ != nullptr) ::munmap(data_, size_);
  data_ = nullptr;
  size_ = 0;
}

core::Result<Mapping> Mapping::MapFile(const std::string& path) {
  // Not blocking: a pipe put where the file belongs must not hold start-up.
  core::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  // The descriptor closes when fd goes out of scope; a mapping already made stays valid after
  // that.
  if (!fd) return std::unexpected(SystemError("cannot open " + path));
  struct stat info {};
  if (::fstat(fd.Get(), &info) != 0) return std::unexpected(SystemError("cannot read " + path));
  if (!S_ISREG(info.st_mode)) return std::unexpected(core::Error{path + " is no regular file"});
  if (info.st_size == 0) return Mapping();
  const auto size = static_cast<std::size_t>(info.st_size);
  void* data = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd.Get(), 0);
  if (data == MAP_FAILED) return std::unexpected(SystemError("cannot map " + path));
  // Read front to back, once.
  ::madvise(data, size, MADV_SEQUENTIAL);
  return Mapping(static_cast<std::byte*>(data), size);
}

core::Result<Mapping> Mapping::Anonymous(std::size_t size) {
  if (size == 0) return Mapping();
  void* data = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (data == MAP_FAILED) return std::unexpected(SystemError("cannot allocate"));
  return Mapping(static_cast<std::byte*>(data), size);
}

}  // namespace library_file
