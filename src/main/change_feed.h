#pragma once

// The server's changes as they happen, on a connection of their own (see mpd::IdleWatcher):
// each change tells the player (ui::PLAYER) and draws a frame, and a screen at rest is not
// drawn at all. What becomes of the watcher's connection goes to the reconnector: up
// (Watching) or lost (Lost). A watcher stopped or replaced is forgotten: its reports, posted
// before it went, are dropped.
//
// Event loop only. The watcher's reports reach the loop through Post and never wait for it
// (the loop may be destroying that very watcher).

#include <atomic>
#include <optional>

#include "main/reconnector.h"
#include "mpd/dial.h"
#include "mpd/idle_watcher.h"
#include "widgets/application.h"

namespace app {

class ChangeFeed {
 public:
  // `app` must outlive the feed, which must outlive the loop's run.
  ChangeFeed(widgets::Application& app, mpd::Address address);

  // A new watcher in place of the one there is; it reports to `reconnector`.
  void Start(Reconnector& reconnector);
  // The watcher goes, and its reports with it.
  void Stop();

 private:
  widgets::Application& app_;
  mpd::Address address_;
  unsigned generation_ = 0;  // of the watcher there is
  std::atomic<bool> drawDue_{false};
  std::optional<mpd::IdleWatcher> watcher_;  // last: its thread goes before the rest
};

}  // namespace app
