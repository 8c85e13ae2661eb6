#include "library_file/writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "core/unique_fd.h"

namespace library_file {
namespace {

// How much is written between two looks at the stop.
constexpr std::size_t kPiece = 1024 * 1024;

core::Error SystemError(const std::string& what) {
  return {what + ": " + std::strerror(errno)};
}

// Makes every missing folder of `folder`, private to the user as a cache folder should be;
// what exists already is left as it is.
void MakeFolders(const std::string& folder) {
  for (std::size_t slash = folder.find('/', 1); slash != std::string::npos;
       slash = folder.find('/', slash + 1))
    ::mkdir(folder.substr(0, slash).c_str(), 0700);
  ::mkdir(folder.c_str(), 0700);
}

bool WriteAll(int fd, std::span<const std::byte> bytes, const std::stop_token& stop) {
  while (!bytes.empty()) {
    if (stop.stop_requested()) {
      errno = ECANCELED;
      return false;
    }
    const ssize_t n = ::write(fd, bytes.data(), std::min(bytes.size(), kPiece));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

core::Result<void> WriteAtomically(const std::string& path, std::span<const std::byte> bytes,
                                   std::stop_token stop) {
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
  MakeFolders(folder);
  // A short name of fixed length, whatever the file's own: it always fits the file system's
  // limit on a name. mkstemp makes it readable and writable by the user alone.
  std::string temporary = folder + "/.library-XXXXXX";
  core::UniqueFd fd(::mkostemp(temporary.data(), O_CLOEXEC));
  if (!fd) return std::unexpected(SystemError("cannot create a file in " + folder));
  // The bytes must be on disk before the name points at them, or a crash could leave the
  // name on a file cut short.
  if (!WriteAll(fd.Get(), bytes, stop) || ::fsync(fd.Get()) != 0) {
    core::Error error = SystemError("cannot write " + temporary);
    ::unlink(temporary.c_str());
    return std::unexpected(std::move(error));
  }
  fd.Reset();
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    core::Error error = SystemError("cannot rename into " + path);
    ::unlink(temporary.c_str());
    return std::unexpected(std::move(error));
  }
  return {};
}

Writer::Writer() : thread_([this](std::stop_token stop) { Run(stop); }) {}

Writer::~Writer() {
  thread_.request_stop();
  thread_.join();
}

void Writer::Put(std::string path, Mapping bytes) {
  {
    std::lock_guard lock(mutex_);
    waiting_ = Job{std::move(path), std::move(bytes)};
  }
  wake_.notify_all();
}

void Writer::Flush() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] { return !busy_ && !waiting_; });
}

void Writer::Run(std::stop_token stop) {
  for (;;) {
    Job job;
    {
      std::unique_lock lock(mutex_);
      busy_ = false;
      idle_.notify_all();
      if (!wake_.wait(lock, stop, [this] { return waiting_.has_value(); })) break;
      job = std::move(*waiting_);
      waiting_.reset();
      busy_ = true;
    }
    // A file that cannot be written is only a slower next start: nothing to report.
    (void)WriteAtomically(job.path, job.bytes.Bytes(), stop);
  }
  // What waits is dropped, and whoever waits for the writer is let go.
  std::lock_guard lock(mutex_);
  waiting_.reset();
  busy_ = false;
  idle_.notify_all();
}

}  // namespace library_file
