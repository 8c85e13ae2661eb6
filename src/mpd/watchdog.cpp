/*
 * Gives each request on a socket a deadline of its own. Arm records the socket and deadline, and
 * the thread in Watch sleeps until that deadline. If the request is still armed then, the thread
 * shuts the socket down and marks it fired, which Disarm reports and clears. One mutex guards all
 * the state, and each change wakes the thread to look again.
 */
#include "mpd/watchdog.h"

#include <sys/socket.h>

#include <algorithm>
#include <utility>

namespace mpd {

Watchdog::Watchdog() : thread_([this](std::stop_token stop) { Watch(stop); }) {}

Watchdog::~Watchdog() {
  thread_.request_stop();
  changed_.notify_all();
}

void Watchdog::Arm(int fd, std::chrono::milliseconds limit) {
  {
    std::lock_guard lock(mutex_);
    // An earlier Hurry caps this request too: a 30 s limit after Hurry(2 s) arms for 2 s.
    if (hurry_ && *hurry_ < limit) limit = *hurry_;
    fd_ = fd;
    deadline_ = Clock::now() + limit;
    fired_ = false;
  }
  changed_.notify_all();
}

bool Watchdog::Disarm() {
  std::lock_guard lock(mutex_);
  fd_ = -1;
  // Clearing fired_ here lets the next request start unfired.
  return std::exchange(fired_, false);
}

void Watchdog::Hurry(std::chrono::milliseconds limit) {
  {
    std::lock_guard lock(mutex_);
    hurry_ = limit;
    if (fd_ >= 0) deadline_ = std::min(deadline_, Clock::now() + limit);
  }
  changed_.notify_all();
}

void Watchdog::Watch(std::stop_token stop) {
  std::unique_lock lock(mutex_);
  while (!stop.stop_requested()) {
    if (fd_ < 0) {
      changed_.wait(lock, stop, [&] { return fd_ >= 0; });
      continue;
    }
    const Clock::time_point deadline = deadline_;
    const int fd = fd_;
    // A true predicate means the state changed before the deadline. False means the deadline
    // passed or a stop came, hence the stop check below.
    if (changed_.wait_until(lock, stop, deadline,
                            [&] { return fd_ != fd || deadline_ != deadline; }))
      continue;  // disarmed, re-armed or hurried: look again
    if (stop.stop_requested()) return;
    // Both directions: a blocked receive returns at once, and so does a blocked send.
    ::shutdown(fd, SHUT_RDWR);
    fired_ = true;
    fd_ = -1;
  }
}

}  // namespace mpd
