#pragma once

// A 64-bit checksum of a file's bytes, to tell a damaged file from a whole one (a torn write,
// a flipped bit, a file cut short); not a defence against anyone forging one. Four lanes of
// 64-bit words, so that the ten or so megabytes of a large library take about a millisecond.

#include <cstdint>
#include <span>

namespace library_file {

std::uint64_t Checksum(std::span<const std::byte> bytes);

}  // namespace library_file
