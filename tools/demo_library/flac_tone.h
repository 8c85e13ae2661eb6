#pragma once

// Writes a song of one steady sine tone as a FLAC file: mono, 44.1 kHz, 16-bit, every
// frame stored verbatim. Uncompressed frames keep the encoder a page long and need no codec
// library, at the price of files as large as their PCM (about 88 kB a second); the demo's
// songs are a few seconds each.
//
// Plain functions, safe to call from any thread. The file holds only STREAMINFO and the
// audio; tags and pictures are added afterwards by a tag library.

#include <cstdint>
#include <filesystem>
#include <vector>

#include "core/error.h"

namespace demo {

inline constexpr int kSampleRate = 44'100;

struct Tone {
  double frequency = 440.0;  // Hz
  double seconds = 10.0;
};

// The 16-bit samples of `tone`: a quiet sine (about -18 dBFS, so that a demo never
// startles anyone) with short fades at both ends, so that songs start and stop without a
// click.
std::vector<std::int16_t> ToneSamples(const Tone& tone);

// Writes `tone` to `file`, replacing it.
core::Result<void> WriteToneFlac(const std::filesystem::path& file, const Tone& tone);

}  // namespace demo
