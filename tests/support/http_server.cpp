/*
 * Serves scripted HTTP answers on a loopback port. The constructor binds a port the kernel picks
 * and starts AcceptLoop, which starts one Serve thread per accepted connection. Serve reads only
 * the request head, records its target and looks up the answer by path under mutex_, which also
 * guards sessions_ while it grows. The destructor writes one byte to the stop pipe, which wakes
 * the acceptor and any session still waiting for a head or stalling, and then joins them.
 */
#include "support/http_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "support/socket_io.h"

namespace testsupport {
namespace {

// Only the three statuses the tests use get their usual reason phrase; any other code, e.g. 302,
// goes out as "HTTP/1.1 302 Status".
const char* Reason(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 404:
      return "Not Found";
    case 500:
      return "Internal Server Error";
    default:
      return "Status";
  }
}

}  // namespace

HttpServer::HttpServer() {
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) Die("HttpServer", "pipe2");
  stopRead_.Reset(pipeFds[0]);
  stopWrite_.Reset(pipeFds[1]);
  listener_.Reset(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!listener_) Die("HttpServer", "socket");
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof addr;
  // addr is zero-initialized, so its port is 0 and the kernel picks a free one; getsockname then
  // reads back which, so parallel tests never need a fixed port.
  if (::bind(listener_.Get(), reinterpret_cast<sockaddr*>(&addr), size) != 0)
    Die("HttpServer", "bind");
  if (::getsockname(listener_.Get(), reinterpret_cast<sockaddr*>(&addr), &size) != 0)
    Die("HttpServer", "getsockname");
  port_ = ntohs(addr.sin_port);
  if (::listen(listener_.Get(), 16) != 0) Die("HttpServer", "listen");
  // Started last, once the listener, the stop pipe and port_ are set, since AcceptLoop uses them
  // at once.
  acceptor_ = std::jthread([this] { AcceptLoop(); });
}

HttpServer::~HttpServer() {
  (void)!::write(stopWrite_.Get(), "x", 1);
  // Nothing ever reads the stop byte, so the pipe stays readable for every later poll too. The
  // acceptor is joined first so that sessions_ no longer grows while it is walked.
  acceptor_.join();
  for (std::jthread& session : sessions_) session.join();
}

std::string HttpServer::Url(std::string_view path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

void HttpServer::On(std::string path, Response response) {
  std::lock_guard lock(mutex_);
  responses_[std::move(path)] = std::move(response);
}

std::vector<std::string> HttpServer::Requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

void HttpServer::AcceptLoop() {
  for (;;) {
    pollfd fds[2] = {{listener_.Get(), POLLIN, 0}, {stopRead_.Get(), POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      Die("HttpServer", "poll");
    }
    // The stop pipe wins over a waiting connection: once the destructor has written, no new
    // session is started.
    if (fds[1].revents != 0) return;
    const int fd = ::accept4(listener_.Get(), nullptr, nullptr, SOCK_CLOEXEC);
    // A failed accept, e.g. of a client that reset before it was accepted, is skipped instead of
    // ending the loop.
    if (fd < 0) continue;
    std::lock_guard lock(mutex_);
    sessions_.emplace_back([this, fd] {
      // The thread takes ownership of the socket, so it is closed whichever way Serve returns.
      core::UniqueFd owned(fd);
      Serve(owned.Get());
    });
  }
}

void HttpServer::Serve(int fd) {
  // The request head, up to its blank line; a GET has no body.
  std::string head;
  while (head.find("\r\n\r\n") == std::string::npos) {
    pollfd fds[2] = {{fd, POLLIN, 0}, {stopRead_.Get(), POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0 && errno != EINTR) return;
    if (fds[1].revents != 0) return;
    char buffer[4096];
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    // Zero means the client closed before its head was complete; such a request is neither
    // recorded nor answered.
    if (n <= 0) return;
    head.append(buffer, static_cast<std::size_t>(n));
  }
  // "GET <target> HTTP/1.1"
  const std::size_t begin = head.find(' ') + 1;
  // For "GET /a?b=1 HTTP/1.1" the target is "/a?b=1" and the path "/a"; Requests reports the whole
  // target, the lookup uses only the path.
  const std::string target = head.substr(begin, head.find(' ', begin) - begin);
  const std::string path = target.substr(0, target.find('?'));
  Response response{404, "<html><body>Not Found</body></html>", "text/html", false};
  {
    std::lock_guard lock(mutex_);
    requests_.push_back(target);
    // The answer is copied under the lock, so an On for the same path made meanwhile does not
    // change an answer being sent.
    if (auto it = responses_.find(path); it != responses_.end()) response = it->second;
  }
  // The stalled request is already recorded, so a test can see that it arrived; the thread then
  // blocks until the destructor's stop byte.
  if (response.stall) {
    pollfd stop{stopRead_.Get(), POLLIN, 0};
    while (::poll(&stop, 1, -1) < 0 && errno == EINTR) {
    }
    return;
  }
  // A client that went away meanwhile needs no answer.
  SendAll(fd, "HTTP/1.1 " + std::to_string(response.status) + " " + Reason(response.status) +
                  "\r\nContent-Type: " + response.contentType +
                  "\r\nContent-Length: " + std::to_string(response.body.size()) +
                  "\r\nConnection: close\r\n\r\n" + response.body);
}

}  // namespace testsupport
