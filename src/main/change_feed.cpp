#include "main/change_feed.h"

#include <string>
#include <utility>
#include <vector>

#include "ui/player_state.h"

namespace app {

ChangeFeed::ChangeFeed(widgets::Application& app, mpd::Address address)
    : app_(app), address_(std::move(address)) {}

void ChangeFeed::Start(Reconnector& reconnector) {
  Stop();
  const unsigned id = ++generation_;
  const auto changed = [this](const std::vector<std::string>& what) {
    ui::PLAYER().Changed(what);
    // One frame for a burst of changes.
    if (drawDue_.exchange(true)) return;
    app_.Post([this] {
      drawDue_ = false;
      app_.DrawNow();
    });
  };
  const auto live = [this, id, &reconnector](bool up) {
    ui::PLAYER().SetLive(up);
    if (!up) {
      // No news of changes from here on: the screen follows the server by asking it at each
      // tick, which a frame sets going.
      app_.Post([this] { app_.DrawNow(); });
      return;
    }
    app_.Post([this, id, &reconnector] {
      if (id == generation_) reconnector.Watching();
    });
  };
  const auto lost = [this, id, &reconnector](const core::Error& error) {
    ui::PLAYER().SetLive(false);
    app_.Post([this, id, &reconnector, error] {
      if (id == generation_) reconnector.Lost(error);
    });
  };
  watcher_.emplace(address_, changed, live, lost);
}

void ChangeFeed::Stop() {
  ++generation_;
  watcher_.reset();
}

}  // namespace app
