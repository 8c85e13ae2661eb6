#include "mpd/idle_watcher.h"

#include <pthread.h>
#include <signal.h>

#include <utility>

namespace mpd {
namespace {

// Connecting may take this long; once connected, the wait for a change has no such limit
// worth the name: changes may be hours apart.
constexpr std::chrono::milliseconds kConnectTimeout{1'000};
constexpr std::chrono::milliseconds kIdleTimeout{600'000};

}  // namespace

IdleWatcher::IdleWatcher(Address address, Changed changed, Live live, Lost lost)
    : address_(std::move(address)),
      changed_(std::move(changed)),
      live_(std::move(live)),
      lost_(std::move(lost)),
      thread_([this](std::stop_token stop) { Watch(stop); }) {}

IdleWatcher::~IdleWatcher() {
  thread_.request_stop();
  std::lock_guard lock(mutex_);
  if (connection_) connection_->Interrupt();
}

void IdleWatcher::Watch(const std::stop_token& stop) {
  // The destructor may shut the socket down just before the next "idle" goes out: writing
  // to it must then fail like any lost connection, not raise SIGPIPE in whatever program
  // runs the watcher (the signal stays pending on this thread, which ends with it).
  sigset_t pipe;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe, nullptr);

  auto opened = Connection::Open(address_, kConnectTimeout, stop);
  if (stop.stop_requested()) return;
  if (!opened) {
    lost_(opened.error());
    return;
  }
  std::shared_ptr<Connection> connection = std::move(*opened);
  connection->SetTimeout(kIdleTimeout);
  {
    std::lock_guard lock(mutex_);
    if (stop.stop_requested()) return;
    connection_ = connection;
  }
  live_(true);
  changed_({"*"});
  for (;;) {
    auto changes = connection->Idle();
    if (stop.stop_requested()) return;
    if (!changes) {
      lost_(changes.error());
      break;
    }
    if (changes->empty()) {
      live_(false);
      break;
    }
    changed_(*changes);
  }
  std::lock_guard lock(mutex_);
  connection_.reset();  // says goodbye (into a dead socket, when lost)
}

}  // namespace mpd
