#pragma once

// The least a client of mpd can do, for what mpd itself costs: send a command line and read
// bytes until the reply ends, keeping nothing but a count of its songs. It asks for the tags
// nalvo asks for, so that both receive the same replies.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "core/unique_fd.h"

namespace bench {

class RawClient {
 public:
  using Clock = std::chrono::steady_clock;

  // Connects to mpd on the loopback port; exits the program when it cannot.
  explicit RawClient(std::uint16_t port);

  struct Reply {
    std::size_t bytes = 0;
    std::size_t songs = 0;  // "file" lines
    Clock::time_point firstByte;
  };
  // Sends `line` and reads the whole reply; nothing when mpd refused it (ACK, or a hang-up,
  // after which the client connects again).
  std::optional<Reply> Ask(std::string_view line);

 private:
  void Connect();
  // Reads up to the reply's end: the greeting's line, "OK", an "ACK" line, or a hang-up.
  std::optional<Reply> Read(bool greeting);

  std::uint16_t port_;
  core::UniqueFd fd_;
  std::vector<char> buffer_ = std::vector<char>(1 << 20);
};

}  // namespace bench
