// The renderer's task and its unbuffered queue.

#include "render/renderer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>

namespace {

using namespace std::chrono_literals;

// Sends return once the task has taken the path, and the renderer shuts down cleanly.
TEST(Renderer, TakesEveryMessageAndShutsDown) {
  auto renderer = render::NewRenderer();
  renderer->Start(std::string(render::kStop));
  auto sends = std::async(std::launch::async, [&] {
    for (const char* path : {"a/b.flac", "stop", "a/b.flac", "c.mp3"}) renderer->Send(path);
  });
  ASSERT_EQ(sends.wait_for(10s), std::future_status::ready);
  renderer.reset();
}

}  // namespace
