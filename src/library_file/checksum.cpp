#include "library_file/checksum.h"

#include <bit>
#include <cstring>

namespace library_file {
namespace {

constexpr std::uint64_t kPrime1 = 0x9E3779B185EBCA87ULL;
constexpr std::uint64_t kPrime2 = 0xC2B2AE3D27D4EB4FULL;
constexpr std::uint64_t kPrime3 = 0x165667B19E3779F9ULL;

std::uint64_t Word(const std::byte* at) {
  std::uint64_t word;
  std::memcpy(&word, at, sizeof word);
  return word;
}

// Mixes one word into a lane: every bit of the word reaches every bit of the lane within a
// few rounds.
std::uint64_t Round(std::uint64_t lane, std::uint64_t word) {
  lane += word * kPrime2;
  lane = std::rotl(lane, 31);
  return lane * kPrime1;
}

std::uint64_t Avalanche(std::uint64_t h) {
  h ^= h >> 33;
  h *= kPrime2;
  h ^= h >> 29;
  h *= kPrime3;
  h ^= h >> 32;
  return h;
}

}  // namespace

std::uint64_t Checksum(std::span<const std::byte> bytes) {
  const std::byte* at = bytes.data();
  std::size_t left = bytes.size();
  // The lanes are independent, so the processor works on all four at once.
  std::uint64_t lanes[4] = {kPrime1, kPrime2, ~kPrime1, ~kPrime2};
  for (; left >= 32; at += 32, left -= 32)
    for (int k = 0; k < 4; ++k) lanes[k] = Round(lanes[k], Word(at + 8 * k));
  std::uint64_t h = std::rotl(lanes[0], 1) + std::rotl(lanes[1], 7) + std::rotl(lanes[2], 12) +
                    std::rotl(lanes[3], 18) + bytes.size();
  for (; left >= 8; at += 8, left -= 8) h = Round(h, Word(at));
  for (; left > 0; ++at, --left) h = Round(h, std::to_integer<std::uint64_t>(*at));
  return Avalanche(h);
}

}  // namespace library_file
