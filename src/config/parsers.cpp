/*
 * Turns JSON, TOML, YAML and INI text into the same flat Entries list the hand-written readers
 * produce, and ByExtension picks among all seven readers by file extension. Each library format is
 * first parsed into its library's document tree. A Flatten function then walks the top-level
 * object recursively, joining nested keys with "." and turning each leaf into a Value through the
 * matching Value function; lists keep their items, but an object inside a list becomes empty text.
 * Library exceptions become errors, and every recursive step counts depth against kMaxDepth.
 * LineError, used by the other readers too, is defined here.
 */
#include "config/parsers.h"

#include <ini.h>
#include <yaml-cpp/yaml.h>

#include <toml++/toml.h>
#include <limits>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>

namespace config::parse {
namespace {

// Deeper nesting than any real settings file has; the converters below recurse, and a YAML
// alias may even refer back to its own anchor.
constexpr int kMaxDepth = 64;

// Top-level keys get no leading dot: Join("", "mpd") is "mpd", Join("mpd", "port") is "mpd.port".
std::string Join(const std::string& prefix, std::string_view key) {
  return prefix.empty() ? std::string(key) : prefix + "." + std::string(key);
}

// The text repeats the 64 of kMaxDepth, so the two are changed together.
core::Error TooDeep() {
  return core::Error{"nesting deeper than 64 levels"};
}

// ---- JSON ----

core::Result<Value> JsonValue(const nlohmann::json& j, int depth) {
  // Each array level and each leaf adds one to depth, so deep lists count toward the same limit as
  // deep objects.
  if (depth > kMaxDepth) return std::unexpected(TooDeep());
  switch (j.type()) {
    case nlohmann::json::value_t::string:
      return Value{j.get<std::string>()};
    case nlohmann::json::value_t::boolean:
      return Value{j.get<bool>()};
    case nlohmann::json::value_t::number_integer:
      return Value{j.get<std::int64_t>()};
    // Values up to INT64_MAX stay integers; a larger one such as 18446744073709551615 fits no
    // int64 and is kept as a double.
    case nlohmann::json::value_t::number_unsigned: {
      auto u = j.get<std::uint64_t>();
      if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        return Value{static_cast<std::int64_t>(u)};
      return Value{static_cast<double>(u)};
    }
    case nlohmann::json::value_t::number_float:
      return Value{j.get<double>()};
    case nlohmann::json::value_t::array: {
      List list;
      for (const auto& item : j) {
        auto v = JsonValue(item, depth + 1);
        if (!v) return v;
        list.push_back(std::move(*v));
      }
      return Value{std::move(list)};
    }
    default:  // null, and an object inside a list, which has no flat name: empty text
      return Value{std::string()};
  }
}

// An object recurses with the longer prefix instead of making an entry: {"mpd":{"port":6600}}
// gives "mpd.port" = 6600, and an empty object gives no entry at all. nlohmann::json keeps object
// keys in sorted order, so entries come out sorted by key rather than in file order.
core::Result<void> FlattenJson(const nlohmann::json& object, const std::string& prefix, int depth,
                               Entries& out) {
  if (depth > kMaxDepth) return std::unexpected(TooDeep());
  for (const auto& [key, value] : object.items()) {
    std::string name = Join(prefix, key);
    if (value.is_object()) {
      if (auto r = FlattenJson(value, name, depth + 1, out); !r) return r;
      continue;
    }
    auto v = JsonValue(value, depth + 1);
    if (!v) return std::unexpected(v.error());
    out.emplace_back(std::move(name), std::move(*v));
  }
  return {};
}

// ---- TOML ----

core::Result<Value> TomlValue(const toml::node& node, int depth) {
  // The checks run in order and return on the first node type that matches; an integer node yields
  // toml++'s 64-bit integer.
  if (depth > kMaxDepth) return std::unexpected(TooDeep());
  if (auto* s = node.as_string()) return Value{s->get()};
  if (auto* i = node.as_integer()) return Value{i->get()};
  if (auto* d = node.as_floating_point()) return Value{d->get()};
  if (auto* b = node.as_boolean()) return Value{b->get()};
  if (auto* array = node.as_array()) {
    List list;
    for (const toml::node& item : *array) {
      auto v = TomlValue(item, depth + 1);
      if (!v) return v;
      list.push_back(std::move(*v));
    }
    return Value{std::move(list)};
  }
  if (node.is_table()) return Value{std::string()};  // a table inside an array
  // Dates and times keep the text TOML writes them in.
  std::ostringstream text;
  // Exactly one of these three matches a date, time or date-time node, and toml++'s stream
  // operators write it in TOML's own form.
  if (auto* date = node.as_date()) text << *date;
  if (auto* time = node.as_time()) text << *time;
  if (auto* dateTime = node.as_date_time()) text << *dateTime;
  return Value{text.str()};
}

// Sub-tables recurse like JSON objects, so [mpd] with port = 6600, and mpd.port = 6600 alike, give
// "mpd.port".
core::Result<void> FlattenToml(const toml::table& table, const std::string& prefix, int depth,
                               Entries& out) {
  if (depth > kMaxDepth) return std::unexpected(TooDeep());
  for (const auto& [key, node] : table) {
    std::string name = Join(prefix, key.str());
    if (auto* sub = node.as_table()) {
      if (auto r = FlattenToml(*sub, name, depth + 1, out); !r) return r;
      continue;
    }
    auto v = TomlValue(node, depth + 1);
    if (!v) return std::unexpected(v.error());
    out.emplace_back(std::move(name), std::move(*v));
  }
  return {};
}

// ---- YAML ----

// Scalars stay text: the lookups convert "6600" or "1.5" on demand, and the file's own
// spelling is what a text lookup should see.
core::Result<Value> YamlValue(const YAML::Node& node, int depth) {
  if (depth > kMaxDepth) return std::unexpected(TooDeep());
  if (node.IsScalar()) return Value{node.Scalar()};
  if (node.IsSequence()) {
    List list;
    for (const YAML::Node& item : node) {
      auto v = YamlValue(item, depth + 1);
      if (!v) return v;
      list.push_back(std::move(*v));
    }
    return Value{std::move(list)};
  }
  return Value{std::string()};  // null, or a mapping inside a list
}

core::Result<void> FlattenYaml(const YAML::Node& map, const std::string& prefix, int depth,
                               Entries& out) {
  // The depth check also ends a walk through an alias that refers back to its own anchor, which
  // would otherwise never finish.
  if (depth > kMaxDepth) return std::unexpected(TooDeep());
  for (const auto& entry : map) {
    if (!entry.first.IsScalar()) {
      // yaml-cpp counts mark lines from zero, hence the +1; a sequence or mapping used as a key is
      // rejected rather than turned into a name.
      return core::Fail(LineError(entry.first.Mark().line + 1, "a key must be plain text").message);
    }
    std::string name = Join(prefix, entry.first.Scalar());
    if (entry.second.IsMap()) {
      if (auto r = FlattenYaml(entry.second, name, depth + 1, out); !r) return r;
      continue;
    }
    auto v = YamlValue(entry.second, depth + 1);
    if (!v) return std::unexpected(v.error());
    out.emplace_back(std::move(name), std::move(*v));
  }
  return {};
}

// ---- INI ----

struct IniState {
  Entries entries;
};

// inih calls this once per name/value pair, in file order. A non-empty section gives
// "section.name", while pairs before any section keep the bare name; a null value becomes empty
// text. Returning 1 tells inih the pair was accepted. A repeated name is appended again, not
// rejected.
int OnIniEntry(void* user, const char* section, const char* name, const char* value) {
  auto* state = static_cast<IniState*>(user);
  std::string key = section && *section ? std::string(section) + "." + name : std::string(name);
  state->entries.emplace_back(std::move(key), Value{std::string(value ? value : "")});
  return 1;
}

// The library's switches are process-wide; set them once. Lines may be long (a long list
// of key names), and an indented line is an error rather than a silent continuation of the
// previous value.
void ConfigureInih() {
  static std::once_flag once;
  std::call_once(once, [] {
    ini_allow_multiline = false;
    ini_use_stack = false;
    ini_allow_realloc = true;
    ini_max_line = 1 << 16;
  });
}

}  // namespace

core::Error LineError(int line, std::string_view what) {
  return core::Error{"line " + std::to_string(line) + ": " + std::string(what)};
}

core::Result<Entries> Json(std::string_view content) {
  try {
    auto root = nlohmann::json::parse(content);
    // A document whose top level is an array or a scalar has no names to flatten, so it is
    // refused.
    if (!root.is_object()) return core::Fail("the top level must be an object");
    Entries out;
    if (auto r = FlattenJson(root, "", 0, out); !r) return std::unexpected(r.error());
    return out;
  } catch (const std::exception& e) {
    return core::Fail(e.what());
  }
}

core::Result<Entries> Toml(std::string_view content) {
  try {
    toml::table root = toml::parse(content);
    Entries out;
    if (auto r = FlattenToml(root, "", 0, out); !r) return std::unexpected(r.error());
    return out;
  } catch (const toml::parse_error& e) {
    // toml++ reports where the failing text begins; that line number goes in front of the
    // library's description.
    return std::unexpected(LineError(static_cast<int>(e.source().begin.line), e.description()));
  } catch (const std::exception& e) {
    return core::Fail(e.what());
  }
}

core::Result<Entries> Yaml(std::string_view content) {
  try {
    YAML::Node root = YAML::Load(std::string(content));
    Entries out;
    // An empty or comment-only file loads as a null node and yields no settings rather than an
    // error.
    if (root.IsNull()) return out;  // an empty document sets nothing
    if (!root.IsMap()) return core::Fail("the top level must be a mapping");
    if (auto r = FlattenYaml(root, "", 0, out); !r) return std::unexpected(r.error());
    return out;
  } catch (const std::exception& e) {
    // yaml-cpp's own text already names the line and column.
    return core::Fail(e.what());
  }
}

core::Result<Entries> Ini(std::string_view content) {
  // The library reads a C string: a NUL would silently end the file early.
  if (auto nul = content.find('\0'); nul != std::string_view::npos) {
    int line = 1;
    for (std::size_t i = 0; i < nul; ++i) line += content[i] == '\n';
    return std::unexpected(LineError(line, "NUL character"));
  }
  ConfigureInih();
  IniState state;
  std::string text(content);
  // inih returns 0 on success, the first bad line's number when a line cannot be read, and a
  // negative code otherwise, which is reported as lack of memory.
  int rc = ini_parse_string(text.c_str(), OnIniEntry, &state);
  if (rc > 0) return std::unexpected(LineError(rc, "expected 'name = value' or '[section]'"));
  if (rc < 0) return core::Fail("out of memory");
  return std::move(state.entries);
}

// The extension is given without its dot and compared exactly, so "JSON" or ".json" falls through
// to "unsupported format".
core::Result<Entries> ByExtension(std::string_view extension, std::string_view content) {
  if (extension == "json") return Json(content);
  if (extension == "toml") return Toml(content);
  if (extension == "yaml" || extension == "yml") return Yaml(content);
  if (extension == "properties" || extension == "props" || extension == "prop")
    return Properties(content);
  if (extension == "hcl" || extension == "tfvars") return Hcl(content);
  if (extension == "dotenv" || extension == "env") return Dotenv(content);
  if (extension == "ini") return Ini(content);
  return core::Fail("unsupported format: " + std::string(extension));
}

}  // namespace config::parse
