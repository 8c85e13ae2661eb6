/*
 * Builds the key tables and turns key names from the configuration file into character codes.
 * BuildKeyTables fills SPECIAL_KEYS and resets KEY_MAP to the built-in bindings. GenerateKeyMap
 * then lays configured bindings over them, resolving each name through GetAsciiValue, which reads
 * SPECIAL_KEYS, so BuildKeyTables must run first. A compile-time check keeps BUILT_IN_KEYS free of
 * repeated codes and of j, k, g and G.
 */
#include "config/key_map.h"

#include "config/config.h"

namespace config {

std::unordered_map<std::string, std::int32_t> SPECIAL_KEYS;
std::unordered_map<std::int32_t, std::string> KEY_MAP;

namespace {

// The number of characters (code points) in UTF-8 text; a byte that starts no valid
// sequence counts as one character of its own.
std::size_t CodePoints(std::string_view s) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < s.size(); ++count) {
    auto b = static_cast<unsigned char>(s[i]);
    // The lead byte gives the sequence length: 0xC3 (110xxxxx) gives 2 and 0xE2 (1110xxxx) gives
    // 3. A stray continuation byte or an invalid lead byte counts as a one-byte character.
    std::size_t len = b < 0x80           ? 1
                      : (b >> 5) == 0x6  ? 2
                      : (b >> 4) == 0xE  ? 3
                      : (b >> 3) == 0x1E ? 4
                                         : 1;
    std::size_t k = 1;
    // Only following continuation bytes (10xxxxxx) are taken, so "\xC3a" counts as two characters.
    // i always moves on by at least one byte, so the loop ends.
    while (k < len && i + k < s.size() && (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80)
      ++k;
    i += k;
  }
  return count;
}

bool IsAsciiLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Every built-in key runs one command only, and none takes a key the main table moves with.
constexpr bool BuiltInKeysAreDistinct() {
  for (std::size_t i = 0; i < BUILT_IN_KEYS.size(); ++i) {
    const std::int32_t code = BUILT_IN_KEYS[i].code;
    if (code == 'j' || code == 'k' || code == 'g' || code == 'G') return false;
    for (std::size_t k = i + 1; k < BUILT_IN_KEYS.size(); ++k)
      if (BUILT_IN_KEYS[k].code == code) return false;
  }
  return true;
}
// A new built-in binding that repeats a code or takes j, k, g or G stops the build.
static_assert(BuiltInKeysAreDistinct());

}  // namespace

void BuildKeyTables() {
  // Clearing first lets Init run again without leftover entries. RETURN and ENTER both give 13.
  SPECIAL_KEYS.clear();
  SPECIAL_KEYS.reserve(19);
  for (auto [name, code] :
       std::initializer_list<std::pair<const char*, std::int32_t>>{{"TAB", 9},
                                                                   {"RETURN", 13},
                                                                   {"ENTER", 13},
                                                                   {"SPACE", 32},
                                                                   {"[", 91},
                                                                   {"]", 93},
                                                                   {"(", 40},
                                                                   {")", 41},
                                                                   {"{", 123},
                                                                   {"}", 125},
                                                                   {"<", 60},
                                                                   {">", 62},
                                                                   {"?", 63},
                                                                   {"/", 47},
                                                                   {";", 59},
                                                                   {":", 58},
                                                                   {"'", 39},
                                                                   {"\"", 34},
                                                                   {"F1", kF1Code}}) {
    SPECIAL_KEYS.emplace(name, code);
  }

  // Only the built-ins are kept here, so configured bindings from an earlier GenerateKeyMap are
  // dropped and must be applied again after this.
  KEY_MAP.clear();
  KEY_MAP.reserve(BUILT_IN_KEYS.size());
  for (const KeyBinding& binding : BUILT_IN_KEYS)
    KEY_MAP.emplace(binding.code, std::string(binding.command));
}

core::Result<std::int32_t> GetAsciiValue(std::string_view name) {
  // For example, "a" gives 97 and "[" gives 91 from SPECIAL_KEYS. "é" is one code point in two
  // bytes and is neither a letter nor in the table, so it fails with "Not Found in the range".
  // "TAB" gives 9.
  if (CodePoints(name) == 1) {
    if (name.size() == 1 && IsAsciiLetter(name[0])) return static_cast<std::int32_t>(name[0]);
    if (auto it = SPECIAL_KEYS.find(std::string(name)); it != SPECIAL_KEYS.end()) return it->second;
    return core::Fail("Not Found in the range");
  }
  if (auto it = SPECIAL_KEYS.find(std::string(name)); it != SPECIAL_KEYS.end()) return it->second;
  return core::Fail("Not Found");
}

void GenerateKeyMap(const std::vector<std::string>& commandNames) {
  // Commands are applied in the given order. insert_or_assign lets a configured key replace a
  // built-in binding, and when two commands list the same key, the later command wins. The key
  // lists come from the process-wide store that ReadConfig last filled.
  for (const std::string& command : commandNames) {
    for (const std::string& keyName : GetStringList(command)) {
      // A name that resolves to no key is skipped without a word; the rest still apply.
      if (auto code = GetAsciiValue(keyName)) KEY_MAP.insert_or_assign(*code, command);
    }
  }
}

}  // namespace config
