/*
 * Two socket helpers: SendAll repeats partial sends until every byte is written, and Die reports
 * the errno of a failed setup call and aborts.
 */
#include "support/socket_io.h"

#include <sys/socket.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace testsupport {

bool SendAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

void Die(std::string_view who, std::string_view what) {
  // Read before fprintf, which may itself change errno.
  const char* reason = std::strerror(errno);
  std::fprintf(stderr, "%.*s: %.*s: %s\n", static_cast<int>(who.size()), who.data(),
               static_cast<int>(what.size()), what.data(), reason);
  std::abort();
}

}  // namespace testsupport
