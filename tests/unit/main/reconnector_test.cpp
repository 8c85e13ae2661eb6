// The reconnector on a running event loop with a clock the test moves: when it tries, what it
// does on the way down and back up, and when it gives up. The server is a flag: a try's dial
// succeeds while it is up, and the new change watcher comes up with it.

#include "main/reconnector.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/manual_clock.h"
#include "term/memory_screen.h"
#include "ui/server_link.h"
#include "widgets/box.h"

namespace app {
namespace {

using namespace std::chrono_literals;
using std::chrono::milliseconds;

class ReconnectorTest : public ::testing::Test {
 protected:
  ReconnectorTest() {
    ui::LINK().SetUp();
    app.SetScreen(std::make_unique<term::MemoryScreen>(20, 5));
    app.SetClock(clock.Function());
    app.SetRoot(widgets::NewBox(), true);
  }
  ~ReconnectorTest() override {
    app.Stop();
    if (run.valid()) run.wait();
    reconnector.reset();
    ui::LINK().SetUp();
  }

  // The reconnector allowing `allowed`, and the loop running.
  void Start(std::chrono::seconds allowed) {
    reconnector = std::make_unique<Reconnector>(
        app, clock.Function(), RetrySchedule(allowed),
        Reconnector::Steps{
            .dial =
                [this](const std::stop_token&) -> core::Result<void> {
                  std::lock_guard lock(mutex);
                  dials.push_back(Since());
                  if (serverUp) return {};
                  return core::Fail("refused #" + std::to_string(dials.size()));
                },
            .watch =
                [this] {
                  log.push_back("watch");
                  // The watcher comes up (or not) on its own thread, later.
                  if (watcherUp) {
                    app.Post([this] { reconnector->Watching(); });
                  } else {
                    app.Post([this] { reconnector->Lost({"watcher refused"}); });
                  }
                },
            .unwatch = [this] { log.push_back("unwatch"); },
            .restored = [this] { log.push_back("restored"); },
            .redraw = [this] { log.push_back("redraw: " + ui::LINK().Reason()); },
            .giveUp = [this](const core::Error& e) { log.push_back("give up: " + e.message); }});
    run = std::async(std::launch::async, [this] { return app.Run(); });
    OnLoop([] {});
  }

  // Runs `f` on the loop and returns once it has run.
  void OnLoop(std::function<void()> f) { app.QueueUpdate(std::move(f)); }

  // The connection found lost now, on the loop, and every report of that turn handled.
  void Lose() {
    start = clock.Now();
    OnLoop([this] { reconnector->Lost({"server closed the connection"}); });
    Settle();
  }

  // Moves the clock by `by` in steps of `step`, letting each try that falls due end before
  // the next step.
  void Advance(milliseconds by, milliseconds step = 50ms) {
    for (milliseconds moved{0}; moved < by; moved += step) {
      clock.Advance(step);
      Settle();
    }
  }

  // Until `done` holds on the loop; a failure after a generous deadline.
  void WaitOnLoop(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < deadline) {
      bool holds = false;
      OnLoop([&] { holds = done(); });
      if (holds) return;
      std::this_thread::sleep_for(1ms);
    }
    ADD_FAILURE() << "never settled: " << testing::PrintToString(log);
  }

  // Until every try started has reported back and its report was handled: each left one entry
  // in the log, a failure a line with its number, a success what its new watcher said (it
  // comes up on a turn of the loop after the try's own report).
  void Settle() {
    WaitOnLoop([this] {
      std::size_t reports = 0;
      for (const std::string& entry : log)
        if (entry.starts_with("redraw: refused") || entry == "restored" ||
            entry == "redraw: watcher refused")
          ++reports;
      return reports == reconnector->Tries() + triesBefore;
    });
  }

  milliseconds Since() const {
    return std::chrono::duration_cast<milliseconds>(clock.Now() - start);
  }

  std::vector<std::string> Log() {
    std::vector<std::string> copy;
    OnLoop([&] { copy = log; });
    return copy;
  }
  std::vector<milliseconds> Dials() {
    std::lock_guard lock(mutex);
    return dials;
  }

  testsupport::ManualClock clock;
  widgets::Application app{[]() -> core::Result<std::unique_ptr<term::Screen>> {
    return core::Fail("no terminal in this test");
  }};
  std::unique_ptr<Reconnector> reconnector;
  std::future<core::Result<void>> run;
  testsupport::ManualClock::Time start{};
  std::size_t triesBefore = 0;  // tries of earlier losses, whose reports are in the log

  std::mutex mutex;                  // guards the two below (the tries' tasks write them)
  std::vector<milliseconds> dials;   // when each try dialled, since the loss
  std::atomic<bool> serverUp{false};
  std::atomic<bool> watcherUp{true};
  std::vector<std::string> log;  // loop only
};

// At once, every 250 ms up to five seconds, then every second, until the ten seconds allowed
// are over: then the program ends, with the latest reason.
TEST_F(ReconnectorTest, TriesOnTheScheduleThenGivesUp) {
  Start(10s);
  Lose();
  EXPECT_FALSE(ui::LINK().Up());
  Advance(9950ms);
  std::vector<milliseconds> want;
  for (milliseconds at{0}; at <= 5s; at += 250ms) want.push_back(at);
  for (milliseconds at{6s}; at < 10s; at += 1s) want.push_back(at);
  EXPECT_EQ(Dials(), want);
  EXPECT_EQ(Log().back(), "redraw: refused #25");

  Advance(50ms);
  const std::vector<std::string> steps = Log();
  ASSERT_GE(steps.size(), 3u);
  EXPECT_EQ(steps[0], "unwatch");
  EXPECT_EQ(steps[1], "redraw: server closed the connection");
  EXPECT_EQ(steps.back(), "give up: refused #25");
  EXPECT_EQ(Dials().size(), want.size());
}

// Back at the first try after the server is: the watcher anew, the screen read again, and no
// more tries; a later loss starts over, at once.
TEST_F(ReconnectorTest, TheServerIsBackAtTheNextTry) {
  Start(30s);
  Lose();
  Advance(1100ms);
  serverUp = true;
  Advance(150ms);
  EXPECT_TRUE(ui::LINK().Up());
  EXPECT_EQ(Dials(), (std::vector<milliseconds>{0ms, 250ms, 500ms, 750ms, 1000ms, 1250ms}));
  const std::vector<std::string> steps = Log();
  ASSERT_GE(steps.size(), 2u);
  EXPECT_EQ(std::vector<std::string>(steps.end() - 2, steps.end()),
            (std::vector<std::string>{"watch", "restored"}));
  Advance(40s, 1s);
  EXPECT_EQ(Dials().size(), 6u);
  EXPECT_EQ(Log().size(), steps.size()) << "no give-up, nothing else";

  serverUp = false;
  {
    std::lock_guard lock(mutex);
    dials.clear();
  }
  triesBefore = 6;
  Lose();
  Advance(250ms);
  EXPECT_EQ(Dials(), (std::vector<milliseconds>{0ms, 250ms}));
}

// A watcher that cannot connect after the dial worked is a failed try: the next one waits for
// its time, and the server is not back until a watcher is up.
TEST_F(ReconnectorTest, AFailingWatcherIsAFailedTry) {
  Start(30s);
  serverUp = true;
  watcherUp = false;
  start = clock.Now();
  OnLoop([this] { reconnector->Lost({"server closed the connection"}); });
  // The watcher's refusal is a line of its own.
  WaitOnLoop([this] { return !log.empty() && log.back() == "redraw: watcher refused"; });
  EXPECT_FALSE(ui::LINK().Up());
  watcherUp = true;
  clock.Advance(250ms);
  WaitOnLoop([this] { return !log.empty() && log.back() == "restored"; });
  EXPECT_EQ(Dials(), (std::vector<milliseconds>{0ms, 250ms}));
  EXPECT_EQ(Log().back(), "restored");
}

// With no time allowed the program ends at once, with the loss's own reason, and the server
// is never taken down.
TEST_F(ReconnectorTest, NoTimeAllowedGivesUpAtOnce) {
  Start(0s);
  Lose();
  Advance(2s);
  EXPECT_TRUE(ui::LINK().Up());
  EXPECT_TRUE(Dials().empty());
  EXPECT_EQ(Log(), (std::vector<std::string>{"give up: server closed the connection"}));
}

}  // namespace
}  // namespace app
