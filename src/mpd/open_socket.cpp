/*
 * Opens a stream socket to the server, either over TCP by resolving host and port, or over a Unix
 * or abstract socket by path, then reads the greeting line. Every wait is a poll on the socket
 * beside a StopWake eventfd, so a stop request ends a pending connect or greeting read at once.
 * OpenSocket builds one StopWake and hands it, with the stop token, to the connect and then to the
 * greeting read, returning the descriptor and the greeting text.
 */
#include "mpd/open_socket.h"

#include <netdb.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>
#include <optional>
#include <system_error>

#include "mpd/command.h"

namespace mpd {
namespace {

// libmpdclient's line buffer: a greeting that does not end within it is no greeting.
constexpr std::size_t kMaxGreeting = 4096;

std::string SystemText(int error) {
  return std::generic_category().message(error);
}

// Wakes the waits of one connect when its stop is requested: an event descriptor that the
// stop makes readable, polled beside the socket. Without a stop that can come, nothing.
class StopWake {
 public:
  // When no stop can come, or eventfd fails, no callback is registered. WaitFor then polls the
  // socket alone, since it counts the wake descriptor only when it is not negative.
  explicit StopWake(const std::stop_token& stop) {
    if (!stop.stop_possible()) return;
    fd_.Reset(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (fd_) callback_.emplace(stop, Signal{fd_.Get()});
  }
  int Fd() const { return fd_.Get(); }

 private:
  struct Signal {
    int fd;
    // Writing 1 makes the eventfd readable, and it stays readable because nothing reads it. Every
    // later poll of this open therefore wakes too. The write's result is ignored.
    void operator()() const {
      const std::uint64_t one = 1;
      (void)!::write(fd, &one, sizeof one);
    }
  };
  core::UniqueFd fd_;
  std::optional<std::stop_callback<Signal>> callback_;  // after fd_: gone before it closes
};

enum class Waited { kReady, kTimeout, kStopped, kFailed };

// Waits until `fd` is ready for `events`, the stop comes or `limit` passes.
Waited WaitFor(int fd, short events, std::chrono::milliseconds limit, const StopWake& wake,
               const std::stop_token& stop) {
  // The deadline is fixed once, so EINTR retries and wake-ups with nothing ready do not extend the
  // wait.
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    // Checked before each poll, this ends the wait both for a stop requested earlier and for one
    // whose eventfd just woke poll. Only fds[0] is taken as readiness.
    if (stop.stop_requested()) return Waited::kStopped;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return Waited::kTimeout;
    pollfd fds[2] = {{fd, events, 0}, {wake.Fd(), POLLIN, 0}};
    const int ready = ::poll(fds, wake.Fd() >= 0 ? 2 : 1,
                             static_cast<int>(std::min<long long>(left.count(), INT_MAX)));
    if (ready < 0 && errno != EINTR) return Waited::kFailed;
    // revents also reports errors and hang-ups, which count as ready here; the caller learns of
    // the failure through SO_ERROR or recv.
    if (ready > 0 && fds[0].revents != 0) return Waited::kReady;
  }
}

// What connecting to `shownAs` came to, when it did not work.
core::Error Unreached(Waited waited, std::string_view shownAs, int error = 0) {
  // The default case covers kFailed, with `error` as the errno to describe.
  switch (waited) {
    case Waited::kTimeout:
      return {"server at " + Quoted(shownAs) + " did not answer in time"};
    case Waited::kStopped:
      return {"connecting to " + Quoted(shownAs) + " was given up"};
    default:
      return {"could not connect to " + Quoted(shownAs) + ": " + SystemText(error)};
  }
}

// One address: a non-blocking connect, waited for.
core::Result<core::UniqueFd> ConnectTo(const sockaddr* address, socklen_t length,
                                       std::chrono::milliseconds limit, const StopWake& wake,
                                       const std::stop_token& stop, std::string_view shownAs) {
  core::UniqueFd fd(::socket(address->sa_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!fd) return std::unexpected(Unreached(Waited::kFailed, shownAs, errno));
  if (::connect(fd.Get(), address, length) == 0) return fd;
  // EINPROGRESS or EAGAIN leave the connect pending, and the socket's writability marks its end.
  if (errno != EINPROGRESS && errno != EAGAIN)
    return std::unexpected(Unreached(Waited::kFailed, shownAs, errno));
  const Waited waited = WaitFor(fd.Get(), POLLOUT, limit, wake, stop);
  if (waited != Waited::kReady) return std::unexpected(Unreached(waited, shownAs, errno));
  int error = 0;
  socklen_t size = sizeof error;
  // Writability only says the connect ended. SO_ERROR tells whether it worked, and a failing
  // getsockopt reports its own errno.
  if (::getsockopt(fd.Get(), SOL_SOCKET, SO_ERROR, &error, &size) != 0) error = errno;
  if (error != 0) return std::unexpected(Unreached(Waited::kFailed, shownAs, error));
  return fd;
}

core::Result<core::UniqueFd> ConnectLocal(const std::string& path, std::chrono::milliseconds limit,
                                          const StopWake& wake, const std::stop_token& stop,
                                          std::string_view shownAs) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The path must be shorter than sun_path, so a filesystem path keeps a terminating NUL from the
  // zeroed address.
  if (path.size() >= sizeof address.sun_path)
    return core::Fail("socket path " + Quoted(path) + " is too long");
  std::memcpy(address.sun_path, path.data(), path.size());
  // A filesystem path passes the whole structure, and the zero bytes after the path end it.
  socklen_t length = sizeof address;
  // An abstract socket's name is the bytes after a NUL, exactly as long as given.
  if (path.starts_with('@')) {
    address.sun_path[0] = '\0';
    // The leading "@" becomes the NUL, and the length counts exactly the path's bytes. For
    // example, "@mpd" names the three bytes after the NUL.
    length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size());
  }
  return ConnectTo(reinterpret_cast<const sockaddr*>(&address), length, limit, wake, stop,
                   shownAs);
}

std::string_view FamilyName(int family) {
  return family == AF_INET ? "IPv4" : "IPv6";
}

core::Result<core::UniqueFd> ConnectTcp(const SocketTarget& target, std::chrono::milliseconds limit,
                                        const StopWake& wake, const std::stop_token& stop,
                                        std::string_view shownAs) {
  addrinfo hints{};
  hints.ai_family = target.family;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(target.port);
  // With no family asked for, a failed lookup reads as a failure to connect; with a family, it
  // names the family the host would not resolve in.
  if (int rc = ::getaddrinfo(target.host.c_str(), service.c_str(), &hints, &found); rc != 0) {
    if (target.family == AF_UNSPEC)
      return core::Fail("could not connect to " + Quoted(shownAs) + ": cannot resolve " +
                        Quoted(target.host) + ": " + gai_strerror(rc));
    return core::Fail("cannot resolve " + Quoted(target.host) + " as an " +
                      std::string(FamilyName(target.family)) + " address: " + gai_strerror(rc));
  }
  // The address list is freed on every return after this point.
  const std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> owner(found, &freeaddrinfo);
  // Starting as a failure gives an empty address list an error to return.
  core::Result<core::UniqueFd> result = core::Fail("no address for " + Quoted(shownAs));
  for (const addrinfo* ai = found; ai != nullptr; ai = ai->ai_next) {
    result = ConnectTo(ai->ai_addr, ai->ai_addrlen, limit, wake, stop, shownAs);
    // Addresses are tried in resolver order, each with the full limit, and the last failure is
    // returned. A stop ends the walk rather than letting each further address fail the same way.
    if (result || stop.stop_requested()) break;
  }
  return result;
}

// Reads the first line the server sends, a byte at a time (it is short) so that nothing
// after it is taken from libmpdclient, which reads on from the next byte.
core::Result<std::string> ReadGreeting(int fd, std::chrono::milliseconds limit,
                                       const StopWake& wake, const std::stop_token& stop,
                                       std::string_view shownAs) {
  std::string line;
  for (;;) {
    char c = 0;
    const ssize_t n = ::recv(fd, &c, 1, MSG_DONTWAIT);
    if (n == 1) {
      if (c == '\n') return line;
      // A greeting may hold kMaxGreeting bytes before its line feed; one more fails. The line feed
      // is dropped, but a carriage return would be kept.
      if (line.size() == kMaxGreeting)
        return core::Fail("server at " + Quoted(shownAs) + " did not greet as MPD");
      line += c;
      continue;
    }
    if (n == 0) return core::Fail("server at " + Quoted(shownAs) + " closed the connection");
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK)
      return std::unexpected(Unreached(Waited::kFailed, shownAs, errno));
    // Each wait for more bytes gets the full limit again, so a greeting that trickles in slowly
    // may take longer than `limit` in all.
    const Waited waited = WaitFor(fd, POLLIN, limit, wake, stop);
    if (waited != Waited::kReady) return std::unexpected(Unreached(waited, shownAs, errno));
  }
}

}  // namespace

core::Result<Greeted> OpenSocket(const SocketTarget& target, std::chrono::milliseconds limit,
                                 const std::stop_token& stop, std::string_view shownAs) {
  // One StopWake serves the whole open: once signalled, its eventfd ends every later wait, whether
  // of the connect or of the greeting.
  const StopWake wake(stop);
  auto fd = target.path.empty() ? ConnectTcp(target, limit, wake, stop, shownAs)
                                : ConnectLocal(target.path, limit, wake, stop, shownAs);
  if (!fd) return std::unexpected(fd.error());
  auto greeting = ReadGreeting(fd->Get(), limit, wake, stop, shownAs);
  if (!greeting) return std::unexpected(greeting.error());
  return Greeted{std::move(*fd), std::move(*greeting)};
}

}  // namespace mpd
