// The idle watcher against the real mpd (changes by another client arrive as they happen,
// and the watcher lets go at once on the way out) and against the scripted server (one that
// answers "idle" at once does not support it, and the watcher says so and leaves).

#include "mpd/idle_watcher.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/fake_mpd.h"
#include "support/real_mpd.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// What the watcher reported, in order: "live", "dead", or the names of a change joined by ",".
class Reports {
 public:
  mpd::IdleWatcher::Changed OnChanged() {
    return [this](const std::vector<std::string>& what) {
      std::string joined;
      for (const std::string& part : what) joined += (joined.empty() ? "" : ",") + part;
      Add(joined);
    };
  }
  mpd::IdleWatcher::Live OnLive() {
    return [this](bool live) { Add(live ? "live" : "dead"); };
  }
  mpd::IdleWatcher::Lost OnLost() {
    return [this](const core::Error& error) { Add("lost: " + error.message); };
  }

  // Waits until the reports include `report`.
  bool WaitFor(const std::string& report, std::chrono::milliseconds limit = 5s) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] {
      for (const std::string& r : reports_)
        if (r.find(report) != std::string::npos) return true;
      return false;
    });
  }

  std::vector<std::string> All() const {
    std::lock_guard lock(mutex_);
    return reports_;
  }

 private:
  void Add(std::string report) {
    std::lock_guard lock(mutex_);
    reports_.push_back(std::move(report));
    changed_.notify_all();
  }

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> reports_;
};

TEST(IdleWatcher, ReportsAnotherClientsChangesAndLetsGoAtOnce) {
  auto server = testsupport::RealMpd::Start();
  ASSERT_TRUE(server) << server.error().message;
  Reports reports;
  std::optional<mpd::IdleWatcher> watcher;
  watcher.emplace(mpd::ComposeAddress((*server)->NetworkType(), (*server)->NetworkAddress(),
                                      (*server)->PortText()),
                  reports.OnChanged(), reports.OnLive(), reports.OnLost());
  // Connected: anything may have changed while nobody watched.
  ASSERT_TRUE(reports.WaitFor("*"));
  EXPECT_EQ(reports.All().front(), "live");

  ASSERT_TRUE((*server)->Command("random 1"));
  EXPECT_TRUE(reports.WaitFor("options")) << testing::PrintToString(reports.All());

  // Waiting in "idle" with no deadline of its own, it still ends at once.
  const auto start = Clock::now();
  watcher.reset();
  EXPECT_LT(Clock::now() - start, 500ms);
}

// On a server that lets nobody in without the password, the watcher's own connection logs in
// too: without it "idle" would be refused and no change would ever come.
TEST(IdleWatcher, LogsInWithTheAddressPassword) {
  auto server = testsupport::RealMpd::Start({.password = "s3cret"});
  ASSERT_TRUE(server) << server.error().message;
  Reports reports;
  mpd::Address address = mpd::ComposeAddress((*server)->NetworkType(), (*server)->NetworkAddress(),
                                             (*server)->PortText());
  address.password = "s3cret";
  mpd::IdleWatcher watcher(address, reports.OnChanged(), reports.OnLive(), reports.OnLost());
  ASSERT_TRUE(reports.WaitFor("*"));
  ASSERT_TRUE((*server)->Command("random 1"));
  EXPECT_TRUE(reports.WaitFor("options")) << testing::PrintToString(reports.All());
}

TEST(IdleWatcher, AServerThatDoesNotWaitIsLeftAlone) {
  testsupport::FakeMpd fake;  // answers "idle" with a bare "OK" at once
  Reports reports;
  mpd::IdleWatcher watcher({"tcp", "127.0.0.1:" + std::to_string(fake.Port())}, reports.OnChanged(),
                           reports.OnLive(), reports.OnLost());
  ASSERT_TRUE(fake.WaitForReceived("close"));
  EXPECT_EQ(fake.Received(), (std::vector<std::string>{"idle", "close"}));
  ASSERT_TRUE(reports.WaitFor("dead"));
  EXPECT_EQ(reports.All(), (std::vector<std::string>{"live", "*", "dead"}));
}

// A connection that breaks, or cannot be made, is reported with its reason, and the watcher
// ends: connecting again is for its owner to decide.
TEST(IdleWatcher, ReportsALostConnectionAndEnds) {
  testsupport::FakeMpd fake;
  fake.OnCommand("idle", testsupport::FakeMpd::Drop());
  const mpd::Address address{"tcp", "127.0.0.1:" + std::to_string(fake.Port())};
  {
    Reports reports;
    mpd::IdleWatcher watcher(address, reports.OnChanged(), reports.OnLive(), reports.OnLost());
    ASSERT_TRUE(reports.WaitFor("lost"));
    EXPECT_EQ(reports.All(), (std::vector<std::string>{
                                 "live", "*",
                                 "lost: server at \"" + address.address + "\" closed the connection"}));
  }
  EXPECT_EQ(fake.ConnectionCount(), 1u);

  Reports reports;
  mpd::IdleWatcher watcher({"unix", "/nonexistent/mpd.socket"}, reports.OnChanged(),
                           reports.OnLive(), reports.OnLost());
  ASSERT_TRUE(reports.WaitFor("lost"));
  EXPECT_THAT(reports.All().front(), testing::HasSubstr("could not connect"));
}

// A server that accepts and then says nothing holds the connect, but not the way out.
TEST(IdleWatcher, GivesUpItsConnectAtOnceOnTheWayOut) {
  testsupport::FakeMpd silent(testsupport::FakeMpd::Options{.greeting = ""});
  Reports reports;
  std::optional<mpd::IdleWatcher> watcher;
  watcher.emplace(mpd::Address{"tcp", "127.0.0.1:" + std::to_string(silent.Port())},
                  reports.OnChanged(), reports.OnLive(), reports.OnLost());
  const auto accepted = Clock::now() + 5s;
  while (silent.ConnectionCount() == 0 && Clock::now() < accepted)
    std::this_thread::sleep_for(1ms);
  ASSERT_EQ(silent.ConnectionCount(), 1u);
  const auto start = Clock::now();
  watcher.reset();
  EXPECT_LT(Clock::now() - start, 500ms);
  EXPECT_TRUE(reports.All().empty()) << testing::PrintToString(reports.All());
}

}  // namespace
