#pragma once

// Files a listing's songs into a Library on a thread of its own, so that reading the next
// songs off the socket and filing the last ones overlap (each takes about half of what
// start-up spends on a large library). Songs go over in batches, whose memory travels back
// to the reader to be filled again.
//
// Threads: Add, Close and Wait from one thread, the reader's. The library belongs to the
// filing thread from construction until Wait returns, and must outlive the filer.

#include <cstddef>
#include <exception>
#include <thread>
#include <vector>

#include "client/library.h"
#include "core/bounded_queue.h"
#include "mpd/attributes.h"

namespace client {

class LibraryFiler {
 public:
  explicit LibraryFiler(Library& library);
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
  core::BoundedQueue<Batch> full_{kBatchesAhead};
  // One more than can be on their way, so that giving one back never waits.
  core::BoundedQueue<Batch> spare_{kBatchesAhead + 2};
  Batch filling_;  // after the queues: the first one is asked of spare_
  std::exception_ptr failure_;  // written by the filing thread, read after joining it
  std::thread thread_;          // last: started once everything it uses exists
};

}  // namespace client
