// Random and mutated input for every reader: none may crash, hang or read out of bounds
// (the sanitizer builds watch the last), and the hand-written ones must name a line when
// they refuse.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "config/parsers.h"

namespace {

namespace parse = config::parse;

// Root folder of the sample files, fixed at build time. Each Reader's fixture path is joined to
// it.
const std::filesystem::path kFixtures = NALVO_CONFIG_FIXTURES;

// Reads the whole file in binary mode, so every byte reaches the reader as stored, line endings
// included. A file that cannot be opened yields an empty string, and the test stops on that.
std::string Slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Pieces of syntax that steer a reader into its less travelled paths.
const std::vector<std::string> kTokens = {"\"",
                                          "'",
                                          "\\",
                                          "\\u",
                                          "\\uD83D",
                                          "\\U0001F3B5",
                                          "[",
                                          "]",
                                          "{",
                                          "}",
                                          "=",
                                          ":",
                                          ",",
                                          "#",
                                          "//",
                                          "/*",
                                          "*/",
                                          "\n",
                                          "\r\n",
                                          "\r",
                                          " ",
                                          "\t",
                                          "export ",
                                          "-",
                                          "1.5e",
                                          "0",
                                          "true",
                                          "null",
                                          "[sec]",
                                          "a = ",
                                          "\xEF\xBB\xBF",
                                          std::string(1, '\0'),
                                          "\xff",
                                          "é"};

// Applies 1 to 8 random edits, because pick(n) includes n. Each edit inserts a token, erases 1 to
// 4 bytes, overwrites a byte, truncates, or (on 4, the default) copies up to 16 bytes from
// elsewhere. Positions run from 0 to size, so at == size appends or changes nothing.
std::string Mutate(std::string s, std::mt19937& rng) {
  auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n)(rng); };
  int edits = 1 + static_cast<int>(pick(7));
  for (int e = 0; e < edits; ++e) {
    std::size_t at = pick(s.size());
    switch (pick(4)) {
      case 0:
        s.insert(at, kTokens[pick(kTokens.size() - 1)]);
        break;
      case 1:
        // Here at may equal size, where erasing or indexing would be out of range.
        if (at < s.size()) s.erase(at, 1 + pick(3));
        break;
      case 2:
        // Any byte value from 0 to 255, including NUL and bytes that break UTF-8.
        if (at < s.size()) s[at] = static_cast<char>(pick(255));
        break;
      case 3:
        s.resize(at);
        break;  // truncated file
      default:
        s.insert(at, s.substr(pick(s.size()), pick(16)));
        break;
    }
  }
  return s;
}

struct Reader {
  const char* name;
  const char* fixture;  // folder/file of a valid sample
  core::Result<parse::Entries> (*parse)(std::string_view);
  // When set, every refusal's message must begin with "line ". The other readers are only required
  // not to crash.
  bool namesLine;
};

TEST(Robustness, MutatedAndRandomInputNeverCrashes) {
  const Reader readers[] = {
      {"properties", "properties/config.properties", parse::Properties, true},
      {"dotenv", "dotenv/config.dotenv", parse::Dotenv, true},
      {"hcl", "hcl/config.hcl", parse::Hcl, true},
      {"ini", "ini/config.ini", parse::Ini, true},
      {"json", "json/config.json", parse::Json, false},
      {"toml", "toml/config.toml", parse::Toml, false},
      {"yaml", "yaml/config.yaml", parse::Yaml, false},
  };
  // A fixed seed brings back the same inputs on every run, so a failure can be reproduced.
  std::mt19937 rng(20240611);
  for (const auto& reader : readers) {
    SCOPED_TRACE(reader.name);
    const std::string seed = Slurp(kFixtures / reader.fixture);
    ASSERT_FALSE(seed.empty());
    // Each reader gets 1500 inputs. The 300 with i % 5 == 0 are noise of 0 to 200 ASCII bytes; the
    // rest are mutated samples.
    for (int i = 0; i < 1500; ++i) {
      std::string input;
      if (i % 5 == 0) {
        // Pure noise, mostly printable so that it gets past the first token.
        input.resize(std::uniform_int_distribution<std::size_t>(0, 200)(rng));
        for (char& c : input)
          c = static_cast<char>(std::uniform_int_distribution<int>(0, 127)(rng));
      } else {
        input = Mutate(seed, rng);
      }
      // Accepting and refusing are both fine here. Only a crash, a hang or a sanitizer report
      // fails the test.
      auto result = reader.parse(input);
      if (!result && reader.namesLine) {
        EXPECT_TRUE(result.error().message.starts_with("line ")) << result.error().message;
      }
    }
  }
}

// Deep nesting ends in an error, not in a stack overflow.
TEST(Robustness, DeepNestingIsRefused) {
  // The HCL inputs open 100000 lists, 10000 blocks and 10000 objects and never close them. Each of
  // them must be refused.
  const std::string deep(100000, '[');
  EXPECT_FALSE(parse::Hcl("a = " + deep));
  std::string blocks;
  for (int i = 0; i < 10000; ++i) blocks += "b {\n";
  EXPECT_FALSE(parse::Hcl(blocks));
  std::string objects = "a = ";
  for (int i = 0; i < 10000; ++i) objects += "{ x = ";
  EXPECT_FALSE(parse::Hcl(objects));
  std::string json;
  // These 100 levels are well formed, closed by 100 braces, yet they must still be refused with a
  // message about nesting. The test therefore demands a JSON depth limit below 100.
  for (int i = 0; i < 100; ++i) json += "{\"a\":";
  json += "1" + std::string(100, '}');
  auto nested = parse::Json(json);
  ASSERT_FALSE(nested);
  EXPECT_NE(nested.error().message.find("nesting"), std::string::npos);
  // A YAML alias may point back at its own anchor.
  EXPECT_FALSE(parse::Yaml("a: &x\n  b: *x\n"));
}

}  // namespace
