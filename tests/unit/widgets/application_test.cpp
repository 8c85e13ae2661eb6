#include "widgets/application.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/manual_clock.h"
#include "term/memory_screen.h"
#include "widgets/flex.h"

namespace widgets {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using term::Key;
using term::KeyEvent;

// A widget that writes how often it was drawn on its first row and records what happens to
// it. Its state belongs to the loop: tests read it through QueueUpdate or after Run.
class Recorder : public Primitive {
 public:
  // Widgets given the same `sharedLog` record into it in turn.
  explicit Recorder(std::string widgetName, std::shared_ptr<std::vector<std::string>> sharedLog =
                                                std::make_shared<std::vector<std::string>>())
      : name(std::move(widgetName)), log(std::move(sharedLog)) {}

  const std::string name;
  std::shared_ptr<std::vector<std::string>> log;
  std::vector<Clock::time_point> drawTimes;
  Rect rect;
  bool focused = false;
  // Focus hands the focus on to this widget when set.
  std::shared_ptr<Primitive> handOnTo;
  std::function<void(const KeyEvent&, const FocusDelegate&)> onKey;
  std::function<void()> onDraw;
  // Mouse actions are logged (and used) only when set.
  bool takesMouse = false;

  void Blur() override {
    focused = false;
    log->push_back(name + " blur");
  }
  void Draw(term::Screen& screen) override {
    drawTimes.push_back(Clock::now());
    if (onDraw) onDraw();
    const std::string text = name + " " + std::to_string(drawTimes.size());
    for (int i = 0; i < static_cast<int>(text.size()); ++i)
      screen.SetContent(rect.x + i, rect.y, static_cast<char32_t>(text[i]), {}, {});
  }
  void Focus(const FocusDelegate& delegate) override {
    if (handOnTo && delegate) {
      delegate(handOnTo);
      return;
    }
    focused = true;
    log->push_back(name + " focus");
  }
  Rect GetRect() const override { return rect; }
  bool HasFocus() const override { return focused || (handOnTo && handOnTo->HasFocus()); }
  InputHandlerFunc InputHandler() override {
    return [this](const KeyEvent& key, const FocusDelegate& setFocus) {
      log->push_back(name + " key " + term::KeyName(key));
      if (onKey) onKey(key, setFocus);
    };
  }
  MouseHandlerFunc MouseHandler() override {
    if (!takesMouse) return {};
    return [this](MouseAction action, const MouseEvent& event, const FocusDelegate&) {
      log->push_back(name + " mouse " + std::to_string(static_cast<int>(action)) + " " +
                     std::to_string(event.x) + "," + std::to_string(event.y) + " " +
                     std::to_string(event.buttons));
      return MouseResult{.consumed = true, .capture = nullptr};
    };
  }
  void SetRect(int x, int y, int width, int height) override { rect = {x, y, width, height}; }
};

// An application over a 30×6 memory screen and a clock the test moves, with Run on its own
// thread.
class ApplicationTest : public ::testing::Test {
 protected:
  ApplicationTest() {
    auto owned = std::make_unique<term::MemoryScreen>(30, 6);
    screen = owned.get();
    app.SetScreen(std::move(owned));
    app.SetClock(clock.Function());
  }
  ~ApplicationTest() override {
    if (run.valid()) {
      app.Stop();
      run.wait();
    }
  }

  void Start() {
    run = std::async(std::launch::async, [this] {
      loopThread = std::this_thread::get_id();
      runCalled = true;
      return app.Run();
    });
  }

  // Moves the clock and lets the loop see it: the loop fires what has fallen due before it
  // runs an update queued afterwards.
  void Advance(std::chrono::milliseconds by) {
    clock.Advance(by);
    app.QueueUpdate([] {});
  }

  // Runs `check` on the loop until it holds; false after a generous deadline.
  bool WaitOnLoop(const std::function<bool()>& check) {
    const auto deadline = Clock::now() + 10s;
    while (Clock::now() < deadline) {
      bool holds = false;
      app.QueueUpdate([&] { holds = check(); });
      if (holds) return true;
      std::this_thread::sleep_for(1ms);
    }
    return false;
  }

  // Run's result once it has returned.
  core::Result<void> Finish() {
    EXPECT_EQ(run.wait_for(10s), std::future_status::ready);
    return run.get();
  }

  testsupport::ManualClock clock;
  Application app{[]() -> core::Result<std::unique_ptr<term::Screen>> {
    return core::Fail("a test application makes no terminal screen");
  }};
  term::MemoryScreen* screen = nullptr;
  std::future<core::Result<void>> run;
  std::thread::id loopThread;
  std::atomic<bool> runCalled{false};
};

TEST_F(ApplicationTest, RunReturnsTheErrorWhenTheScreenCannotStart) {
  auto root = std::make_shared<Recorder>("root");
  app.SetRoot(root, true);
  screen->FailInit("no terminal here");
  const auto result = app.Run();
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message, "no terminal here");
  EXPECT_TRUE(root->drawTimes.empty());
  EXPECT_EQ(screen->ShowCount(), 0);

  // Without a screen handed in, the factory's error comes back as it is.
  Application bare([]() -> core::Result<std::unique_ptr<term::Screen>> {
    return core::Fail("cannot open /dev/tty");
  });
  EXPECT_EQ(bare.Run().error().message, "cannot open /dev/tty");
}

TEST_F(ApplicationTest, DrawsRoutesKeysToTheFocusAndStopsOnCtrlC) {
  auto root = std::make_shared<Recorder>("root");
  auto child = std::make_shared<Recorder>("child", root->log);
  root->handOnTo = child;
  root->onKey = [&](const KeyEvent& key, const FocusDelegate& setFocus) {
    if (key.ch != U'f') return;
    root->handOnTo = nullptr;  // the root keeps the focus from now on
    setFocus(root);
  };
  app.SetRoot(root, true);
  EXPECT_EQ(app.GetFocus(), child);  // the root handed it on

  Start();
  ASSERT_TRUE(WaitOnLoop([&] { return !root->drawTimes.empty(); }));
  ASSERT_TRUE(WaitOnLoop([&] { return root->rect == Rect{0, 0, 30, 6}; }));
  EXPECT_EQ(screen->RowText(0).substr(0, 6), "root 1");

  // The keys reach the focus, and a frame follows the last of them.
  Clock::time_point lastKey;
  root->onKey = [&, onKey = root->onKey](const KeyEvent& key, const FocusDelegate& setFocus) {
    lastKey = Clock::now();
    onKey(key, setFocus);
  };
  screen->PostKey(Key::kRune, U'a');
  screen->PostKey(Key::kRune, U'f');
  ASSERT_TRUE(
      WaitOnLoop([&] { return root->log->size() == 6 && root->drawTimes.back() > lastKey; }));
  std::size_t draws = 0;
  app.QueueUpdate([&] { draws = root->drawTimes.size(); });
  EXPECT_EQ(screen->RowText(0).substr(0, 6), "root " + std::to_string(draws));
  EXPECT_EQ(app.GetFocus(), root);
  app.QueueUpdate([&] { EXPECT_FALSE(child->focused); });

  screen->PostKey(Key::kCtrlC, 3, term::ModMask::kCtrl);
  EXPECT_TRUE(Finish());
  EXPECT_TRUE(screen->Finalised());
  EXPECT_EQ(*root->log, (std::vector<std::string>{"root blur", "child focus", "root key Rune[a]",
                                                  "root key Rune[f]", "child blur", "root focus"}));
  EXPECT_EQ(root->drawTimes.size(), draws);  // Ctrl-C draws nothing
}

// Keys that arrive while the loop is busy are handled one after another, and then one frame
// shows them all: keys never queue behind frames.
TEST_F(ApplicationTest, KeysWaitingTogetherGetOneFrame) {
  auto root = std::make_shared<Recorder>("root");
  root->focused = true;
  app.SetRoot(root, true);
  Start();
  ASSERT_TRUE(WaitOnLoop([&] { return !root->drawTimes.empty(); }));

  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::promise<std::size_t> busy;  // told the frames so far, once the loop is held
  std::thread holder([&] {
    app.QueueUpdate([&] {
      busy.set_value(root->drawTimes.size());
      released.wait();
    });
  });
  const std::size_t before = busy.get_future().get();
  for (int i = 0; i < 20; ++i) app.QueueEvent(KeyEvent{Key::kRune, U'j'});
  release.set_value();
  holder.join();
  ASSERT_TRUE(
      WaitOnLoop([&] { return root->log->size() == 21 && root->drawTimes.size() > before; }));
  app.QueueUpdate([&] { EXPECT_EQ(root->drawTimes.size(), before + 1); });
}

// A draw can tell whether keys come first: while keys wait, and in the frame for keys just
// handled; not in a frame drawn for anything else.
TEST_F(ApplicationTest, KeysComeFirstWhileTheyWaitAndInTheirOwnFrame) {
  auto root = std::make_shared<Recorder>("root");
  root->focused = true;
  std::vector<bool> keysFirst;  // at each draw
  root->onDraw = [&] { keysFirst.push_back(app.KeysFirst()); };
  app.SetRoot(root, true);
  Start();
  ASSERT_TRUE(WaitOnLoop([&] { return !root->drawTimes.empty(); }));

  screen->PostKey(Key::kRune, U'j');
  ASSERT_TRUE(WaitOnLoop([&] { return keysFirst.size() == 2; }));
  app.Post([&] { app.DrawNow(); });
  ASSERT_TRUE(WaitOnLoop([&] { return keysFirst.size() == 3; }));
  app.QueueUpdate([&] { EXPECT_EQ(keysFirst, (std::vector<bool>{false, true, false})); });

  // A key waiting while an update draws: queued once the update runs.
  std::promise<void> running;
  std::promise<void> queued;
  std::shared_future<void> keyQueued = queued.get_future().share();
  app.Post([&] {
    running.set_value();
    keyQueued.wait();
    app.DrawNow();
  });
  running.get_future().wait();
  app.QueueEvent(KeyEvent{Key::kRune, U'k'});
  queued.set_value();
  ASSERT_TRUE(WaitOnLoop([&] { return keysFirst.size() == 5; }));
  app.QueueUpdate([&] { EXPECT_EQ(keysFirst, (std::vector<bool>{false, true, false, true, true})); });
}

TEST_F(ApplicationTest, InputCaptureRewritesOrSwallowsKeysBeforeCtrlC) {
  auto root = std::make_shared<Recorder>("root");
  root->focused = true;
  app.SetRoot(root, false);
  app.SetInputCapture([](const KeyEvent& key) -> std::optional<KeyEvent> {
    if (key.ch == U'x') return KeyEvent{Key::kRune, U'y'};
    if (key.ch == U's') return std::nullopt;
    if (key.ch == U'q') return KeyEvent{Key::kCtrlC, 3};
    return key;
  });
  Start();
  struct Case {
    char32_t typed;
    std::vector<std::string> seen;
    std::size_t draws;
  };
  const Case cases[] = {
      {U'x', {"root focus", "root key Rune[y]"}, 2},
      {U's', {"root focus", "root key Rune[y]"}, 3},  // swallowed, yet redrawn
      {U'k', {"root focus", "root key Rune[y]", "root key Rune[k]"}, 4},
  };
  for (const Case& c : cases) {
    screen->PostKey(Key::kRune, c.typed);
    ASSERT_TRUE(WaitOnLoop([&] { return root->drawTimes.size() == c.draws; }))
        << static_cast<char>(c.typed);
    app.QueueUpdate([&] { EXPECT_EQ(*root->log, c.seen); });
  }
  // A key the capture turns into Ctrl-C stops the application.
  screen->PostKey(Key::kRune, U'q');
  EXPECT_TRUE(Finish());
}

TEST_F(ApplicationTest, DrawHooksRunAroundTheRoot) {
  auto root = std::make_shared<Recorder>("root");
  app.SetRoot(root, true);
  bool skip = false;  // loop only
  app.SetBeforeDrawFunc([&](term::Screen&) { return skip; });
  app.SetAfterDrawFunc([&](term::Screen& s) { s.SetContent(29, 5, U'!', {}, {}); });
  Start();
  ASSERT_TRUE(WaitOnLoop([&] { return root->drawTimes.size() == 1; }));
  EXPECT_EQ(screen->RowText(5).back(), '!');

  app.QueueUpdate([&] { skip = true; });
  const int shown = screen->ShowCount();
  app.Draw();
  EXPECT_EQ(screen->ShowCount(), shown + 1);  // shown, but the root was not drawn
  app.QueueUpdate([&] { EXPECT_EQ(root->drawTimes.size(), 1u); });
}

// Each resize redraws at once; one that comes less than the pause after the last resize
// redraw also has one more redraw follow the pause after it, which a later one of the burst
// puts off.
TEST_F(ApplicationTest, AResizeBurstRedrawsAtOnceAndOnceMoreAfterThePause) {
  auto root = std::make_shared<Recorder>("root");
  app.SetRoot(root, true);
  Start();
  ASSERT_TRUE(WaitOnLoop([&] { return root->drawTimes.size() == 1; }));
  screen->SetContent(20, 3, U'#', {}, {});  // outside the root's text: only a clear removes it
  const auto draws = [&] {
    std::size_t n = 0;
    app.QueueUpdate([&] { n = root->drawTimes.size(); });
    return n;
  };

  // At 0, 10 and 20 ms: three immediate redraws; the second and third set the delayed one.
  screen->Resize(40, 8);
  ASSERT_TRUE(WaitOnLoop([&] { return root->drawTimes.size() == 2; }));
  EXPECT_EQ(screen->GetContent(20, 3).main, U' ');
  Advance(10ms);
  app.QueueEvent(term::ResizeEvent{40, 8});
  ASSERT_TRUE(WaitOnLoop([&] { return root->drawTimes.size() == 3; }));
  Advance(10ms);
  app.QueueEvent(term::ResizeEvent{40, 8});
  ASSERT_TRUE(WaitOnLoop([&] { return root->drawTimes.size() == 4; }));
  app.QueueUpdate([&] { EXPECT_EQ(root->rect, (Rect{0, 0, 40, 8})); });

  Advance(40ms);  // the second resize's pause is over: put off by the third
  EXPECT_EQ(draws(), 4u);
  Advance(9ms);
  EXPECT_EQ(draws(), 4u);
  Advance(1ms);  // the third's
  EXPECT_EQ(draws(), 5u);
  Advance(1h);  // the delayed redraw sets no other
  EXPECT_EQ(draws(), 5u);

  // A pause after the last resize redraw: redrawn at once, and nothing follows.
  app.QueueEvent(term::ResizeEvent{40, 8});
  ASSERT_TRUE(WaitOnLoop([&] { return root->drawTimes.size() == 6; }));
  Advance(1h);
  EXPECT_EQ(draws(), 6u);
}

TEST_F(ApplicationTest, ATerminalErrorStopsTheApplicationWithThatError) {
  app.SetRoot(std::make_shared<Recorder>("root"), true);
  Start();
  screen->PostEvent(term::ErrorEvent{"terminal closed"});
  const auto result = Finish();
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message, "terminal closed");
  EXPECT_TRUE(screen->Finalised());
}

TEST_F(ApplicationTest, AFaultInAHandlerOrADrawRestoresTheScreenBeforeItGoesOn) {
  struct Case {
    std::string where;
    char32_t key;
  };
  for (const Case& c : {Case{"key handler", U'k'}, Case{"draw", U'd'}}) {
    SCOPED_TRACE(c.where);
    Application app2;
    auto owned = std::make_unique<term::MemoryScreen>(10, 2);
    term::MemoryScreen* screen2 = owned.get();
    app2.SetScreen(std::move(owned));
    auto root = std::make_shared<Recorder>("root");
    root->focused = true;
    bool throwOnDraw = false;
    root->onKey = [&](const KeyEvent& key, const FocusDelegate&) {
      if (key.ch == U'k') throw std::runtime_error("handler failed");
      throwOnDraw = true;
    };
    root->onDraw = [&] {
      if (throwOnDraw) throw std::runtime_error("draw failed");
    };
    app2.SetRoot(root, true);
    bool finalisedWhenCaught = false;
    std::thread loop([&] {
      try {
        (void)app2.Run();
      } catch (const std::runtime_error&) {
        finalisedWhenCaught = screen2->Finalised();
      }
    });
    screen2->PostKey(Key::kRune, c.key);
    loop.join();
    EXPECT_TRUE(finalisedWhenCaught);
  }
}

TEST_F(ApplicationTest, UpdatesAndDrawsFromOtherTasksRunOnTheLoop) {
  auto root = std::make_shared<Recorder>("root");
  app.SetRoot(root, true);
  Start();
  constexpr int kTasks = 4;
  constexpr int kEach = 60;
  int counter = 0;  // touched only by the loop
  bool offLoop = false;
  {
    std::vector<std::jthread> tasks;
    for (int t = 0; t < kTasks; ++t) {
      tasks.emplace_back([&] {
        for (int i = 0; i < kEach; ++i) {
          bool ran = false;
          app.QueueUpdate([&] {
            ++counter;
            ran = true;
            if (std::this_thread::get_id() != loopThread) offLoop = true;
          });
          EXPECT_TRUE(ran);  // QueueUpdate returns only once the update has run
          if (i % 10 == 0) app.Draw();
        }
      });
    }
  }
  app.QueueUpdate([&] {
    EXPECT_EQ(counter, kTasks * kEach);
    EXPECT_FALSE(offLoop);
    EXPECT_GE(root->drawTimes.size(), 1u + kTasks * kEach / 10);
  });
}

TEST_F(ApplicationTest, DrawBeforeRunWaitsForTheLoop) {
  auto root = std::make_shared<Recorder>("root");
  app.SetRoot(root, true);
  // Whether the loop had been started by the time Draw returned.
  auto early = std::async(std::launch::async, [&] {
    app.Draw();
    return runCalled.load();
  });
  Start();
  ASSERT_EQ(early.wait_for(10s), std::future_status::ready);
  EXPECT_TRUE(early.get());
  app.QueueUpdate([&] { EXPECT_EQ(root->drawTimes.size(), 2u); });
}

TEST_F(ApplicationTest, StopTwiceFromTwoTasksEndsTheLoopOnce) {
  app.SetRoot(std::make_shared<Recorder>("root"), true);
  Start();
  ASSERT_TRUE(WaitOnLoop([] { return true; }));
  {
    std::jthread first([&] { app.Stop(); });
    std::jthread second([&] { app.Stop(); });
  }
  EXPECT_TRUE(Finish());
  EXPECT_TRUE(screen->Finalised());
  app.Stop();  // after the loop: nothing to do
}

}  // namespace
}  // namespace widgets

namespace widgets {
namespace {

// A draw that finds the program must end cannot call Stop (the draw holds the lock Stop
// takes); RequestStop ends the loop once the draw is over.
TEST_F(ApplicationTest, RequestStopFromInsideADrawEndsTheLoopAfterIt) {
  auto root = std::make_shared<Recorder>("root");
  app.SetRoot(root, true);
  bool stopAsked = false;
  app.SetAfterDrawFunc([&](term::Screen&) {
    if (root->drawTimes.size() == 2 && !stopAsked) {
      stopAsked = true;
      app.RequestStop();
    }
  });
  Start();
  app.Draw();  // the second draw asks for the stop
  EXPECT_TRUE(Finish());
  EXPECT_TRUE(screen->Finalised());
  EXPECT_EQ(root->drawTimes.size(), 2u);
}

// Tasks that still queue work once the loop is gone (a notification's removal, the
// once-a-second redraw) must not hang on it: the update is dropped and the call returns.
TEST_F(ApplicationTest, UpdatesQueuedAfterTheLoopOrWithoutOneReturnAtOnce) {
  app.SetRoot(std::make_shared<Recorder>("root"), true);
  Start();
  ASSERT_TRUE(WaitOnLoop([] { return true; }));
  app.Stop();
  EXPECT_TRUE(Finish());
  bool ran = false;
  auto late = std::async(std::launch::async, [&] {
    app.QueueUpdate([&] { ran = true; });
    app.Draw();
  });
  ASSERT_EQ(late.wait_for(10s), std::future_status::ready);
  EXPECT_FALSE(ran);

  // A loop that never started for want of a screen lets a waiting task go as well, and lets
  // go of what was posted and timed for it.
  Application noScreen(
      []() -> core::Result<std::unique_ptr<term::Screen>> { return core::Fail("no terminal"); });
  std::atomic<bool> entered{false};
  auto waiting = std::async(std::launch::async, [&] {
    noScreen.Draw();
    return entered.load();
  });
  auto held = std::make_shared<int>();
  noScreen.Post([held] {});
  noScreen.After(0ms, [held] {});
  entered = true;
  EXPECT_FALSE(noScreen.Run());
  ASSERT_EQ(waiting.wait_for(10s), std::future_status::ready);
  EXPECT_TRUE(waiting.get());  // not before Run
  EXPECT_EQ(held.use_count(), 1);
}

// Post never waits: before Run the update is kept for the loop, from the loop itself it goes
// in past a full queue, and either way it takes its turn among the queued updates. Once the
// loop has ended, posts and timers are let go unrun.
TEST_F(ApplicationTest, PostTakesItsTurnAndNeverWaits) {
  app.SetRoot(std::make_shared<Recorder>("root"), true);
  std::vector<int> order;  // loop only
  app.Post([&] { order.push_back(0); });
  app.Post([&] { order.push_back(1); });
  Start();
  const int posts = 2 + 3 * static_cast<int>(Application::kQueueSize);
  app.QueueUpdate([&] {
    for (int i = 2; i < posts; ++i) app.Post([&order, i] { order.push_back(i); });
  });
  app.QueueUpdate([&] { order.push_back(posts); });
  app.QueueUpdate([&] {
    ASSERT_EQ(order.size(), static_cast<std::size_t>(posts + 1));
    for (int i = 0; i <= posts; ++i) EXPECT_EQ(order[i], i);
  });

  app.Stop();
  EXPECT_TRUE(Finish());
  auto held = std::make_shared<int>();
  app.Post([held] { ADD_FAILURE() << "posted after the end"; });
  app.After(0ms, [held] { ADD_FAILURE() << "timed after the end"; });
  EXPECT_EQ(held.use_count(), 1);
}

// Timers fire by their times on the clock, those of one time in the order they were set; a
// cancelled one never fires; one set by a firing timer fires in its own turn.
TEST_F(ApplicationTest, TimersFireInTheOrderOfTheirTimesOnTheClock) {
  app.SetRoot(std::make_shared<Recorder>("root"), true);
  std::vector<std::string> fired;  // loop only
  const auto record = [&fired](std::string name) {
    return [&fired, name] { fired.push_back(name); };
  };
  // Set before Run: counted from then, on the clock.
  app.After(30ms, record("c"));
  app.After(10ms, record("a"));
  Application::Timer cancelled = app.After(20ms, record("cancelled"));
  app.After(10ms, [&, record] {
    fired.push_back("b");
    app.After(0ms, record("b+0"));
    app.After(15ms, record("b+15"));
  });
  cancelled.Cancel();
  Start();

  struct Step {
    std::chrono::milliseconds advance;
    std::vector<std::string> fired;
  };
  const Step steps[] = {
      {0ms, {}},
      {9ms, {}},
      {1ms, {"a", "b", "b+0"}},
      {10ms, {"a", "b", "b+0"}},
      {5ms, {"a", "b", "b+0", "b+15"}},
      {5ms, {"a", "b", "b+0", "b+15", "c"}},
      {1h, {"a", "b", "b+0", "b+15", "c"}},
  };
  for (const Step& step : steps) {
    Advance(step.advance);
    app.QueueUpdate([&] { EXPECT_EQ(fired, step.fired) << step.advance.count(); });
  }
  cancelled.Cancel();  // long gone: nothing happens
}

// With nothing queued, the loop waits only until the earliest timer's time, and finds it due
// by itself; a timer that sets itself again at once keeps none of the queued updates waiting.
TEST_F(ApplicationTest, TheLoopWakesForTheEarliestTimerAndTimersStarveNothing) {
  app.SetRoot(std::make_shared<Recorder>("root"), true);
  Start();
  ASSERT_TRUE(WaitOnLoop([] { return true; }));
  app.After(1h, [] {});
  std::promise<void> woke;
  app.After(5ms, [&] { woke.set_value(); });
  clock.Advance(5ms);  // nothing queued after it
  EXPECT_EQ(woke.get_future().wait_for(10s), std::future_status::ready);

  int rounds = 0;  // loop only
  Application::Timer repeating;
  std::function<void()> again = [&] {
    ++rounds;
    repeating = app.After(0ms, again);
  };
  app.QueueUpdate([&] { repeating = app.After(0ms, again); });
  ASSERT_TRUE(WaitOnLoop([&] { return rounds >= 3; }));
  int last = 0;
  app.QueueUpdate([&] {
    repeating.Cancel();
    last = rounds;
  });
  Advance(1s);
  app.QueueUpdate([&] { EXPECT_EQ(rounds, last); });
}

TEST_F(ApplicationTest, QueueUpdateDrawRedrawsRightAfterTheChange) {
  auto root = std::make_shared<Recorder>("root");
  app.SetRoot(root, true);
  Start();
  ASSERT_TRUE(WaitOnLoop([] { return true; }));
  std::size_t drawsBefore = 0;
  app.QueueUpdate([&] { drawsBefore = root->drawTimes.size(); });
  app.QueueUpdateDraw([] {});
  app.QueueUpdate([&] { EXPECT_EQ(root->drawTimes.size(), drawsBefore + 1); });
}

// One widget redrawn alone keeps the place the last whole redraw gave it and leaves the
// other cells alone; whenever that layout cannot be trusted, the whole tree is redrawn.
TEST_F(ApplicationTest, QueueUpdateDrawPartRedrawsOneWidgetWhileTheLayoutHolds) {
  auto top = std::make_shared<Recorder>("top");
  auto bottom = std::make_shared<Recorder>("bottom");
  auto root = NewFlex();
  root->SetDirection(FlexRow);
  root->AddItem(top, 3, 0, false).AddItem(bottom, 0, 1, false);
  app.SetRoot(root, true);
  // Whether the redraw right after `f` drew the top widget too (a whole redraw draws it
  // before the bottom one). Loop only.
  bool armed = false;
  bool whole = false;
  std::size_t topBefore = 0;
  bottom->onDraw = [&] {
    if (armed) whole = top->drawTimes.size() > topBefore;
    armed = false;
  };
  auto redrawsAll = [&](std::function<std::shared_ptr<Primitive>()> f) {
    app.QueueUpdateDrawPart([&] {
      std::shared_ptr<Primitive> part = f();
      topBefore = top->drawTimes.size();
      armed = true;
      return part;
    });
    bool result = false;
    app.QueueUpdate([&] { result = whole; });
    return result;
  };
  Start();
  ASSERT_TRUE(WaitOnLoop([&] { return bottom->drawTimes.size() == 1; }));

  EXPECT_FALSE(redrawsAll([&] { return bottom; }));
  EXPECT_EQ(screen->RowText(0).substr(0, 5), "top 1");
  EXPECT_EQ(screen->RowText(3).substr(0, 8), "bottom 2");

  // No part named.
  EXPECT_TRUE(redrawsAll([] { return nullptr; }));
  // The screen's size changed since the last whole redraw (its resize event still waits);
  // once redrawn whole, the new layout holds.
  EXPECT_TRUE(redrawsAll([&] {
    screen->Resize(30, 8);
    return bottom;
  }));
  EXPECT_FALSE(redrawsAll([&] { return bottom; }));
  // A new root has not been laid out yet.
  EXPECT_TRUE(redrawsAll([&] {
    app.SetRoot(root, true);
    return bottom;
  }));
  // A draw hook may draw over anything.
  EXPECT_TRUE(redrawsAll([&] {
    app.SetAfterDrawFunc([](term::Screen&) {});
    return bottom;
  }));
}

// Each report becomes its action for the widget under the pointer; a second press of the same
// button within the interval, on the same line and at most a column away, also makes a
// double click, judged by the reports' own times however late the loop takes them.
TEST_F(ApplicationTest, MouseReportsBecomeActionsWithDoubleClicksByTheirOwnTimes) {
  auto root = std::make_shared<Recorder>("root");
  root->takesMouse = true;
  app.SetRoot(root, true);
  app.EnableMouse(true);
  Start();
  ASSERT_TRUE(WaitOnLoop([&] { return !root->drawTimes.empty(); }));
  EXPECT_TRUE(screen->MouseEnabled());

  using term::MouseButton;
  const auto t0 = Clock::time_point{} + 1h;
  const auto down = std::to_string(static_cast<int>(MouseAction::kLeftDown));
  const auto up = std::to_string(static_cast<int>(MouseAction::kLeftUp));
  const auto twice = std::to_string(static_cast<int>(MouseAction::kLeftDoubleClick));
  const auto rightDown = std::to_string(static_cast<int>(MouseAction::kRightDown));
  const auto rightTwice = std::to_string(static_cast<int>(MouseAction::kRightDoubleClick));
  const auto wheel = std::to_string(static_cast<int>(MouseAction::kScrollDown));
  struct Case {
    term::MouseEvent report;
    std::vector<std::string> actions;
  };
  const auto press = [&](int x, int y, std::chrono::milliseconds at,
                         MouseButton button = MouseButton::kLeft) {
    return term::MouseEvent{.x = x, .y = y, .button = button, .when = t0 + at};
  };
  const Case cases[] = {
      {press(3, 2, 0ms), {down + " 3,2 1"}},
      {{.x = 3, .y = 2, .button = MouseButton::kLeft, .released = true}, {up + " 3,2 0"}},
      {press(4, 2, 400ms), {down + " 4,2 1", twice + " 4,2 1"}},
      {press(4, 2, 500ms), {down + " 4,2 1"}},   // a third press starts afresh
      {press(4, 2, 901ms), {down + " 4,2 1"}},   // too late
      {press(4, 3, 1000ms), {down + " 4,3 1"}},  // another line
      {press(4, 3, 1100ms, MouseButton::kRight), {rightDown + " 4,3 4"}},  // another button
      {press(4, 3, 1200ms, MouseButton::kRight), {rightDown + " 4,3 4", rightTwice + " 4,3 4"}},
      {press(10, 3, 1300ms), {down + " 10,3 1"}},
      {press(12, 3, 1400ms), {down + " 12,3 1"}},  // two columns away
      {{.x = 1, .y = 1, .button = MouseButton::kWheelDown, .when = t0 + 1500ms},
       {wheel + " 1,1 0"}},
  };
  std::size_t seen = root->log->size();
  for (const Case& c : cases) {
    screen->PostEvent(c.report);
    const std::size_t expected = seen + c.actions.size();
    ASSERT_TRUE(WaitOnLoop([&] { return root->log->size() >= expected; }));
    app.QueueUpdate([&] {
      std::vector<std::string> got(root->log->begin() + static_cast<std::ptrdiff_t>(seen),
                                   root->log->end());
      std::vector<std::string> want;
      for (const auto& action : c.actions) want.push_back("root mouse " + action);
      EXPECT_EQ(got, want);
    });
    seen = expected;
  }
}

// The application-wide capture sees each action first and may swallow it or make another.
TEST_F(ApplicationTest, MouseCaptureSwallowsOrRewrites) {
  auto root = std::make_shared<Recorder>("root");
  root->takesMouse = true;
  app.SetRoot(root, true);
  app.EnableMouse(true);
  app.SetMouseCapture(
      [](MouseAction action,
         const MouseEvent& event) -> std::pair<MouseAction, std::optional<MouseEvent>> {
        if (event.x == 0) return {action, std::nullopt};
        return {MouseAction::kRightDown, event};
      });
  Start();
  ASSERT_TRUE(WaitOnLoop([&] { return !root->drawTimes.empty(); }));
  screen->PostEvent(term::MouseEvent{.x = 0, .y = 1, .button = term::MouseButton::kLeft});
  screen->PostEvent(term::MouseEvent{.x = 5, .y = 1, .button = term::MouseButton::kLeft});
  ASSERT_TRUE(WaitOnLoop([&] { return root->log->size() == 2; }));
  app.QueueUpdate([&] {
    EXPECT_EQ(root->log->back(),
              "root mouse " + std::to_string(static_cast<int>(MouseAction::kRightDown)) + " 5,1 1");
  });
}

// Unless the application asked for the mouse, the screen is not told to report it, and a
// report that comes all the same (a terminal left so by another program) reaches nobody.
TEST_F(ApplicationTest, MouseStaysOffUnlessAskedFor) {
  auto root = std::make_shared<Recorder>("root");
  root->takesMouse = true;
  root->focused = true;
  app.SetRoot(root, true);
  Start();
  ASSERT_TRUE(WaitOnLoop([&] { return !root->drawTimes.empty(); }));
  EXPECT_FALSE(screen->MouseEnabled());
  screen->PostEvent(term::MouseEvent{.x = 5, .y = 1, .button = term::MouseButton::kLeft});
  screen->PostKey(Key::kRune, U'a');
  ASSERT_TRUE(WaitOnLoop([&] { return root->log->back() == "root key Rune[a]"; }));
  app.QueueUpdate([&] {
    EXPECT_EQ(*root->log, (std::vector<std::string>{"root focus", "root key Rune[a]"}));
  });
}

}  // namespace
}  // namespace widgets
