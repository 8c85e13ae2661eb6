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
        DrawNow();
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
