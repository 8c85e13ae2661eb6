#pragma once

// A clock that moves only when a test moves it, for code that takes its time as an argument
// (the event loop's timers): tests never sleep to let time pass.

#include <atomic>
#include <chrono>
#include <functional>

namespace testsupport {

// Now may be called from any thread, Advance from one thread at a time. Starts an hour past
// the steady clock's zero, so that a time a little before "now" is still a valid one.
class ManualClock {
 public:
  using Time = std::chrono::steady_clock::time_point;

  Time Now() const { return now_.load(); }
  void Advance(std::chrono::steady_clock::duration by) { now_.store(now_.load() + by); }
  // The clock as the event loop takes it; the clock must outlive whoever calls it.
  std::function<Time()> Function() const {
    return [this] { return Now(); };
  }

 private:
  std::atomic<Time> now_{Time{} + std::chrono::hours(1)};
};

}  // namespace testsupport
