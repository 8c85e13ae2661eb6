#pragma once

// Learns of the server's changes as they happen: a connection of its own waits in "idle",
// and each time the server names what changed ("player", "mixer", "options", "playlist",
// "database", ...) the watcher tells `changed`. `live(true)` once the connection is made
// (followed by "*" to `changed`: anything may have changed while nobody watched). A server
// that answers "idle" at once without naming a change does not wait: the watcher says
// `live(false)` and ends. A connection that cannot be made, or breaks, goes to `lost` with
// its reason, and the watcher ends: connecting again is its owner's affair (a new watcher).
//
// Owns its thread and its connection. The callbacks run on the watcher's thread and must
// not wait for whoever destroys the watcher; the destructor gives up the connect or the
// wait at once and joins.

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/error.h"
#include "mpd/connection.h"

namespace mpd {

class IdleWatcher {
 public:
  using Changed = std::function<void(const std::vector<std::string>&)>;
  using Live = std::function<void(bool)>;
  using Lost = std::function<void(const core::Error&)>;

  IdleWatcher(Address address, Changed changed, Live live, Lost lost);
  ~IdleWatcher();
  IdleWatcher(const IdleWatcher&) = delete;
  IdleWatcher& operator=(const IdleWatcher&) = delete;

 private:
  void Watch(const std::stop_token& stop);

  Address address_;
  Changed changed_;
  Live live_;
  Lost lost_;
  std::mutex mutex_;  // guards connection_ against the destructor's interrupt
  std::shared_ptr<Connection> connection_;
  std::jthread thread_;  // last
};

}  // namespace mpd
