// The key decoder on any bytes a terminal (or a line noise) may send, split at the points
// the input's first byte names, with time passing between the pieces: it must never crash,
// and every byte must end up in a key or be dropped once the escape delay has passed, but
// for the unfinished end of what only a terminal sends (a reply, a report, a string), which
// waits for its end with no deadline.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "term/key_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t piece = 1 + data[0] % 8;
  std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  term::KeyDecoder decoder;
  std::vector<term::Event> keys;
  auto now = term::KeyDecoder::Clock::time_point{};
  while (!bytes.empty()) {
    decoder.Feed(bytes.substr(0, piece), now, keys);
    bytes.remove_prefix(std::min(piece, bytes.size()));
    // Sometimes the next piece comes late enough for the escape delay to run out.
    now += piece % 3 == 0 ? term::KeyDecoder::kEscapeDelay * 2 : std::chrono::milliseconds(1);
    decoder.Expire(now, keys);
  }
  decoder.Expire(now + term::KeyDecoder::kEscapeDelay * 2, keys);
  if (decoder.Deadline()) __builtin_trap();  // something was left waiting for ever
  return 0;
}
