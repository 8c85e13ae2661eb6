#pragma once

// Socket chores the scripted servers, the real servers' raw client and the benchmarks' own
// clients share: writing a whole message, and giving up when a server cannot set itself up.
//
// Plain functions; any thread may call them.

#include <string_view>

namespace testsupport {

// Writes all of `data` to the connected socket `fd`, again after an interrupted call and
// without raising SIGPIPE; false when the peer went away or the socket failed first.
bool SendAll(int fd, std::string_view data);

// Prints "`who`: `what`: <the current errno's text>" and aborts: a scripted server without
// its socket leaves the test nothing to test with.
[[noreturn]] void Die(std::string_view who, std::string_view what);

}  // namespace testsupport
