#include "widgets/application.h"

#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <stop_token>
#include <thread>
#include <utility>
#include <variant>

#include "term/terminal_screen.h"

namespace widgets {

// Re-posts a resize event a while after the last restart, unless restarted again before then:
// the one delayed redraw that follows a burst of resizes. Owns its thread, which the
// destructor stops and joins; Restart is called by the loop.
class Application::RepostTimer {
 public:
  explicit RepostTimer(Application& app)
      : app_(app), thread_([this](std::stop_token stop) { Run(stop); }) {}
  RepostTimer(const RepostTimer&) = delete;
  RepostTimer& operator=(const RepostTimer&) = delete;

  // Cancels the pending re-post, if any, and schedules `resize` for `when`.
  void Restart(std::chrono::steady_clock::time_point when, term::ResizeEvent resize) {
    {
      std::lock_guard lock(mutex_);
      when_ = when;
      resize_ = resize;
      ++generation_;
    }
    changed_.notify_all();
  }

 private:
  void Run(const std::stop_token& stop) {
    std::unique_lock lock(mutex_);
    while (!stop.stop_requested()) {
      if (!when_) {
        changed_.wait(lock, stop, [&] { return when_.has_value(); });
        continue;
      }
      const std::uint64_t generation = generation_;
      // A copy: the wait reads the time while Restart may be changing when_.
      const auto deadline = *when_;
      if (changed_.wait_until(lock, stop, deadline, [&] { return generation_ != generation; }))
        continue;  // restarted: wait for the new time
      if (stop.stop_requested()) break;
      when_.reset();
      const term::ResizeEvent resize = resize_;
      lock.unlock();
      app_.QueueEvent(resize);  // fails once the loop has ended, which ends the wait
      lock.lock();
    }
  }

  Application& app_;
  std::mutex mutex_;
  std::condition_variable_any changed_;
  std::optional<std::chrono::steady_clock::time_point> when_;
  term::ResizeEvent resize_;
  std::uint64_t generation_ = 0;
  std::jthread thread_;  // last: starts once the fields above exist
};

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
  {
    std::unique_lock lock(mutex_);
    if (screen_ == nullptr) {
      if (!owned_) {
        auto made = factory_();
        if (!made) {
          DropUpdates();
          return std::unexpected(made.error());
        }
        owned_ = std::move(*made);
      }
      if (auto started = owned_->Init(); !started) {
        DropUpdates();
        return std::unexpected(started.error());
      }
      screen_ = owned_.get();
      if (enableMouse_) screen_->EnableMouse();
    }
  }

  std::optional<core::Error> appErr;
  // Declared before the poller, so that on the way out the poller is joined first and the
  // timer can no longer be waiting on a full queue.
  RepostTimer timer(*this);
  std::jthread poller;
  try {
    DrawNow();
    term::Screen* polled = nullptr;
    bool mouseEnabled = false;
    {
      std::shared_lock lock(mutex_);
      polled = screen_;
      mouseEnabled = enableMouse_;
    }
    poller = std::jthread([this, polled] { Poll(polled); });

    bool eventsFirst = true;   // alternates, so that neither queue starves the other
    bool drawPending = false;  // a key was handled since the last frame
    for (;;) {
      // Asked for while the last entry was handled (or while the loop was idle, which the
      // wake-up then ends).
      if (stopRequested_.exchange(false)) Stop();
      std::optional<std::optional<term::Event>> event;
      std::optional<QueuedUpdate> update;
      if (eventsFirst) {
        if (!(event = events_.TryPop())) update = updates_.TryPop();
      } else {
        if (!(update = updates_.TryPop())) event = events_.TryPop();
      }
      if (!event && !update) {
        // Every key that was waiting has been handled: now the one frame for them all, so
        // that keys never queue behind frames.
        if (drawPending) {
          drawPending = false;
          DrawNow();
          continue;
        }
        wakeup_.Wait();
        continue;
      }
      eventsFirst = update.has_value();

      if (update) {
        update->f();
        if (update->done) update->done->Send(true);
        continue;
      }
      if (!*event) break;  // the end marker
      if (const auto* key = std::get_if<term::KeyEvent>(&**event)) {
        drawPending = HandleKey(*key) || drawPending;
      } else if (const auto* mouse = std::get_if<term::MouseEvent>(&**event)) {
        // Only when asked for: a terminal left reporting by another program is ignored.
        if (mouseEnabled) drawPending = HandleMouse(*mouse) || drawPending;
      } else if (const auto* resize = std::get_if<term::ResizeEvent>(&**event)) {
        HandleResize(*resize, timer);
      } else if (const auto* error = std::get_if<term::ErrorEvent>(&**event)) {
        // The loop goes on until the poller, woken by Stop, sends the end marker.
        if (!appErr) appErr = core::Error{error->message};
        Stop();
      }
    }
  } catch (...) {
    // The terminal first, so that the user can read what ends the program; then the
    // threads must be able to finish as the stack unwinds.
    Stop();
    events_.Close();
    screenReplacement_.Close();
    throw;
  }

  // An end marker queued by someone else ends the loop without Stop: restore the terminal
  // here too, which also lets the poller finish.
  Stop();
  events_.Close();
  DropUpdates();
  if (poller.joinable()) poller.join();
  {
    std::lock_guard lock(mutex_);
    screen_ = nullptr;
  }
  if (appErr) return std::unexpected(std::move(*appErr));
  return {};
}

void Application::Stop() {
  std::lock_guard lock(mutex_);
  if (screen_ == nullptr) return;
  term::Screen* screen = std::exchange(screen_, nullptr);
  screen->Fini();
  // Room for exactly this one entry, and only the first Stop gets here: never waits.
  screenReplacement_.TryPush(true);
}

void Application::DropUpdates() {
  updates_.Close();
  while (auto left = updates_.TryPop()) {
    if (left->done) left->done->Close();
  }
}

void Application::RequestStop() {
  stopRequested_ = true;
  wakeup_.Notify();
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

bool Application::HandleKey(term::KeyEvent key) {
  std::shared_ptr<Primitive> root;
  KeyCapture capture;
  {
    std::shared_lock lock(mutex_);
    root = root_;
    capture = inputCapture_;
  }

  bool drawDue = false;
  if (capture) {
    auto passed = capture(key);
    if (!passed) return true;
    key = *passed;
    drawDue = true;
  }
  // Ctrl-C always quits, whatever has the focus; no widget sees it.
  if (key.key == term::Key::kCtrlC) {
    Stop();
    return false;
  }
  if (root && root->HasFocus()) {
    if (auto handler = root->InputHandler()) {
      handler(key, [this](std::shared_ptr<Primitive> p) { SetFocus(std::move(p)); });
      drawDue = true;
    }
  }
  return drawDue;
}

namespace {

// The action of a report on its own: a press, a release, a wheel notch or a move.
MouseAction ActionOf(const term::MouseEvent& mouse) {
  using term::MouseButton;
  switch (mouse.button) {
    case MouseButton::kLeft:
      return mouse.motion ? MouseAction::kMove
                          : (mouse.released ? MouseAction::kLeftUp : MouseAction::kLeftDown);
    case MouseButton::kMiddle:
      return mouse.motion ? MouseAction::kMove
                          : (mouse.released ? MouseAction::kMiddleUp : MouseAction::kMiddleDown);
    case MouseButton::kRight:
      return mouse.motion ? MouseAction::kMove
                          : (mouse.released ? MouseAction::kRightUp : MouseAction::kRightDown);
    case MouseButton::kWheelUp:
      return MouseAction::kScrollUp;
    case MouseButton::kWheelDown:
      return MouseAction::kScrollDown;
    case MouseButton::kWheelLeft:
      return MouseAction::kScrollLeft;
    case MouseButton::kWheelRight:
      return MouseAction::kScrollRight;
    case MouseButton::kNone:
      break;
  }
  return MouseAction::kMove;
}

MouseAction DoubleClickOf(term::MouseButton button) {
  switch (button) {
    case term::MouseButton::kMiddle:
      return MouseAction::kMiddleDoubleClick;
    case term::MouseButton::kRight:
      return MouseAction::kRightDoubleClick;
    default:
      return MouseAction::kLeftDoubleClick;
  }
}

// The buttons held, as a widget's mouse event gives them (bit 0 left, 1 middle, 2 right).
unsigned ButtonsOf(const term::MouseEvent& mouse) {
  if (mouse.released) return 0;
  switch (mouse.button) {
    case term::MouseButton::kLeft:
      return 1;
    case term::MouseButton::kMiddle:
      return 2;
    case term::MouseButton::kRight:
      return 4;
    default:
      return 0;
  }
}

bool IsButtonPress(const term::MouseEvent& mouse) {
  return !mouse.released && !mouse.motion &&
         (mouse.button == term::MouseButton::kLeft || mouse.button == term::MouseButton::kMiddle ||
          mouse.button == term::MouseButton::kRight);
}

}  // namespace

bool Application::HandleMouse(const term::MouseEvent& mouse) {
  const MouseEvent event{
      .x = mouse.x, .y = mouse.y, .buttons = ButtonsOf(mouse), .mods = mouse.mods};
  bool drawDue = RouteMouse(ActionOf(mouse), event);
  // The press first, then the double click it completes: a widget that selects on the press
  // has done so when the double click opens what is selected.
  if (IsButtonPress(mouse) && DoubleClick(mouse)) {
    drawDue = RouteMouse(DoubleClickOf(mouse.button), event) || drawDue;
  }
  return drawDue;
}

bool Application::DoubleClick(const term::MouseEvent& press) {
  // The same line and a column's slack: a hand on a mouse moves a little between the two
  // presses, and a row is what the user aims at. The time is the reports' own, so a loop
  // that was busy in between does not turn a double click into two single ones.
  const bool isDouble = lastPress_ && lastPress_->button == press.button &&
                        lastPress_->y == press.y && std::abs(lastPress_->x - press.x) <= 1 &&
                        press.when >= lastPress_->when &&
                        press.when - lastPress_->when <= kDoubleClickInterval;
  // A third press starts afresh rather than making a second double click.
  if (isDouble) {
    lastPress_.reset();
  } else {
    lastPress_ = press;
  }
  return isDouble;
}

bool Application::RouteMouse(MouseAction action, MouseEvent event) {
  std::shared_ptr<Primitive> root;
  MouseCapture capture;
  {
    std::shared_lock lock(mutex_);
    root = root_;
    capture = mouseCapture_;
  }
  if (capture) {
    auto [captured, passed] = capture(action, event);
    if (!passed) return true;
    action = captured;
    event = *passed;
  }
  if (!root) return false;
  const MouseHandlerFunc handler = root->MouseHandler();
  if (!handler) return false;
  return handler(action, event, [this](std::shared_ptr<Primitive> p) { SetFocus(std::move(p)); })
      .consumed;
}

void Application::HandleResize(const term::ResizeEvent& resize, RepostTimer& timer) {
  // One clock reading for both the check and the note, so that the re-posted event arrives
  // at least kRedrawPause later and does not start another timer.
  const auto now = std::chrono::steady_clock::now();
  if (lastResizeDraw_ && now - *lastResizeDraw_ < kRedrawPause)
    timer.Restart(now + kRedrawPause, resize);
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
