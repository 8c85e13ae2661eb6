#pragma once

// The bounded blocking queue that tasks hand work through (the event loop's event and update
// queues), and the Wakeup that lets one consumer wait on several queues at once.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <utility>

namespace core {

// A flag that any number of producers raise and one consumer waits for and lowers. A raise
// that happens while the consumer is not waiting is kept, so a consumer that checks its
// sources, finds nothing and then waits never misses an item that came in between.
// Threads: Notify from any thread; Wait from the one consuming thread.
class Wakeup {
 public:
  void Notify() {
    {
      std::lock_guard lock(mutex_);
      raised_ = true;
    }
    raisedChanged_.notify_all();
  }

  // Returns once the flag is raised, lowering it.
  void Wait() {
    std::unique_lock lock(mutex_);
    raisedChanged_.wait(lock, [&] { return raised_; });
    raised_ = false;
  }

  // Returns once the flag is raised (lowering it) or `timeout` has passed, whichever is first.
  template <typename Rep, typename Period>
  void WaitFor(std::chrono::duration<Rep, Period> timeout) {
    std::unique_lock lock(mutex_);
    raisedChanged_.wait_for(lock, timeout, [&] { return raised_; });
    raised_ = false;
  }

 private:
  std::mutex mutex_;
  std::condition_variable raisedChanged_;
  bool raised_ = false;
};

// A first-in first-out queue with room for `capacity` items: Push waits while it is full,
// Pop while it is empty (ForcePush alone goes past a full queue). Close ends the waiting:
// later pushes fail, pops drain what is left and then return nothing. Owns its items; every
// operation may be called from any thread. When a Wakeup is given, each successful push
// raises it (it must outlive the queue).
template <typename T>
class BoundedQueue {
 public:
  explicit BoundedQueue(std::size_t capacity, Wakeup* wakeup = nullptr)
      : capacity_(capacity == 0 ? 1 : capacity), wakeup_(wakeup) {}
  BoundedQueue(const BoundedQueue&) = delete;
  BoundedQueue& operator=(const BoundedQueue&) = delete;

  // Waits for room; false (the item dropped) when the queue is or becomes closed.
  bool Push(T item) {
    {
      std::unique_lock lock(mutex_);
      notFull_.wait(lock, [&] { return closed_ || items_.size() < capacity_; });
      if (closed_) return false;
      items_.push_back(std::move(item));
    }
    Pushed();
    return true;
  }

  // Adds the item only if there is room now; false when full or closed.
  bool TryPush(T item) {
    {
      std::lock_guard lock(mutex_);
      if (closed_ || items_.size() >= capacity_) return false;
      items_.push_back(std::move(item));
    }
    Pushed();
    return true;
  }

  // Adds the item at once, past the capacity if need be: for a producer that must never wait
  // (the consumer itself, or a task the consumer may be waiting on). False when closed.
  bool ForcePush(T item) {
    {
      std::lock_guard lock(mutex_);
      if (closed_) return false;
      items_.push_back(std::move(item));
    }
    Pushed();
    return true;
  }

  // Waits for an item; nothing once the queue is closed and empty.
  std::optional<T> Pop() {
    std::unique_lock lock(mutex_);
    notEmpty_.wait(lock, [&] { return closed_ || !items_.empty(); });
    return TakeLocked(lock);
  }

  // The first item if there is one now.
  std::optional<T> TryPop() {
    std::unique_lock lock(mutex_);
    return TakeLocked(lock);
  }

  // Waits at most `timeout` for an item.
  template <typename Rep, typename Period>
  std::optional<T> PopFor(std::chrono::duration<Rep, Period> timeout) {
    std::unique_lock lock(mutex_);
    notEmpty_.wait_for(lock, timeout, [&] { return closed_ || !items_.empty(); });
    return TakeLocked(lock);
  }

  // Wakes every waiting producer and consumer; items already queued can still be popped.
  void Close() {
    {
      std::lock_guard lock(mutex_);
      closed_ = true;
    }
    notFull_.notify_all();
    notEmpty_.notify_all();
    if (wakeup_ != nullptr) wakeup_->Notify();
  }

  bool Closed() const {
    std::lock_guard lock(mutex_);
    return closed_;
  }
  std::size_t Size() const {
    std::lock_guard lock(mutex_);
    return items_.size();
  }
  std::size_t Capacity() const { return capacity_; }

 private:
  void Pushed() {
    notEmpty_.notify_one();
    if (wakeup_ != nullptr) wakeup_->Notify();
  }

  std::optional<T> TakeLocked(std::unique_lock<std::mutex>& lock) {
    if (items_.empty()) return std::nullopt;
    std::optional<T> item(std::move(items_.front()));
    items_.pop_front();
    lock.unlock();
    notFull_.notify_one();
    return item;
  }

  const std::size_t capacity_;
  Wakeup* const wakeup_;
  mutable std::mutex mutex_;
  std::condition_variable notFull_;
  std::condition_variable notEmpty_;
  std::deque<T> items_;
  bool closed_ = false;
};

}  // namespace core
