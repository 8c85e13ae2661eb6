#include "config/key_words.h"

#include <algorithm>

#include "config/key_map.h"

namespace config {
namespace {

// Every command with a built-in key is described.
constexpr bool BuiltInKeysHaveWords() {
  for (const KeyBinding& binding : BUILT_IN_KEYS)
    if (!HasWords(binding.command)) return false;
  return true;
}
static_assert(BuiltInKeysHaveWords());

// Where a key of `command` goes in its line: its built-in keys first, in the order they are
// made, then configured ones by code.
std::int64_t KeyRank(std::int32_t code, std::string_view command) {
  for (std::size_t i = 0; i < BUILT_IN_KEYS.size(); ++i)
    if (BUILT_IN_KEYS[i].code == code && BUILT_IN_KEYS[i].command == command)
      return static_cast<std::int64_t>(i);
  return static_cast<std::int64_t>(BUILT_IN_KEYS.size()) + code;
}

// The keys the map gives `command`, joined as the help shows them; empty when it has none.
std::string KeysOf(const std::unordered_map<std::int32_t, std::string>& keyMap,
                   std::string_view command) {
  std::vector<std::int32_t> codes;
  for (const auto& [code, name] : keyMap)
    if (name == command) codes.push_back(code);
  std::ranges::sort(codes, {}, [command](std::int32_t code) { return KeyRank(code, command); });
  std::string keys;
  for (const std::int32_t code : codes) {
    if (!keys.empty()) keys += ", ";
    keys += KeyName(code);
  }
  return keys;
}

}  // namespace

std::string_view GroupTitle(KeyGroup group) {
  switch (group) {
    case KeyGroup::kPlayback:
      return "Playback";
    case KeyGroup::kMoving:
      return "Moving around";
    case KeyGroup::kViews:
      return "Views";
    case KeyGroup::kSearch:
      return "Search and filter";
    case KeyGroup::kQueue:
      return "Queue and playlists";
    case KeyGroup::kMouse:
      return "Mouse";
  }
  return "";
}

std::string KeyName(std::int32_t code) {
  switch (code) {
    case 9:
      return "Tab";
    case 13:
      return "Enter";
    case 27:
      return "Escape";
    case 32:
      return "Space";
    case kF1Code:
      return "F1";
    default:
      break;
  }
  // Only names the configuration can give reach here: printable ASCII.
  if (code > 32 && code < 127) return std::string(1, static_cast<char>(code));
  return "#" + std::to_string(code);
}

std::vector<KeyHelpGroup> DescribeKeys(const std::unordered_map<std::int32_t, std::string>& keyMap,
                                       bool mouse) {
  std::vector<KeyHelpGroup> groups;
  for (const KeyGroup group : {KeyGroup::kPlayback, KeyGroup::kMoving, KeyGroup::kViews,
                               KeyGroup::kSearch, KeyGroup::kQueue, KeyGroup::kMouse}) {
    if (group == KeyGroup::kMouse && !mouse) continue;
    KeyHelpGroup help{GroupTitle(group), {}};
    for (const KeyWords& entry : KEY_WORDS) {
      if (entry.group != group) continue;
      std::string keys =
          entry.command.empty() ? std::string(entry.keys) : KeysOf(keyMap, entry.command);
      if (!keys.empty()) help.lines.push_back({std::move(keys), entry.words});
    }
    if (!help.lines.empty()) groups.push_back(std::move(help));
  }
  return groups;
}

}  // namespace config
