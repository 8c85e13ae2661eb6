#pragma once

// A scripted web server on a loopback port, for what a real web service cannot do on demand:
// error pages, bodies that are not pictures, a server that accepts and then never answers.
// It answers each GET by its path (the query left out) and records every request target it
// received, query included.
//
// Owns its listening socket, one thread that accepts and one per connection; the destructor
// wakes and joins them all (a stalled answer ends then). Every public method is thread-safe.

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/unique_fd.h"

namespace testsupport {

class HttpServer {
 public:
  struct Response {
    int status = 200;
    std::string body{};
    std::string contentType = "application/octet-stream";
    // Accept the request and never answer it.
    bool stall = false;
  };

  HttpServer();
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  std::uint16_t Port() const { return port_; }
  // "http://127.0.0.1:<port>" followed by `path`.
  std::string Url(std::string_view path) const;

  // What a GET of `path` gets; any other path gets a 404 with an HTML page.
  void On(std::string path, Response response);

  // Every request target received so far, in order ("/2.0/?method=...").
  std::vector<std::string> Requests() const;

 private:
  void AcceptLoop();
  void Serve(int fd);

  std::uint16_t port_ = 0;
  core::UniqueFd listener_;
  core::UniqueFd stopRead_;  // becomes readable when the destructor runs
  core::UniqueFd stopWrite_;

  mutable std::mutex mutex_;
  std::map<std::string, Response> responses_;
  std::vector<std::string> requests_;
  std::vector<std::jthread> sessions_;
  std::jthread acceptor_;  // last: started after, and joined before, everything above
};

}  // namespace testsupport
