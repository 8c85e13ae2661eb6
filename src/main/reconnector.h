#pragma once

// Brings the server back after the connection to it was lost. The loss takes the server down
// at once (see ui::ServerLink: nothing on the loop asks it from then on); then the reconnector
// tries at once, and again on the retry schedule, until the time allowed is over, when it
// gives up and the program ends as a lost server always ended it. A try makes the shared
// connection anew, as start-up made it, on a task of its own (so that the loop never waits on
// the server), and then a new change watcher; the server is back once that is up.
//
// Event loop only, timers included; a try's task reports back through Post. The application
// must outlive the reconnector, which must outlive the loop's run (a report posted after the
// run ends is dropped unrun). Destroying it gives up a try on its way.

#include <cstddef>
#include <functional>
#include <stop_token>
#include <thread>

#include "core/error.h"
#include "main/retry_schedule.h"
#include "widgets/application.h"

namespace app {

class Reconnector {
 public:
  using Clock = widgets::Application::Clock;

  // What the reconnector has done at each step. All but `dial` run on the loop.
  struct Steps {
    // On the try's task: the shared connection made anew; gives up at a stop.
    std::function<core::Result<void>(const std::stop_token&)> dial;
    // A new change watcher in place of any old one; it answers with Watching or Lost.
    std::function<void()> watch;
    // The change watcher goes: its connection is lost.
    std::function<void()> unwatch;
    // The server is back: what it shows is read again and drawn.
    std::function<void()> restored;
    // The reconnecting line changed and is to be drawn.
    std::function<void()> redraw;
    // The time allowed is over (or there is none): the program is to end with this reason.
    // May run inside a draw.
    std::function<void(const core::Error&)> giveUp;
  };

  // `clock` must be the application's own (its timers are measured on it).
  Reconnector(widgets::Application& app, Clock clock, RetrySchedule schedule, Steps steps);
  ~Reconnector();
  Reconnector(const Reconnector&) = delete;
  Reconnector& operator=(const Reconnector&) = delete;

  // The connection was found lost, by a request (maybe inside a draw) or by the change
  // watcher. While the server is up: it goes down now and the tries begin at the loop's next
  // turn (with no time allowed, giveUp instead). While a new watcher is being started: that
  // try failed. Otherwise nothing: the loss is known.
  void Lost(const core::Error& error);
  // The change watcher that `watch` started is up: the server is back.
  void Watching();

  // How many tries were started since the server last went down.
  std::size_t Tries() const { return tries_; }

 private:
  enum class Phase { kUp, kWaiting, kDialling, kWatching };

  // The server went down: the watcher goes, the line shows, the tries begin.
  void Begin();
  // One try: its task makes the shared connection anew.
  void Try();
  void Dialled(const core::Result<void>& dialled);
  // A try failed: the line says why, and the next try waits for its time.
  void Failed(const core::Error& error);
  void GiveUp();

  widgets::Application& app_;
  Clock clock_;
  RetrySchedule schedule_;
  Steps steps_;
  Phase phase_ = Phase::kUp;
  RetrySchedule::Time lostAt_{};
  std::size_t tries_ = 0;
  widgets::Application::Timer next_;
  widgets::Application::Timer giveUp_;
  std::jthread try_;  // last: stopped and joined first
};

}  // namespace app
