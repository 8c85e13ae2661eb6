#include "main/loop_beat.h"

#include <utility>

namespace app {

LoopBeat::LoopBeat(widgets::Application& app, std::chrono::milliseconds interval,
                   std::function<bool()> wanted, std::function<void()> beat)
    : app_(app), interval_(interval), wanted_(std::move(wanted)), beat_(std::move(beat)) {}

LoopBeat::~LoopBeat() {
  next_.Cancel();
}

void LoopBeat::Resume() {
  if (running_ || !wanted_()) return;
  running_ = true;
  next_ = app_.After(interval_, [this] { Beat(); });
}

void LoopBeat::Beat() {
  running_ = false;
  beat_();
  // The beat itself may have found that nothing is left to follow.
  Resume();
}

}  // namespace app
