#pragma once

// Files a listing's songs into a Library on a thread of its own, so that reading the next
// songs off the socket and filing the last ones overlap (each takes about half of what
// start-up spends on a large library). Songs go over in batches, whose memory travels back
// to the reader to be filled again.
//
// Threads: Add, Close and Wait from one thread, the reader's. The library belongs to the
// filing thread from construction until Wait returns, and must outlive the filer, unless the
// thread stays (below): then only until Wait has returned.
//
// A thread that stays: the allocator gives each thread an arena of memory of its own, which
// another thread takes over once this one has ended. While the filing thread stays (idle,
// from Wait until the filer is destroyed), the library it filed keeps its arena to itself:
// the next library is filed elsewhere instead of among its pages, so that when it is freed
// (before its filer) its pages go back to the system whole.

#include <cstddef>
#include <exception>
#include <functional>
#include <semaphore>
#include <thread>
#include <vector>

#include "client/library.h"
#include "core/bounded_queue.h"
#include "mpd/attributes.h"

namespace client {

class LibraryFiler {
 public:
  struct Options {
    // The filing thread stays until the filer is destroyed (see above).
    bool stay = false;
    // Runs first on the filing thread (to give it a lower priority, say).
    std::function<void()> onThread{};
  };
  explicit LibraryFiler(Library& library);
  LibraryFiler(Library& library, Options options);
  // Without Wait (a listing that failed half-way), files what was handed over and stops.
  ~LibraryFiler();
  LibraryFiler(const LibraryFiler&) = delete;
  LibraryFiler& operator=(const LibraryFiler&) = delete;

  // Takes `song` into the batch being filled, leaving it an empty entry with the memory of
  // one filed earlier, and hands the batch over once it is full.
  void Add(mpd::Attributes& song);
  // No more songs: hands over the last batch, after which the filing thread finishes the
  // library (Library::Finish) while the reader goes on with other work. Does not wait.
  void Close();
  // Closes, and returns once every song is filed and the library finished. What filing
  // threw (out of memory) is thrown here.
  void Wait();

 private:
  struct Batch {
    std::vector<mpd::Attributes> songs;  // kept at full size: their memory is reused
    std::size_t used = 0;   // the filing thread sets it back to 0 before giving it back
  };
  static constexpr std::size_t kBatchSongs = 256;
  // Batches on their way to the filing thread; the reader waits when it is this far ahead.
  static constexpr std::size_t kBatchesAhead = 8;

  // An empty batch to fill: one the filing thread gave back, else a new one.
  Batch NextBatch();
  // The filing thread.
  void File();

  Library& library_;
  const Options options_;
  std::binary_semaphore filed_{0};  // a staying thread is done with the library
  std::binary_semaphore leave_{0};  // and may end
  core::BoundedQueue<Batch> full_{kBatchesAhead};
  // One more than can be on their way, so that giving one back never waits.
  core::BoundedQueue<Batch> spare_{kBatchesAhead + 2};
  Batch filling_;  // after the queues: the first one is asked of spare_
  std::exception_ptr failure_;  // written by the filing thread, read after it is done
  bool waited_ = false;         // the reader's: Wait has seen a staying thread done
  std::thread thread_;          // last: started once everything it uses exists
};

}  // namespace client
