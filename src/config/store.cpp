#include "config/store.h"

#include <system_error>

#include "config/parsers.h"
#include "config/read_file.h"

namespace config {
namespace {

// Keys are compared in ASCII lower case; other bytes stay as written.
std::string Lower(std::string_view key) {
  std::string out(key);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

}  // namespace

void Store::SetDefault(std::string_view key, Value value) {
  defaults_.insert_or_assign(Lower(key), std::move(value));
}

core::Result<void> Store::ReadFile(const std::filesystem::path& directory,
                                   std::string_view baseName) {
  values_.clear();
  for (std::string_view ext : kExtensions) {
    std::filesystem::path path = directory / (std::string(baseName) + "." + std::string(ext));
    std::error_code ec;
    // Anything that is there counts as found, even a directory or a file we may not read:
    // the first name that exists decides, and reading it then fails with the reason.
    if (!std::filesystem::exists(path, ec)) continue;
    auto content = ReadWholeFile(path.string());
    if (!content) return std::unexpected(content.error());
    if (auto r = ReadContent(ext, *content); !r)
      return core::Fail(path.string() + ": " + r.error().message);
    return {};
  }
  return core::Fail("no file named " + std::string(baseName) + ".<ext> in " + directory.string());
}

core::Result<void> Store::ReadContent(std::string_view extension, std::string_view content) {
  auto entries = parse::ByExtension(extension, content);
  if (!entries) return std::unexpected(entries.error());
  // Built aside and swapped in, so a failure never leaves half a file behind.
  std::unordered_map<std::string, Value> fresh;
  fresh.reserve(entries->size());
  for (auto& [key, value] : *entries) fresh.insert_or_assign(Lower(key), std::move(value));
  values_.swap(fresh);
  return {};
}

const Value* Store::Find(std::string_view key) const {
  std::string lower = Lower(key);
  if (auto it = values_.find(lower); it != values_.end()) return &it->second;
  if (auto it = defaults_.find(lower); it != defaults_.end()) return &it->second;
  return nullptr;
}

std::string Store::GetString(std::string_view key) const {
  const Value* v = Find(key);
  return v ? v->AsString() : std::string();
}

std::int64_t Store::GetInt(std::string_view key) const {
  const Value* v = Find(key);
  return v ? v->AsInt() : 0;
}

double Store::GetFloat(std::string_view key) const {
  const Value* v = Find(key);
  return v ? v->AsFloat() : 0.0;
}

std::vector<std::string> Store::GetStringList(std::string_view key) const {
  const Value* v = Find(key);
  return v ? v->AsStringList() : std::vector<std::string>();
}

bool Store::GetBool(std::string_view key) const {
  const Value* v = Find(key);
  return v ? v->AsBool() : false;
}

bool Store::IsSet(std::string_view key) const {
  return Find(key) != nullptr;
}

bool Store::InFile(std::string_view key) const {
  return values_.contains(Lower(key));
}

}  // namespace config
