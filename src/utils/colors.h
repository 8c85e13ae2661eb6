#pragma once

// Coloured console output, for the messages printed before the screen takes over.

#include <string>
#include <string_view>
#include <unordered_map>

namespace utils {

// Colour name ("RED", "GREEN", "RESET", ...) to the escape sequence that selects it.
extern const std::unordered_map<std::string, std::string> COLORS;

// Writes COLORS[color], then text, then the reset sequence to standard output, with no
// line feed added. An unknown colour name contributes nothing.
void Print(std::string_view color, std::string_view text);

// The same text as Print writes, for tests and for other streams.
std::string Colored(std::string_view color, std::string_view text);

}  // namespace utils
