/*
 * Maps colour names to terminal escape sequences in a table built once at startup. Colored wraps
 * text in a colour and the reset sequence, and Print writes that string to stdout.
 */
#include "utils/colors.h"

#include <cstdio>

namespace utils {

// The map is filled by an immediately invoked lambda so that it can stay const, and the reserve
// matches its nine entries.
const std::unordered_map<std::string, std::string> COLORS = [] {
  std::unordered_map<std::string, std::string> colors;
  colors.reserve(9);
  colors.emplace("RESET", "\x1b[0m");
  colors.emplace("RED", "\x1b[31m");
  colors.emplace("GREEN", "\x1b[32m");
  colors.emplace("YELLOW", "\x1b[33m");
  colors.emplace("BLUE", "\x1b[34m");
  colors.emplace("PURPLE", "\x1b[35m");
  colors.emplace("CYAN", "\x1b[36m");
  colors.emplace("GRAY", "\x1b[37m");
  colors.emplace("WHITE", "\x1b[97m");
  return colors;
}();

std::string Colored(std::string_view color, std::string_view text) {
  std::string out;
  // The lookup needs a std::string key, so the view is copied. An unknown name adds no prefix, but
  // the reset is still appended.
  if (auto it = COLORS.find(std::string(color)); it != COLORS.end()) out += it->second;
  out += text;
  out += COLORS.at("RESET");
  return out;
}

void Print(std::string_view color, std::string_view text) {
  std::string out = Colored(color, text);
  std::fwrite(out.data(), 1, out.size(), stdout);
  // The lines must stand before anything the failure path writes to stderr.
  std::fflush(stdout);
}

}  // namespace utils
