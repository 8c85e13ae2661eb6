/*
 * Starts Xvfb as a child process with its display-number descriptor tied to a close-on-exec pipe,
 * then reads the number from the pipe byte by byte up to a newline to form the DISPLAY value. The
 * pid kept in the XServer lets Stop and the destructor kill and reap the child. Stop resets the
 * pid, so a second call, or the destructor after Stop, does nothing.
 */
#include "support/x_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "core/unique_fd.h"

namespace testsupport {
namespace {

constexpr const char* kXvfb = "/usr/bin/Xvfb";
// This limit applies to the wait for each byte from Xvfb, not to the whole start-up.
constexpr int kReadyMs = 10'000;

}  // namespace

core::Result<std::unique_ptr<XServer>> XServer::Start() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0)
    return core::Fail(std::string("pipe2: ") + std::strerror(errno));
  core::UniqueFd readEnd(fds[0]);
  core::UniqueFd writeEnd(fds[1]);
  core::UniqueFd devNull(::open("/dev/null", O_RDWR | O_CLOEXEC));
  // Xvfb writes its display number to descriptor 3 once it accepts clients.
  char* const argv[] = {const_cast<char*>(kXvfb),       const_cast<char*>("-displayfd"),
                        const_cast<char*>("3"),         const_cast<char*>("-screen"),
                        const_cast<char*>("0"),         const_cast<char*>("1024x768x24"),
                        const_cast<char*>("-nolisten"), const_cast<char*>("tcp"),
                        const_cast<char*>("-noreset"),  nullptr};
  // The parent's pid is taken before fork so the child can tell whether the parent died before its
  // death signal was set; in that case getppid differs and the child leaves without running Xvfb.
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid < 0) return core::Fail(std::string("fork: ") + std::strerror(errno));
  if (pid == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(127);
    ::dup2(devNull.Get(), STDIN_FILENO);
    ::dup2(devNull.Get(), STDOUT_FILENO);
    ::dup2(devNull.Get(), STDERR_FILENO);
    ::dup2(writeEnd.Get(), 3);  // without close-on-exec
    ::execv(kXvfb, argv);
    ::_exit(127);
  }
  // The server is made before the wait so that an error return destroys it, and its destructor
  // kills the child.
  auto server = std::unique_ptr<XServer>(new XServer());
  server->pid_ = pid;
  // This leaves the child's descriptor 3 as the only writer, so if Xvfb exits the read sees end of
  // file instead of waiting out the timeout.
  writeEnd.Reset();

  std::string number;
  for (;;) {
    pollfd ready{readEnd.Get(), POLLIN, 0};
    if (::poll(&ready, 1, kReadyMs) <= 0) return core::Fail("Xvfb did not start in time");
    char c = 0;
    if (::read(readEnd.Get(), &c, 1) != 1) return core::Fail("Xvfb exited at start-up");
    // For example, "12\n" gives display ":12".
    if (c == '\n') break;
    number.push_back(c);
  }
  server->display_ = ":" + number;
  return server;
}

XServer::~XServer() {
  Stop();
}

void XServer::Stop() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

}  // namespace testsupport
