/*
 * A scripted MPD server. The constructor binds a listener and starts an acceptor thread, which
 * gives each accepted connection its own thread running Serve. Serve reads lines, records them,
 * looks up a scripted Response and writes the reply. A pipe acts as the stop signal: every
 * blocking poll also watches its read end, so a single byte written by the destructor ends them
 * all. mutex_ guards the scripts, the received lines, the drop counter, the connection count, the
 * open sockets and the session threads. receivedCv_ wakes waiters whenever a line is recorded or a
 * session ends.
 */
#include "support/fake_mpd.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>

#include "support/socket_io.h"

namespace testsupport {

namespace {

// Everything before the first space, or the whole line when it has none: "lsinfo \"a\"" gives
// "lsinfo".
std::string_view CommandName(std::string_view line) {
  return line.substr(0, line.find(' '));
}

// A bare command name must be followed by a space or the end of the line, so "play" matches "play
// 3" but not "playid 3". A prefix containing a space only has to start the line.
bool Matches(std::string_view prefix, std::string_view line) {
  if (!line.starts_with(prefix)) return false;
  if (prefix.find(' ') != std::string_view::npos) return true;
  return line.size() == prefix.size() || line[prefix.size()] == ' ';
}

}  // namespace

FakeMpd::Response FakeMpd::Ok(std::string body, std::chrono::milliseconds delay) {
  return Response{Response::Kind::kOk, std::move(body), 0, delay};
}

// Built with no delay, so an ACK goes out at once.
FakeMpd::Response FakeMpd::Ack(int code, std::string text) {
  return Response{Response::Kind::kAck, std::move(text), code, {}};
}

FakeMpd::Response FakeMpd::Silent() {
  return Response{Response::Kind::kSilent, {}, 0, {}};
}

FakeMpd::Response FakeMpd::Drop() {
  return Response{Response::Kind::kDrop, {}, 0, {}};
}

FakeMpd::Response FakeMpd::Cut(std::string part) {
  return Response{Response::Kind::kCut, std::move(part), 0, {}};
}

FakeMpd::Response FakeMpd::Stream(std::string line, std::chrono::milliseconds every) {
  return Response{Response::Kind::kStream, std::move(line), 0, every};
}

FakeMpd::FakeMpd(Options options) : options_(std::move(options)) {
  int pipeFds[2];
  // The stop pipe, made before any thread exists so that every poll has it to watch.
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) Die("FakeMpd", "pipe2");
  stopRead_.Reset(pipeFds[0]);
  stopWrite_.Reset(pipeFds[1]);

  sockaddr_storage storage{};
  socklen_t size = 0;
  if (!options_.unixSocketPath.empty()) {
    auto& addr = reinterpret_cast<sockaddr_un&>(storage);
    addr.sun_family = AF_UNIX;
    // sun_path must hold the path plus its terminating NUL, so a path of sizeof sun_path bytes or
    // more fails with ENAMETOOLONG.
    if (options_.unixSocketPath.size() >= sizeof addr.sun_path) {
      errno = ENAMETOOLONG;
      Die("FakeMpd", options_.unixSocketPath);
    }
    std::memcpy(addr.sun_path, options_.unixSocketPath.c_str(), options_.unixSocketPath.size() + 1);
    size = sizeof addr;
  } else if (options_.ipv6) {
    auto& addr = reinterpret_cast<sockaddr_in6&>(storage);
    addr.sin6_family = AF_INET6;
    addr.sin6_addr = in6addr_loopback;
    size = sizeof addr;
  } else {
    auto& addr = reinterpret_cast<sockaddr_in&>(storage);
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    size = sizeof addr;
  }
  // A TCP fake leaves the port to the kernel, so parallel tests never collide.
  auto* addr = reinterpret_cast<sockaddr*>(&storage);
  listener_.Reset(::socket(storage.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!listener_) Die("FakeMpd", "socket");
  if (::bind(listener_.Get(), addr, size) != 0) Die("FakeMpd", "bind");
  if (storage.ss_family != AF_UNIX) {
    // The listener was bound with port 0, so the kernel's choice is read back into the same
    // storage and turned into host byte order.
    if (::getsockname(listener_.Get(), addr, &size) != 0) Die("FakeMpd", "getsockname");
    port_ = ntohs(storage.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6&>(storage).sin6_port
                                                : reinterpret_cast<sockaddr_in&>(storage).sin_port);
  }
  if (::listen(listener_.Get(), 16) != 0) Die("FakeMpd", "listen");
  // Started last, once the listener is listening, so AcceptLoop never polls a socket that isn't
  // ready.
  acceptor_ = std::jthread([this] { AcceptLoop(); });
}

FakeMpd::~FakeMpd() {
  // One byte wakes every thread: they all poll the read end and never drain it.
  (void)!::write(stopWrite_.Get(), "x", 1);
  acceptor_.join();
  // The acceptor is gone, so nobody adds sessions any more.
  for (std::jthread& session : sessions_) session.join();
  sessions_.clear();
  // Removes the socket file, since a later bind on the same path fails while the file exists.
  if (!options_.unixSocketPath.empty()) ::unlink(options_.unixSocketPath.c_str());
}

void FakeMpd::OnCommand(std::string prefix, std::string body) {
  OnCommand(std::move(prefix), Ok(std::move(body)));
}

void FakeMpd::OnCommand(std::string prefix, Response response) {
  // The response is captured by value, so every matching line gets the same answer.
  OnCommand(std::move(prefix), [response](const std::string&) { return response; });
}

void FakeMpd::OnCommand(std::string prefix, Handler handler) {
  std::lock_guard lock(mutex_);
  // Appended at the end; Lookup searches from the back, so a newer script for the same prefix
  // overrides an older one.
  scripts_.push_back(Script{std::move(prefix), std::move(handler)});
}

void FakeMpd::DropAtCommand(std::size_t n) {
  std::lock_guard lock(mutex_);
  // Zero disables the drop; Record sets it back to zero once it has fired.
  dropAt_ = n;
}

std::vector<std::string> FakeMpd::Received() const {
  std::lock_guard lock(mutex_);
  // Returns a copy taken under the lock, so sessions may keep appending while the caller reads it.
  return received_;
}

bool FakeMpd::WaitForReceived(std::string_view line, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  // The predicate is checked at once and again on every notify, so a line that already arrived
  // returns true without waiting.
  return receivedCv_.wait_for(lock, timeout, [&] {
    for (const std::string& r : received_)
      if (r == line) return true;
    return false;
  });
}

bool FakeMpd::WaitForAllClosed(std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  // Sessions notify this same condition variable as they take their socket off open_.
  return receivedCv_.wait_for(lock, timeout, [&] { return open_.empty(); });
}

void FakeMpd::HangUpAll() {
  // Uses shutdown rather than close, because each session thread still owns its descriptor: its
  // recv then sees the end of the stream, and the thread unlists and closes the socket itself.
  std::lock_guard lock(mutex_);
  // Each session takes its socket off the list before closing it, so none is reused here.
  for (const int fd : open_) ::shutdown(fd, SHUT_RDWR);
}

std::size_t FakeMpd::ConnectionCount() const {
  std::lock_guard lock(mutex_);
  return connections_;
}

void FakeMpd::AcceptLoop() {
  for (;;) {
    pollfd fds[2] = {{listener_.Get(), POLLIN, 0}, {stopRead_.Get(), POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      Die("FakeMpd", "poll");
    }
    // Stop is checked before accept, so a pending connection is not taken once the fake is
    // stopping.
    if (fds[1].revents != 0) return;
    int fd = ::accept4(listener_.Get(), nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;  // the client gave up between poll and accept
    // Counted before the greeting goes out, so a client that has connected sees itself.
    std::lock_guard lock(mutex_);
    ++connections_;
    open_.push_back(fd);
    // The thread is stored under the lock the acceptor already holds, which keeps it in step with
    // the destructor's join loop.
    sessions_.emplace_back([this, fd] {
      // Closed as soon as the exchange ends, so the client sees the hang-up at once.
      core::UniqueFd owned(fd);
      Serve(owned.Get());
      std::lock_guard closing(mutex_);
      // Removed under the lock before `owned` closes the descriptor at the end of the lambda; the
      // notify wakes WaitForAllClosed.
      std::erase(open_, fd);
      receivedCv_.notify_all();
    });
  }
}

bool FakeMpd::Record(const std::string& line) {
  std::lock_guard lock(mutex_);
  // Recorded before the drop check, so the dropped line still appears in Received().
  received_.push_back(line);
  receivedCv_.notify_all();
  // received_ counts lines from all connections, so with DropAtCommand(3) the third line from any
  // client returns false and Serve closes that connection without answering.
  if (dropAt_ != 0 && received_.size() == dropAt_) {
    dropAt_ = 0;
    return false;
  }
  return true;
}

FakeMpd::Response FakeMpd::Lookup(const std::string& line) const {
  Handler handler;
  {
    std::lock_guard lock(mutex_);
    for (auto it = scripts_.rbegin(); it != scripts_.rend(); ++it) {
      if (Matches(it->prefix, line)) {
        handler = it->handler;
        break;
      }
    }
  }
  // Called without the lock, so a handler may itself look at Received().
  return handler ? handler(line) : Ok();
}

bool FakeMpd::Pause(std::chrono::milliseconds delay) const {
  pollfd fd{stopRead_.Get(), POLLIN, 0};
  // The poll serves as an interruptible sleep. It returns 0 on timeout (go on) and a positive
  // count once the stop byte is readable. A negative delay is clamped to 0, and any result other
  // than a timeout counts as stopping.
  return ::poll(&fd, 1, static_cast<int>(std::max<std::int64_t>(delay.count(), 0))) == 0;
}

void FakeMpd::Serve(int fd) {
  if (!options_.greeting.empty() && !SendAll(fd, options_.greeting + "\n")) return;

  std::string buffer;
  // The next complete line, or nothing once the client hung up or the fake is stopping.
  auto readLine = [&]() -> std::optional<std::string> {
    for (;;) {
      // One recv may bring several lines; they are handed out one at a time before reading again.
      if (auto end = buffer.find('\n'); end != std::string::npos) {
        std::string line = buffer.substr(0, end);
        buffer.erase(0, end + 1);
        return line;
      }
      pollfd fds[2] = {{fd, POLLIN, 0}, {stopRead_.Get(), POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return std::nullopt;
      }
      if (fds[1].revents != 0) return std::nullopt;
      char chunk[4096];
      ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
      if (n < 0 && errno == EINTR) continue;
      // 0 means the client hung up; any other recv error also ends the session.
      if (n <= 0) return std::nullopt;
      buffer.append(chunk, static_cast<std::size_t>(n));
    }
  };

  // How one command's exchange ended; anything but kAnswered also ends a command list.
  enum class Outcome { kAnswered, kAcked, kSilent, kHangUp, kStream, kCut };
  std::string streamed;  // the line a kStream answer repeats
  std::chrono::milliseconds streamEvery{0};
  // Appends the answer to one command to `out`.
  auto answer = [&](const std::string& line, std::size_t index, bool listOk, std::string& out) {
    Response response = Lookup(line);
    // Handled before Pause, because a stream's delay is the interval between lines, not a wait
    // before the first one.
    if (response.kind == Response::Kind::kStream) {
      streamed = response.body + "\n";
      streamEvery = response.delay;
      return Outcome::kStream;
    }
    if (!Pause(response.delay)) return Outcome::kHangUp;
    switch (response.kind) {
      case Response::Kind::kOk:
        out += response.body;
        if (listOk) out += "list_OK\n";
        return Outcome::kAnswered;
      case Response::Kind::kAck:
        // The index is the command's position in its list (0 outside a list): Ack(5, "no") for a
        // second list command "find x" gives "ACK [5@1] {find} no".
        out += "ACK [" + std::to_string(response.ackCode) + "@" + std::to_string(index) + "] {" +
               std::string(CommandName(line)) + "} " + response.body + "\n";
        return Outcome::kAcked;
      case Response::Kind::kSilent:
        return Outcome::kSilent;
      case Response::Kind::kCut:
        out += response.body;
        return Outcome::kCut;
      case Response::Kind::kDrop:
      case Response::Kind::kStream:
        return Outcome::kHangUp;
    }
    return Outcome::kHangUp;
  };

  bool silent = false;  // once silent, the connection never answers again
  bool inList = false;
  bool listOk = false;
  std::vector<std::string> list;
  while (auto line = readLine()) {
    if (!Record(*line)) return;
    // A silenced connection keeps recording lines but never answers them.
    if (silent) continue;
    // List lines are only collected here; they are looked up when command_list_end arrives.
    if (inList && *line != "command_list_end") {
      list.push_back(*line);
      continue;
    }
    if (*line == "command_list_begin" || *line == "command_list_ok_begin") {
      inList = true;
      listOk = *line == "command_list_ok_begin";
      list.clear();
      continue;
    }
    if (!inList && *line == "close") return;

    std::string out;
    Outcome outcome = Outcome::kAnswered;
    if (inList) {
      // The server runs the list up to its first failure and answers it as one block.
      inList = false;
      // The loop stops at the first outcome other than kAnswered, so the commands after an ACK are
      // never looked up.
      for (std::size_t i = 0; i < list.size() && outcome == Outcome::kAnswered; ++i)
        outcome = answer(list[i], i, listOk, out);
    } else {
      outcome = answer(*line, 0, false, out);
    }
    // The final OK goes out only when every command was answered; after an ACK the ACK line ends
    // the reply.
    if (outcome == Outcome::kAnswered) out += "OK\n";
    // kHangUp sends nothing, while kCut sends its partial reply and then closes the connection.
    if (outcome == Outcome::kHangUp || !SendAll(fd, out) || outcome == Outcome::kCut) return;
    if (outcome == Outcome::kSilent) silent = true;
    if (outcome == Outcome::kStream) {
      // Until the client hangs up (the send fails) or the fake stops.
      while (Pause(streamEvery) && SendAll(fd, streamed)) {
      }
      // A stream always ends the session, whether the client hung up or the fake stopped.
      return;
    }
  }
}

}  // namespace testsupport
