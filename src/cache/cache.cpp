#include "cache/cache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "core/unique_fd.h"
#include "utils/paths.h"

namespace cache {

std::string CACHE_DIR;

namespace {

core::Error SystemError(const std::string& what, const std::string& path) {
  return {what + " " + path + ": " + std::strerror(errno)};
}

// A name in the folder of `path` that no other write uses: the process and a counter. It
// does not grow with the name it stands for, which may be near the file system's limit.
std::string TemporaryName(const std::string& path) {
  static std::atomic<unsigned> counter{0};
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  return folder + ".part-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
}

// A new temporary file for `path`, created with `mode`; another name is tried when one is
// left from an earlier process of the same id.
std::pair<core::UniqueFd, std::string> CreateTemporary(const std::string& path, mode_t mode) {
  constexpr int kAttempts = 16;
  std::string name;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    name = TemporaryName(path);
    core::UniqueFd fd(::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
    if (fd || errno != EEXIST) return {std::move(fd), name};
  }
  return {core::UniqueFd(), name};
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

void SetCacheDir(std::string_view path) {
  CACHE_DIR = utils::CheckDirectoryFmt(path);
}

std::string GenerateName(std::string_view artist, std::string_view album) {
  if ((artist.empty() && album.empty()) || (artist == " " && album == " "))
    return CACHE_DIR + "UnknownArtist-UnknownAlbum.jpg";
  std::string name = std::string(artist) + "-" + std::string(album) + ".jpg";
  std::replace(name.begin(), name.end(), ' ', '_');
  std::replace(name.begin(), name.end(), '/', '_');
  return CACHE_DIR + name;
}

bool Exists(std::string_view artist, std::string_view album) {
  struct stat info {};
  return ::stat(GenerateName(artist, album).c_str(), &info) == 0 || errno != ENOENT;
}

core::Result<void> WriteFileAtomically(const std::string& path, std::string_view bytes,
                                       mode_t mode) {
  auto [fd, temporary] = CreateTemporary(path, mode);
  if (!fd) return std::unexpected(SystemError("cannot create", temporary));
  // The data must be on disk before the name points at it, or a crash could leave the
  // name on an empty file.
  if (!WriteAll(fd.Get(), bytes) || ::fsync(fd.Get()) != 0) {
    core::Error error = SystemError("cannot write", temporary);
    ::unlink(temporary.c_str());
    return std::unexpected(std::move(error));
  }
  fd.Reset();
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    core::Error error = SystemError("cannot rename into", path);
    ::unlink(temporary.c_str());
    return std::unexpected(std::move(error));
  }
  return {};
}

core::Result<std::string> ReadFile(const std::string& path) {
  core::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return std::unexpected(SystemError("cannot open", path));
  std::string content;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd.Get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::unexpected(SystemError("cannot read", path));
    if (n == 0) return content;
    content.append(buffer, static_cast<std::size_t>(n));
  }
}

core::Result<void> Copy(const std::string& source, const std::string& destination) {
  auto content = ReadFile(source);
  if (!content) return std::unexpected(content.error());
  return WriteFileAtomically(destination, *content, 0644);
}

}  // namespace cache
