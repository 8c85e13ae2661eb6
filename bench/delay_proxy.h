#pragma once

// A server far away, made on the loopback: a TCP proxy in front of mpd that holds every
// chunk it relays for a fixed delay in each direction, so that a round trip costs twice
// that. Each connection to the proxy gets one to mpd; bytes keep their order.
//
// Owns its listening socket and a thread per connection and direction; the destructor
// closes everything and joins them.

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/unique_fd.h"

namespace bench {

class DelayProxy {
 public:
  // Relays to mpd on loopback port `target`, `delay` each way. Exits the program when it
  // cannot listen.
  DelayProxy(std::uint16_t target, std::chrono::milliseconds delay);
  ~DelayProxy();
  DelayProxy(const DelayProxy&) = delete;
  DelayProxy& operator=(const DelayProxy&) = delete;

  std::uint16_t Port() const { return port_; }

 private:
  struct Link;
  void Accept(std::stop_token stop);

  std::uint16_t target_;
  std::chrono::milliseconds delay_;
  std::uint16_t port_ = 0;
  core::UniqueFd listener_;
  std::mutex mutex_;
  std::vector<std::unique_ptr<Link>> links_;
  std::jthread acceptor_;  // last: started once the rest exists
};

}  // namespace bench
