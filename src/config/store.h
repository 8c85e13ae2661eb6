#pragma once

// The configuration store: built-in defaults plus the values of one configuration file.
//
// Keys are matched without regard to letter case. Nested tables and sections are reached
// with dotted keys ("section.key"). Filled on the main thread during start-up and only read
// afterwards, from any thread, without locks.

#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "config/value.h"
#include "core/error.h"

namespace config {

// The extensions tried, in this order, after the base name; the first file that exists is
// read in the format its extension names.
inline constexpr std::string_view kExtensions[] = {"json",       "toml",   "yaml", "yml",
                                                   "properties", "props",  "prop", "hcl",
                                                   "tfvars",     "dotenv", "env",  "ini"};

class Store {
 public:
  void SetDefault(std::string_view key, Value value);

  // Finds "<baseName>.<ext>" in `directory` and reads it. On any failure (no file,
  // unreadable, unparsable) the store keeps only its defaults and the error says why.
  core::Result<void> ReadFile(const std::filesystem::path& directory, std::string_view baseName);

  // Parses `content` in the format named by `extension` (one of kExtensions) and replaces
  // the file values with it; on failure nothing changes.
  core::Result<void> ReadContent(std::string_view extension, std::string_view content);

  // A file value wins over the default, an explicitly empty one too. Unknown keys read as
  // empty text, 0 or an empty list.
  std::string GetString(std::string_view key) const;
  std::int64_t GetInt(std::string_view key) const;
  double GetFloat(std::string_view key) const;
  std::vector<std::string> GetStringList(std::string_view key) const;
  bool GetBool(std::string_view key) const;
  bool IsSet(std::string_view key) const;
  // Whether the file gave the key a value, an empty one included (a default does not count).
  bool InFile(std::string_view key) const;

 private:
  const Value* Find(std::string_view key) const;

  std::unordered_map<std::string, Value> defaults_;  // keys in lower case
  std::unordered_map<std::string, Value> values_;
};

}  // namespace config
