#pragma once

// Whole-file reads for the configuration files, which are small and read once.

#include <string>

#include "core/error.h"

namespace config {

// The file's bytes; on failure "open <path>: <system's text>" (or "read ...").
core::Result<std::string> ReadWholeFile(const std::string& path);

}  // namespace config
