#pragma once

// The cover-art cache directory. Set once during start-up, read-only afterwards.

#include <string>
#include <string_view>

namespace cache {

// Always ends in "/".
extern std::string CACHE_DIR;

// Stores the directory, with "/" appended where missing.
void SetCacheDir(std::string_view path);

}  // namespace cache
