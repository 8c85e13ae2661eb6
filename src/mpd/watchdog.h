#pragma once

// A deadline for whole requests. libmpdclient's time limit counts from the last byte read,
// so a server that trickles a line every few seconds would keep a request alive for ever;
// the watchdog gives each request a deadline of its own, and when it passes with the
// request still waiting, shuts the socket down, which ends the wait at once (the request
// then fails as a lost connection). Hurry shortens every deadline from now on, so that a
// program on its way out never waits long for a server.
//
// Owns one thread, which sleeps until the next deadline. Arm and Disarm come from the thread
// that holds the connection's lock; Hurry from any thread.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace mpd {

class Watchdog {
 public:
  using Clock = std::chrono::steady_clock;

  Watchdog();
  ~Watchdog();
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

  // A request on socket `fd` that must be over within `limit`.
  void Arm(int fd, std::chrono::milliseconds limit);
  // The request is over. True when the watchdog cut it short.
  bool Disarm();
  // From now on no request may take longer than `limit`, the one waiting now included.
  void Hurry(std::chrono::milliseconds limit);

 private:
  void Watch(std::stop_token stop);

  std::mutex mutex_;
  std::condition_variable_any changed_;
  int fd_ = -1;  // the socket of the request waiting, -1 when none
  Clock::time_point deadline_{};
  bool fired_ = false;
  std::optional<std::chrono::milliseconds> hurry_;
  std::jthread thread_;  // last: started after the state above exists
};

}  // namespace mpd
