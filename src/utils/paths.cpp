/*
 * Ensures a directory name ends in '/', appending one when absent.
 */
#include "utils/paths.h"

namespace utils {

std::string CheckDirectoryFmt(std::string_view path) {
  std::string out(path);
  if (out.empty() || out.back() != '/') out += '/';
  return out;
}

}  // namespace utils
