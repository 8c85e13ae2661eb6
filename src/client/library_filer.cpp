#include "client/library_filer.h"

#include <optional>
#include <utility>

namespace client {

LibraryFiler::LibraryFiler(Library& library) : LibraryFiler(library, Options{}) {}

LibraryFiler::LibraryFiler(Library& library, Options options)
    : library_(library),
      options_(std::move(options)),
      filling_(NextBatch()),
      thread_([this] { File(); }) {}

LibraryFiler::~LibraryFiler() {
  if (thread_.joinable()) {
    full_.Close();
    leave_.release();
    thread_.join();
  }
}

void LibraryFiler::Add(mpd::Attributes& song) {
  // Swapped, not copied: the reader refills the buffers of a song filed earlier, so that
  // after the first few batches nothing is allocated or copied twice.
  mpd::Attributes& slot = filling_.songs[filling_.used++];
  std::swap(slot, song);
  song.Clear();
  if (filling_.used < kBatchSongs) return;
  full_.Push(std::move(filling_));
  filling_ = NextBatch();
}

LibraryFiler::Batch LibraryFiler::NextBatch() {
  if (auto spare = spare_.TryPop()) return std::move(*spare);
  Batch batch;
  batch.songs.resize(kBatchSongs);
  return batch;
}

void LibraryFiler::Close() {
  if (full_.Closed()) return;
  if (filling_.used > 0) full_.Push(std::move(filling_));
  filling_ = Batch{};
  full_.Close();
}

void LibraryFiler::Wait() {
  Close();
  if (options_.stay && !waited_) {
    filed_.acquire();
    waited_ = true;
  } else if (!options_.stay && thread_.joinable()) {
    thread_.join();
  }
  // The empty batches (a few thousand songs' worth of buffers) go now, not with the filer,
  // which may live on beside the library while its thread stays.
  while (spare_.TryPop()) {
  }
  if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
}

void LibraryFiler::File() {
  if (options_.onThread) options_.onThread();
  try {
    while (std::optional<Batch> batch = full_.Pop()) {
      for (std::size_t i = 0; i < batch->used; ++i) library_.Add(batch->songs[i]);
      batch->used = 0;
      spare_.TryPush(std::move(*batch));
    }
    library_.Finish();
  } catch (...) {
    failure_ = std::current_exception();
    // The reader must not wait for room that will never come.
    full_.Close();
  }
  if (!options_.stay) return;
  filed_.release();
  leave_.acquire();
}

}  // namespace client
