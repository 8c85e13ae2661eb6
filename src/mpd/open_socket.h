#pragma once

// Opening a socket to the server and reading its greeting: the steps of a connect that may
// wait on the server, done here rather than inside libmpdclient so that they can be given up
// at once. A server still loading its database accepts a connection and greets only once it
// is ready, and a program on its way out (or a reconnect given up) must not wait for that.
// Each wait (the connect, the greeting) is bounded by the time limit on its own, as
// libmpdclient bounds them.
//
// Plain functions; any thread. The socket comes back non-blocking, as libmpdclient leaves
// the sockets it opens itself.

#include <chrono>
#include <stop_token>
#include <string>
#include <string_view>

#include "core/error.h"
#include "core/unique_fd.h"

namespace mpd {

// A connected socket and the first line the server sent on it, without its line feed.
struct Greeted {
  core::UniqueFd fd;
  std::string greeting;
};

// Where to connect: a local socket path ("@name" for the abstract socket "name"), or a host
// (a name or a numeric address) and port, of one address family (AF_INET, AF_INET6) or of
// any (AF_UNSPEC), each address it resolves to tried in turn.
struct SocketTarget {
  std::string path;
  std::string host;
  unsigned port = 0;
  int family = 0;
};

// Connects to `target` and reads the greeting line. `shownAs` names the server in errors,
// which read as libmpdclient's connects did ("could not connect to ...", "... did not answer
// in time"). A stop on `stop` ends every wait at once with an error.
core::Result<Greeted> OpenSocket(const SocketTarget& target, std::chrono::milliseconds limit,
                                 const std::stop_token& stop, std::string_view shownAs);

}  // namespace mpd
