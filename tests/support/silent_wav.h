#pragma once

// Long songs that a real mpd can play on its null output (the fixture songs last a fraction of
// a second): silent WAV files of any length, optionally tagged.

#include <filesystem>
#include <string>

#include "core/error.h"

namespace testsupport {

struct WavTags {
  std::string title{};
  std::string artist{};
  std::string album{};
};

// A silent WAV file (8 kHz, mono, 8-bit PCM) of `seconds`, with title, artist and album in
// its INFO chunk (left out when empty), written to `path` (directories created).
core::Result<void> WriteSilentWav(const std::filesystem::path& path, int seconds,
                                  const WavTags& tags = {});

}  // namespace testsupport
