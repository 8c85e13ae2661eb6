#include "support/silent_wav.h"

#include <cstdint>
#include <fstream>
#include <string_view>

namespace testsupport {
namespace {

void Put16(std::string& out, std::uint16_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>(v >> 8);
}

void Put32(std::string& out, std::uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>((v >> shift) & 0xFF);
}

// One RIFF chunk: its id, its size and its data, padded to an even length as RIFF asks.
std::string Chunk(std::string_view id, std::string_view data) {
  std::string out(id);
  Put32(out, static_cast<std::uint32_t>(data.size()));
  out += data;
  if (data.size() % 2 != 0) out += '\0';
  return out;
}

}  // namespace

core::Result<void> WriteSilentWav(const std::filesystem::path& path, int seconds,
                                  const WavTags& tags) {
  constexpr std::uint32_t kRate = 8000;
  std::string format;
  Put16(format, 1);      // PCM
  Put16(format, 1);      // mono
  Put32(format, kRate);  // samples per second
  Put32(format, kRate);  // bytes per second
  Put16(format, 1);      // bytes per frame
  Put16(format, 8);      // bits per sample

  std::string info = "INFO";
  // Each text ends with a NUL, as readers of INFO chunks expect.
  if (!tags.title.empty()) info += Chunk("INAM", tags.title + '\0');
  if (!tags.artist.empty()) info += Chunk("IART", tags.artist + '\0');
  if (!tags.album.empty()) info += Chunk("IPRD", tags.album + '\0');

  // Unsigned 8-bit samples: 128 is silence.
  const std::string samples(static_cast<std::size_t>(seconds) * kRate, '\x80');
  std::string body = "WAVE" + Chunk("fmt ", format);
  if (info.size() > 4) body += Chunk("LIST", info);
  body += Chunk("data", samples);

  std::filesystem::create_directories(path.parent_path());
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << Chunk("RIFF", body);
  if (!file.flush()) return core::Fail("cannot write " + path.string());
  return {};
}

}  // namespace testsupport
