#include "config/read_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/unique_fd.h"

namespace config {

core::Result<std::string> ReadWholeFile(const std::string& path) {
  core::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return core::Fail("open " + path + ": " + std::strerror(errno));
  std::string content;
  char buf[8192];
  while (true) {
    ssize_t n = ::read(fd.Get(), buf, sizeof buf);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      // A directory opens but does not read: EISDIR lands here.
      return core::Fail("read " + path + ": " + std::strerror(errno));
    }
    content.append(buf, static_cast<std::size_t>(n));
  }
  return content;
}

}  // namespace config
