#pragma once

// Whole-file reads for the configuration files, which are small and read once.

#include <cstddef>
#include <string>

#include "core/error.h"

namespace config {

// The most a configuration file may hold.
inline constexpr std::size_t kMaxConfigBytes = 1024 * 1024;

// The bytes of the regular file at `path`, of at most kMaxConfigBytes. Anything else fails
// like a missing file: a FIFO (which would wait for a writer for ever), a device (/dev/zero
// never ends), a directory, a larger file. On failure "open <path>: <system's text>", or
// "read ...", "<path>: not a regular file", "<path>: larger than ... bytes".
core::Result<std::string> ReadWholeFile(const std::string& path);

}  // namespace config
