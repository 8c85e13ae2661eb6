// How other tasks reach the loop: updates posted or queued, timers on the application's
// clock, terminal events, and the loop's wait for whichever of them comes first.

#include "widgets/application.h"

#include <memory>
#include <mutex>
#include <utility>

namespace widgets {

void Application::Post(std::function<void()> f) {
  updates_.ForcePush(QueuedUpdate{std::move(f), nullptr});  // dropped once the loop has ended
}

Application::Timer Application::After(std::chrono::steady_clock::duration delay,
                                      std::function<void()> f) {
  const Time when = clock_() + delay;
  TimerKey key;
  {
    std::lock_guard lock(timersMutex_);
    if (timersClosed_) return {};
    key = {when, timersSet_++};
    timers_.emplace(key, std::move(f));
  }
  // The loop may be waiting for a later time.
  wakeup_.Notify();
  return Timer(this, key);
}

void Application::Timer::Cancel() {
  if (app_ != nullptr) app_->CancelTimer(key_);
}

void Application::CancelTimer(const TimerKey& key) {
  std::function<void()> f;  // let go outside the lock, as in DropPending
  std::lock_guard lock(timersMutex_);
  auto found = timers_.find(key);
  if (found == timers_.end()) return;
  f = std::move(found->second);
  timers_.erase(found);
}

void Application::RunDueTimers() {
  const Time now = clock_();
  std::uint64_t setBefore = 0;
  {
    std::lock_guard lock(timersMutex_);
    setBefore = timersSet_;
  }
  while (auto f = TakeDueTimer(now, setBefore)) (*f)();
}

std::optional<std::function<void()>> Application::TakeDueTimer(Time now, std::uint64_t setBefore) {
  std::lock_guard lock(timersMutex_);
  // Timers sort by time, then by the order they were set: one set while others fire sorts
  // after every earlier one due with it, so the first timer alone tells whether any is left.
  if (timers_.empty()) return std::nullopt;
  auto first = timers_.begin();
  if (first->first.first > now || first->first.second >= setBefore) return std::nullopt;
  std::function<void()> f = std::move(first->second);
  timers_.erase(first);
  return f;
}

void Application::WaitForWork() {
  std::optional<Time> next;
  {
    std::lock_guard lock(timersMutex_);
    if (!timers_.empty()) next = timers_.begin()->first.first;
  }
  if (!next) {
    wakeup_.Wait();
    return;
  }
  // Measured on the application's clock, waited for on the steady one: whoever moves a clock
  // of its own wakes the loop afterwards by queueing something.
  wakeup_.WaitFor(*next - clock_());
}

void Application::QueueUpdate(std::function<void()> f) {
  auto done = std::make_shared<core::Channel<bool>>();
  if (!updates_.Push(QueuedUpdate{std::move(f), done})) return;  // the loop has ended
  done->Receive();
}

void Application::QueueUpdateDraw(std::function<void()> f) {
  QueueUpdate([this, f = std::move(f)] {
    f();
    DrawNow();
  });
}

void Application::QueueUpdateDrawPart(PartFunc f) {
  QueueUpdate([this, f = std::move(f)] { DrawPartNow(f()); });
}

Application& Application::Draw() {
  QueueUpdate([this] { DrawNow(); });
  return *this;
}

bool Application::QueueEvent(std::optional<term::Event> event) {
  return events_.Push(std::move(event));
}

}  // namespace widgets
