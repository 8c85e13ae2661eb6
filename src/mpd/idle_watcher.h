#pragma once

// Learns of the server's changes as they happen: a connection of its own waits in "idle",
// and each time the server names what changed ("player", "mixer", "options", "playlist",
// "database", ...) the watcher tells `changed`. `live` says whether changes come: true once
// a connection is (re)made (with "*" to `changed`: anything may have changed meanwhile),
// false while it is lost. A server that answers "idle" at once without naming a change does
// not wait: the watcher says false and ends.
//
// Owns its thread and its connection. The callbacks run on the watcher's thread and may
// block; the destructor interrupts the wait and joins.

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "mpd/connection.h"

namespace mpd {

class IdleWatcher {
 public:
  using Changed = std::function<void(const std::vector<std::string>&)>;
  using Live = std::function<void(bool)>;

  // How long to wait before connecting again after the connection failed.
  static constexpr std::chrono::milliseconds kRetryPause{1'000};

  IdleWatcher(Address address, Changed changed, Live live);
  ~IdleWatcher();
  IdleWatcher(const IdleWatcher&) = delete;
  IdleWatcher& operator=(const IdleWatcher&) = delete;

 private:
  void Watch(std::stop_token stop);

  Address address_;
  Changed changed_;
  Live live_;
  std::mutex mutex_;  // guards connection_ against the destructor's interrupt
  std::shared_ptr<Connection> connection_;
  std::jthread thread_;  // last
};

}  // namespace mpd
