// The renderer's task against a stand-in for what it shows with: which covers it shows, where,
// and when it hides them, as songs change, stop, come in quick succession during a slow
// lookup, and as the image box moves. Nothing sleeps: the stand-in reports each call, and a
// lookup can be held until the test lets it go.

#include "render/renderer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <set>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Records the task's calls as text ("load a", "show a 4x2 at 10,20", "hide") and lets the
// test hold the lookup of chosen songs.
class FakeBackend final : public render::CoverBackend {
 public:
  struct Shared {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> calls;
    std::set<std::string> held;  // lookups that wait until released
    render::Placement placement{10, 20, 4, 2};
    std::size_t placed = 0;   // how often the task asked where the box is
    std::size_t decoded = 0;  // how many pictures the task decoded
  };

  explicit FakeBackend(Shared& shared) : shared_(shared) {}

  core::Result<std::string> Find(const std::string& path, std::stop_token) override {
    std::unique_lock lock(shared_.mutex);
    Record(lock, "load " + path);
    shared_.changed.wait(lock, [&] { return !shared_.held.contains(path); });
    if (path == "stream") return core::Fail("no picture");
    if (path == "lost") throw std::runtime_error("the lookup failed badly");
    return path;
  }
  core::Result<render::Image> Decode(const std::string& file, const render::Placement& placement,
                                     const std::stop_token&) override {
    {
      std::lock_guard lock(shared_.mutex);
      ++shared_.decoded;
    }
    // A picture far beyond the memory there is.
    if (file == "huge") throw std::bad_alloc();
    // A picture of the placement's size whose red value names the song, so that a shown
    // picture tells which.
    render::Image image{placement.width, placement.height, {}};
    for (int i = 0; i < placement.width * placement.height; ++i)
      image.rgba.insert(image.rgba.end(), {static_cast<std::uint8_t>(file[0]), 0, 0, 255});
    return image;
  }
  render::Placement Place() override {
    std::lock_guard lock(shared_.mutex);
    ++shared_.placed;
    shared_.changed.notify_all();
    return shared_.placement;
  }
  bool Show(const render::Image& image, int x, int y) override {
    std::unique_lock lock(shared_.mutex);
    Record(lock, "show " + std::string(1, static_cast<char>(image.rgba[0])) + " " +
                     std::to_string(image.width) + "x" + std::to_string(image.height) + " at " +
                     std::to_string(x) + "," + std::to_string(y));
    return true;
  }
  void Hide() override {
    std::unique_lock lock(shared_.mutex);
    Record(lock, "hide");
  }
  ~FakeBackend() override {
    std::unique_lock lock(shared_.mutex);
    Record(lock, "gone");
  }

 private:
  void Record(std::unique_lock<std::mutex>&, std::string call) {
    shared_.calls.push_back(std::move(call));
    shared_.changed.notify_all();
  }
  Shared& shared_;
};

class RendererTest : public ::testing::Test {
 protected:
  void Start(std::string first) {
    renderer_ = std::make_unique<render::Renderer>(std::make_unique<FakeBackend>(shared_));
    renderer_->Start(std::move(first));
  }
  // Waits until the task has made `count` calls in all, and returns them.
  std::vector<std::string> CallsOnce(std::size_t count) {
    std::unique_lock lock(shared_.mutex);
    EXPECT_TRUE(shared_.changed.wait_for(lock, 10s, [&] { return shared_.calls.size() >= count; }))
        << testing::PrintToString(shared_.calls);
    return shared_.calls;
  }
  void Release(const std::string& path) {
    {
      std::lock_guard lock(shared_.mutex);
      shared_.held.erase(path);
    }
    shared_.changed.notify_all();
  }

  FakeBackend::Shared shared_;
  std::unique_ptr<render::Renderer> renderer_;
};

using Calls = std::vector<std::string>;

// Each song's cover shows at the box's place, scaled to its size; "stop" takes it off; a
// song without a picture shows nothing; the renderer takes its picture off as it goes.
TEST_F(RendererTest, ShowsEachSongsCoverAndHidesItWhenTheSongChangesOrStops) {
  Start("a");
  EXPECT_EQ(CallsOnce(2), (Calls{"load a", "show a 4x2 at 10,20"}));
  renderer_->Send("stop");
  EXPECT_EQ(CallsOnce(3).back(), "hide");
  renderer_->Send("stream");
  EXPECT_EQ(CallsOnce(4).back(), "load stream");
  renderer_->Send("b");
  EXPECT_EQ(CallsOnce(6), (Calls{"load a", "show a 4x2 at 10,20", "hide", "load stream", "load b",
                                 "show b 4x2 at 10,20"}));
  renderer_.reset();
  EXPECT_EQ(CallsOnce(8), (Calls{"load a", "show a 4x2 at 10,20", "hide", "load stream", "load b",
                                 "show b 4x2 at 10,20", "hide", "gone"}));
}

// While a lookup is slow, sending never waits, the newest song replaces the ones still
// waiting, and the slow song's cover, no longer current, is not shown.
TEST_F(RendererTest, TheNewestSongWinsWhileALookupIsSlow) {
  shared_.held = {"a"};
  Start("a");
  CallsOnce(1);
  for (const char* path : {"b", "c", "d"}) renderer_->Send(path);  // returns at once
  Release("a");
  EXPECT_EQ(CallsOnce(3), (Calls{"load a", "load d", "show d 4x2 at 10,20"}));
}

// A moved or resized image box gets the cover shown anew, without another lookup; before the
// box has a size (the first draw), nothing shows, nothing is decoded and nothing is said.
TEST_F(RendererTest, FollowsTheImageBoxWithoutLookingUpAgain) {
  shared_.placement = {};
  Start("a");
  EXPECT_EQ(CallsOnce(1), (Calls{"load a"}));
  {
    // Moved only once the task has found the box without a size after loading.
    std::unique_lock lock(shared_.mutex);
    ASSERT_TRUE(shared_.changed.wait_for(lock, 10s, [&] { return shared_.placed >= 1; }));
    EXPECT_EQ(shared_.decoded, 0u);
    shared_.placement = {5, 6, 3, 3};
  }
  renderer_->AreaChanged();
  EXPECT_EQ(CallsOnce(2).back(), "show a 3x3 at 5,6");
  {
    std::lock_guard lock(shared_.mutex);
    shared_.placement = {7, 8, 2, 5};
  }
  renderer_->AreaChanged();
  EXPECT_EQ(CallsOnce(4), (Calls{"load a", "show a 3x3 at 5,6", "hide", "show a 2x5 at 7,8"}));
}

// A picture that cannot be had (memory runs out decoding it, the lookup throws) costs its
// song the picture; the task goes on with the next song.
TEST_F(RendererTest, APictureThatThrowsCostsOnlyItsSong) {
  Start("huge");
  EXPECT_EQ(CallsOnce(1), (Calls{"load huge"}));
  renderer_->Send("lost");
  EXPECT_EQ(CallsOnce(2).back(), "load lost");
  renderer_->Send("b");
  EXPECT_EQ(CallsOnce(4), (Calls{"load huge", "load lost", "load b", "show b 4x2 at 10,20"}));
}

}  // namespace
