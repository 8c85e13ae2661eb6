#pragma once

// A beat on the event loop's timers: `beat` runs every `interval` for as long as `wanted`
// says so, and once it does not, no timer is left set, so that a loop with nothing to follow
// sleeps until something wakes it. When it may be wanted again (a frame showed the player
// playing, say), Resume sets it going again; a beat that runs already goes on as it was.
//
// Event loop only (before Run too); the application outlives it. Destroying it cancels the
// next beat.

#include <chrono>
#include <functional>

#include "widgets/application.h"

namespace app {

class LoopBeat {
 public:
  LoopBeat(widgets::Application& app, std::chrono::milliseconds interval,
           std::function<bool()> wanted, std::function<void()> beat);
  ~LoopBeat();
  LoopBeat(const LoopBeat&) = delete;
  LoopBeat& operator=(const LoopBeat&) = delete;

  // The next beat one interval from now, unless one is set already or none is wanted.
  void Resume();
  // Whether a beat is set.
  bool Running() const { return running_; }

 private:
  void Beat();

  widgets::Application& app_;
  const std::chrono::milliseconds interval_;
  const std::function<bool()> wanted_;
  const std::function<void()> beat_;
  bool running_ = false;
  widgets::Application::Timer next_;
};

}  // namespace app
