/*
 * Gives the real-server harnesses a raw MPD client and process chores. RawCommand calls Greet,
 * which calls Connect and reads the greeting through one LineReader. RawCommand then reads the
 * password answer and the reply through a second LineReader whose deadline starts after the
 * greeting, so a call may wait up to twice `timeout`. FreePort, Reap and StopChild stand alone,
 * and StopChild relies on Reap to collect the child.
 */
#include "support/server_process.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/socket_io.h"

namespace testsupport {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Reads "\n"-terminated lines from a socket, each read bounded by a deadline.
class LineReader {
 public:
  // One deadline covers every Next() on this reader, not each call separately, so all the lines of
  // a reply must arrive before it.
  LineReader(int fd, Clock::time_point deadline) : fd_(fd), deadline_(deadline) {}

  core::Result<std::string> Next() {
    for (;;) {
      // The search starts at scanned_ so that a long line arriving in many chunks is not searched
      // again from its start after each read.
      if (auto end = buffer_.find('\n', scanned_); end != std::string::npos) {
        std::string line = buffer_.substr(0, end);
        buffer_.erase(0, end + 1);
        // Back to 0 because the bytes left after the erase were never searched; if they already
        // hold a whole line, the next call returns it without reading.
        scanned_ = 0;
        return line;
      }
      scanned_ = buffer_.size();
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now());
      // duration_cast truncates, so less than a millisecond left (say 0.4 ms) becomes 0 ms and
      // counts as expired.
      if (left <= 0ms) return core::Fail("no reply from the server in time");
      pollfd p{fd_, POLLIN, 0};
      const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
      if (ready < 0 && errno != EINTR) return core::Fail(SystemError("poll"));
      // A poll timeout (0) or an EINTR (-1) loops back, so the remaining time is recomputed and
      // the check above ends the wait once the deadline has passed.
      if (ready <= 0) continue;
      char chunk[65536];
      const ssize_t n = ::read(fd_, chunk, sizeof chunk);
      if (n < 0 && errno != EINTR) return core::Fail(SystemError("read"));
      // End of file before a line feed: any partial line in buffer_ is dropped with the failure.
      if (n == 0) return core::Fail("the server closed the connection");
      if (n > 0) buffer_.append(chunk, static_cast<std::size_t>(n));
    }
  }

 private:
  int fd_;
  Clock::time_point deadline_;
  std::string buffer_;
  std::size_t scanned_ = 0;
};

core::Result<core::UniqueFd> Connect(const std::filesystem::path& socketPath, std::uint16_t port) {
  if (!socketPath.empty()) {
    // SOCK_CLOEXEC keeps the connection out of any child started later with exec.
    core::UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd) return core::Fail(SystemError("socket"));
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string path = socketPath.string();
    // The path and its NUL must fit, so a 108-byte sun_path takes at most 107 characters.
    if (path.size() >= sizeof addr.sun_path) return core::Fail("socket path too long: " + path);
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    if (::connect(fd.Get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
      return core::Fail(SystemError("connect " + path));
    return fd;
  }
  core::UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd) return core::Fail(SystemError("socket"));
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(port);
  if (::connect(fd.Get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
    return core::Fail(SystemError("connect 127.0.0.1:" + std::to_string(port)));
  return fd;
}

}  // namespace

std::string SystemError(std::string_view what) {
  return std::string(what) + ": " + std::strerror(errno);
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

core::Result<std::uint16_t> FreePort() {
  core::UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd) return core::Fail(SystemError("socket"));
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 asks the kernel for any free port and getsockname reads back the one it chose. The
  // socket closes when fd leaves scope, releasing the port for the server.
  addr.sin_port = 0;
  if (::bind(fd.Get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
    return core::Fail(SystemError("bind"));
  socklen_t len = sizeof addr;
  if (::getsockname(fd.Get(), reinterpret_cast<sockaddr*>(&addr), &len) != 0)
    return core::Fail(SystemError("getsockname"));
  return ntohs(addr.sin_port);
}

core::Result<core::UniqueFd> Greet(const std::filesystem::path& socketPath, std::uint16_t port,
                                   std::chrono::milliseconds timeout) {
  auto fd = Connect(socketPath, port);
  if (!fd) return std::unexpected(fd.error());
  LineReader reader(fd->Get(), Clock::now() + timeout);
  auto greeting = reader.Next();
  if (!greeting) return std::unexpected(greeting.error());
  if (!greeting->starts_with("OK MPD ")) return core::Fail("unexpected greeting: " + *greeting);
  return std::move(*fd);
}

core::Result<std::string> RawCommand(const std::filesystem::path& socketPath, std::uint16_t port,
                                     std::string_view line, std::chrono::milliseconds timeout,
                                     std::string_view password) {
  auto fd = Greet(socketPath, port, timeout);
  if (!fd) return std::unexpected(fd.error());
  LineReader reader(fd->Get(), Clock::now() + timeout);
  // The password goes first so that the command runs with its permissions. The server answers a
  // bare "OK" or an ACK line.
  if (!password.empty()) {
    if (!SendAll(fd->Get(), "password \"" + std::string(password) + "\"\n"))
      return core::Fail(SystemError("send"));
    auto answer = reader.Next();
    if (!answer) return std::unexpected(answer.error());
    if (*answer != "OK") return core::Fail("the server refused the password: " + *answer);
  }
  if (!SendAll(fd->Get(), std::string(line) + "\n")) return core::Fail(SystemError("send"));
  std::string reply;
  for (;;) {
    auto next = reader.Next();
    if (!next) return std::unexpected(next.error());
    // Each line is kept with its own line feed: the reply "volume: 50" then "OK" yields "volume:
    // 50\n", and a command with no output yields "".
    if (*next == "OK") break;
    // The ACK line becomes the whole error text, and any lines before it are dropped.
    if (next->starts_with("ACK ")) return core::Fail(*next);
    reply += *next;
    reply += '\n';
  }
  // The reply is already complete, so the result of sending close does not matter.
  SendAll(fd->Get(), "close\n");
  return reply;
}

bool Reap(pid_t pid, std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    // WNOHANG checks without blocking. ECHILD means no such child is left to wait for, which
    // counts as ended.
    const pid_t r = ::waitpid(pid, nullptr, WNOHANG);
    if (r == pid || (r < 0 && errno == ECHILD)) return true;
    if (Clock::now() >= deadline) return false;
    // The deadline is checked after the first waitpid, so a timeout of 0 still checks once.
    std::this_thread::sleep_for(10ms);
  }
}

// If SIGTERM is not enough, SIGKILL cannot be caught, so the blocking waitpid that follows
// returns.
void StopChild(pid_t pid, std::chrono::milliseconds grace) {
  ::kill(pid, SIGTERM);
  if (!Reap(pid, grace)) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }
}

}  // namespace testsupport
