#pragma once

// The readers of each configuration-file format. Each turns a whole file's text into its
// settings, nested tables and sections flattened to dotted keys ("section.key"), keys in the
// case the file wrote them, in file order (a later entry for the same key wins).
//
// Pure functions of their input; any thread may call them. A malformed file is an error
// whose text names the line where the reader gave up, and no settings at all.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "config/value.h"
#include "core/error.h"

namespace config::parse {

using Entries = std::vector<std::pair<std::string, Value>>;

core::Result<Entries> Json(std::string_view content);
core::Result<Entries> Toml(std::string_view content);
core::Result<Entries> Yaml(std::string_view content);
core::Result<Entries> Ini(std::string_view content);
// Hand-written: no well-kept library exists for these three.
core::Result<Entries> Properties(std::string_view content);
core::Result<Entries> Dotenv(std::string_view content);
// Also reads .tfvars, which is the same syntax.
core::Result<Entries> Hcl(std::string_view content);

// The reader for a file extension (one of kExtensions, lower case).
core::Result<Entries> ByExtension(std::string_view extension, std::string_view content);

// Shared by the hand-written readers.

// "line N: what" — the form of every reader's error.
core::Error LineError(int line, std::string_view what);

}  // namespace config::parse
