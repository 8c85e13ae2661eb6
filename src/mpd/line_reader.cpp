/*
 * Keeps the socket's bytes in one ReadBuffer between begin_ and end_: Fill appends more at end_,
 * Next hands out lines from begin_ on, and TakeReply reads ahead until a reply's last line is
 * held. Reads and writes use non-blocking calls and fall back on Wait, whose poll is bounded by
 * the time limit. A read failure is kept in failed_, so later reads report it without touching the
 * socket.
 */
#include "mpd/line_reader.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace mpd {
namespace {

// Large enough that a whole-library reply takes few reads.
constexpr std::size_t kChunk = 256 * 1024;

}  // namespace

// The limit goes to poll as an int of milliseconds. A zero or negative limit becomes 1, so poll
// neither returns at once nor waits forever, and the upper bound keeps the cast within int.
LineReader::LineReader(int fd, std::chrono::milliseconds timeout, ReadBuffer buffer)
    : fd_(fd),
      timeoutMs_(static_cast<int>(std::clamp<long long>(timeout.count(), 1, 1'000'000'000))),
      buffer_(std::move(buffer)) {
  // Room for one chunk before the first read.
  buffer_.Grow(kChunk);
}

void LineReader::Push(const char* bytes, std::size_t size) {
  buffer_.Grow(end_ + size);
  std::memcpy(buffer_.Data() + end_, bytes, size);
  end_ += size;
}

ReadBuffer LineReader::TakeBuffer() {
  // With nothing held and failed_ set, Fill returns kFailed from now on without a recv.
  begin_ = end_ = scanned_ = 0;
  failed_ = Status::kFailed;
  return std::move(buffer_);
}

LineReader::Status LineReader::Next(std::string_view& line) {
  for (;;) {
    const char* start = buffer_.Data() + begin_;
    const std::size_t available = end_ - begin_;
    // The search starts scanned_ bytes past begin_, where no line feed was found earlier. A long
    // line that arrives over many reads is therefore not searched again from its start.
    if (const void* feed = std::memchr(start + scanned_, '\n', available - scanned_)) {
      const std::size_t length = static_cast<const char*>(feed) - start;
      // A line of exactly kMaxLine bytes passes; one of 4096 bytes does not.
      if (length > kMaxLine) return Status::kTooLong;
      line = std::string_view(start, length);
      begin_ += length + 1;
      scanned_ = 0;
      return Status::kLine;
    }
    // scanned_ is counted from begin_, so it stays right when FillOnce moves the unfinished line
    // to the front. An unfinished line already past the limit fails before any more is read.
    scanned_ = available;
    if (available > kMaxLine) return Status::kTooLong;
    if (const Status filled = Fill(); filled != Status::kLine) return filled;
  }
}

LineReader::Status LineReader::TakeReply(std::size_t most, bool& whole) {
  // A reply already whole needs no read.
  whole = EndsReply();
  while (!whole && end_ - begin_ < most) {
    // Doubling: a window of several MiB grown a chunk at a time would be remapped again and
    // again.
    if (end_ == buffer_.Size() && begin_ == 0) buffer_.Grow(buffer_.Size() * 2);
    if (const Status filled = Fill(); filled != Status::kLine) return filled;
    whole = EndsReply();
  }
  return Status::kLine;
}

bool LineReader::EndsReply() const {
  // Held "a: 1\nOK\n" drops its final feed, and the text after the remaining last feed is "OK".
  // With a single line, all held bytes are compared.
  if (end_ == begin_ || buffer_.Data()[end_ - 1] != '\n') return false;
  const std::string_view held(buffer_.Data() + begin_, end_ - begin_ - 1);
  const std::size_t feed = held.rfind('\n');
  const std::string_view last = feed == std::string_view::npos ? held : held.substr(feed + 1);
  return last == "OK" || last.starts_with("ACK ");
}

std::size_t LineReader::CountLines(std::string_view start) const {
  // An empty prefix counts nothing; start.front() would otherwise have no character to read.
  if (start.empty()) return 0;
  const char* const first = buffer_.Data() + begin_;
  const char* const stop = buffer_.Data() + end_;
  // Led by the first letter, far rarer than the line feeds around it: a window of several
  // MiB is counted in about half the time a search for the line feed and the text takes.
  std::size_t count = 0;
  for (const char* at = first;
       const void* found = std::memchr(at, start.front(), static_cast<std::size_t>(stop - at));) {
    const char* letter = static_cast<const char*>(found);
    // A match counts only at a line's start: at begin_, or just after a line feed. letter[-1] is
    // read only when letter lies past first.
    if ((letter == first || letter[-1] == '\n') &&
        std::string_view(letter, static_cast<std::size_t>(stop - letter)).starts_with(start))
      ++count;
    at = letter + 1;
  }
  return count;
}

LineReader::Status LineReader::Fill() {
  if (failed_ != Status::kLine) return failed_;
  const Status filled = FillOnce();
  if (filled != Status::kLine) failed_ = filled;
  return filled;
}

LineReader::Status LineReader::FillOnce() {
  // The unfinished line moves to the front, so that the rest of the buffer can take more.
  if (begin_ > 0) {
    std::memmove(buffer_.Data(), buffer_.Data() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  // A buffer filled by one unfinished line grows by a chunk, so recv always has room.
  if (end_ == buffer_.Size()) buffer_.Grow(buffer_.Size() + kChunk);
  for (;;) {
    // MSG_DONTWAIT keeps recv from blocking whatever the socket's mode. EAGAIN leads to Wait, so
    // the limit bounds each wait, not the whole read.
    const ssize_t n = ::recv(fd_, buffer_.Data() + end_, buffer_.Size() - end_, MSG_DONTWAIT);
    if (n > 0) {
      end_ += static_cast<std::size_t>(n);
      return Status::kLine;
    }
    if (n == 0) return Status::kClosed;
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) {
      errno_ = errno;
      return Status::kFailed;
    }
    if (const Status ready = Wait(POLLIN); ready != Status::kLine) return ready;
  }
}

LineReader::Status LineReader::Write(std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::send(fd_, text.data(), text.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n > 0) {
      text.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
      errno_ = errno;
      // MSG_NOSIGNAL turns a write to a hung-up peer into EPIPE instead of a signal. EPIPE and
      // ECONNRESET are reported as kClosed.
      return errno == EPIPE || errno == ECONNRESET ? Status::kClosed : Status::kFailed;
    }
    if (const Status ready = Wait(POLLOUT); ready != Status::kLine) return ready;
  }
  return Status::kLine;
}

LineReader::Status LineReader::Wait(short events) {
  pollfd pfd{fd_, events, 0};
  for (;;) {
    const int ready = ::poll(&pfd, 1, timeoutMs_);
    if (ready > 0) return Status::kLine;
    // On EINTR the poll starts again with the full limit.
    if (ready == 0) return Status::kTimeout;
    if (errno != EINTR) {
      errno_ = errno;
      return Status::kFailed;
    }
  }
}

}  // namespace mpd
