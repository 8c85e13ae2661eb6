#pragma once

// What the harnesses of real servers (RealMpd, Mopidy) share: a free loopback port, a
// minimal raw client of the MPD protocol of their own (so that the harness does not depend
// on the code it tests), and reaping a child process.
//
// Plain functions; any thread may call them.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/error.h"
#include "core/unique_fd.h"

namespace testsupport {

// `what` with the text of the current errno, for a failed system call.
std::string SystemError(std::string_view what);

// The whole of a file (a server's log or output); empty when it cannot be read.
std::string ReadFile(const std::filesystem::path& path);

// A loopback port that was free a moment ago. Another process may still take it before the
// server binds it; callers retry then.
core::Result<std::uint16_t> FreePort();

// Opens a connection to the server at `socketPath` (when not empty) or at the loopback `port`,
// and checks its greeting ("OK MPD ...") within `timeout`.
core::Result<core::UniqueFd> Greet(const std::filesystem::path& socketPath, std::uint16_t port,
                                   std::chrono::milliseconds timeout);

// Sends one command line (already quoted, without its line feed) on a fresh connection, after
// logging in with `password` when there is one, and returns the reply's lines without the
// final "OK". An "ACK" line is an error.
core::Result<std::string> RawCommand(const std::filesystem::path& socketPath, std::uint16_t port,
                                     std::string_view line, std::chrono::milliseconds timeout,
                                     std::string_view password = {});

// Waits up to `timeout` for the child to end; true when it has (and was reaped).
bool Reap(pid_t pid, std::chrono::milliseconds timeout);

// Ends the child: SIGTERM, then SIGKILL when it lingers past `grace`.
void StopChild(pid_t pid, std::chrono::milliseconds grace);

}  // namespace testsupport
