// The beat on a running event loop with a clock the test moves: it beats once an interval
// while it is wanted, leaves no timer behind once it is not, and comes back when resumed.

#include "main/loop_beat.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>

#include "support/manual_clock.h"
#include "term/memory_screen.h"
#include "widgets/box.h"

namespace app {
namespace {

using namespace std::chrono_literals;

class LoopBeatTest : public ::testing::Test {
 protected:
  LoopBeatTest() {
    app.SetScreen(std::make_unique<term::MemoryScreen>(20, 5));
    app.SetClock(clock.Function());
    app.SetRoot(widgets::NewBox(), true);
    run = std::async(std::launch::async, [this] { return app.Run(); });
  }
  ~LoopBeatTest() override {
    OnLoop([this] { beat.reset(); });
    app.Stop();
    run.wait();
  }

  // Runs `f` on the loop and returns once it has run.
  void OnLoop(std::function<void()> f) { app.QueueUpdate(std::move(f)); }

  // Moves the clock by `by`, a tenth of a second at a time, each step's timers run.
  void Advance(std::chrono::milliseconds by) {
    for (std::chrono::milliseconds moved{0}; moved < by; moved += 100ms) {
      clock.Advance(100ms);
      OnLoop([] {});
      OnLoop([] {});  // a timer set by a firing timer waits a turn of the loop
    }
  }

  int Beats() {
    int seen = 0;
    OnLoop([&] { seen = beats; });
    return seen;
  }

  testsupport::ManualClock clock;
  widgets::Application app;
  std::future<core::Result<void>> run;
  bool wanted = true;  // the loop's
  int beats = 0;       // the loop's
  std::unique_ptr<LoopBeat> beat;
};

TEST_F(LoopBeatTest, BeatsWhileWantedAndSleepsOnceNot) {
  OnLoop([this] {
    beat = std::make_unique<LoopBeat>(app, 1s, [this] { return wanted; }, [this] { ++beats; });
    beat->Resume();
    beat->Resume();  // already running: still one beat a second
  });
  Advance(3s);
  EXPECT_EQ(Beats(), 3);

  // The fourth beat finds nothing left to follow, and no further one is set.
  OnLoop([this] { wanted = false; });
  Advance(5s);
  EXPECT_EQ(Beats(), 4);
  bool running = true;
  OnLoop([&] { running = beat->Running(); });
  EXPECT_FALSE(running);

  // Resumed while not wanted: still asleep. Wanted again: one interval from the resume on.
  OnLoop([this] { beat->Resume(); });
  Advance(2s);
  EXPECT_EQ(Beats(), 4);
  OnLoop([this] {
    wanted = true;
    beat->Resume();
  });
  Advance(900ms);
  EXPECT_EQ(Beats(), 4);
  Advance(100ms);
  EXPECT_EQ(Beats(), 5);
}

TEST_F(LoopBeatTest, DestroyedItBeatsNoMore) {
  OnLoop([this] {
    beat = std::make_unique<LoopBeat>(app, 1s, [] { return true; }, [this] { ++beats; });
    beat->Resume();
  });
  Advance(1s);
  OnLoop([this] { beat.reset(); });
  Advance(3s);
  EXPECT_EQ(Beats(), 1);
}

}  // namespace
}  // namespace app
