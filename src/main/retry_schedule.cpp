/*
 * Places the next retry on a grid counted from the loss, always after `now`.
 */
#include "main/retry_schedule.h"

namespace app {

RetrySchedule::Time RetrySchedule::Next(Time lostAt, Time now) const {
  const auto since = std::max(now - lostAt, Time::duration::zero());
  // For example, 1.1 s after the loss, the next try comes at 1.25 s.
  if (since < kFastFor) return lostAt + (since / kFastEvery + 1) * kFastEvery;
  return lostAt + kFastFor + ((since - kFastFor) / kSlowEvery + 1) * kSlowEvery;
}

}  // namespace app
