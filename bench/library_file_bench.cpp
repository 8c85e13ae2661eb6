// The library kept on disk, without a server: a 100,000-song library of the generated shape
// made into its file (what a listing adds before the library goes to the screen), and read
// back from the file (what a warm start spends instead of the listing: budget well under
// 50 ms), with the file's size and the heap the library read back holds.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstddef>
#include <cstdlib>
#include <string>

#include "client/indexed_library.h"
#include "client/library.h"
#include "library_file/reader.h"
#include "library_file/snapshot.h"
#include "library_file/writer.h"
#include "support/library_database.h"
#include "support/temp_dir.h"

namespace {

constexpr std::size_t kSongs = 100'000;
const library_file::Stamp kStamp{.server = "tcp localhost:6600", .updated = "1", .songs = kSongs};

const client::IndexedLibrary& Listed() {
  static const client::IndexedLibrary library =
      client::IndexLibrary(client::GenerateDirectoryTree(testsupport::GeneratedListing(kSongs)));
  return library;
}

library_file::Mapping FileOf() {
  auto file = library_file::Snapshot(Listed(), kStamp);
  if (!file) std::abort();
  return std::move(*file);
}

void BM_MakeTheFile(benchmark::State& state) {
  (void)Listed();
  std::size_t size = 0;
  for (auto _ : state) {
    auto file = library_file::Snapshot(Listed(), kStamp);
    size = file->Bytes().size();
    benchmark::DoNotOptimize(file);
  }
  state.counters["file_MiB"] = static_cast<double>(size) / (1024 * 1024);
}
BENCHMARK(BM_MakeTheFile)->Unit(benchmark::kMillisecond);

void BM_LoadTheFile(benchmark::State& state) {
  testsupport::TempDir dir;
  const std::string path = (dir.Path() / "library.bin").string();
  {
    const library_file::Mapping file = FileOf();
    if (!library_file::WriteAtomically(path, file.Bytes())) std::abort();
  }
  std::size_t held = 0;
  for (auto _ : state) {
    const std::size_t before = mallinfo2().uordblks + mallinfo2().hblkhd;
    auto library = library_file::Load(path, kStamp);
    if (!library) {
      state.SkipWithError(library.error().message.c_str());
      break;
    }
    held = mallinfo2().uordblks + mallinfo2().hblkhd - before;
    state.PauseTiming();
    library = {};
    state.ResumeTiming();
  }
  state.counters["heap_MiB"] = static_cast<double>(held) / (1024 * 1024);
}
BENCHMARK(BM_LoadTheFile)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
