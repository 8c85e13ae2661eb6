#pragma once

// Readers of the picture sequences a program writes, for tests: each finds the first
// sequence of its kind from a position, checks that it is well formed (its framing, the
// characters its data may hold, the sizes it announces against the data it carries) and
// returns what it says. Pure functions; any thread.

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

// A picture in the APC graphics protocol: its first chunk's keys, and its chunks' payloads
// checked to be base64 (each of its own) of exactly s × v pixels of its format (f=24 or 32).
struct KittySequence {
  std::size_t start = 0;  // where its first "ESC _ G" is
  std::size_t end = 0;    // just after its last "ESC \"
  std::map<std::string, std::string> keys;
};
// The first transmission (a=T) at or after `from`; nothing when there is none or it is not
// well formed (`error` then says why, when given).
std::optional<KittySequence> FindKitty(std::string_view bytes, std::size_t from = 0,
                                       std::string* error = nullptr);

// A sixel picture: its raster size and palette (percent components), its data made only of
// sixel characters, repeats, colour selections and band moves.
struct SixelSequence {
  std::size_t start = 0;  // where its "ESC P" is
  std::size_t end = 0;
  int width = 0;
  int height = 0;
  struct Rgb {
    int r, g, b;
  };
  std::map<int, Rgb> palette;
  std::vector<int> used;  // the colours its bands select, in order
};
std::optional<SixelSequence> FindSixel(std::string_view bytes, std::size_t from = 0,
                                       std::string* error = nullptr);

// An iTerm2 inline image: its arguments and a base64 payload.
struct ItermSequence {
  std::size_t start = 0;
  std::size_t end = 0;
  std::map<std::string, std::string> arguments;
  std::size_t payloadBytes = 0;  // decoded
};
std::optional<ItermSequence> FindIterm(std::string_view bytes, std::size_t from = 0,
                                       std::string* error = nullptr);

}  // namespace testsupport
