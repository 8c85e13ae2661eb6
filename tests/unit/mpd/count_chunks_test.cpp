#include <gtest/gtest.h>

#include <cstddef>
#include <utility>
#include <vector>

#include "mpd/stored_playlists.h"

namespace {

using Chunks = std::vector<std::pair<std::size_t, std::size_t>>;

// The counts are asked a small chunk first, then in chunks twice as large each time up to
// the largest, never more than one command list carries, covering every playlist once and in
// order.
TEST(CountChunks, SmallFirstThenDoublingUpToTheLargest) {
  struct Case {
    const char* what;
    std::size_t total;
    std::size_t first;
    std::size_t most;
    Chunks chunks;
  };
  const Case cases[] = {
      {"none", 0, 64, 128, {}},
      {"fewer than the first chunk", 3, 64, 128, {{0, 3}}},
      {"exactly the first chunk", 64, 64, 128, {{0, 64}}},
      {"one past it", 65, 64, 128, {{0, 64}, {64, 65}}},
      {"five hundred", 500, 64, 128, {{0, 64}, {64, 192}, {192, 320}, {320, 448}, {448, 500}}},
      {"a first chunk of 0 still moves on", 3, 0, 128, {{0, 1}, {1, 3}}},
      {"a first chunk past the largest", 300, 200, 128, {{0, 128}, {128, 256}, {256, 300}}},
      {"one command list at most", 2500, 600, 5000, {{0, 600}, {600, 1600}, {1600, 2500}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(mpd::CountChunks(c.total, c.first, c.most), c.chunks);
  }
  for (const auto& [begin, end] : mpd::CountChunks(100'000))
    EXPECT_LE(end - begin, mpd::kMostCountChunk);
}

}  // namespace
