#include <gtest/gtest.h>

#include <cstddef>
#include <utility>
#include <vector>

#include "mpd/connection.h"
#include "mpd/stored_playlists.h"

namespace {

using Chunks = std::vector<std::pair<std::size_t, std::size_t>>;

// The counts are asked a small chunk first, then in chunks twice as large each time, never
// more than one command list carries, covering every playlist once and in order.
TEST(CountChunks, SmallFirstThenDoublingUpToOneCommandList) {
  struct Case {
    const char* what;
    std::size_t total;
    std::size_t first;
    Chunks chunks;
  };
  const Case cases[] = {
      {"none", 0, 64, {}},
      {"fewer than the first chunk", 3, 64, {{0, 3}}},
      {"exactly the first chunk", 64, 64, {{0, 64}}},
      {"one past it", 65, 64, {{0, 64}, {64, 65}}},
      {"five hundred", 500, 64, {{0, 64}, {64, 192}, {192, 448}, {448, 500}}},
      {"a first chunk of 0 still moves on", 3, 0, {{0, 1}, {1, 3}}},
      {"capped at one list",
       3000,
       600,
       {{0, 600}, {600, 1600}, {1600, 2600}, {2600, 3000}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(mpd::CountChunks(c.total, c.first), c.chunks);
  }
  for (const auto& [begin, end] : mpd::CountChunks(100'000))
    EXPECT_LE(end - begin, mpd::Connection::kMaxListLength);
}

}  // namespace
