#include "config/value.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>
#include <system_error>

namespace config {
namespace {

constexpr std::string_view kBlanks = " \t\r\n\f\v";

std::string_view Trim(std::string_view s) {
  auto first = s.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  auto last = s.find_last_not_of(kBlanks);
  return s.substr(first, last - first + 1);
}

// The whole of `text` (surrounding blanks aside) as a number of type T, or nothing. A
// leading "+" is accepted as people write it, which from_chars alone does not.
template <typename T>
bool ParseWhole(std::string_view text, T& out) {
  text = Trim(text);
  if (text.size() > 1 && text.front() == '+' && text[1] != '-') text.remove_prefix(1);
  if (text.empty()) return false;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size();
}

// Truncates toward zero; NaN and values outside the range have no integer and read as 0.
std::int64_t DoubleToInt(double d) {
  constexpr double kLimit = 9223372036854775808.0;  // 2^63
  if (!std::isfinite(d) || d >= kLimit || d < -kLimit) return 0;
  return static_cast<std::int64_t>(d);
}

// The shortest text that reads back as the same double: -1.5 stays "-1.5", not
// "-1.500000".
std::string DoubleToString(double d) {
  char buf[32];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, d);
  if (ec != std::errc()) return {};
  return std::string(buf, end);
}

}  // namespace

std::int64_t Value::AsInt() const {
  if (auto* i = std::get_if<std::int64_t>(&data)) return *i;
  if (auto* d = std::get_if<double>(&data)) return DoubleToInt(*d);
  if (auto* b = std::get_if<bool>(&data)) return *b ? 1 : 0;
  if (auto* s = std::get_if<std::string>(&data)) {
    std::int64_t i = 0;
    if (ParseWhole(*s, i)) return i;
    // "12.0" or "1e3" are numbers too; they read as an integer the way a float would.
    double d = 0;
    if (ParseWhole(*s, d)) return DoubleToInt(d);
  }
  return 0;
}

double Value::AsFloat() const {
  if (auto* d = std::get_if<double>(&data)) return *d;
  if (auto* i = std::get_if<std::int64_t>(&data)) return static_cast<double>(*i);
  if (auto* b = std::get_if<bool>(&data)) return *b ? 1.0 : 0.0;
  if (auto* s = std::get_if<std::string>(&data)) {
    double d = 0;
    if (ParseWhole(*s, d)) return d;
  }
  return 0.0;
}

std::string Value::AsString() const {
  if (auto* s = std::get_if<std::string>(&data)) return *s;
  if (auto* i = std::get_if<std::int64_t>(&data)) return std::to_string(*i);
  if (auto* d = std::get_if<double>(&data)) return DoubleToString(*d);
  if (auto* b = std::get_if<bool>(&data)) return *b ? "true" : "false";
  return {};
}

bool Value::AsBool() const {
  if (auto* b = std::get_if<bool>(&data)) return *b;
  if (auto* s = std::get_if<std::string>(&data)) {
    std::string word(Trim(*s));
    for (char& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (word == "true" || word == "yes" || word == "on") return true;
    if (word == "false" || word == "no" || word == "off") return false;
  }
  return AsInt() != 0;
}

std::vector<std::string> Value::AsStringList() const {
  std::vector<std::string> out;
  if (auto* list = std::get_if<List>(&data)) {
    out.reserve(list->size());
    for (const Value& item : *list) out.push_back(item.AsString());
    return out;
  }
  if (auto* s = std::get_if<std::string>(&data)) {
    std::string_view rest = *s;
    while (true) {
      auto first = rest.find_first_not_of(kBlanks);
      if (first == std::string_view::npos) break;
      rest.remove_prefix(first);
      auto end = rest.find_first_of(kBlanks);
      out.emplace_back(rest.substr(0, end));
      if (end == std::string_view::npos) break;
      rest.remove_prefix(end);
    }
    return out;
  }
  out.push_back(AsString());
  return out;
}

}  // namespace config
