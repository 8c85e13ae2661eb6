#include "demo_library/flac_tone.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <numbers>
#include <span>

namespace demo {
namespace {

constexpr std::uint32_t kBlockSize = 4096;
constexpr int kBitsPerSample = 16;
constexpr double kAmplitude = 0.125;  // of full scale: about -18 dBFS
constexpr double kFadeSeconds = 0.02;

// Packs fields of any width, most significant bit first, as FLAC lays them out.
class BitWriter {
 public:
  void Put(std::uint64_t value, int bits) {
    for (int i = bits - 1; i >= 0; --i) {
      if (free_ == 0) {
        bytes_.push_back(0);
        free_ = 8;
      }
      --free_;
      bytes_.back() |= static_cast<std::uint8_t>(((value >> i) & 1u) << free_);
    }
  }
  // Whole bytes only: every field put so far must have filled its last byte.
  std::vector<std::uint8_t>& Bytes() { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
  int free_ = 0;  // unused bits in the last byte
};

std::uint8_t Crc8(std::span<const std::uint8_t> data) {
  std::uint8_t crc = 0;
  for (std::uint8_t byte : data) {
    crc ^= byte;
    for (int i = 0; i < 8; ++i)
      crc = static_cast<std::uint8_t>((crc & 0x80) ? (crc << 1) ^ 0x07 : crc << 1);
  }
  return crc;
}

std::uint16_t Crc16(std::span<const std::uint8_t> data) {
  std::uint16_t crc = 0;
  for (std::uint8_t byte : data) {
    crc ^= static_cast<std::uint16_t>(byte << 8);
    for (int i = 0; i < 8; ++i)
      crc = static_cast<std::uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x8005 : crc << 1);
  }
  return crc;
}

// Frame numbers are coded like UTF-8 (extended to 36 bits; ours stay far below 31).
void PutFrameNumber(std::vector<std::uint8_t>& out, std::uint32_t n) {
  if (n < 0x80) {
    out.push_back(static_cast<std::uint8_t>(n));
    return;
  }
  const int extra = n < 0x800 ? 1 : n < 0x10000 ? 2 : n < 0x200000 ? 3 : n < 0x4000000 ? 4 : 5;
  const auto lead = static_cast<std::uint8_t>((0xFFu << (7 - extra)) & 0xFFu);
  out.push_back(static_cast<std::uint8_t>(lead | (n >> (6 * extra))));
  for (int i = extra - 1; i >= 0; --i)
    out.push_back(static_cast<std::uint8_t>(0x80u | ((n >> (6 * i)) & 0x3Fu)));
}

std::vector<std::uint8_t> StreamInfo(std::uint64_t totalSamples) {
  BitWriter w;
  w.Put(1, 1);  // the last metadata block: the tag library inserts its blocks before it
  w.Put(0, 7);  // STREAMINFO
  w.Put(34, 24);
  w.Put(kBlockSize, 16);  // smallest block (the last one may be shorter still)
  w.Put(kBlockSize, 16);  // largest block
  w.Put(0, 24);           // frame sizes: unknown
  w.Put(0, 24);
  w.Put(kSampleRate, 20);
  w.Put(0, 3);  // one channel
  w.Put(kBitsPerSample - 1, 5);
  w.Put(totalSamples, 36);
  w.Put(0, 64);  // MD5 of the audio: zero means "not computed"
  w.Put(0, 64);
  return std::move(w.Bytes());
}

// One frame of up to kBlockSize samples: header with its CRC-8, a single VERBATIM subframe,
// and the CRC-16 of everything before it.
void AppendFrame(std::vector<std::uint8_t>& out, std::uint32_t frameNumber,
                 std::span<const std::int16_t> samples) {
  const std::size_t start = out.size();
  const bool fullBlock = samples.size() == kBlockSize;
  out.push_back(0xFF);  // sync code, then fixed-size blocking
  out.push_back(0xF8);
  // Block size 4096, or "16-bit size follows"; sample rate 44.1 kHz.
  out.push_back(fullBlock ? 0xC9 : 0x79);
  out.push_back(0x08);  // mono, 16 bits per sample
  PutFrameNumber(out, frameNumber);
  if (!fullBlock) {
    const auto last = static_cast<std::uint16_t>(samples.size() - 1);
    out.push_back(static_cast<std::uint8_t>(last >> 8));
    out.push_back(static_cast<std::uint8_t>(last & 0xFF));
  }
  out.push_back(Crc8(std::span(out).subspan(start)));
  out.push_back(0x02);  // VERBATIM subframe, no wasted bits
  for (std::int16_t sample : samples) {
    const auto bits = static_cast<std::uint16_t>(sample);
    out.push_back(static_cast<std::uint8_t>(bits >> 8));
    out.push_back(static_cast<std::uint8_t>(bits & 0xFF));
  }
  const std::uint16_t crc = Crc16(std::span(out).subspan(start));
  out.push_back(static_cast<std::uint8_t>(crc >> 8));
  out.push_back(static_cast<std::uint8_t>(crc & 0xFF));
}

}  // namespace

std::vector<std::int16_t> ToneSamples(const Tone& tone) {
  const auto count = static_cast<std::size_t>(std::lround(tone.seconds * kSampleRate));
  const double fade = kFadeSeconds * kSampleRate;
  std::vector<std::int16_t> samples(count);
  for (std::size_t i = 0; i < count; ++i) {
    const double edge = static_cast<double>(std::min(i, count - 1 - i));
    const double envelope = std::min(1.0, edge / fade);
    const double phase = 2.0 * std::numbers::pi * tone.frequency * static_cast<double>(i) /
                         static_cast<double>(kSampleRate);
    samples[i] =
        static_cast<std::int16_t>(std::lround(32767.0 * kAmplitude * envelope * std::sin(phase)));
  }
  return samples;
}

core::Result<void> WriteToneFlac(const std::filesystem::path& file, const Tone& tone) {
  const std::vector<std::int16_t> samples = ToneSamples(tone);
  if (samples.empty()) return core::Fail("a song needs at least one sample: " + file.string());

  std::vector<std::uint8_t> bytes{'f', 'L', 'a', 'C'};
  const std::vector<std::uint8_t> info = StreamInfo(samples.size());
  bytes.insert(bytes.end(), info.begin(), info.end());
  bytes.reserve(bytes.size() + samples.size() * 2 + (samples.size() / kBlockSize + 1) * 32);
  std::uint32_t frameNumber = 0;
  for (std::size_t at = 0; at < samples.size(); at += kBlockSize, ++frameNumber) {
    const std::size_t n = std::min<std::size_t>(kBlockSize, samples.size() - at);
    AppendFrame(bytes, frameNumber, std::span(samples).subspan(at, n));
  }

  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out.flush()) return core::Fail("cannot write " + file.string());
  return {};
}

}  // namespace demo
