#include "config/read_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/unique_fd.h"

namespace config {

core::Result<std::string> ReadWholeFile(const std::string& path) {
  // Without O_NONBLOCK, opening a FIFO waits until something writes to it.
  core::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd) return core::Fail("open " + path + ": " + std::strerror(errno));
  struct stat info {};
  if (::fstat(fd.Get(), &info) != 0)
    return core::Fail("stat " + path + ": " + std::strerror(errno));
  if (S_ISDIR(info.st_mode)) return core::Fail("read " + path + ": " + std::strerror(EISDIR));
  if (!S_ISREG(info.st_mode)) return core::Fail(path + ": not a regular file");
  std::string content;
  char buf[8192];
  while (true) {
    ssize_t n = ::read(fd.Get(), buf, sizeof buf);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      return core::Fail("read " + path + ": " + std::strerror(errno));
    }
    content.append(buf, static_cast<std::size_t>(n));
    // Checked as it grows: the size stat gave may be out of date.
    if (content.size() > kMaxConfigBytes)
      return core::Fail(path + ": larger than " + std::to_string(kMaxConfigBytes) + " bytes");
  }
  return content;
}

}  // namespace config
