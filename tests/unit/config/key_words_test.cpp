// The help's lines for a key map: the keys each command has now, in words, grouped.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "config/key_map.h"
#include "config/key_words.h"

namespace {

// "title: keys = words" for every line, in order.
std::vector<std::string> Flatten(const std::vector<config::KeyHelpGroup>& groups) {
  // Formats each line as "title: keys = words", so a test can look for a whole line as one string.
  std::vector<std::string> lines;
  for (const auto& group : groups)
    for (const auto& line : group.lines)
      lines.push_back(std::string(group.title) + ": " + line.keys + " = " +
                      std::string(line.words));
  return lines;
}

bool Has(const std::vector<std::string>& lines, const std::string& line) {
  return std::ranges::find(lines, line) != lines.end();
}

TEST(KeyWords, TheKeysOfTheMapNowWithBuiltInOnesFirst) {
  config::BuildKeyTables();
  // A copy of KEY_MAP is changed, so the shared table stays as BuildKeyTables left it.
  auto keyMap = config::KEY_MAP;
  keyMap[32] = "togglePlayBack";  // Space, as a configuration gives it
  keyMap['P'] = "togglePlayBack";
  keyMap['q'] = "stop";  // "quit" is left without a key
  const std::vector<std::string> lines = Flatten(config::DescribeKeys(keyMap, false));

  // The built-in 'p' is listed before the keys added to the copy, and each key is given by name,
  // such as "Space".
  EXPECT_TRUE(Has(lines, "Playback: p, Space, P = play or pause"));
  EXPECT_TRUE(Has(lines, "Playback: s, q = stop playing"));
  EXPECT_TRUE(Has(lines, "Moving around: j, Down = select the next row"));
  for (const std::string& line : lines) {
    // A command left with no key gets no line, and with the mouse flag false there is no Mouse
    // group.
    EXPECT_EQ(line.find("quit ("), std::string::npos) << line;
    EXPECT_FALSE(line.starts_with("Mouse")) << line;
  }
}

TEST(KeyWords, GroupsInTheirOrderAndTheMouseWhenOn) {
  config::BuildKeyTables();
  std::vector<std::string_view> titles;
  // With the flag true the Mouse group is added after the five keyboard groups.
  for (const auto& group : config::DescribeKeys(config::KEY_MAP, true))
    titles.push_back(group.title);
  EXPECT_EQ(titles,
            (std::vector<std::string_view>{"Playback", "Moving around", "Views",
                                           "Search and filter", "Queue and playlists", "Mouse"}));
}

TEST(KeyWords, KeyNames) {
  // Tab, Enter, Space and F1 get names; printable characters are shown as themselves.
  const std::pair<std::int32_t, const char*> cases[] = {
      {9, "Tab"}, {13, "Enter"}, {32, "Space"}, {config::kF1Code, "F1"}, {'?', "?"}, {'N', "N"}};
  for (auto [code, name] : cases) EXPECT_EQ(config::KeyName(code), name) << code;
}

}  // namespace
