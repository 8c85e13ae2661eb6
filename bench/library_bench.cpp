// The library model of a 100,000-song listing: filing every song into the directory tree and
// the artist index, with the autocomplete word list (budget: under 150 ms, and it must keep
// up with mpd, which sends such a listing in about 125 ms); the memory all three hold (one
// copy of each text between them); and the result list of a search for an artist's name
// (budget: under 5 ms).
//
// The listing is made in memory with the pairs mpd sends for each song, in the shape of the
// generated test library (a hundred songs per artist, albums of 8 to 15 songs, long Unicode
// names), so no server is needed.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstddef>
#include <iterator>
#include <memory>
#include <string>

#include "client/artist_tree.h"
#include "client/content_slice.h"
#include "client/library.h"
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
  for (const auto& child : node.Children()) n += CountNodes(*child);
  return n;
}

// The library as start-up makes it: every song filed, then the word list.
std::unique_ptr<client::Library> Build(std::vector<std::string_view>& words) {
  auto library = std::make_unique<client::Library>();
  for (const mpd::Attributes& song : Listing()) library->Add(song);
  library->Finish();
  words = client::ConvertToArray(library->Artists());
  return library;
}

void BM_FileTheLibrary(benchmark::State& state) {
  (void)Listing();
  // What the heap holds more once everything is built (the building aids are freed by
  // then), blocks of texts included.
  std::vector<std::string_view> words;
  const std::size_t before = mallinfo2().uordblks + mallinfo2().hblkhd;
  auto measured = Build(words);
  const std::size_t bytes = mallinfo2().uordblks + mallinfo2().hblkhd - before;
  const std::size_t nodes = CountNodes(measured->Root());
  const std::size_t wordCount = words.size();
  measured.reset();
  words = {};

  for (auto _ : state) {
    auto library = Build(words);
    benchmark::DoNotOptimize(library.get());
    state.PauseTiming();  // freeing them is not part of building them
    library.reset();
    words = {};
    state.ResumeTiming();
  }
  state.counters["songs"] = static_cast<double>(kSongs);
  state.counters["nodes"] = static_cast<double>(nodes);
  state.counters["words"] = static_cast<double>(wordCount);
  state.counters["MiB"] = static_cast<double>(bytes) / (1024.0 * 1024.0);
  state.counters["bytes_per_song"] = static_cast<double>(bytes) / static_cast<double>(kSongs);
}
BENCHMARK(BM_FileTheLibrary)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_GenerateContentSliceForArtist(benchmark::State& state) {
  const auto library = client::GenerateDirectoryTree(Listing());
  const client::ArtistTree& tree = library->Artists();
  // An artist in the middle of the order, so the walks find nothing early.
  auto middle = tree.begin();
  std::advance(middle, tree.size() / 2);
  const std::string artist(middle->first);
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
