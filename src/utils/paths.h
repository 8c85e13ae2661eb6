#pragma once

#include <string>
#include <string_view>

namespace utils {

// The directory name with "/" appended when it is empty or does not end in "/".
std::string CheckDirectoryFmt(std::string_view path);

}  // namespace utils
