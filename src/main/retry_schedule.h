#pragma once

// When to try reaching the server again after it was lost: at once, then every 250 ms for the
// first five seconds (a server restarted for an upgrade or a new configuration is back within
// them, and is seen back within a quarter of a second), then once a second, until the time
// allowed (RECONNECT_SECONDS) is over.
//
// A value; any thread.

#include <algorithm>
#include <chrono>

namespace app {

class RetrySchedule {
 public:
  using Time = std::chrono::steady_clock::time_point;

  static constexpr std::chrono::milliseconds kFastEvery{250};
  static constexpr std::chrono::seconds kFastFor{5};
  static constexpr std::chrono::seconds kSlowEvery{1};

  // `allowed`: how long to go on trying; zero (or less) means not at all.
  explicit RetrySchedule(std::chrono::seconds allowed)
      : allowed_(std::max(allowed, std::chrono::seconds::zero())) {}

  // Whether there is any trying: with no time allowed a lost server ends the program at once.
  bool Tries() const { return allowed_.count() > 0; }

  // The time of the next try for a server lost at `lostAt`, the last try having ended at
  // `now`: the first point of the schedule after `now`, counted from `lostAt` (a try that
  // took long skips the points it overran).
  Time Next(Time lostAt, Time now) const;

  // When trying is over for a server lost at `lostAt`.
  Time GiveUpAt(Time lostAt) const { return lostAt + allowed_; }

 private:
  std::chrono::seconds allowed_;
};

}  // namespace app
