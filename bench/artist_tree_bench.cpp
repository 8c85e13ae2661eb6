// The artist index of a 100,000-song library: building it with its autocomplete word list
// (budget: under 200 ms together), the memory both hold, and the result list of a search for
// an artist's name (budget: under 5 ms).
//
// The listing is made in memory with the pairs mpd sends for each song, in the shape of the
// generated test library (a hundred songs per artist, albums of 8 to 15 songs, long Unicode
// names), so no server is needed.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstddef>
#include <string>
#include <utility>

#include "client/artist_tree.h"
#include "client/content_slice.h"
#include "mpd/attributes.h"
#include "support/library_database.h"

namespace {

constexpr std::size_t kSongs = 100'000;

const mpd::Reply& Listing() {
  static const mpd::Reply listing = testsupport::GeneratedListing(kSongs);
  return listing;
}

void BM_GenerateArtistTreeAndWordList(benchmark::State& state) {
  const mpd::Reply& listing = Listing();

  // What the heap holds more once both are built.
  const std::size_t before = mallinfo2().uordblks;
  auto tree = client::BuildArtistTree(listing);
  const std::size_t treeBytes = mallinfo2().uordblks - before;
  auto words = client::ConvertToArray(tree);
  const std::size_t wordBytes = mallinfo2().uordblks - before - treeBytes;
  const std::size_t artists = tree.size();
  const std::size_t wordCount = words.size();
  tree.clear();
  words.clear();
  words.shrink_to_fit();

  for (auto _ : state) {
    auto built = client::BuildArtistTree(listing);
    auto list = client::ConvertToArray(built);
    benchmark::DoNotOptimize(list.data());
    state.PauseTiming();  // freeing them is not part of building them
    built.clear();
    list = {};
    state.ResumeTiming();
  }
  state.counters["songs"] = static_cast<double>(listing.size());
  state.counters["artists"] = static_cast<double>(artists);
  state.counters["words"] = static_cast<double>(wordCount);
  state.counters["tree_MiB"] = static_cast<double>(treeBytes) / (1024.0 * 1024.0);
  state.counters["words_MiB"] = static_cast<double>(wordBytes) / (1024.0 * 1024.0);
}
BENCHMARK(BM_GenerateArtistTreeAndWordList)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_GenerateContentSliceForArtist(benchmark::State& state) {
  const client::ArtistTree tree = client::BuildArtistTree(Listing());
  // An artist in the middle of the order, so the walks find nothing early.
  auto middle = tree.begin();
  std::advance(middle, tree.size() / 2);
  const std::string artist = middle->first;
  std::size_t entries = 0;
  for (auto _ : state) {
    auto slice = client::GenerateContentSlice(tree, artist);
    entries = slice->size();
    benchmark::DoNotOptimize(slice->data());
  }
  state.counters["entries"] = static_cast<double>(entries);
}
BENCHMARK(BM_GenerateContentSliceForArtist)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
