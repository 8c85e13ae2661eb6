// Building the directory tree from a 100,000-song listing (budget: under 150 ms), and the
// memory the finished tree holds.
//
// The listing is made in memory with the pairs mpd sends for each song, in the shape of the
// generated test library (a hundred songs per artist, albums of 8 to 15 songs, long Unicode
// names), so no server is needed.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstddef>
#include <memory>
#include <string>

#include "client/files.h"
#include "mpd/attributes.h"
#include "support/library_database.h"

namespace {

constexpr std::size_t kSongs = 100'000;

const mpd::Reply& Listing() {
  static const mpd::Reply listing = testsupport::GeneratedListing(kSongs);
  return listing;
}

std::size_t CountNodes(const client::FileNode& node) {
  std::size_t n = 1;
  for (const auto& child : node.Children) n += CountNodes(*child);
  return n;
}

void BM_GenerateDirectoryTree(benchmark::State& state) {
  const mpd::Reply& listing = Listing();

  // The tree's own memory: what the heap holds more once it is built (the lookup index
  // used while building is freed by then).
  const std::size_t before = mallinfo2().uordblks;
  auto measured = client::GenerateDirectoryTree(listing);
  const std::size_t treeBytes = mallinfo2().uordblks - before;
  const std::size_t nodes = CountNodes(*measured);
  measured.reset();

  for (auto _ : state) {
    auto root = client::GenerateDirectoryTree(listing);
    benchmark::DoNotOptimize(root.get());
    state.PauseTiming();  // freeing the tree is not part of building it
    root.reset();
    state.ResumeTiming();
  }
  state.counters["songs"] = static_cast<double>(listing.size());
  state.counters["nodes"] = static_cast<double>(nodes);
  state.counters["tree_MiB"] = static_cast<double>(treeBytes) / (1024.0 * 1024.0);
  state.counters["bytes_per_node"] = static_cast<double>(treeBytes) / static_cast<double>(nodes);
}
BENCHMARK(BM_GenerateDirectoryTree)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
