#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "config/value.h"

namespace {

using config::List;
using config::Value;

Value Text(const char* s) {
  return Value{std::string(s)};
}
Value Int(std::int64_t i) {
  return Value{i};
}

struct Conversion {
  const char* name;
  Value value;
  std::int64_t asInt;
  double asFloat;
  std::string asString;
};

// Every stored type read as every scalar type: numbers written as text read as numbers,
// numbers read as text give their digits, and what does not convert reads as 0 or "".
TEST(Value, ConvertsBetweenTypes) {
  const Conversion cases[] = {
      {"port as number", Int(6600), 6600, 6600.0, "6600"},
      {"negative number", Int(-42), -42, -42.0, "-42"},
      {"port as text", Text("6600"), 6600, 6600.0, "6600"},
      {"text with blanks", Text("  12\t"), 12, 12.0, "  12\t"},
      {"text with plus sign", Text("+7"), 7, 7.0, "+7"},
      {"float as text", Text("-1.5"), -1, -1.5, "-1.5"},
      {"exponent as text", Text("1e3"), 1000, 1000.0, "1e3"},
      {"float", Value{-3.75}, -3, -3.75, "-3.75"},
      {"whole float", Value{3.0}, 3, 3.0, "3"},
      {"tiny float", Value{0.1}, 0, 0.1, "0.1"},
      {"float beyond int64", Value{1e300}, 0, 1e300, "1e+300"},
      {"true", Value{true}, 1, 1.0, "true"},
      {"false", Value{false}, 0, 0.0, "false"},
      {"word", Text("localhost"), 0, 0.0, "localhost"},
      {"number then word", Text("12abc"), 0, 0.0, "12abc"},
      {"empty text", Text(""), 0, 0.0, ""},
      {"sign alone", Text("+"), 0, 0.0, "+"},
      {"int64 overflow as text", Text("99999999999999999999"), 0, 1e20, "99999999999999999999"},
      {"list", Value{List{Int(1), Int(2)}}, 0, 0.0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.value.AsInt(), c.asInt);
    EXPECT_DOUBLE_EQ(c.value.AsFloat(), c.asFloat);
    EXPECT_EQ(c.value.AsString(), c.asString);
  }
}

// A switch as each format can write it: TOML and JSON booleans, the words of the text-only
// formats (properties, dotenv, ini) and numbers. Unknown words are off.
TEST(Value, ReadsSwitches) {
  const std::pair<Value, bool> cases[] = {
      {Value{true}, true},    {Value{false}, false}, {Text("true"), true}, {Text(" FALSE "), false},
      {Text("Yes"), true},    {Text("no"), false},   {Text("on"), true},   {Text("off"), false},
      {Text("1"), true},      {Text("0"), false},    {Int(2), true},       {Int(0), false},
      {Text("maybe"), false}, {Text(""), false},
  };
  for (const auto& [value, expected] : cases) {
    EXPECT_EQ(value.AsBool(), expected) << value.AsString();
  }
}

TEST(Value, ListsComeFromArraysOrFromBlankSeparatedText) {
  using Names = std::vector<std::string>;
  EXPECT_EQ(Text("j k").AsStringList(), (Names{"j", "k"}));
  EXPECT_EQ(Text("  SPACE\tP\n  TAB  ").AsStringList(), (Names{"SPACE", "P", "TAB"}));
  EXPECT_EQ(Text("").AsStringList(), Names{});
  EXPECT_EQ(Text("   ").AsStringList(), Names{});
  Value list{List{Text("SPACE"), Text("a b"), Int(1), Value{true}}};
  EXPECT_EQ(list.AsStringList(), (Names{"SPACE", "a b", "1", "true"}));
  EXPECT_EQ(Value{List{}}.AsStringList(), Names{});
  EXPECT_EQ(Int(5).AsStringList(), Names{"5"});
}

}  // namespace
