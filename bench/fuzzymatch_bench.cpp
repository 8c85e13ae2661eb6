// Cost of one search-bar key press: Find over the word list of a 100,000-song library
// (about 120,000 artist, album and title names) with 4-character patterns (budget: under
// 10 ms on one core).

#include <benchmark/benchmark.h>

#include <cstddef>
#include <random>
#include <string>
#include <vector>

#include "fuzzymatch/fuzzymatch.h"

namespace {

// Words as they occur in names: mostly English, some accented or in other scripts.
const std::vector<std::string> kWords = {
    "The",   "Love",   "Night",  "Blue",      "Heart",   "Dream",   "Fire",     "River",
    "Moon",  "Sun",    "Road",   "Home",      "Girl",    "Boy",     "Dance",    "Light",
    "Dark",  "Song",   "Rain",   "Time",      "World",   "Sky",     "Gold",     "Silver",
    "Black", "White",  "Red",    "Wild",      "Young",   "Old",     "Lost",     "Street",
    "City",  "Summer", "Winter", "Angel",     "Devil",   "Ocean",   "Storm",    "Star",
    "Live",  "Remix",  "Part",   "Vol.",      "Edition", "Deluxe",  "Greatest", "Hits",
    "of",    "and",    "in",     "my",        "your",    "for",     "with",     "a",
    "Café",  "Noël",   "Été",    "Straße",    "Mañana",  "Cœur",    "Ōkami",    "Пётр",
    "Ночь",  "夜",     "Björk",  "Señorita",  "Über",    "Déjà",    "Vu",       "Mr.",
    "DJ",    "feat.",  "Band",   "Orchestra", "Trio",    "Quartet", "Brothers", "Sisters"};

std::vector<std::string> WordList(std::size_t count) {
  std::mt19937 rng(42);
  std::uniform_int_distribution<std::size_t> word(0, kWords.size() - 1);
  std::uniform_int_distribution<int> length(1, 5);
  std::uniform_int_distribution<int> shape(0, 9);
  std::vector<std::string> names;
  names.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    std::string name;
    const int words = length(rng);
    for (int w = 0; w < words; ++w) {
      if (w > 0) name += ' ';
      name += kWords[word(rng)];
    }
    // Some titles carry a track-style suffix or a bracketed note, as real tags do.
    const int s = shape(rng);
    if (s == 0) name += " (Live)";
    if (s == 1) name += " - " + std::to_string(i % 2000);
    if (s == 2) name += "_" + kWords[word(rng)];
    names.push_back(std::move(name));
  }
  return names;
}

const std::vector<std::string>& Names() {
  static const std::vector<std::string> names = WordList(120'000);
  return names;
}

// A common pattern (many matches to copy and sort), a rare one, and one with a non-ASCII
// character that takes the Unicode folding path.
const char* const kPatterns[] = {"love", "xqzj", "caf\xc3\xa9"};

void BM_Find(benchmark::State& state) {
  const std::vector<std::string>& names = Names();
  const char* pattern = kPatterns[state.range(0)];
  std::size_t matched = 0;
  for (auto _ : state) {
    const fuzzymatch::Matches result = fuzzymatch::Find(pattern, names);
    matched = result.Len();
    benchmark::DoNotOptimize(result);
  }
  state.SetLabel(std::string(pattern) + ": " + std::to_string(matched) + " of " +
                 std::to_string(names.size()) + " names");
}
BENCHMARK(BM_Find)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
