/*
 * Accepts clients on a loopback port picked by the kernel and connects each one to the target
 * port. Each pair of sockets becomes a Link with two Pipes, one per direction. In each Pipe a
 * reader thread stamps every chunk it receives with its arrival time plus the delay and queues it,
 * and a writer thread sends the front chunk once that time has come. The end of a stream is passed
 * on only after the bytes queued before it.
 */
#include "delay_proxy.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>

#include <condition_variable>
#include <deque>
#include <string>
#include <utility>

#include "support.h"
#include "support/socket_io.h"

namespace bench {
namespace {

using Clock = std::chrono::steady_clock;

// Returns an empty fd when the connect fails. TCP_NODELAY keeps small replies from being held
// back, which would add to the set delay.
core::UniqueFd Connect(std::uint16_t port) {
  core::UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd.Get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return {};
  const int one = 1;
  ::setsockopt(fd.Get(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return fd;
}

// Whether `fd` has bytes (or news of its end) within 50 ms; false also once `stop` is set.
bool Readable(int fd, const std::stop_token& stop) {
  while (!stop.stop_requested()) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 50) > 0) return true;
  }
  return false;
}

// One direction: what `from` sends reaches `to` `delay` later.
class Pipe {
 public:
  Pipe(int from, int to, std::chrono::milliseconds delay)
      : from_(from),
        to_(to),
        delay_(delay),
        reader_([this](std::stop_token stop) { Read(stop); }),
        writer_([this](std::stop_token stop) { Write(stop); }) {}

  // The jthread members then join both threads; since they are declared after the state they use,
  // they are joined before that state is destroyed.
  ~Pipe() {
    reader_.request_stop();
    writer_.request_stop();
    ready_.notify_all();
  }

 private:
  void Read(std::stop_token stop) {
    char buffer[64 * 1024];
    while (Readable(from_, stop)) {
      const ssize_t n = ::recv(from_, buffer, sizeof buffer, 0);
      std::lock_guard lock(mutex_);
      if (n <= 0) {
        ended_ = true;
        ready_.notify_all();
        return;
      }
      // With a fixed delay the due times never decrease, so the front of the deque is always the
      // next chunk to send. For example, with 50 ms, chunks that arrive at t=0 and t=3 leave at
      // t=50 and t=53.
      chunks_.emplace_back(Clock::now() + delay_, std::string(buffer, static_cast<std::size_t>(n)));
      ready_.notify_all();
    }
  }

  void Write(std::stop_token stop) {
    std::unique_lock lock(mutex_);
    for (;;) {
      // Returns false only when a stop is requested; the predicate ends the wait for a chunk or
      // for the end.
      if (!ready_.wait(lock, stop, [&] { return !chunks_.empty() || ended_; })) return;
      if (chunks_.empty()) {
        ::shutdown(to_, SHUT_WR);  // the end, as late as the bytes before it
        return;
      }
      const auto due = chunks_.front().first;
      // The predicate is always false, so a notify for a new chunk does not end this wait early;
      // it lasts until `due` or a stop.
      ready_.wait_until(lock, stop, due, [] { return false; });
      if (stop.stop_requested()) return;
      std::string chunk = std::move(chunks_.front().second);
      chunks_.pop_front();
      // Unlocked while sending, so the reader can keep queuing during a slow send.
      lock.unlock();
      if (!testsupport::SendAll(to_, chunk)) return;
      lock.lock();
    }
  }

  int from_;
  int to_;
  std::chrono::milliseconds delay_;
  std::mutex mutex_;
  std::condition_variable_any ready_;
  std::deque<std::pair<Clock::time_point, std::string>> chunks_;
  bool ended_ = false;
  std::jthread reader_;
  std::jthread writer_;
};

}  // namespace

struct DelayProxy::Link {
  // The pipes are built after both fds and destroyed before them, so their threads stop before the
  // sockets close.
  Link(core::UniqueFd clientSide, core::UniqueFd serverSide, std::chrono::milliseconds delay)
      : client(std::move(clientSide)),
        server(std::move(serverSide)),
        up(client.Get(), server.Get(), delay),
        down(server.Get(), client.Get(), delay) {}
  core::UniqueFd client;
  core::UniqueFd server;
  Pipe up;
  Pipe down;
};

DelayProxy::DelayProxy(std::uint16_t target, std::chrono::milliseconds delay)
    : target_(target), delay_(delay) {
  listener_ = core::UniqueFd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof addr;
  if (::bind(listener_.Get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(listener_.Get(), 16) != 0 ||
      ::getsockname(listener_.Get(), reinterpret_cast<sockaddr*>(&addr), &length) != 0)
    Die("the delaying proxy cannot listen");
  port_ = ntohs(addr.sin_port);
  acceptor_ = std::jthread([this](std::stop_token stop) { Accept(stop); });
}

DelayProxy::~DelayProxy() {
  // The acceptor is joined first, so no link is added while the list is cleared.
  acceptor_.request_stop();
  acceptor_.join();
  std::lock_guard lock(mutex_);
  links_.clear();
}

void DelayProxy::Accept(std::stop_token stop) {
  while (Readable(listener_.Get(), stop)) {
    core::UniqueFd client(::accept4(listener_.Get(), nullptr, nullptr, SOCK_CLOEXEC));
    if (!client) continue;
    const int one = 1;
    ::setsockopt(client.Get(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    core::UniqueFd server = Connect(target_);
    if (!server) continue;  // the client sees the proxy hang up, as it would the server
    std::lock_guard lock(mutex_);
    links_.push_back(std::make_unique<Link>(std::move(client), std::move(server), delay_));
  }
}

}  // namespace bench
