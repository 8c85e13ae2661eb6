#pragma once

// Reads a reply from the server's socket in large chunks and hands it out line by line: for
// the long lists (a library of 100,000 songs is a million lines), where reading through
// libmpdclient, one line and one 4 KiB buffer at a time, costs the client more than the
// server takes to send them. Also writes the command that asks for them.
//
// Borrows the socket; one thread at a time (the connection's lock holder). A line may be as
// long as libmpdclient allows, so that a song reads the same whichever way it came. The
// bytes are held in a ReadBuffer, which may come from an earlier reader and go on to a later
// one (the windows of one listing, each about as large as the last).

#include <chrono>
#include <cstddef>
#include <string_view>

#include "mpd/read_buffer.h"

namespace mpd {

class LineReader {
 public:
  // libmpdclient's limit: a line that fills its 4 KiB buffer without ending is too long.
  static constexpr std::size_t kMaxLine = 4095;

  enum class Status {
    kLine,     // a line came
    kClosed,   // the server hung up
    kTimeout,  // nothing came within the time limit
    kFailed,   // the socket failed (errno tells why)
    kTooLong,  // a line longer than kMaxLine
  };

  // `timeout` limits each wait for the socket; `buffer` (its bytes of no account) holds what
  // is read, grown as needed.
  LineReader(int fd, std::chrono::milliseconds timeout, ReadBuffer buffer = {});

  // Bytes that were read from the socket before (by libmpdclient): they come first.
  void Push(const char* bytes, std::size_t size);

  // The next line, without its line feed, in `line`; valid until the next call.
  Status Next(std::string_view& line);

  // Whether bytes beyond the last line handed out were read.
  bool Leftover() const { return begin_ != end_; }

  // Reads on without handing out lines until what is buffered ends with the last line of a
  // reply ("OK", or an "ACK"): `whole` then tells so. Stops short, `whole` false, once
  // `most` bytes are buffered; the lines are handed out by Next either way. For a window of
  // a long list, taken off the socket before it is parsed so that the next one can be asked
  // for meanwhile. The server must send nothing after that reply until it is asked again.
  Status TakeReply(std::size_t most, bool& whole);

  // How many of the buffered lines not yet handed out start with `start`.
  std::size_t CountLines(std::string_view start) const;

  // Writes `text` whole.
  Status Write(std::string_view text);

  int Errno() const { return errno_; }

  // Gives the buffer up, for a later reader; this one reads nothing more.
  ReadBuffer TakeBuffer();

 private:
  // Waits for the socket to be ready for `events` (POLLIN, POLLOUT).
  Status Wait(short events);
  // Reads more from the socket. A failure stays: later calls give it again without waiting.
  Status Fill();
  Status FillOnce();
  // Whether the buffered bytes end with a reply's last line.
  bool EndsReply() const;

  int fd_;
  int timeoutMs_;
  ReadBuffer buffer_;
  std::size_t begin_ = 0;    // the next line starts here
  std::size_t end_ = 0;      // bytes read end here
  std::size_t scanned_ = 0;  // no line feed before begin_ + scanned_
  int errno_ = 0;
  Status failed_ = Status::kLine;  // how reading failed, if it did
};

}  // namespace mpd
