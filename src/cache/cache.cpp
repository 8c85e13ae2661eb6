#include "cache/cache.h"

#include "utils/paths.h"

namespace cache {

std::string CACHE_DIR;

void SetCacheDir(std::string_view path) {
  CACHE_DIR = utils::CheckDirectoryFmt(path);
}

}  // namespace cache
