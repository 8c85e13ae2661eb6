#include "main/reconnector.h"

#include <utility>

#include "ui/server_link.h"

namespace app {

Reconnector::Reconnector(widgets::Application& app, Clock clock, RetrySchedule schedule,
                         Steps steps)
    : app_(app), clock_(std::move(clock)), schedule_(schedule), steps_(std::move(steps)) {}

Reconnector::~Reconnector() {
  next_.Cancel();
  giveUp_.Cancel();
  // The try's dial gives up at the stop; the thread is joined before anything it uses goes.
  try_ = std::jthread();
}

void Reconnector::Lost(const core::Error& error) {
  if (phase_ == Phase::kWatching) {
    Failed(error);
    return;
  }
  if (phase_ != Phase::kUp) return;
  if (!schedule_.Tries()) {
    steps_.giveUp(error);
    return;
  }
  phase_ = Phase::kWaiting;
  lostAt_ = clock_();
  tries_ = 0;
  ui::LINK().SetDown(error.message);
  // Maybe inside a draw, where nothing may be drawn or waited for.
  app_.Post([this] { Begin(); });
}

void Reconnector::Watching() {
  if (phase_ != Phase::kWatching) return;
  phase_ = Phase::kUp;
  giveUp_.Cancel();
  ui::LINK().SetUp();
  steps_.restored();
}

void Reconnector::Begin() {
  steps_.unwatch();
  steps_.redraw();
  giveUp_ = app_.After(schedule_.GiveUpAt(lostAt_) - clock_(), [this] { GiveUp(); });
  Try();
}

void Reconnector::Try() {
  phase_ = Phase::kDialling;
  ++tries_;
  try_ = std::jthread([this](std::stop_token stop) {
    core::Result<void> dialled = steps_.dial(stop);
    app_.Post([this, dialled = std::move(dialled)] { Dialled(dialled); });
  });
}

void Reconnector::Dialled(const core::Result<void>& dialled) {
  try_ = std::jthread();  // its task has ended with the post
  if (phase_ != Phase::kDialling) return;
  if (!dialled) {
    Failed(dialled.error());
    return;
  }
  phase_ = Phase::kWatching;
  steps_.watch();
}

void Reconnector::Failed(const core::Error& error) {
  phase_ = Phase::kWaiting;
  if (error.message != ui::LINK().Reason()) {
    ui::LINK().SetDown(error.message);
    steps_.redraw();
  }
  const RetrySchedule::Time now = clock_();
  const RetrySchedule::Time at = schedule_.Next(lostAt_, now);
  // The last point before the time is over is the last try; the give-up timer ends it.
  if (at < schedule_.GiveUpAt(lostAt_)) next_ = app_.After(at - now, [this] { Try(); });
}

void Reconnector::GiveUp() {
  next_.Cancel();
  const core::Error reason{ui::LINK().Reason()};
  phase_ = Phase::kWaiting;
  steps_.giveUp(reason);
}

}  // namespace app
