#pragma once

// A private X server for one test: Debian's Xvfb on a display number it picks itself, with
// one 24-bit screen, no TCP, ready when Start returns. For the cover-art overlay, which
// draws into a window of this server.
//
// Owns the Xvfb child process; the destructor (or Stop, to take the server away under a
// running client) ends it. The child is also killed if the thread that started it dies.

#include <sys/types.h>

#include <memory>
#include <string>

#include "core/error.h"

namespace testsupport {

class XServer {
 public:
  static core::Result<std::unique_ptr<XServer>> Start();
  ~XServer();
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  // The DISPLAY value that reaches it, ":<number>".
  const std::string& Display() const { return display_; }
  // Kills the server now, as a crash would.
  void Stop();

 private:
  XServer() = default;

  std::string display_;
  pid_t pid_ = -1;
};

}  // namespace testsupport
