#include "widgets/application.h"

#include <cstdlib>
#include <mutex>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include "term/terminal_screen.h"

namespace widgets {

Application::Application()
    : Application([]() -> core::Result<std::unique_ptr<term::Screen>> {
        return std::make_unique<term::TerminalScreen>();
      }) {}

Application::Application(ScreenFactory factory) : factory_(std::move(factory)) {}

Application::~Application() = default;

Application& Application::SetScreen(std::unique_ptr<term::Screen> screen) {
  std::lock_guard lock(mutex_);
  owned_ = std::move(screen);
  return *this;
}

Application& Application::SetClock(Clock clock) {
  clock_ = std::move(clock);
  return *this;
}

Application& Application::SetRoot(std::shared_ptr<Primitive> root, bool fullscreen) {
  {
    std::lock_guard lock(mutex_);
    root_ = root;
    rootFullscreen_ = fullscreen;
    wholeDrawnAt_.reset();
    if (screen_ != nullptr) screen_->Clear();
  }
  return SetFocus(std::move(root));
}

Application& Application::SetFocus(std::shared_ptr<Primitive> p) {
  {
    std::lock_guard lock(mutex_);
    if (focus_) focus_->Blur();
    focus_ = p;
    if (screen_ != nullptr) screen_->HideCursor();
  }
  // Outside the lock: a container hands the focus on by calling SetFocus again.
  if (p) p->Focus([this](std::shared_ptr<Primitive> next) { SetFocus(std::move(next)); });
  return *this;
}

std::shared_ptr<Primitive> Application::GetFocus() const {
  std::shared_lock lock(mutex_);
  return focus_;
}

Application& Application::SetInputCapture(KeyCapture capture) {
  std::lock_guard lock(mutex_);
  inputCapture_ = std::move(capture);
  return *this;
}

Application& Application::SetMouseCapture(MouseCapture capture) {
  std::lock_guard lock(mutex_);
  mouseCapture_ = std::move(capture);
  return *this;
}

Application& Application::EnableMouse(bool enable) {
  std::lock_guard lock(mutex_);
  enableMouse_ = enable;
  return *this;
}

Application& Application::SetBeforeDrawFunc(BeforeDrawFunc handler) {
  std::lock_guard lock(mutex_);
  beforeDraw_ = std::move(handler);
  return *this;
}

Application& Application::SetInterruptFunc(std::function<void()> interrupt) {
  std::lock_guard lock(interruptMutex_);
  interrupt_ = std::move(interrupt);
  return *this;
}

Application& Application::SetAfterDrawFunc(AfterDrawFunc handler) {
  std::lock_guard lock(mutex_);
  afterDraw_ = std::move(handler);
  return *this;
}

core::Result<void> Application::Run() {
  if (auto taken = TakeScreen(); !taken) {
    DropPending();
    return taken;
  }
  std::jthread poller;
  try {
    DrawNow();
    poller = StartPolling();
    Loop();
  } catch (...) {
    // The terminal first, so that the user can read what ends the program; then the
    // threads must be able to finish as the stack unwinds.
    Stop();
    events_.Close();
    screenReplacement_.Close();
    throw;
  }
  Finish(poller);
  if (terminalError_) return std::unexpected(std::move(*terminalError_));
  return {};
}

core::Result<void> Application::TakeScreen() {
  std::unique_lock lock(mutex_);
  if (screen_ != nullptr) return {};
  if (!owned_) {
    auto made = factory_();
    if (!made) return std::unexpected(made.error());
    owned_ = std::move(*made);
  }
  if (auto started = owned_->Init(); !started) return started;
  screen_ = owned_.get();
  if (enableMouse_) screen_->EnableMouse();
  return {};
}

std::jthread Application::StartPolling() {
  term::Screen* polled = nullptr;
  {
    std::shared_lock lock(mutex_);
    polled = screen_;
    mouseRouted_ = enableMouse_;
  }
  return std::jthread([this, polled] { Poll(polled); });
}

void Application::Loop() {
  bool eventsFirst = true;   // alternates, so that neither queue starves the other
  bool drawPending = false;  // a key was handled since the last frame
  for (;;) {
    // Asked for while the last entry was handled (or while the loop was idle, which the
    // wake-up then ends).
    if (stopRequested_.exchange(false)) Stop();
    Entry entry = TakeEntry(eventsFirst);
    // What fell due before the entry was queued comes before it.
    RunDueTimers();
    if (!entry.event && !entry.update) {
      // Every key that was waiting has been handled: now the one frame for them all, so
      // that keys never queue behind frames.
      if (drawPending) {
        drawPending = false;
        drawingForKeys_ = true;
        DrawNow();
        drawingForKeys_ = false;
      } else {
        WaitForWork();
      }
      continue;
    }
    eventsFirst = entry.update.has_value();
    if (entry.update) {
      entry.update->f();
      if (entry.update->done) entry.update->done->Send(true);
      continue;
    }
    if (!*entry.event) break;  // the end marker
    drawPending = HandleEvent(**entry.event) || drawPending;
  }
}

void Application::Finish(std::jthread& poller) {
  // An end marker queued by someone else ends the loop without Stop: restore the terminal
  // here too, which also lets the poller finish.
  Stop();
  events_.Close();
  DropPending();
  if (poller.joinable()) poller.join();
  std::lock_guard lock(mutex_);
  screen_ = nullptr;
}

Application::Entry Application::TakeEntry(bool eventsFirst) {
  Entry entry;
  if (eventsFirst) {
    if (!(entry.event = events_.TryPop())) entry.update = updates_.TryPop();
  } else {
    if (!(entry.update = updates_.TryPop())) entry.event = events_.TryPop();
  }
  return entry;
}

bool Application::HandleEvent(const term::Event& event) {
  if (const auto* key = std::get_if<term::KeyEvent>(&event)) return HandleKey(*key);
  if (const auto* mouse = std::get_if<term::MouseEvent>(&event)) {
    // Only when asked for: a terminal left reporting by another program is ignored.
    return mouseRouted_ && HandleMouse(*mouse);
  }
  if (const auto* resize = std::get_if<term::ResizeEvent>(&event)) {
    HandleResize(*resize);
  } else if (const auto* error = std::get_if<term::ErrorEvent>(&event)) {
    // The loop goes on until the poller, woken by Stop, sends the end marker.
    if (!terminalError_) terminalError_ = core::Error{error->message};
    Stop();
  }
  return false;
}

void Application::Stop() {
  std::lock_guard lock(mutex_);
  if (screen_ == nullptr) return;
  term::Screen* screen = std::exchange(screen_, nullptr);
  screen->Fini();
  // Room for exactly this one entry, and only the first Stop gets here: never waits.
  screenReplacement_.TryPush(true);
}

void Application::DropPending() {
  updates_.Close();
  while (auto left = updates_.TryPop()) {
    if (left->done) left->done->Close();
  }
  // What the timers hold is let go outside the lock: its destructors may do anything.
  std::map<TimerKey, std::function<void()>> timers;
  std::lock_guard lock(timersMutex_);
  timersClosed_ = true;
  timers.swap(timers_);
}

void Application::RequestStop() {
  stopRequested_ = true;
  wakeup_.Notify();
}

void Application::Poll(term::Screen* screen) {
  // The application's lock is never taken here: a draw holds it for as long as it lasts, and
  // Ctrl-C must be seen meanwhile. The screen object outlives this thread; once Stop has
  // finalised it, it reports no more events.
  while (screen != nullptr) {
    auto event = screen->PollEvent();
    if (!event) {
      // Finalised: wait for Stop's word that no other screen follows.
      screenReplacement_.Pop();
      break;
    }
    const auto* key = std::get_if<term::KeyEvent>(&*event);
    if (key != nullptr && key->key == term::Key::kCtrlC) {
      std::lock_guard lock(interruptMutex_);
      if (interrupt_) interrupt_();
    }
    if (!events_.Push(std::move(*event))) return;  // the loop has ended
  }
  events_.Push(std::nullopt);
}

void Application::HandleResize(const term::ResizeEvent& resize) {
  // One clock reading for both the check and the note, so that the delayed redraw comes at
  // least kRedrawPause later and does not set another timer.
  const Time now = clock_();
  if (lastResizeDraw_ && now - *lastResizeDraw_ < kRedrawPause) {
    resizeRedraw_.Cancel();
    resizeRedraw_ = After(kRedrawPause, [this, resize] { HandleResize(resize); });
  }
  {
    std::shared_lock lock(mutex_);
    if (screen_ == nullptr) return;
  }
  lastResizeDraw_ = now;
  DrawNow(/*clear=*/true);
}

void Application::DrawNow(bool clear) {
  std::lock_guard lock(mutex_);
  if (screen_ == nullptr) return;
  // Right after a size change the terminal's contents cannot be trusted.
  if (clear) screen_->Clear();
  if (!root_) return;
  // The size the layout is made for: a size change during the draw leaves a layout that a
  // redraw of one widget must not trust.
  const term::ScreenSize size = screen_->Size();
  if (rootFullscreen_) root_->SetRect(0, 0, size.width, size.height);
  if (beforeDraw_ && beforeDraw_(*screen_)) {
    screen_->Show();
    return;
  }
  root_->Draw(*screen_);
  if (afterDraw_) afterDraw_(*screen_);
  wholeDrawnAt_ = size;
  screen_->Show();
}

void Application::DrawPartNow(const std::shared_ptr<Primitive>& part) {
  {
    std::lock_guard lock(mutex_);
    if (screen_ == nullptr) return;
    const bool laidOut = wholeDrawnAt_ && *wholeDrawnAt_ == screen_->Size();
    if (part && laidOut && !beforeDraw_ && !afterDraw_) {
      part->Draw(*screen_);
      screen_->Show();
      return;
    }
  }
  DrawNow();
}

}  // namespace widgets
