#pragma once

// A setting's value as a configuration file wrote it: text, integer, floating-point
// number, boolean or list. Readers ask for the type they need and get the converted value.

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace config {

struct Value;
using List = std::vector<Value>;

struct Value {
  std::variant<std::string, std::int64_t, double, bool, List> data;

  // A number written as text reads as that number (a fraction truncated for AsInt), true as
  // 1; anything unconvertible reads as 0.
  std::int64_t AsInt() const;
  double AsFloat() const;
  // A number reads as its decimal digits (a float in its shortest exact form, -1.5 as
  // "-1.5"), a boolean as "true" or "false", a list as empty text.
  std::string AsString() const;
  // A boolean as itself; text as people write a switch ("true", "yes", "on", "1" and
  // "false", "no", "off", "0", in any letter case); anything else as AsInt() != 0.
  bool AsBool() const;
  // A list item by item; text split at white space.
  std::vector<std::string> AsStringList() const;

  friend bool operator==(const Value&, const Value&) = default;
};

}  // namespace config
