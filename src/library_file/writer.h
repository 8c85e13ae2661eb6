#pragma once

// Writing a library's file without ever leaving half of one: the bytes go into a new file
// beside it, reach the disk, and only then take the file's name, in one step. A write given
// up half-way (the program on its way out, a full disk) removes its new file and leaves the
// old one as it was.

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <thread>

#include "core/error.h"
#include "library_file/mapping.h"

namespace library_file {

// Writes `bytes` as the file `path`, making its folder (and the folders above it) where
// missing, private to the user. `stop` is looked at between pieces of a MiB: a stopped
// write fails and leaves nothing behind.
core::Result<void> WriteAtomically(const std::string& path, std::span<const std::byte> bytes,
                                   std::stop_token stop = {});

// Writes files on a thread of its own, one after the other, so that whoever hands one over
// never waits for the disk. A file handed over while another is written waits its turn, and
// a newer one takes the place of one still waiting: only the latest library matters.
//
// Put and Flush from any thread. The destructor stops a write under way (which then leaves
// nothing behind), drops what waits, and joins.
class Writer {
 public:
  Writer();
  ~Writer();
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  // Writes `bytes` as the file `path` (WriteAtomically), later.
  void Put(std::string path, Mapping bytes);

  // Returns once nothing waits or is being written: for tests and benchmarks.
  void Flush();

 private:
  struct Job {
    std::string path;
    Mapping bytes;
  };

  void Run(std::stop_token stop);

  std::mutex mutex_;  // guards what follows
  std::condition_variable_any wake_;
  std::condition_variable idle_;
  std::optional<Job> waiting_;
  bool busy_ = false;
  std::jthread thread_;  // last: started once the rest exists
};

}  // namespace library_file
