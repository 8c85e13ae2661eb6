#pragma once

// The key tables: names the configuration file may use for keys, and the binding of
// character codes to command names.

#include <cstdint>
#include <expected>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/error.h"

namespace config {

// Key names accepted besides single letters ("TAB", "SPACE", "[" ...), to character codes.
extern std::unordered_map<std::string, std::int32_t> SPECIAL_KEYS;

// Character code (Unicode code point; Enter 13, Tab 9, Space 32) to command name.
extern std::unordered_map<std::int32_t, std::string> KEY_MAP;

// Fills SPECIAL_KEYS, then KEY_MAP with the built-in bindings. Called by Init.
void BuildKeyTables();

// One key name from the configuration file to a character code. A single character: an
// ASCII letter is its own code, else SPECIAL_KEYS or the error "Not Found in the range".
// Longer (or empty) names: SPECIAL_KEYS or the error "Not Found". Case-sensitive.
core::Result<std::int32_t> GetAsciiValue(std::string_view name);

// Adds the bindings the configuration file gives each named command (a list of key names,
// or one text of names separated by white space). Names that do not resolve are skipped.
void GenerateKeyMap(const std::vector<std::string>& commandNames);

}  // namespace config
