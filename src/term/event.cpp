/*
 * Builds readable names for key events, such as "Ctrl+Up", "Alt+Rune[x]" or "Ctrl+C". Modifier
 * prefixes come first, in the fixed order Ctrl, Alt, Meta, Shift. Named control keys, runes,
 * remaining control codes and the named keys after kRune are then tried in turn, and anything else
 * becomes "Key[code]".
 */
#include "term/event.h"

#include <array>
#include <string_view>

#include <utf8proc.h>

namespace term {
namespace {

// kNames must list the keys in the enum's order from kRune to kF12, since the position is the
// key's distance from kRune. Codes below kRune give an empty name.
std::string_view NamedKey(Key key) {
  static constexpr auto kNames = std::to_array<std::string_view>({
      "Rune", "Up",     "Down",   "Right",   "Left", "Center", "Home", "End", "PgUp",
      "PgDn", "Insert", "Delete", "Backtab", "F1",   "F2",     "F3",   "F4",  "F5",
      "F6",   "F7",     "F8",     "F9",      "F10",  "F11",    "F12",
  });
  const auto index = static_cast<int>(key) - static_cast<int>(Key::kRune);
  if (index < 0 || index >= static_cast<int>(kNames.size())) return {};
  return kNames[static_cast<std::size_t>(index)];
}

}  // namespace

std::string KeyName(const KeyEvent& event) {
  std::string name;
  // Control codes already name their Ctrl (Ctrl+A and the like), so the prefix is added only for
  // keys from kRune upward.
  if (Has(event.mods, ModMask::kCtrl) && static_cast<int>(event.key) >= 256) name += "Ctrl+";
  if (Has(event.mods, ModMask::kAlt)) name += "Alt+";
  if (Has(event.mods, ModMask::kMeta)) name += "Meta+";
  if (Has(event.mods, ModMask::kShift)) name += "Shift+";
  const int code = static_cast<int>(event.key);
  switch (event.key) {
    case Key::kEnter:
      return name + "Enter";
    case Key::kTab:
      return name + "Tab";
    case Key::kEscape:
      return name + "Esc";
    case Key::kBackspace:
      return name + "Backspace";
    case Key::kBackspace2:
      return name + "Backspace2";
    case Key::kCtrlSpace:
      return name + "Ctrl+Space";
    case Key::kRune: {
      utf8proc_uint8_t buffer[4];
      const auto n = utf8proc_encode_char(static_cast<utf8proc_int32_t>(event.ch), buffer);
      return name + "Rune[" +
             std::string(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(n)) + "]";
    }
    default:
      break;
  }
  if (code > 0 && code < 32) {
    static constexpr std::string_view kPunct = "\\]^_";
    if (code <= 26) return name + "Ctrl+" + static_cast<char>('A' + code - 1);
    return name + "Ctrl+" + kPunct[static_cast<std::size_t>(code - 28)];
  }
  const std::string_view named = NamedKey(event.key);
  if (!named.empty()) return name + std::string(named);
  // Codes with no name, for example 200, come out as "Key[200]".
  return name + "Key[" + std::to_string(code) + "]";
}

}  // namespace term
