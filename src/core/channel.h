#pragma once

// The unbuffered channel: a hand-over with no room in between, so that a sender knows its value
// has been taken when Send returns (the notification task's inbox, the "done" signal of a
// queued update).

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <utility>

namespace core {

// Send waits until a receiver has taken the value; Receive waits until a sender offers one.
// Close wakes everyone: a send still waiting returns false (its value was not taken), later
// sends fail at once, and receives return nothing. Senders are served one at a time, in no
// promised order. Owns the value in flight; every operation may be called from any thread.
template <typename T>
class Channel {
 public:
  Channel() = default;
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;

  // True once a receiver took `value`; false when the channel was closed first.
  bool Send(T value) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return closed_ || !slot_; });
    if (closed_) return false;
    slot_.emplace(std::move(value));
    const std::uint64_t ticket = ++offered_;
    changed_.notify_all();
    changed_.wait(lock, [&] { return taken_ >= ticket || closed_; });
    if (taken_ >= ticket) return true;
    slot_.reset();  // closed before anyone took it
    changed_.notify_all();
    return false;
  }

  // The next sent value; nothing once the channel is closed.
  std::optional<T> Receive() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return closed_ || slot_; });
    if (closed_) return std::nullopt;
    std::optional<T> value(std::move(slot_));
    slot_.reset();
    ++taken_;
    lock.unlock();
    changed_.notify_all();
    return value;
  }

  void Close() {
    {
      std::lock_guard lock(mutex_);
      closed_ = true;
    }
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<T> slot_;
  std::uint64_t offered_ = 0;  // sends that have put their value in the slot
  std::uint64_t taken_ = 0;    // values receivers have taken
  bool closed_ = false;
};

}  // namespace core
