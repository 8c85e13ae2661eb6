#pragma once

// Application: the toolkit's top-level object and the program's one event loop.
//
// Owns the screen (from Run until it is destroyed; "present" only between Run and Stop), the
// root widget, the focus, the application-wide key and mouse captures and draw hooks, the
// state that tells a double click from two clicks, and the two queues
// through which other tasks reach the loop: `events` (terminal events, filled by a polling
// task) and `updates` (procedures that other tasks want run on the loop), each with room for
// 100 entries. The loop takes one entry at a time, routes keys through the root to the
// focused widget and mouse actions through the root to the widget under the pointer, and
// redraws the whole tree once every waiting key has been handled.
//
// Threads: Run blocks the main thread, which then runs every handler, update and draw.
// QueueUpdate, QueueUpdateDraw, Draw, QueueEvent, Stop and RequestStop may be called from any
// task (the queueing ones not from the loop itself, where they would wait for ever). SetRoot,
// SetFocus and the setters are for the loop (key handlers, queued updates) or before Run. The
// application's own fields are guarded by a read-write lock held for writing through every draw; it
// is not re-entrant, so nothing that runs inside a draw (a widget's Draw, a draw hook) may call
// SetRoot, SetFocus, Stop, Draw or QueueUpdate (RequestStop is the way to end the program
// from there).

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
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

 private:
  struct QueuedUpdate {
    std::function<void()> f;
    std::shared_ptr<core::Channel<bool>> done;  // told once f has returned, when present
  };
  class RepostTimer;

  // The polling task: `screen`'s events into `events_` until the screen is finalised.
  void Poll(term::Screen* screen);
  // Routes one key; true when a frame is due for it (drawn once no key is left waiting).
  bool HandleKey(term::KeyEvent key);
  // Turns one mouse report into its actions (a press may also complete a double click) and
  // routes them; true when a frame is due.
  bool HandleMouse(const term::MouseEvent& mouse);
  bool RouteMouse(MouseAction action, MouseEvent event);
  // Whether `press` completes a double click with the press before it; remembers it as the
  // first press of the next one otherwise.
  bool DoubleClick(const term::MouseEvent& press);
  void HandleResize(const term::ResizeEvent& resize, RepostTimer& timer);
  // No loop will run the queued updates (any more): their senders are told so instead of
  // waiting for ever, and later ones return at once.
  void DropUpdates();
  // The whole redraw under the write lock; `clear` blanks the screen first.
  void DrawNow(bool clear = false);
  // Redraws `part` alone when the last whole redraw allows it, else the whole tree.
  void DrawPartNow(const std::shared_ptr<Primitive>& part);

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

  // Raised by both queues, so that the loop can wait for whichever has something first.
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

  // Loop only: when a resize last caused a redraw.
  std::optional<std::chrono::steady_clock::time_point> lastResizeDraw_;
  // Loop only: the press a following one may make a double click with.
  std::optional<term::MouseEvent> lastPress_;
};

}  // namespace widgets
