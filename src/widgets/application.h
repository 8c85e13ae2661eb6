#pragma once

// Application: the toolkit's top-level object and the program's one event loop.
//
// Owns the screen (from Run until it is destroyed; "present" only between Run and Stop), the
// root widget, the focus, the application-wide key and mouse captures and draw hooks, the
// state that tells a double click from two clicks, the clock, the timers, and the two queues
// through which other tasks reach the loop: `events` (terminal events, filled by a polling
// task) and `updates` (procedures that other tasks want run on the loop), each with room for
// 100 entries (a Post goes in whatever the room). The loop takes one entry at a time, routes
// keys through the root to the focused widget and mouse actions through the root to the
// widget under the pointer, runs each timer once its time has come on the clock (waiting
// for the earliest when it has nothing else to do), and redraws the whole tree once every
// waiting key has been handled.
//
// Threads: Run blocks the main thread, which then runs every handler, update, timer and
// draw; the application starts no thread but its polling task. Post, After, Timer::Cancel,
// QueueUpdate, QueueUpdateDraw, Draw, QueueEvent, Stop and RequestStop may be called from any
// task; Post and After never wait, so they may also be called from the loop itself, where
// the queueing ones would wait for ever. SetRoot, SetFocus, DrawNow, DrawPartNow and the
// setters are for the loop (key handlers, updates, timers) or before Run. The application's
// own fields are guarded by a read-write lock held for writing through every draw; it is not
// re-entrant, so nothing that runs inside a draw (a widget's Draw, a draw hook) may call
// SetRoot, SetFocus, Stop, Draw, DrawNow or QueueUpdate (RequestStop is the way to end the
// program from there).

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <thread>
#include <utility>

#include "core/bounded_queue.h"
#include "core/channel.h"
#include "core/error.h"
#include "term/event.h"
#include "term/screen.h"
#include "widgets/primitive.h"

namespace widgets {

class Application {
 public:
  // Room in the event and update queues; a producer waits while a queue is full.
  static constexpr std::size_t kQueueSize = 100;
  // A burst of resizes is followed by one more redraw this long after the last of them.
  static constexpr std::chrono::milliseconds kRedrawPause{50};
  // A second press of a button within this time of the first, on the same line and at most
  // one column away, is a double click.
  static constexpr std::chrono::milliseconds kDoubleClickInterval{400};

  // Sees every key before the Ctrl-C check and the root: returns the key to route (possibly
  // another one) or nothing to swallow it.
  using KeyCapture = std::function<std::optional<term::KeyEvent>(const term::KeyEvent&)>;
  // Sees every mouse action before the root: returns the action and the event to route
  // (possibly others), or no event to swallow it.
  using MouseCapture = std::function<std::pair<MouseAction, std::optional<MouseEvent>>(
      MouseAction, const MouseEvent&)>;
  // Runs before the root is drawn; true skips the root's drawing.
  using BeforeDrawFunc = std::function<bool(term::Screen&)>;
  // Runs after the root is drawn, before the screen is shown.
  using AfterDrawFunc = std::function<void(term::Screen&)>;
  // Makes the screen Run takes over when none was given with SetScreen.
  using ScreenFactory = std::function<core::Result<std::unique_ptr<term::Screen>>()>;
  // What timers and the pause after resizes are measured on: the steady clock unless
  // SetClock gives another (tests hand in one they move themselves).
  using Time = std::chrono::steady_clock::time_point;
  using Clock = std::function<Time()>;

  // One timer set with After, to cancel it with. An empty one (default made) cancels
  // nothing. Must not be used once its application is gone.
  class Timer {
   public:
    Timer() = default;
    // Takes the timer back unless it has fired. Certain on the loop; from another task the
    // timer may be firing at that moment.
    void Cancel();

   private:
    friend class Application;
    Timer(Application* app, std::pair<Time, std::uint64_t> key) : app_(app), key_(key) {}
    Application* app_ = nullptr;
    std::pair<Time, std::uint64_t> key_{};
  };

  // The screen will be the user's terminal. No screen is created before Run.
  Application();
  // The screen will come from `factory` (tests hand in a memory screen).
  explicit Application(ScreenFactory factory);
  // Call only when Run has returned or was never called.
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // The screen Run is to take over instead of making one. Before Run only.
  Application& SetScreen(std::unique_ptr<term::Screen> screen);
  // The clock to measure on. Before Run and before the first After only.
  Application& SetClock(Clock clock);

  // Makes `root` the widget drawn first, into which all keys go; `fullscreen` sizes it to the
  // whole screen before every draw. Clears the screen and gives `root` the focus.
  Application& SetRoot(std::shared_ptr<Primitive> root, bool fullscreen);
  // Takes the focus from the widget that has it and gives it to `p` (which may hand it on
  // to a child). An empty `p` leaves nobody with the focus.
  Application& SetFocus(std::shared_ptr<Primitive> p);
  std::shared_ptr<Primitive> GetFocus() const;

  // Runs on the polling task the moment Ctrl-C is read, before the key waits its turn in
  // the queue: for what must give up at once so that the loop can quit (a request a draw
  // waits on). Must not wait itself. Any thread.
  Application& SetInterruptFunc(std::function<void()> interrupt);

  Application& SetInputCapture(KeyCapture capture);
  Application& SetMouseCapture(MouseCapture capture);
  // Whether Run asks the screen to report the mouse; off unless set. Before Run.
  Application& EnableMouse(bool enable);
  Application& SetBeforeDrawFunc(BeforeDrawFunc handler);
  Application& SetAfterDrawFunc(AfterDrawFunc handler);

  // Takes the screen over and runs the loop until the application is stopped. Returns the
  // error when the screen cannot be made or initialised (nothing drawn then), or the
  // terminal's error when that is what stopped it. Call once. Whatever way it ends, the
  // terminal is restored first, also when a handler or a draw throws (the exception then
  // goes on).
  core::Result<void> Run();

  // Gives the terminal back and makes the loop end. Only the first call while running has
  // an effect; it never waits for the loop.
  void Stop();

  // Makes the loop stop as soon as what it is doing now (a draw, a key, an update) is done.
  // Never waits and takes none of the application's locks, so it may be called from inside
  // a draw.
  void RequestStop();

  // Has the loop run `f` in its turn among the queued updates, and returns at once: from any
  // task, the loop itself included. Before Run, `f` is kept until the loop starts; once Run
  // has returned (or failed to start), it is dropped unrun.
  void Post(std::function<void()> f);
  // Has the loop run `f` once `delay` has passed on the clock, counted from now (before Run
  // too: a timer due by the time the loop starts fires as soon as it does). Timers fire in
  // the order of their times, those of the same time in the order they were set; a timer
  // set by a timer that is firing waits at least until the loop has gone round once. Never
  // waits; dropped unrun once Run has returned (or failed to start).
  Timer After(std::chrono::steady_clock::duration delay, std::function<void()> f);

  // Runs `f` on the loop and returns once it has run. Before Run, waits until the loop runs
  // it; once Run has returned (the loop ended, or never started for want of a screen),
  // returns at once without running `f`, so that no task is left waiting for a loop that is
  // gone.
  void QueueUpdate(std::function<void()> f);
  // QueueUpdate, and the loop redraws the whole tree right after `f`: for changes that must
  // show now rather than at the next periodic draw.
  void QueueUpdateDraw(std::function<void()> f);
  // QueueUpdate, and the loop redraws right after `f` only the widget `f` returns, in the
  // place the last whole redraw gave it, leaving every other cell as that redraw left it:
  // for a change that only one widget shows, which nothing drawn after it overlaps. The
  // whole tree instead when `f` returns nothing, when there was no whole redraw of the
  // root at the screen's present size, or when a draw hook is set.
  using PartFunc = std::function<std::shared_ptr<Primitive>()>;
  void QueueUpdateDrawPart(PartFunc f);
  // Has the loop redraw the whole tree, and returns once it has.
  Application& Draw();
  // Puts a terminal event into the loop's queue, waiting while it is full; nothing is the
  // end marker that makes the loop end. False once the loop has ended.
  bool QueueEvent(std::optional<term::Event> event);

  // The whole redraw, now: for a posted update or a timer whose change must show at once.
  // On the loop only, never inside a draw. `clear` blanks the screen first.
  void DrawNow(bool clear = false);
  // Whether keys come first now: keys wait to be handled, or the frame being drawn is the
  // one for keys just handled. A draw may then leave work that waits on others (reading what
  // changed on the server) to a frame of its own, asked for with Post, so that what a key
  // does shows without waiting for it. On the loop only.
  bool KeysFirst() const { return drawingForKeys_ || events_.Size() > 0; }
  // Redraws `part` alone when the last whole redraw allows it (see QueueUpdateDrawPart),
  // else the whole tree. On the loop only, never inside a draw.
  void DrawPartNow(const std::shared_ptr<Primitive>& part);

 private:
  struct QueuedUpdate {
    std::function<void()> f;
    std::shared_ptr<core::Channel<bool>> done;  // told once f has returned, when present
  };
  // When a timer falls due, then the order it was set in: the timers' order, and a name that
  // no other timer has.
  using TimerKey = std::pair<Time, std::uint64_t>;
  // The next entry of the loop: a terminal event (nothing inside is the end marker) or an
  // update, or neither when both queues are empty.
  struct Entry {
    std::optional<std::optional<term::Event>> event;
    std::optional<QueuedUpdate> update;
  };

  // Run's steps. Makes the screen (unless one was given) and initialises it.
  core::Result<void> TakeScreen();
  // Starts the polling task on the screen Run took.
  std::jthread StartPolling();
  // Takes entries and runs timers until the end marker comes.
  void Loop();
  // After the loop: the terminal restored, the polling task joined, and nothing waiting on
  // the loop any more.
  void Finish(std::jthread& poller);

  // The polling task: `screen`'s events into `events_` until the screen is finalised.
  void Poll(term::Screen* screen);
  // The next entry, from the queue whose turn it is first.
  Entry TakeEntry(bool eventsFirst);
  // Runs every timer due now, set before this call, earliest first.
  void RunDueTimers();
  // The earliest timer, taken off, when it is due at `now` and was set before `setBefore`.
  std::optional<std::function<void()>> TakeDueTimer(Time now, std::uint64_t setBefore);
  // Waits until something is queued, a timer is set, or the earliest timer falls due.
  void WaitForWork();
  void CancelTimer(const TimerKey& key);
  // Routes one terminal event; true when a frame is due for it.
  bool HandleEvent(const term::Event& event);
  // Routes one key; true when a frame is due for it (drawn once no key is left waiting).
  bool HandleKey(term::KeyEvent key);
  // Turns one mouse report into its actions (a press may also complete a double click) and
  // routes them; true when a frame is due.
  bool HandleMouse(const term::MouseEvent& mouse);
  bool RouteMouse(MouseAction action, MouseEvent event);
  // Whether `press` completes a double click with the press before it; remembers it as the
  // first press of the next one otherwise.
  bool DoubleClick(const term::MouseEvent& press);
  // Redraws at once, and once more kRedrawPause after the last of a burst of resizes.
  void HandleResize(const term::ResizeEvent& resize);
  // No loop will run the queued updates and the timers (any more): the updates' senders are
  // told so instead of waiting for ever, later ones return at once, and later posts and
  // timers are dropped.
  void DropPending();

  ScreenFactory factory_;
  std::unique_ptr<term::Screen> owned_;  // kept until destruction: the poller may still use it

  // Guards the fields down to afterDraw_.
  mutable std::shared_mutex mutex_;
  term::Screen* screen_ = nullptr;  // present from Run's set-up until Stop
  std::shared_ptr<Primitive> focus_;
  std::shared_ptr<Primitive> root_;
  bool rootFullscreen_ = false;
  KeyCapture inputCapture_;
  MouseCapture mouseCapture_;
  bool enableMouse_ = false;
  BeforeDrawFunc beforeDraw_;
  AfterDrawFunc afterDraw_;
  // The screen's size at the last whole redraw of the root, whose layout a redraw of one
  // widget keeps; none after the root changed.
  std::optional<term::ScreenSize> wholeDrawnAt_;

  // Raised by both queues and by After, so that the loop can wait for whichever has
  // something first (or for the earliest timer).
  core::Wakeup wakeup_;
  // Terminal events; nothing is the end marker.
  core::BoundedQueue<std::optional<term::Event>> events_{kQueueSize, &wakeup_};
  core::BoundedQueue<QueuedUpdate> updates_{kQueueSize, &wakeup_};
  // Stop's word to the polling task that no further screen comes and it is to finish.
  core::BoundedQueue<bool> screenReplacement_{1};

  // Apart from mutex_, which a draw holds while the poller needs this.
  std::mutex interruptMutex_;
  std::function<void()> interrupt_;

  // Set by RequestStop, acted on by the loop between two entries.
  std::atomic<bool> stopRequested_{false};
  bool drawingForKeys_ = false;  // the loop's: the frame drawn answers keys

  // Set before Run; read by the loop and by After.
  Clock clock_ = [] { return std::chrono::steady_clock::now(); };
  // Guards the fields down to timersClosed_; apart from mutex_, so that timers can be set
  // and cancelled whatever the loop is drawing.
  std::mutex timersMutex_;
  std::map<TimerKey, std::function<void()>> timers_;
  std::uint64_t timersSet_ = 0;
  bool timersClosed_ = false;  // no loop will run them any more

  // Loop only: the terminal's error, when that is what stopped the loop.
  std::optional<core::Error> terminalError_;
  // Loop only: whether mouse reports are routed (asked for before Run).
  bool mouseRouted_ = false;
  // Loop only: when a resize last caused a redraw, and the redraw that is to follow a burst.
  std::optional<Time> lastResizeDraw_;
  Timer resizeRedraw_;
  // Loop only: the press a following one may make a double click with.
  std::optional<term::MouseEvent> lastPress_;
};

}  // namespace widgets
